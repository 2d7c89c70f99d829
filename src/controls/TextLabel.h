#pragma once
// TTextLabel: the design's plain text label (otLabel). Draws Text in TextColor at FontSize
// pixels, aligned to the top-left and wrapped within its width; the text is shown as it is
// (no markup). It has no binding and no background.
//
// Public API (defaults after construction; size 120 x 17)
//   Text "", FontSize 14, TextColor 0xFF000000; OnClick, RotationAngle from TDesktopItem

#include "controls/DesktopItem.h"
#include "controls/PaintKit.h"
#include "core/DesignModel.h"

#include <QFont>
#include <QStaticText>

class TTextLabel : public TDesktopItem
{
    Q_OBJECT
public:
    explicit TTextLabel(QGraphicsItem* parent = nullptr);

    QString Text() const { return FText; }
    void SetText(const QString& text);
    float FontSize() const { return FFontSize; }
    void SetFontSize(float size);
    TAlphaColor TextColor() const { return FTextColor; }
    void SetTextColor(TAlphaColor c);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    void Relayout();

    QString FText;
    float FFontSize = 14;
    TAlphaColor FTextColor = 0xFF000000;
    QFont FFont;
    QStaticText FLayout;
    qreal FLaidOutWidth = -1;
    TPenSlot FTextPen;
};
