#pragma once
// The desktop: the coloured rectangle below the header that parents every design control and
// the selection frame. Its opacity and enabled state pass to everything on it.
//
// The main window puts it into its scene at (0, 0) and sizes it to the view.

#include "core/DesignModel.h"

#include <QGraphicsObject>

class TDesktop : public QGraphicsObject
{
    Q_OBJECT
public:
    explicit TDesktop(QGraphicsItem* parent = nullptr);

    TAlphaColor FillColor() const { return FColor; }
    void SetFillColor(TAlphaColor colour);
    QSizeF Size() const { return FSize; }
    void SetSize(const QSizeF& size);

signals:
    void fillColorChanged(TAlphaColor colour);

public:
    QRectF boundingRect() const override { return QRectF(QPointF(0, 0), FSize); }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    TAlphaColor FColor = NewAppDesktopColor;
    QSizeF FSize{436, 510};
};
