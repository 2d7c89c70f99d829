#pragma once
// The selection frame: a rectangle on the desktop that the user drags to move and pulls at
// its corners and edges (15-pixel grips) to resize, never below 30 x 30, with a free aspect
// ratio. It turns about its centre like a control. It reports every change while it is
// pressed, dragged, pulled and released, so the framed control can follow it live; it does
// not snap itself.
//
// With grips only (the handles around a single selected control) it answers the mouse on its
// eight grips alone, which are smaller there so that a small control can still be taken by
// its middle: a press anywhere else reaches whatever lies below it.

#include <QGraphicsObject>

class TSelectionFrame : public QGraphicsObject
{
    Q_OBJECT
public:
    static constexpr qreal GripSize = 15;
    static constexpr qreal MinSize = 30;

    // The grips of the handles around a single selected control.
    static constexpr qreal HandleGripSize = 9;

    explicit TSelectionFrame(QGraphicsItem* parent = nullptr);

    // Only the grips take the mouse; they are HandleGripSize wide.
    void SetGripsOnly(bool on);
    bool GripsOnly() const { return FGripsOnly; }
    // While pressed: the bounds at the press and the keys held at the last mouse event.
    QRectF PressBounds() const { return FStart; }
    Qt::KeyboardModifiers Modifiers() const { return FModifiers; }
    bool Held() const { return FDrag != eNone; }
    // Ends a drag or pull where it began: back to the bounds at the press (one more change is
    // reported, no release), and the mouse is let go.
    void CancelPull();

    // Unrotated bounds in the parent's coordinates.
    QRectF Bounds() const { return QRectF(pos(), FSize); }
    void SetBounds(const QRectF& r);
    // Bounds given as edges; (-1, -1, -1, -1) is the parked frame of "nothing being moved".
    void SetEdges(qreal left, qreal top, qreal right, qreal bottom);
    qreal Left() const { return pos().x(); }
    qreal Top() const { return pos().y(); }
    qreal Right() const { return pos().x() + FSize.width(); }
    qreal Bottom() const { return pos().y() + FSize.height(); }
    void SetRotationAngle(qreal degrees);

    QRectF boundingRect() const override;
    QPainterPath shape() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    // Raised on press, on every move of a drag or pull, and on release.
    void changed();
    // Raised after the changed() of a release.
    void released();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent* event) override;

private:
    enum TEdge { eNone = 0, eLeft = 1, eTop = 2, eRight = 4, eBottom = 8, eMove = 16 };
    int HitTest(const QPointF& local) const;
    QPointF ParentPos(const QGraphicsSceneMouseEvent* event) const;

    QRectF GripRect(const QPointF& centre) const;

    QSizeF FSize;
    qreal FGrip = GripSize;
    bool FGripsOnly = false;
    Qt::KeyboardModifiers FModifiers;
    int FDrag = eNone;
    QRectF FStart;
    QPointF FPressAt;
};
