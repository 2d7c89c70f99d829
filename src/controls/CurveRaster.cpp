#include "controls/CurveRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Coordinates beyond this are refused before any arithmetic on them (a curve that far off
// would exceed MaxSide anyway, unless all of it is; then it is off every screen).
constexpr qreal MaxCoordinate = 1e7;

bool Usable(qreal v)
{
    return std::isfinite(v) && std::fabs(v) <= MaxCoordinate;
}

// Room for the image to grow in, so that a curve whose extent moves a little from frame to
// frame does not reallocate each time.
int RoundUp(int v)
{
    return (v + 31) & ~31;
}
} // namespace

bool TCurveRaster::Render(std::span<const QLineF> segments, qreal width, QRgb colour)
{
    FSize = QSize();
    FOrigin = QPoint();
    if (!(std::isfinite(width) && width > 0 && width <= MaxWidth))
        return false;
    const qreal halfWidth = width / 2;
    // The stroke with its half pixel of ramp reaches (halfWidth + 0.5) across and beyond the
    // ends, its corners that times the square root of two from an end point.
    const qreal margin = std::ceil((halfWidth + 0.5) * 1.4143) + 1;

    qreal left = 0, top = 0, right = 0, bottom = 0;
    bool any = false;
    for (const QLineF& s : segments) {
        if (!Usable(s.x1()) || !Usable(s.y1()) || !Usable(s.x2()) || !Usable(s.y2()))
            return false;
        // Exactly equal ends (QPointF's == is fuzzy, and a very short segment still has caps).
        if (s.x1() == s.x2() && s.y1() == s.y2())
            continue;
        const qreal l = std::min(s.x1(), s.x2()), r = std::max(s.x1(), s.x2());
        const qreal t = std::min(s.y1(), s.y2()), b = std::max(s.y1(), s.y2());
        left = any ? std::min(left, l) : l;
        right = any ? std::max(right, r) : r;
        top = any ? std::min(top, t) : t;
        bottom = any ? std::max(bottom, b) : b;
        any = true;
    }
    if (!any)
        return true;

    const qreal x0 = std::floor(left - margin), y0 = std::floor(top - margin);
    const qreal w = std::ceil(right + margin) - x0, h = std::ceil(bottom + margin) - y0;
    if (w > MaxSide || h > MaxSide || w * h > qreal(MaxArea))
        return false;
    if (!Reserve(int(w), int(h)))
        return false;
    FOrigin = QPoint(int(x0), int(y0));
    FSize = QSize(int(w), int(h));
    // Once per picture: each call of the non-const accessors checks whether to detach.
    uchar* const bits = FImage.bits();
    const qsizetype stride = FImage.bytesPerLine();
    for (int y = 0; y < FSize.height(); ++y)
        std::memset(bits + y * stride, 0, size_t(FSize.width()) * 4);
    SetColour(colour);

    for (const QLineF& s : segments)
        Stroke(s.translated(-x0, -y0), float(halfWidth), bits, stride);
    return true;
}

bool TCurveRaster::Reserve(int w, int h)
{
    const int cw = FImage.width(), ch = FImage.height();
    const bool fits = w <= cw && h <= ch;
    // Keep no buffer far larger than the curve needs (a zoomed-out view after a zoomed-in one).
    const bool oversized = qint64(cw) * ch > 4 * qint64(w) * h && qint64(cw) * ch > 65536;
    if (fits && !oversized)
        return true;
    const int nw = std::min(RoundUp(oversized ? w : std::max(w, cw)), MaxSide);
    const int nh = std::min(RoundUp(oversized ? h : std::max(h, ch)), MaxSide);
    FImage = QImage(nw, nh, QImage::Format_ARGB32_Premultiplied);
    return !FImage.isNull();
}

void TCurveRaster::SetColour(QRgb colour)
{
    if (FShadesBuilt && colour == FColour)
        return;
    for (int a = 0; a < 256; ++a) {
        const int alpha = (qAlpha(colour) * a + 127) / 255;
        FShades[a] = qPremultiply(qRgba(qRed(colour), qGreen(colour), qBlue(colour), alpha));
    }
    FColour = colour;
    FShadesBuilt = true;
}

// `segment` is in image pixels. A pixel whose centre lies at (along, across) from the
// segment's middle is covered by (A - |along|) (B - |across|), each clamped to 0..1, with A
// and B the stroke rectangle's half length and half width plus half a pixel (and by no more
// than the width): for a stroke along a pixel axis, the part of the pixel it covers.
//
// The stroke is walked in lines of pixels across its length, so that each line holds as many
// covered pixels as may be: columns for a steep segment, rows (the segment mirrored about the
// diagonal, which keeps every distance) for a flat one. In each line the covered pixels are
// those whose centres satisfy both bounds, each an interval whose middle moves linearly from
// one line to the next.
void TCurveRaster::Stroke(const QLineF& segment, float halfWidth, uchar* bits, qsizetype stride)
{
    qreal dx = segment.dx(), dy = segment.dy();
    qreal cx = segment.center().x(), cy = segment.center().y();
    int lines = FSize.width(), reach = FSize.height();
    qsizetype lineStep = 4, pixelStep = stride;
    if (std::fabs(dx) > std::fabs(dy)) {
        std::swap(dx, dy);
        std::swap(cx, cy);
        std::swap(lines, reach);
        std::swap(lineStep, pixelStep);
    }
    // In double: a segment far shorter than a pixel still has its caps.
    const qreal length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0))
        return;
    // Now |uy| >= |ux|, so |uy| >= 0.7.
    const float ux = float(dx / length), uy = float(dy / length);
    const float mx = float(cx), my = float(cy);
    const float A = float(length / 2) + halfWidth + 0.5f;
    const float B = halfWidth + 0.5f;
    // A line thinner than a pixel covers no pixel more than its width.
    const int full = int(std::min(1.0f, 2 * halfWidth) * 255 + 0.5f);

    // The lines the stroke's outer rectangle spans.
    const float spread = A * std::fabs(ux) + B * std::fabs(uy);
    const int l0 = std::max(0, int(std::ceil(mx - spread - 0.5f)));
    const int l1 = std::min(lines - 1, int(std::floor(mx + spread - 0.5f)));
    // Along a line (offset e from the middle): |ex ux + e uy| < A puts e within A / |uy| of
    // -ex ux / uy; |e ux - ex uy| < B within B / |ux| of ex uy / ux (no bound for ux near 0,
    // where the span of lines already keeps |ex uy| below B).
    const float alongSlope = -ux / uy, alongHalf = A / std::fabs(uy);
    const bool upright = std::fabs(ux) < 1e-6f;
    const float acrossSlope = upright ? 0 : uy / ux;
    const float acrossHalf = upright ? float(reach + 2) : B / std::fabs(ux);
    // Coverage in whole steps: along the stroke in 256ths, across it in 255ths (the product
    // shifted down by 8 is then a level 0..255); the added half rounds the truncation below.
    const float A256 = A * 256 + 0.5f, uy256 = uy * 256;
    const float B255 = B * 255 + 0.5f, ux255 = ux * 255;
    const quint32* shades = FShades;

    for (int l = l0; l <= l1; ++l) {
        const float ex = float(l) + 0.5f - mx;
        const float alongMid = ex * alongSlope, acrossMid = ex * acrossSlope;
        const float lo = std::max(alongMid - alongHalf, acrossMid - acrossHalf);
        const float hi = std::min(alongMid + alongHalf, acrossMid + acrossHalf);
        // Pixel centres (p + 0.5) strictly inside (my + lo, my + hi), kept on the image.
        const float first = std::clamp(my + lo - 0.5f, -1.0f, float(reach));
        const float last = std::clamp(my + hi - 0.5f, -1.0f, float(reach));
        // From -1 up, truncation after adding 1 is the floor.
        const int belowFirst = int(first + 1.0f) - 1;
        const int p0 = std::max(0, belowFirst + (float(belowFirst) < first));
        const int p1 = std::min(reach - 1, int(last + 1.0f) - 1);
        const float e = float(p0) + 0.5f - my;
        float along = (ex * ux + e * uy) * 256;
        float across = (e * ux - ex * uy) * 255;
        uchar* p = bits + qsizetype(l) * lineStep + qsizetype(p0) * pixelStep;
        for (int i = p0; i <= p1; ++i, p += pixelStep) {
            // Clamped as integers: without a branch on the floats.
            const int lengthwise = std::clamp(int(A256 - std::fabs(along)), 0, 256);
            const int crosswise = std::clamp(int(B255 - std::fabs(across)), 0, full);
            const int level = (lengthwise * crosswise) >> 8;
            quint32* pixel = reinterpret_cast<quint32*>(p);
            *pixel = std::max(*pixel, shades[level]);
            along += uy256;
            across += ux255;
        }
    }
}

QRgb TCurveRaster::PixelAt(QPoint p) const
{
    const QPoint i = p - FOrigin;
    if (i.x() < 0 || i.y() < 0 || i.x() >= FSize.width() || i.y() >= FSize.height())
        return 0;
    return FImage.pixel(i);
}
