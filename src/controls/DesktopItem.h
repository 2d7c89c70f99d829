#pragma once
// Base of everything placed on the design desktop: the seven instrument controls and the
// plain text label. Each is a QGraphicsWidget child of the desktop item; its pos()/size()
// are the unrotated position and size, and a rotation turns it about its own centre.
//
// Public API
//   OnClick              single-subscriber click notification (press and release on the item
//                        with any mouse button); raised before the item's own release handling
//   RotationAngle()/SetRotationAngle(deg)  turn about the centre; the origin follows resizes
//   Width()/Height()     the unrotated size as floats
//   SetBounds(x, y, w, h) position relative to the parent and size, unrotated
//   RepaintRequests()    how many repaints the item has asked for (each setter that changes
//                        the picture asks once, for the whole item or for the part that
//                        changed); lets tests tell "stored" from "repainted"
//   CanFocus()/SetCanFocus()  permission to take keyboard focus on a press (off by default)
//   HitTest()/SetHitTest()    whether the item answers the mouse at all; when off, presses
//                        go to whatever lies below it (the desktop)
// Event handlers run inside the item's own input handling: a handler that removes the item
// must do so with deleteLater(), never delete it on the spot.

#include "core/DesignModel.h"

#include <QColor>
#include <QGraphicsWidget>
#include <functional>

class TDesktopItem;
using TNotifyEvent = std::function<void(TDesktopItem* Sender)>;

class TDesktopItem : public QGraphicsWidget
{
    Q_OBJECT
public:
    explicit TDesktopItem(QGraphicsItem* parent = nullptr);

    TNotifyEvent OnClick;

    float RotationAngle() const { return float(rotation()); }
    void SetRotationAngle(float degrees);

    float Width() const { return float(size().width()); }
    float Height() const { return float(size().height()); }
    void SetBounds(float x, float y, float w, float h);

    bool CanFocus() const;
    void SetCanFocus(bool on);

    bool HitTest() const { return acceptedMouseButtons() != Qt::NoButton; }
    void SetHitTest(bool on) { setAcceptedMouseButtons(on ? Qt::AllButtons : Qt::NoButton); }

    int RepaintRequests() const { return FRepaintRequests; }

    // Hit-testing uses the local rectangle (shape()); the bounding rectangle adds room for
    // strokes centred on the edge.
    static constexpr qreal PaintMargin = 2;
    QRectF boundingRect() const override;

    // Whether RepaintPart marks only the part. Off: in the window (50 controls moving at 0.4 s
    // under X) whole repaints measured 10-15 % less CPU than parts, the many small rectangles
    // making the view's clip dearer than the pixels they save. Tests turn it on to keep the
    // parts each kind names correct.
    static inline bool PartialRepaints = false;

protected:
    // Marks the item for repainting; many calls before the next frame cost one paint.
    void Repaint();
    // Marks only `part` (local coordinates, widened by a pixel for antialiased edges) for
    // repainting: for a change that leaves the rest of the picture as it is. A null part,
    // an item turned by other than a right angle, or PartialRepaints off repaints the whole
    // item.
    void RepaintPart(const QRectF& part);
    // Asks for keyboard focus when the item is allowed to take it.
    void RequestFocus();
    // True when the local point lies in (0, 0, W, H), left/top inclusive, right/bottom exclusive.
    bool InLocalRect(const QPointF& p) const;

    void resizeEvent(QGraphicsSceneResizeEvent* event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    int FRepaintRequests = 0;
    bool FPressed = false;
};

// 0xAARRGGBB to QColor.
inline QColor ToQColor(TAlphaColor c)
{
    return QColor::fromRgba(c);
}
