/*
 * Provides a colour picker with a saturation and brightness field on the left and a hue strip 28
 * px wide on the right, 8 px from the field. Hue, saturation and value are kept apart from
 * FColour, so the hue survives when the colour is grey. A press chooses the area to drag, and
 * later moves keep working on that area even outside it, clamped to its edges. Picked colours are
 * always opaque. Store repaints and emits colourChanged only on a real change.
 */
#include "designer/ColourPanel.h"

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int HueWidth = 28;
constexpr int Gap = 8;
} // namespace

TColourPanel::TColourPanel(QWidget* parent)
    : QWidget(parent)
{
    setCursor(Qt::CrossCursor);
}

QRect TColourPanel::FieldRect() const
{
    // qMax keeps the field at least one pixel wide, however narrow the widget is.
    return QRect(0, 0, qMax(1, width() - HueWidth - Gap), height());
}

QRect TColourPanel::HueRect() const
{
    return QRect(width() - HueWidth, 0, HueWidth, height());
}

void TColourPanel::Store(TAlphaColor colour)
{
    if (FColour == colour)
        return;
    FColour = colour;
    update();
    emit colourChanged(colour);
}

void TColourPanel::SetColour(TAlphaColor colour)
{
    if (FColour == colour)
        return;
    const QColor c = QColor::fromRgba(colour);
    const qreal h = c.hsvHueF();
    // QColor gives a hue of -1 for grey, white and black; the previous hue is then kept, so the
    // strip and field do not jump to red.
    if (h >= 0)
        FHue = h;
    FSat = c.hsvSaturationF();
    FVal = c.valueF();
    Store(colour);
}

void TColourPanel::PickAt(const QPoint& p)
{
    if (FDrag == dpField) {
        const QRect f = FieldRect();
        // Example: in a field 200 px wide, x 0 gives saturation 0 and x 199 gives 1; positions
        // outside the field clamp to those ends.
        FSat = qBound<qreal>(0, qreal(p.x() - f.left()) / qMax(1, f.width() - 1), 1);
        FVal = 1 - qBound<qreal>(0, qreal(p.y() - f.top()) / qMax(1, f.height() - 1), 1);
    } else if (FDrag == dpHue) {
        const QRect r = HueRect();
        FHue = qBound<qreal>(0, qreal(p.y() - r.top()) / qMax(1, r.height() - 1), 1);
        if (FHue >= 1)
            FHue = 0.9999;
    } else {
        return;
    }
    // Repaints even when the colour stays the same, because the marker has still moved. For
    // example, along the bottom row saturation changes while the colour stays black.
    update();
    // Forces full alpha, so a translucent colour set through SetColour becomes opaque once the
    // user picks.
    Store(QColor::fromHsvF(float(FHue), float(FSat), float(FVal)).rgba() | 0xFF000000u);
}

void TColourPanel::mousePressEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    FDrag = FieldRect().contains(p) ? dpField : HueRect().contains(p) ? dpHue : dpNone;
    PickAt(p);
}

void TColourPanel::mouseMoveEvent(QMouseEvent* event)
{
    PickAt(event->position().toPoint());
}

void TColourPanel::mouseReleaseEvent(QMouseEvent*)
{
    FDrag = dpNone;
}

void TColourPanel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QRect f = FieldRect();
    // Saturation grows to the right, brightness upwards.
    QLinearGradient sat(f.topLeft(), f.topRight());
    sat.setColorAt(0, Qt::white);
    sat.setColorAt(1, QColor::fromHsvF(float(FHue), 1, 1));
    p.fillRect(f, sat);
    // This black overlay goes from transparent at the top to opaque at the bottom, so brightness
    // falls downward over the white-to-hue gradient.
    QLinearGradient val(f.topLeft(), f.bottomLeft());
    val.setColorAt(0, QColor(0, 0, 0, 0));
    val.setColorAt(1, Qt::black);
    p.fillRect(f, val);

    const QRect h = HueRect();
    QLinearGradient hue(h.topLeft(), h.bottomLeft());
    // Seven stops cover the hues; the last uses hue 0 so the strip ends in the same red it starts
    // with.
    for (int i = 0; i <= 6; ++i)
        hue.setColorAt(i / 6.0, QColor::fromHsvF(i == 6 ? 0 : float(i / 6.0), 1, 1));
    p.fillRect(h, hue);

    p.setRenderHint(QPainter::Antialiasing);
    const QPointF mark(f.left() + FSat * (f.width() - 1), f.top() + (1 - FVal) * (f.height() - 1));
    // The ring is black over the brighter upper half and white lower down, so it stays visible.
    p.setPen(QPen(FVal > 0.5 ? Qt::black : Qt::white, 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(mark, 6, 6);
    const qreal hy = h.top() + FHue * (h.height() - 1);
    p.setPen(QPen(Qt::black, 2));
    p.drawRect(QRectF(h.left() + 1, hy - 3, h.width() - 2, 6));
}
