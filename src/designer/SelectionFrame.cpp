/*
 * Implements a frame item whose geometry is its position plus FSize, turned about its centre. A
 * press runs HitTest to choose a drag mode, either move or a bit set of edges, and stores the
 * bounds and the press point in parent coordinates. Each move rebuilds the rectangle from those
 * stored values and the pointer's offset. A release or CancelPull ends the mode. SetGripsOnly
 * swaps the grip size and narrows both shape() and HitTest to the eight grips.
 */
#include "designer/SelectionFrame.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <QTransform>

TSelectionFrame::TSelectionFrame(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
    setObjectName(QStringLiteral("Selection1"));
    // This also keeps it just above the selection marks, which sit at 1e6 - 1.
    setZValue(1e6); // above every control: it receives the mouse while shown
    setAcceptHoverEvents(true);
    // Parked as a zero-size frame at (-1, -1).
    SetEdges(-1, -1, -1, -1);
}

void TSelectionFrame::SetBounds(const QRectF& r)
{
    // boundingRect depends on FSize, so the scene must be told before the size changes; a change
    // of position alone needs no notice.
    if (r.size() != FSize) {
        prepareGeometryChange();
        FSize = r.size();
    }
    // The origin is reset on every change so a turned frame keeps rotating about its new centre; a
    // 100 x 60 frame gives (50, 30).
    setTransformOriginPoint(FSize.width() / 2, FSize.height() / 2);
    setPos(r.topLeft());
    update();
}

void TSelectionFrame::SetEdges(qreal left, qreal top, qreal right, qreal bottom)
{
    SetBounds(QRectF(QPointF(left, top), QPointF(right, bottom)));
}

void TSelectionFrame::SetRotationAngle(qreal degrees)
{
    setTransformOriginPoint(FSize.width() / 2, FSize.height() / 2);
    setRotation(degrees);
}

void TSelectionFrame::SetGripsOnly(bool on)
{
    // boundingRect and shape both depend on FGrip, so the change is announced first.
    prepareGeometryChange();
    FGripsOnly = on;
    FGrip = on ? HandleGripSize : GripSize;
    update();
}

namespace {
// The grips sit on the corners and on the middle of each edge.
QList<QPointF> GripCentres(QSizeF s)
{
    const qreal w = s.width(), h = s.height();
    return {QPointF(0, 0), QPointF(w / 2, 0), QPointF(w, 0), QPointF(w, h / 2),
            QPointF(w, h), QPointF(w / 2, h), QPointF(0, h), QPointF(0, h / 2)};
}
} // namespace

QRectF TSelectionFrame::GripRect(const QPointF& c) const
{
    // With FGrip 15 and a centre at (0, 0), this gives the square (-7.5, -7.5, 15, 15).
    return QRectF(c.x() - FGrip / 2, c.y() - FGrip / 2, FGrip, FGrip);
}

QRectF TSelectionFrame::boundingRect() const
{
    // Half a grip plus one pixel on each side (8.5 for 15) covers the grips where they stand out
    // of the rectangle.
    const qreal g = FGrip / 2 + 1;
    return QRectF(QPointF(0, 0), FSize).adjusted(-g, -g, g, g);
}

QPainterPath TSelectionFrame::shape() const
{
    QPainterPath p;
    if (FGripsOnly) {
        for (const QPointF& c : GripCentres(FSize))
            p.addRect(GripRect(c));
        // On a frame smaller than a grip, squares overlap; winding fill keeps the overlaps solid
        // instead of leaving holes.
        p.setFillRule(Qt::WindingFill);
        return p;
    }
    p.addRect(QRectF(QPointF(0, 0), FSize).adjusted(-FGrip / 2, -FGrip / 2, FGrip / 2, FGrip / 2));
    return p;
}

void TSelectionFrame::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    QPen pen(Qt::black, 1);
    pen.setCosmetic(true);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The inset of half a pixel lands the 1-pixel cosmetic line on whole pixels inside the size.
    painter->drawRect(QRectF(QPointF(0.5, 0.5), FSize - QSizeF(1, 1)));
    // The grips: small squares centred in their hit areas on corners and edge middles.
    const qreal d = GripSize - 6;
    painter->setBrush(FGripsOnly ? QBrush(Qt::white) : QBrush(Qt::black));
    for (const QPointF& c : GripCentres(FSize))
        painter->drawRect(QRectF(c.x() - d / 2, c.y() - d / 2, d, d));
}

int TSelectionFrame::HitTest(const QPointF& p) const
{
    const qreal g = FGrip / 2;
    const qreal w = FSize.width(), h = FSize.height();
    // Near means within half a grip: 7.5 normally, 4.5 with grips only.
    auto near = [g](qreal a, qreal b) { return qAbs(a - b) <= g; };
    const bool inX = p.x() >= -g && p.x() <= w + g;
    const bool inY = p.y() >= -g && p.y() <= h + g;
    if (!inX || !inY)
        return eNone;
    // Grips sit on the corners and on the middle of each edge.
    const bool atL = near(p.x(), 0), atR = near(p.x(), w), atMX = near(p.x(), w / 2);
    const bool atT = near(p.y(), 0), atB = near(p.y(), h), atMY = near(p.y(), h / 2);
    // On a 100 x 60 frame with 15-pixel grips, (2, 31) is eLeft, (50, 3) is eTop, and (2, 2) is
    // eLeft | eTop. (30, 3) is at no grip, so it falls through to eMove.
    int e = eNone;
    // A side counts only at a corner or at its middle. If a frame is so narrow that both atL and
    // atR hold, left wins; likewise top wins over bottom.
    if ((atL || atR) && (atT || atB || atMY))
        e |= atL ? eLeft : eRight;
    if ((atT || atB) && (atL || atR || atMX))
        e |= atT ? eTop : eBottom;
    // With grips only, anything off a grip is eNone, so the press passes to whatever lies beneath.
    if (e != eNone || FGripsOnly) return e;
    return QRectF(QPointF(0, 0), FSize).contains(p) ? eMove : eNone;
}

QPointF TSelectionFrame::ParentPos(const QGraphicsSceneMouseEvent* event) const
{
    // Positions are compared in parent coordinates, which stay fixed while the frame moves or
    // turns under the pointer.
    return parentItem() ? parentItem()->mapFromScene(event->scenePos()) : event->scenePos();
}

void TSelectionFrame::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    FDrag = event->button() == Qt::LeftButton ? HitTest(event->pos()) : eNone;
    if (FDrag == eNone) {
        // An ignored press is offered to the items below, and the frame gets no move or release
        // for it.
        event->ignore();
        return;
    }
    FStart = Bounds();
    FPressAt = ParentPos(event);
    FModifiers = event->modifiers();
    event->accept();
    emit changed();
}

void TSelectionFrame::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    if (FDrag == eNone)
        return;
    FModifiers = event->modifiers();
    const QPointF d = ParentPos(event) - FPressAt;
    QRectF r = FStart;
    if (FDrag == eMove) {
        r.translate(d);
    } else {
        // Pull along the frame's own axes, whatever its rotation.
        const QPointF dl = QTransform().rotate(-rotation()).map(d);
        // Each pulled edge is clamped so the opposite edge stays put and the size never drops
        // below MinSize. From left 0 and right 100, a pull of +90 stops the left edge at 70.
        if (FDrag & eLeft)
            r.setLeft(qMin(FStart.left() + dl.x(), FStart.right() - MinSize));
        if (FDrag & eRight)
            r.setRight(qMax(FStart.right() + dl.x(), FStart.left() + MinSize));
        if (FDrag & eTop)
            r.setTop(qMin(FStart.top() + dl.y(), FStart.bottom() - MinSize));
        if (FDrag & eBottom)
            r.setBottom(qMax(FStart.bottom() + dl.y(), FStart.top() + MinSize));
    }
    SetBounds(r);
    emit changed();
}

void TSelectionFrame::mouseReleaseEvent(QGraphicsSceneMouseEvent*)
{
    if (FDrag == eNone)
        return;
    // FDrag is cleared first, so Held() is already false in the changed() of a release.
    FDrag = eNone;
    emit changed();
    emit released();
}

void TSelectionFrame::CancelPull()
{
    if (FDrag == eNone) return;
    FDrag = eNone;
    SetBounds(FStart);
    // Giving up the grab stops the rest of the pull's mouse events from arriving here.
    ungrabMouse();
    emit changed();
}

void TSelectionFrame::hoverMoveEvent(QGraphicsSceneHoverEvent* event)
{
    const int e = HitTest(event->pos());
    if (e == eNone && FGripsOnly) {
        unsetCursor(); // between the grips the control below says what a press does
        return;
    }
    Qt::CursorShape shape = Qt::ArrowCursor;
    // Matching corners get the diagonal cursors, and a lone side bit gets the horizontal or
    // vertical one.
    if (e == eMove)
        shape = Qt::SizeAllCursor;
    else if (e == (eLeft | eTop) || e == (eRight | eBottom))
        shape = Qt::SizeFDiagCursor;
    else if (e == (eRight | eTop) || e == (eLeft | eBottom))
        shape = Qt::SizeBDiagCursor;
    else if (e & (eLeft | eRight))
        shape = Qt::SizeHorCursor;
    else if (e & (eTop | eBottom))
        shape = Qt::SizeVerCursor;
    setCursor(shape);
}
