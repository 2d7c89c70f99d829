#include "controls/FMXTrackBar.h"

#include "core/ColourMath.h"

#include <QGraphicsSceneMouseEvent>
#include <QCursor>
#include <QKeyEvent>
#include <QPainter>
#include <algorithm>
#include <limits>

namespace {
constexpr int vkEnd = 35;
constexpr int vkHome = 36;
constexpr int vkLeft = 37;
constexpr int vkUp = 38;
constexpr int vkRight = 39;
constexpr int vkDown = 40;

int VirtualKey(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_End: return vkEnd;
    case Qt::Key_Home: return vkHome;
    case Qt::Key_Left: return vkLeft;
    case Qt::Key_Up: return vkUp;
    case Qt::Key_Right: return vkRight;
    case Qt::Key_Down: return vkDown;
    default: return 0;
    }
}
} // namespace

TFMXTrackBar::TFMXTrackBar(QGraphicsItem* parent)
    : TFMXScaleControl(parent)
{
}

void TFMXTrackBar::SetThumbSize(float v) { StoreAndRepaint(FThumbSize, v); }
void TFMXTrackBar::SetTickMarkColor(TAlphaColor c) { StoreAndRepaint(FTickMarkColor, c); }
void TFMXTrackBar::SetShowProgress(bool on) { StoreAndRepaint(FShowProgress, on); }
void TFMXTrackBar::SetShowThumb(bool on) { StoreAndRepaint(FShowThumb, on); }
void TFMXTrackBar::SetSliderLocked(bool on) { StoreAndRepaint(FSliderLocked, on); }

QRectF TFMXTrackBar::TrackRect() const
{
    const float W = Width(), H = Height(), half = FThumbSize / 2;
    const QRectF span = Direction() == dVertical ? QRectF(QPointF(0, half), QPointF(W, H - half))
                                                 : QRectF(QPointF(half, 0), QPointF(W - half, H));
    return span.adjusted(0.5, 0.5, -0.5, -0.5);
}

float TFMXTrackBar::TrackLength() const
{
    const QRectF T = TrackRect();
    return float(Direction() == dVertical ? T.height() : T.width());
}

float TFMXTrackBar::ValueToPos() const
{
    return ValueToPosOver(TrackLength());
}

float TFMXTrackBar::PosToValue(float x) const
{
    const double range = double(Maximum()) - double(Minimum());
    if (!(range > 0))
        return 0;
    const float len = TrackLength();
    if (!(len > 0))
        return Minimum();
    // A pointer far beyond the ends of a huge range may leave the float range; saturate
    // rather than convert an out-of-range double.
    constexpr double FloatMax = std::numeric_limits<float>::max();
    float v = float(std::clamp(Minimum() + double(x) / len * range, -FloatMax, FloatMax));
    if (SnapToTickMarks()) {
        // Multiples of Step counted from zero, not from Minimum.
        const double t = RoundHalfEven(double(v) / Step()) * Step();
        if (t - SnapMargin() <= v && v <= t + SnapMargin())
            v = float(t);
    }
    if (v > Maximum())
        v = Maximum();
    if (v < Minimum())
        v = Minimum();
    return v;
}

QRectF TFMXTrackBar::ThumbRect() const
{
    const QRectF T = TrackRect();
    const float p = ValueToPos();
    const float W = Width(), H = Height(), TS = FThumbSize;
    if (Direction() == dVertical)
        return QRectF(7, T.bottom() - p - TS / 2, W - 14, TS);
    return QRectF(T.left() + p - TS / 2, 7, TS, H - 14);
}

QRectF TFMXTrackBar::ValueArea() const
{
    const float W = Width(), H = Height(), TS = FThumbSize;
    if (!PaintedAsStored() || TrackLength() <= 0 || W < 14 || H < 14)
        return QRectF();
    // The progress edge lies at the thumb's centre; the thumb's 3-wide centre line and the
    // antialiased edges reach 2 beyond the thumb.
    const QRectF R = ThumbRect();
    const float p = ValueToPos();
    if (Direction() == dVertical) {
        const qreal edge = H - p - TS / 2;
        return BandAcross(std::min(R.top(), edge) - 2, std::max(R.bottom(), edge) + 2);
    }
    const qreal edge = TS / 2 + p;
    return BandAcross(std::min(R.left(), edge) - 2, std::max(R.right(), edge) + 2);
}

void TFMXTrackBar::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    NotePainted();
    const float W = Width(), H = Height(), TS = FThumbSize;
    const bool vertical = Direction() == dVertical;
    const qreal opacity = painter->opacity();
    painter->setRenderHint(QPainter::Antialiasing);
    // A box too small for its thumb draws the thumb beyond its edges; keep that inside the
    // area the scene repaints for this control.
    const bool clipped = TrackLength() <= 0 || W < 14 || H < 14;
    auto clip = [&](QPainter* p) {
        if (clipped)
            p->setClipRect(boundingRect(), Qt::IntersectClip);
    };
    clip(painter);

    TScaleLayout layout;
    layout.T = TrackRect();
    layout.len = TrackLength();
    layout.halfThumb = TS / 2;
    layout.tickColor = MarkerColor();

    // The fill is inset by 1 and the outline reaches 1 in: both cut the pixels along the edge
    // unless it falls on whole pixels.
    const bool exact = OpaqueBox() && OnWholePixels(painter, rect());
    if (!FShowProgress) {
        // Nothing that moves lies between the box and the scale: one layer holds both.
        FScaleLayer.Draw(painter, boundingRect(), LayerKey(layout, true), exact, [&](QPainter* p) {
            clip(p);
            PaintBox(p, 1);
            PaintScale(p, layout);
        });
    } else {
        const float p = ValueToPos();
        QRectF progress = vertical ? QRectF(QPointF(0, H - p - TS / 2), QPointF(W, H))
                                   : QRectF(QPointF(0, 0), QPointF(TS / 2 + p, H));
        // With the box on whole pixels, unturned or turned square, the progress is two
        // whole-pixel rectangles (outline, then fill): its moving edge goes to the nearest
        // pixel edge and nothing of it is antialiased.
        const bool whole = AxisAligned(painter) && OnWholePixels(painter, rect());
        if (whole) {
            if (vertical)
                progress.setTop(SnapToDevicePixel(painter, progress.top(), true));
            else
                progress.setRight(SnapToDevicePixel(painter, progress.right(), false));
        }
        const qreal edge = vertical ? progress.top() : progress.right();
        const qreal end = vertical ? H : W;
        const bool banded = whole && exact && edge >= 0 && edge <= end
            && PaintProgressBands(painter, layout, clip, edge);
        if (!banded) {
            FBoxLayer.Draw(painter, boundingRect(), LayerKey(TScaleLayout(), true), exact, [&](QPainter* p) {
                clip(p);
                PaintBox(p, 1);
            });
            if (whole) {
                PaintWholeProgress(painter, progress, true);
            } else {
                const QRectF inset = progress.adjusted(0.5, 0.5, -0.5, -0.5);
                FillRect(painter, inset, FProgressBrush.Get(ProgressFillColor));
                StrokeRect(painter, inset, FProgressPen.Get(ProgressOutlineColor, 1));
            }
            FScaleLayer.DrawIfExact(painter, boundingRect(), LayerKey(layout, false),
                                    [&] { return ScaleIsDisjoint(layout); }, [&](QPainter* p) {
                                        clip(p);
                                        PaintScale(p, layout);
                                    });
        }
    }
    painter->setOpacity(opacity);

    if (FShowThumb) {
        const QRectF R = ThumbRect();
        FillRect(painter, R, FThumbBrush.Get(OutlineColor()));
        StrokeRect(painter, R, FThumbPen.Get(OutlineColor(), 1));
        painter->setPen(FCentrePen.Get(ContrastColor(OutlineColor()), 3));
        if (vertical) {
            const qreal y = R.top() + R.height() / 2;
            painter->drawLine(QPointF(R.left(), y), QPointF(R.right(), y));
        } else {
            const qreal x = R.left() + R.width() / 2;
            painter->drawLine(QPointF(x, R.top()), QPointF(x, R.bottom()));
        }
    }
}

void TFMXTrackBar::PaintWholeProgress(QPainter* canvas, const QRectF& progress, bool fill)
{
    // The outline is the 1-wide rim of the rectangle, the fill what lies inside it.
    const bool antialiased = canvas->testRenderHint(QPainter::Antialiasing);
    canvas->setRenderHint(QPainter::Antialiasing, false);
    if (!progress.isEmpty())
        FillRect(canvas, progress, FProgressPen.Get(ProgressOutlineColor, 1).brush());
    const QRectF inner = progress.adjusted(1, 1, -1, -1);
    if (fill && !inner.isEmpty())
        FillRect(canvas, inner, FProgressBrush.Get(ProgressFillColor));
    canvas->setRenderHint(QPainter::Antialiasing, antialiased);
}

template <class Clip>
bool TFMXTrackBar::PaintProgressBands(QPainter* painter, const TScaleLayout& layout, const Clip& clip, qreal edge)
{
    // Three kept pictures of box and scale: without progress, with the progress over the
    // whole track, and with the whole track in the outline colour. Above the moving edge
    // (below it, for a horizontal bar) the first is copied, the 1-wide edge from the third,
    // the rest from the second: the same pixels as painting box, progress and scale.
    const QRectF bounds = boundingRect();
    const TLayerKey key = LayerKey(layout, true);
    auto layer = [&](bool progress, bool fill) {
        return [&, progress, fill](QPainter* p) {
            clip(p);
            PaintBox(p, 1);
            if (progress)
                PaintWholeProgress(p, rect(), fill);
            PaintScale(p, layout);
        };
    };
    if (!FScaleLayer.Keep(painter, bounds, key, true, layer(false, false))
        || !FProgressLayer.Keep(painter, bounds, key, true, layer(true, true))
        || !FProgressEdgeLayer.Keep(painter, bounds, key, true, layer(true, false)))
        return false;
    const qreal m = PaintMargin;
    if (Direction() == dVertical) {
        FScaleLayer.BlitPart(painter, QRectF(QPointF(-m, -m), QPointF(Width() + m, edge)));
        FProgressEdgeLayer.BlitPart(painter, QRectF(QPointF(-m, edge), QPointF(Width() + m, edge + 1)));
        FProgressLayer.BlitPart(painter, QRectF(QPointF(-m, edge + 1), QPointF(Width() + m, Height() + m)));
    } else {
        FProgressLayer.BlitPart(painter, QRectF(QPointF(-m, -m), QPointF(edge - 1, Height() + m)));
        FProgressEdgeLayer.BlitPart(painter, QRectF(QPointF(edge - 1, -m), QPointF(edge, Height() + m)));
        FScaleLayer.BlitPart(painter, QRectF(QPointF(edge, -m), QPointF(Width() + m, Height() + m)));
    }
    return true;
}

void TFMXTrackBar::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    TFMXScaleControl::mousePressEvent(event);
    RequestFocus();
    const QRectF R = ThumbRect();
    const QPointF at = event->pos();
    FMouseDownOnSlider = at.x() >= R.left() && at.x() < R.right() && at.y() >= R.top()
        && at.y() < R.bottom();
    // The accepted press makes this item the mouse grabber until the release.
}

void TFMXTrackBar::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    TFMXScaleControl::mouseMoveEvent(event);
    if (!FMouseDownOnSlider)
        return;
    // The thumb centre follows the pointer itself, not the point where it was grabbed.
    const float v = Direction() == dVertical ? PosToValue(Height() - FThumbSize / 2 - float(event->pos().y()))
                                             : PosToValue(float(event->pos().x()) - FThumbSize / 2);
    if (Minimum() <= v && v <= Maximum() && v != Value()) {
        StoreValueQuietly(v);
        if (OnValueChanging)
            OnValueChanging(this, v);
    }
    Repaint();
}

void TFMXTrackBar::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    TFMXScaleControl::mouseReleaseEvent(event);
    if (!FMouseDownOnSlider) {
        // A click beside the thumb pages by one Step; a page past either end does nothing.
        const QRectF R = ThumbRect();
        const qreal X = event->pos().x(), Y = event->pos().y();
        bool paged = true;
        float v = Value();
        if (Direction() == dVertical) {
            if (Y < R.top())
                v = Value() + Step();
            else if (Y > R.bottom())
                v = Value() - Step();
            else
                paged = false;
        } else {
            if (X < R.left())
                v = Value() - Step();
            else if (X > R.right())
                v = Value() + Step();
            else
                paged = false;
        }
        if (paged && Minimum() <= v && v <= Maximum() && v != Value()) {
            StoreValueQuietly(v);
            if (OnValueChanged)
                OnValueChanged(this, v);
        }
    } else if (OnValueChanged) {
        // The end of a drag reports the value even when it did not move.
        OnValueChanged(this, Value());
    }
    FMouseDownOnSlider = false;
    setCursor(Qt::ArrowCursor);
    Repaint();
}

void TFMXTrackBar::KeyDown(int virtualKey)
{
    FPrevPos = Value();
    switch (virtualKey) {
    case vkEnd: FPrevPos = Maximum(); break;
    case vkHome: FPrevPos = Minimum(); break;
    case vkLeft:
    case vkDown: FPrevPos = Value() - Step(); break;
    case vkUp:
    case vkRight: FPrevPos = Value() + Step(); break;
    default: break;
    }
    if (FPrevPos != Value() && Minimum() <= FPrevPos && FPrevPos <= Maximum()) {
        if (OnValueChanging)
            OnValueChanging(this, FPrevPos);
        StoreValueQuietly(FPrevPos);
        Repaint();
    }
}

void TFMXTrackBar::KeyUp(int virtualKey)
{
    if (virtualKey < vkEnd || virtualKey > vkDown)
        return;
    SetValue(FPrevPos);
    if (OnValueChanged)
        OnValueChanged(this, Value());
}

void TFMXTrackBar::keyPressEvent(QKeyEvent* event)
{
    // Every key previews: keys without a meaning leave the preview at the current value.
    const int vk = VirtualKey(event->key());
    KeyDown(vk);
    if (vk == 0)
        TFMXScaleControl::keyPressEvent(event);
    else
        event->accept();
}

void TFMXTrackBar::keyReleaseEvent(QKeyEvent* event)
{
    const int vk = VirtualKey(event->key());
    if (vk == 0) {
        TFMXScaleControl::keyReleaseEvent(event);
        return;
    }
    event->accept();
    KeyUp(vk);
}
