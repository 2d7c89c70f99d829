#pragma once
// A box that shows one colour and reports clicks: the colour rows of the Edit Options drawer
// and the desktop colour box of the settings page. A click asks for the colour selector; the
// selector's "OK" writes back into the box, and the box's owner applies it later.

#include "core/DesignModel.h"

#include <QWidget>

class TColourBox : public QWidget
{
    Q_OBJECT
public:
    explicit TColourBox(QWidget* parent = nullptr, TAlphaColor colour = 0xFF000000);

    TAlphaColor Colour() const { return FColour; }
    void SetColour(TAlphaColor colour);

    QSize sizeHint() const override { return {60, 30}; }

signals:
    void clicked(TColourBox* box);
    void colourChanged(TAlphaColor colour);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TAlphaColor FColour;
    bool FPressed = false;
};

// Paints a colour over a checkerboard, so that transparency shows.
class QPainter;
void PaintColourSwatch(QPainter& p, const QRect& r, TAlphaColor colour);
