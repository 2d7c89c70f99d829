#pragma once
// The colour picker of the colour selector: a saturation/brightness field beside a hue strip.
// Picks are always opaque; every change of the current colour is reported once. Setting the
// colour it already has changes nothing and reports nothing.

#include "core/DesignModel.h"

#include <QWidget>

class TColourPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TColourPanel(QWidget* parent = nullptr);

    TAlphaColor Colour() const { return FColour; }
    void SetColour(TAlphaColor colour);

    // Geometry of the two parts, in the panel's coordinates (tests pick by position).
    QRect FieldRect() const;
    QRect HueRect() const;

signals:
    void colourChanged(TAlphaColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    enum TDragPart { dpNone, dpField, dpHue };
    void PickAt(const QPoint& p);
    void Store(TAlphaColor colour);

    TAlphaColor FColour = 0xFFFFFFFF;
    // Kept apart from the colour so that greys and black keep the hue the user chose.
    qreal FHue = 0, FSat = 0, FVal = 1;
    TDragPart FDrag = dpNone;
};
