#include "controls/DesktopItem.h"

#include <QGraphicsSceneMouseEvent>

TDesktopItem::TDesktopItem(QGraphicsItem* parent)
    : QGraphicsWidget(parent)
{
    setFlag(ItemIsFocusable, false);
}

QRectF TDesktopItem::boundingRect() const
{
    // Outlines are stroked centred on the control's edge, so up to half a pen lies outside
    // the local rectangle; the margin keeps it inside the area the scene repaints.
    return rect().adjusted(-PaintMargin, -PaintMargin, PaintMargin, PaintMargin);
}

void TDesktopItem::SetRotationAngle(float degrees)
{
    setTransformOriginPoint(QPointF(size().width() / 2, size().height() / 2));
    setRotation(degrees);
}

void TDesktopItem::SetBounds(float x, float y, float w, float h)
{
    setPos(x, y);
    resize(w, h);
}

bool TDesktopItem::CanFocus() const
{
    return flags() & ItemIsFocusable;
}

void TDesktopItem::SetCanFocus(bool on)
{
    setFlag(ItemIsFocusable, on);
}

void TDesktopItem::Repaint()
{
    ++FRepaintRequests;
    update();
}

void TDesktopItem::RepaintPart(const QRectF& part)
{
    // Turned by other than a right angle, a slanted edge's antialiased pixels depend on
    // where the whole edge ends, so a part repainted alone would not match the rest.
    const QTransform T = sceneTransform();
    const bool square = (T.m12() == 0 && T.m21() == 0) || (T.m11() == 0 && T.m22() == 0);
    if (!PartialRepaints || part.isNull() || !square) {
        Repaint();
        return;
    }
    ++FRepaintRequests;
    const QRectF area = part.adjusted(-1, -1, 1, 1).intersected(boundingRect());
    if (!area.isEmpty())
        update(area);
}

void TDesktopItem::RequestFocus()
{
    if (CanFocus())
        setFocus(Qt::MouseFocusReason);
}

bool TDesktopItem::InLocalRect(const QPointF& p) const
{
    return p.x() >= 0 && p.y() >= 0 && p.x() < size().width() && p.y() < size().height();
}

void TDesktopItem::resizeEvent(QGraphicsSceneResizeEvent* event)
{
    QGraphicsWidget::resizeEvent(event);
    // Keep turning about the centre after a resize.
    setTransformOriginPoint(QPointF(size().width() / 2, size().height() / 2));
    Repaint();
}

void TDesktopItem::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    // Accepting the press makes this item the receiver of the moves and the release.
    event->accept();
    FPressed = true;
}

void TDesktopItem::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    const bool click = FPressed && InLocalRect(event->pos());
    FPressed = false;
    if (click && OnClick)
        OnClick(this);
}
