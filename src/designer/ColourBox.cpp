/*
 * Shows one colour and reports clicks. A click is a left-button press followed by a release inside
 * the box. SetColour repaints and emits colourChanged only when the colour really changes.
 * PaintColourSwatch draws a checkerboard under any colour that is not opaque.
 */
#include "designer/ColourBox.h"

#include <QMouseEvent>
#include <QPainter>

TColourBox::TColourBox(QWidget* parent, TAlphaColor colour)
    : QWidget(parent), FColour(colour)
{
    setCursor(Qt::PointingHandCursor);
}

void TColourBox::SetColour(TAlphaColor colour)
{
    if (FColour == colour)
        return;
    FColour = colour;
    update();
    emit colourChanged(colour);
}

void PaintColourSwatch(QPainter& p, const QRect& r, TAlphaColor colour)
{
    // The checkerboard is drawn only for non-opaque colours, because an opaque fill would cover it
    // completely. Cells at the right and bottom edges are clipped to r.
    if (qAlpha(colour) != 255) {
        const int cell = 6;
        for (int y = r.top(); y <= r.bottom(); y += cell)
            for (int x = r.left(); x <= r.right(); x += cell)
                p.fillRect(QRect(x, y, cell, cell).intersected(r),
                           ((x - r.left()) / cell + (y - r.top()) / cell) % 2 ? Qt::lightGray : Qt::white);
    }
    p.fillRect(r, QColor::fromRgba(colour));
}

void TColourBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintColourSwatch(p, rect(), FColour);
}

void TColourBox::mousePressEvent(QMouseEvent* event)
{
    FPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void TColourBox::mouseReleaseEvent(QMouseEvent* event)
{
    // Releasing outside the box cancels the click.
    const bool click = FPressed && rect().contains(event->position().toPoint());
    FPressed = false;
    if (click)
        emit clicked(this);
}
