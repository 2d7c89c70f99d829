/*
 * Implements the solid-shape helpers, the per-colour pen and brush caches, and the kept-image
 * machinery behind TLayerCache. Prepare works out from the painter's device transform where a
 * layer's bounds land in whole device pixels. Current then decides whether the kept image still
 * matches; if not, Begin and End repaint it and record its ink rectangle, or Fits and Adopt take a
 * pooled one. Blit and BlitPart copy ink pixels through DrawPixels with the world transform reset,
 * so only the pixel base from PixelBase places them.
 */
#include "controls/PaintKit.h"

#include <QPaintDevice>
#include <QPainter>
#include <algorithm>
#include <cmath>

// FWidth starts at -1, so the first call with a real width always builds the pen.
const QPen& TPenSlot::Get(TAlphaColor color, qreal width)
{
    if (color != FColor || width != FWidth) {
        FPen = QPen(QBrush(QColor::fromRgba(color)), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        FColor = color;
        FWidth = width;
    }
    return FPen;
}

const QBrush& TBrushSlot::Get(TAlphaColor color)
{
    // FBuilt is needed because colour 0 equals the initial FColor; without it a first Get(0) would
    // return the default QBrush, which has no fill style.
    if (!FBuilt || color != FColor) {
        FBrush = QBrush(QColor::fromRgba(color));
        FColor = color;
        FBuilt = true;
    }
    return FBrush;
}

void FillRect(QPainter* canvas, const QRectF& r, const QBrush& brush)
{
    // The pen is cleared first so the previous caller's pen draws no outline.
    canvas->setPen(Qt::NoPen);
    canvas->setBrush(brush);
    canvas->drawRect(r);
}

void StrokeRect(QPainter* canvas, const QRectF& r, const QPen& pen)
{
    canvas->setPen(pen);
    canvas->setBrush(Qt::NoBrush);
    canvas->drawRect(r);
}

void FillEllipse(QPainter* canvas, const QRectF& r, const QBrush& brush)
{
    canvas->setPen(Qt::NoPen);
    canvas->setBrush(brush);
    canvas->drawEllipse(r);
}

void StrokeEllipse(QPainter* canvas, const QRectF& r, const QPen& pen)
{
    canvas->setPen(pen);
    canvas->setBrush(Qt::NoBrush);
    canvas->drawEllipse(r);
}

bool TLayerImage::Bypass = false;

namespace {
// A layer larger than this is painted directly rather than kept.
constexpr qreal MaxLayerSide = 4096;

// A premultiplied pixel of 0 is fully transparent, and copying it would change nothing.
bool BlankRow(const QImage& image, int y)
{
    const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    return std::all_of(line, line + image.width(), [](QRgb p) { return p == 0; });
}
} // namespace

QRect TLayerImage::InkRect(const QImage& image)
{
    // Other formats cannot be scanned as QRgb words, so the whole image counts as ink.
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        return image.rect();
    const int w = image.width();
    int top = 0, bottom = image.height() - 1;
    while (top <= bottom && BlankRow(image, top))
        ++top;
    // Using bottom > top leaves at least one row, which the loop above showed is not blank.
    while (bottom > top && BlankRow(image, bottom))
        --bottom;
    if (top > bottom)
        return {};
    int left = w, right = -1;
    for (int y = top; y <= bottom; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        // Each row only searches left of the best left found so far, and right of the best right.
        // For example, ink at x 3..6 and then at 2..8 gives left 2 and right 8.
        for (int x = 0; x < left; ++x)
            if (line[x] != 0) {
                left = x;
                break;
            }
        for (int x = w - 1; x > right; --x)
            if (line[x] != 0) {
                right = x;
                break;
            }
    }
    // QRect from two points includes both corners, so right and bottom are the last inked pixels.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

bool TLayerImage::Prepare(const QPainter* painter, const QRectF& bounds)
{
    // A copy matches direct painting only at full opacity with source-over blending.
    if (Bypass || painter->opacity() != 1.0
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QPaintDevice* device = painter->device();
    const QTransform& T = painter->deviceTransform();
    if (!device || !AxisAligned(painter))
        return false;
    // The copy is placed through the base.
    QTransform base;
    if (!PixelBase(painter, base))
        return false;
    const QRectF r = T.mapRect(bounds);
    if (!(r.width() > 0 && r.height() > 0 && r.width() < MaxLayerSide && r.height() < MaxLayerSide)
        || !std::isfinite(r.left()) || !std::isfinite(r.top()))
        return false;
    // The origin is floored and the far edge ceiled. For example, a device span of 10.3..20.6
    // gives origin 10 and width 11, and the 0.3 fraction stays in FPrepared.
    FOrigin = QPoint(int(std::floor(r.left())), int(std::floor(r.top())));
    FPreparedSize = QSize(int(std::ceil(r.right())) - FOrigin.x(), int(std::ceil(r.bottom())) - FOrigin.y());
    FPrepared = T * QTransform::fromTranslate(-FOrigin.x(), -FOrigin.y());
    FPreparedDpiX = device->logicalDpiX();
    FPreparedDpiY = device->logicalDpiY();
    FRatio = base.m11();
    FToLogical = base.inverted();
    FHints = painter->renderHints();
    return true;
}

bool TLayerImage::Current() const
{
    return FValid && FPrepared == FTransform && FPreparedSize == FImage.size()
        && FPreparedDpiX == FImage.logicalDpiX() && FPreparedDpiY == FImage.logicalDpiY();
}

void TLayerImage::Begin(QPainter& canvas)
{
    // An image shared with equal controls is left to them rather than copied and overwritten.
    if (FImage.size() != FPreparedSize || !FImage.isDetached())
        FImage = QImage(FPreparedSize, QImage::Format_ARGB32_Premultiplied);
    // Painted in device pixels: the ratio is part of the transform. Fonts given in points
    // resolve against the target's resolution.
    FImage.setDevicePixelRatio(1);
    // Dots per metre come from dots per inch: 96 dpi gives about 3780.
    FImage.setDotsPerMeterX(qRound(FPreparedDpiX / 0.0254));
    FImage.setDotsPerMeterY(qRound(FPreparedDpiY / 0.0254));
    FImage.fill(Qt::transparent);
    canvas.begin(&FImage);
    canvas.setRenderHints(FHints);
    canvas.setTransform(FPrepared);
    FTransform = FPrepared;
    FValid = true;
}

void TLayerImage::End(QPainter& canvas)
{
    canvas.end();
    // The ratio is restored after painting. Under the device transform's matching scale, each
    // image pixel then maps onto one device pixel.
    FImage.setDevicePixelRatio(FRatio);
    FInk = InkRect(FImage);
}

bool TLayerImage::Fits(const TKept& kept) const
{
    // Render hints must match too, because antialiasing changes the pixels.
    return kept.Transform == FPrepared && kept.Hints == FHints && kept.Image.size() == FPreparedSize
        && kept.Image.logicalDpiX() == FPreparedDpiX && kept.Image.logicalDpiY() == FPreparedDpiY
        && kept.Image.devicePixelRatio() == FRatio;
}

void TLayerImage::Adopt(const TKept& kept)
{
    FImage = kept.Image;
    FTransform = kept.Transform;
    FInk = kept.Ink;
    FValid = true;
}

void TLayerImage::Blit(QPainter* painter) const
{
    if (FInk.isEmpty())
        return;
    const QTransform world = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    DrawPixels(painter, FInk);
    painter->setWorldTransform(world);
}

void TLayerImage::DrawPixels(QPainter* painter, const QRect& pixels) const
{
    // When the whole image is wanted, no source rectangle is passed.
    if (pixels == FImage.rect())
        painter->drawImage(FToLogical.map(QPointF(FOrigin)), FImage);
    else
        painter->drawImage(FToLogical.map(QPointF(FOrigin + pixels.topLeft())), FImage, QRectF(pixels));
}

void TLayerImage::BlitPart(QPainter* painter, const QRectF& part) const
{
    // FTransform already subtracts FOrigin, so r is in image pixels. Edges are rounded because
    // callers promise whole pixels. For example, 4.0..12.0 gives pixels 4..11.
    const QRectF r = FTransform.mapRect(part);
    const QPoint topLeft(int(std::lround(r.left())), int(std::lround(r.top())));
    const QPoint end(int(std::lround(r.right())), int(std::lround(r.bottom())));
    const QRect pixels = QRect(topLeft, end - QPoint(1, 1)).intersected(FInk);
    if (pixels.isEmpty())
        return;
    const QTransform world = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    DrawPixels(painter, pixels);
    painter->setWorldTransform(world);
}

bool PixelBase(const QPainter* painter, QTransform& base)
{
    bool invertible = false;
    // Removing the world transform from the device transform leaves only the window offset and
    // pixel ratio.
    base = painter->worldTransform().inverted(&invertible) * painter->deviceTransform();
    return invertible && base.type() <= QTransform::TxScale && base.m11() == base.m22() && base.m11() > 0;
}

bool AxisAligned(const QPainter* painter)
{
    const QTransform& T = painter->deviceTransform();
    // Either no rotation terms are set, or m11 and m22 are zero, which is a quarter or
    // three-quarter turn.
    return T.type() < QTransform::TxProject
        && ((T.m12() == 0 && T.m21() == 0) || (T.m11() == 0 && T.m22() == 0));
}

qreal SnapToDevicePixel(const QPainter* painter, qreal v, bool alongY)
{
    const QTransform& T = painter->deviceTransform();
    const QPointF o = T.map(QPointF(0, 0));
    const QPointF u = (alongY ? T.map(QPointF(0, 1)) : T.map(QPointF(1, 0))) - o;
    // Along one device axis: the other component is zero.
    const bool onX = u.y() == 0;
    const qreal scale = onX ? u.x() : u.y();
    const qreal origin = onX ? o.x() : o.y();
    if (scale == 0)
        return v;
    // For example, scale 2, origin 10 and v 3.3 give 16.6, which rounds to 17, so the result is
    // 3.5.
    return (std::round(origin + v * scale) - origin) / scale;
}

bool OnWholePixels(const QPainter* painter, const QRectF& r)
{
    const QRectF d = painter->deviceTransform().mapRect(r);
    auto whole = [](qreal v) { return v == std::round(v); };
    return whole(d.left()) && whole(d.top()) && whole(d.right()) && whole(d.bottom());
}
