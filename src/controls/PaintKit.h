#pragma once
// The few canvas operations the controls draw with, and pens and brushes that are built
// once per colour rather than once per frame (constructing a QPen or a solid QBrush
// allocates; copying a built one does not).

#include "core/DesignModel.h"

#include <QBrush>
#include <QImage>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include <utility>
#include <vector>

class TPenSlot
{
public:
    // A solid pen of this colour and width; rebuilt only when either changes.
    const QPen& Get(TAlphaColor color, qreal width);

private:
    QPen FPen;
    TAlphaColor FColor = 0;
    qreal FWidth = -1;
};

class TBrushSlot
{
public:
    const QBrush& Get(TAlphaColor color);

private:
    QBrush FBrush;
    TAlphaColor FColor = 0;
    bool FBuilt = false;
};

// Square-cornered rectangle and inscribed ellipse, filled without an outline or outlined
// without a fill; outlines are centred on the shape's edge.
void FillRect(QPainter* canvas, const QRectF& r, const QBrush& brush);
void StrokeRect(QPainter* canvas, const QRectF& r, const QPen& pen);
void FillEllipse(QPainter* canvas, const QRectF& r, const QBrush& brush);
void StrokeEllipse(QPainter* canvas, const QRectF& r, const QPen& pen);

// A layer of a control's picture that changes far less often than the rest (the box with its
// grid or scale), kept as an image in device pixels and copied in on later paints. The image
// is painted with the painter's own transform less whole device pixels, so the copy lands on
// exactly the pixels that painting directly gives. It is painted anew when the key (everything
// the layer depends on) or that transform (size, rotation, scale, device pixel ratio, the
// fraction of a pixel the control sits at) changes.
//
// A copy equals direct painting only where each pixel of the layer is either painted once or
// first covered opaquely (blending onto the cleared image and then onto the target rounds
// differently from blending onto the target twice). So the kept image is used only for
// layers the caller declares `exact` (its box fill and outline opaque), turned by a multiple
// of 90 degrees, at an opacity of 1 and in the default composition mode; all else is painted
// directly.
//
// Only the part of the kept image that holds something is copied: blending a transparent
// (all-zero) pixel leaves the target's pixel as it is, so a scale's ticks along one edge cost
// the ticks' rectangle rather than the whole control's.
class TLayerImage
{
public:
    // Paints every layer directly: lets a test compare the copied pictures with direct painting.
    static bool Bypass;

    // Drops the kept image; the next paint paints it anew.
    void Invalidate() { FValid = false; }

    // A kept image with what it was painted for besides the layer's key.
    struct TKept
    {
        QImage Image;
        QTransform Transform;
        QPainter::RenderHints Hints;
        QRect Ink; // the image's pixels that are not all zero lie inside (empty: none)
    };
    // Whether a kept image painted with the same key serves for the placement Prepare worked out.
    bool Fits(const TKept& kept) const;

protected:
    // Works out where the layer lands for this paint; false when it must be painted directly.
    bool Prepare(const QPainter* painter, const QRectF& bounds);
    // True when the kept image was painted for the placement Prepare worked out.
    bool Current() const;
    // Starts painting the kept image anew (cleared) for that placement.
    void Begin(QPainter& canvas);
    void End(QPainter& canvas);
    // Copies the kept image onto its device pixels.
    void Blit(QPainter* painter) const;
    // The kept image as painted at this paint; Adopt takes one that Fits as this one's.
    TKept Kept() const { return {FImage, FTransform, FHints, FInk}; }
    void Adopt(const TKept& kept);

public:
    // Copies the part of the kept image under `part` (local coordinates whose edges fall on
    // whole device pixels) onto its device pixels; a picture put together from such parts of
    // several layers of the same placement is exact where each of them is.
    void BlitPart(QPainter* painter, const QRectF& part) const;

    // The smallest rectangle holding every pixel of an ARGB32 premultiplied image that is not
    // all zero; empty when there is none.
    static QRect InkRect(const QImage& image);

private:
    // Copies `pixels` (of the kept image, inside its ink) onto their device pixels; the world
    // transform is reset by the caller.
    void DrawPixels(QPainter* painter, const QRect& pixels) const;

    QImage FImage;
    QRect FInk;
    QTransform FTransform;    // device transform the kept image was painted with
    QTransform FPrepared;     // the one this paint needs
    QSize FPreparedSize;
    int FPreparedDpiX = 0, FPreparedDpiY = 0;
    QPoint FOrigin;           // device pixel of the image's top left corner
    QTransform FToLogical;    // device pixels to logical coordinates with the world transform reset
    qreal FRatio = 1;
    QPainter::RenderHints FHints; // the painter's at this paint
    bool FValid = false;
};

// The kept images of one layer that equal controls share (a row of gauges alike paints its box
// and scale once between them), found by key and placement. Each Tag (a layer of a kind of
// control) has its own, one per thread: painting may happen on any. It holds a few of the
// images last painted; an image no control holds any more goes first.
template <class Key, class Tag>
class TLayerPool
{
public:
    static TLayerPool& Local()
    {
        static thread_local TLayerPool pool;
        return pool;
    }

    const TLayerImage::TKept* Find(const TLayerImage& layer, const Key& key)
    {
        for (TEntry& e : FEntries) {
            if (e.Id == key && layer.Fits(e.Kept)) {
                e.Used = ++FClock;
                return &e.Kept;
            }
        }
        return nullptr;
    }

    void Add(const Key& key, TLayerImage::TKept kept)
    {
        const qint64 pixels = qint64(kept.Image.width()) * kept.Image.height();
        if (pixels > MaxPixels)
            return;
        std::erase_if(FEntries, [](const TEntry& e) { return e.Kept.Image.isDetached(); });
        while (!FEntries.empty() && (int(FEntries.size()) >= Capacity || Pixels() + pixels > MaxPixels)) {
            auto oldest = FEntries.begin();
            for (auto i = FEntries.begin(); i != FEntries.end(); ++i)
                if (i->Used < oldest->Used)
                    oldest = i;
            FEntries.erase(oldest);
        }
        FEntries.push_back({key, std::move(kept), ++FClock});
    }

private:
    static constexpr int Capacity = 16;
    static constexpr qint64 MaxPixels = qint64(1) << 22; // 16 MB of images that no control may hold

    struct TEntry
    {
        Key Id;
        TLayerImage::TKept Kept;
        quint64 Used = 0;
    };
    qint64 Pixels() const
    {
        qint64 n = 0;
        for (const TEntry& e : FEntries)
            n += qint64(e.Kept.Image.width()) * e.Kept.Image.height();
        return n;
    }
    std::vector<TEntry> FEntries;
    quint64 FClock = 0;
};

// True when r's edges fall on whole device pixels (a layer whose fill and outline overlap
// along an edge that cuts pixels is not exact).
bool OnWholePixels(const QPainter* painter, const QRectF& r);
// What the painter's device transform adds to its world transform (the place in the window and
// the device pixel ratio), when that is a scale alike both ways: a picture in device pixels is
// placed through it with the world transform reset. False, base unspecified, otherwise.
bool PixelBase(const QPainter* painter, QTransform& base);
// True when the painter's transform turns by a multiple of 90 degrees (or not at all), so a
// local rectangle lands on a device rectangle.
bool AxisAligned(const QPainter* painter);
// The local coordinate nearest to v (along x, or along y when `alongY`) that lands on a whole
// device pixel; for AxisAligned painters whose local origin lies on a whole device pixel.
qreal SnapToDevicePixel(const QPainter* painter, qreal v, bool alongY);

// The kept image comes from (and goes to) the layer's TLayerPool when this control has none for
// the key: equal controls share it.
template <class Key, class Tag>
class TLayerCache : public TLayerImage
{
public:
    // Paints the layer that paintLayer(QPainter*) draws inside bounds (local coordinates),
    // from the kept image when it is current for `key`.
    template <class F>
    void Draw(QPainter* painter, const QRectF& bounds, const Key& key, bool exact, F&& paintLayer)
    {
        if (Keep(painter, bounds, key, exact, paintLayer))
            Blit(painter);
        else
            paintLayer(painter);
    }

    // As Draw, for a layer whose exactness takes work to find out and follows from the key
    // alone: exactIfNew() is asked only when no image kept for the key (this control's or an
    // equal one's) serves, as an image is kept only where it was exact.
    template <class E, class F>
    void DrawIfExact(QPainter* painter, const QRectF& bounds, const Key& key, E&& exactIfNew, F&& paintLayer)
    {
        if (KeepIf(painter, bounds, key, std::forward<E>(exactIfNew), paintLayer))
            Blit(painter);
        else
            paintLayer(painter);
    }

    // Brings the kept image up to date for this paint without copying it in; false (and
    // nothing painted) when the layer must be painted directly.
    template <class F>
    bool Keep(QPainter* painter, const QRectF& bounds, const Key& key, bool exact, F&& paintLayer)
    {
        return exact && KeepIf(painter, bounds, key, [] { return true; }, std::forward<F>(paintLayer));
    }

    // True when the kept image is current for `key` at this paint's placement (nothing painted).
    bool Holds(const QPainter* painter, const QRectF& bounds, const Key& key)
    {
        return Prepare(painter, bounds) && Current() && FKey == key;
    }

private:
    template <class E, class F>
    bool KeepIf(QPainter* painter, const QRectF& bounds, const Key& key, E&& exactIfNew, F&& paintLayer)
    {
        if (!Prepare(painter, bounds))
            return false;
        if (Current() && FKey == key)
            return true;
        TLayerPool<Key, Tag>& pool = TLayerPool<Key, Tag>::Local();
        if (const TKept* kept = pool.Find(*this, key)) {
            Adopt(*kept);
        } else {
            if (!exactIfNew())
                return false;
            QPainter canvas;
            Begin(canvas);
            paintLayer(&canvas);
            End(canvas);
            pool.Add(key, Kept());
        }
        FKey = key;
        return true;
    }

    Key FKey{};
};

// A few kept images of one layer for the few looks a control flips between while playing (a
// lamp on and off): a flip copies the other image instead of painting it anew. A look not
// kept replaces the one least recently shown.
template <class Key, int N, class Tag>
class TLayerSlots
{
public:
    template <class F>
    void Draw(QPainter* painter, const QRectF& bounds, const Key& key, bool exact, F&& paintLayer)
    {
        int pick = 0;
        if (exact) {
            for (int i = 0; i < N; ++i) {
                if (FSlots[i].Holds(painter, bounds, key)) {
                    pick = i;
                    break;
                }
                if (FShown[i] < FShown[pick])
                    pick = i;
            }
        }
        FShown[pick] = ++FClock;
        FSlots[pick].Draw(painter, bounds, key, exact, std::forward<F>(paintLayer));
    }

private:
    TLayerCache<Key, Tag> FSlots[N];
    quint64 FShown[N] = {};
    quint64 FClock = 0;
};
