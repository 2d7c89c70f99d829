#include "controls/CurveRaster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define PF_CURVE_SSE2 1
#endif

namespace {
// Coordinates beyond this are refused before any arithmetic on them (a curve that far off
// would exceed MaxSide anyway, unless all of it is; then it is off every screen).
constexpr qreal MaxCoordinate = 1e7;

// Pixels worked on at once by the SSE2 loop, and so the room each coverage row has beyond the
// picture's width.
constexpr int Group = 8;
// A segment whose stroke spans at most this many columns has every row walked across all of
// them (at most two groups); a wider one has its row spans worked out first.
constexpr int NarrowColumns = 2 * Group;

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

// floor() and ceil() of a value well inside int's range, cheaper than the sequence compilers
// emit for std::floor and std::ceil where the CPU has no rounding instruction (before SSE4.1).
int Floor(float v)
{
    const int i = int(v);
    return i - (float(i) > v);
}

int Ceil(float v)
{
    const int i = int(v);
    return i + (float(i) < v);
}

// Picture widths rounded up to whole groups of 16 pixels, the step of the colouring loop.
qsizetype RoundUp16(qsizetype v)
{
    return (v + 15) & ~qsizetype(15);
}
} // namespace

bool TCurveRaster::Portable = false;

// One segment's stroke in the terms of the per-pixel formula. A pixel whose centre lies at
// (fx, fy) from the segment's middle is at `along` = fx ux + fy uy along the segment and
// `across` = fy ux - fx uy across it, and is covered by (A - |along|) (B - |across|), each
// clamped to 0..1 (and across by no more than the width), with A and B the stroke
// rectangle's half length and half width plus half a pixel: for a stroke along a pixel axis,
// the part of the pixel it covers. Coverage is counted in whole steps: along the stroke in
// 256ths, across it in 255ths, so the product shifted down by 8 is a level 0..255; the added
// halves round the truncation.
//
// Every pixel's level comes from the same sequence of float operations, whichever loop
// works it out and wherever its row starts, so the SSE2 and the portable loops agree to the
// bit.
struct TCurveRaster::TStrokeTerms
{
    float mx, my;         // the middle, image pixels
    float ux256, uy256;   // along per pixel right, per pixel down
    float ux255, uy255;   // across per pixel down, per pixel left
    float A256, B255;     // the bounds, rounding half added
    float full;           // the largest level across (a line thinner than a pixel)
};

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
    SetColour(colour);
    for (const QLineF& s : segments)
        Stroke(s.translated(-x0, -y0), float(halfWidth));
    Colour();
    return true;
}

bool TCurveRaster::Reserve(int w, int h)
{
    // The image: the colouring loop works in whole groups of 16 pixels, which RoundUp leaves
    // room for (MaxSide is a multiple of 16 too).
    const int cw = FImage.width(), ch = FImage.height();
    const bool fits = w <= cw && h <= ch;
    // Keep no buffer far larger than the curve needs (a zoomed-out view after a zoomed-in one).
    const bool oversized = qint64(cw) * ch > 4 * qint64(w) * h && qint64(cw) * ch > 65536;
    if (!fits || oversized) {
        const int nw = std::min(RoundUp(oversized ? w : std::max(w, cw)), MaxSide);
        const int nh = std::min(RoundUp(oversized ? h : std::max(h, ch)), MaxSide);
        FImage = QImage(nw, nh, QImage::Format_ARGB32_Premultiplied);
        if (FImage.isNull())
            return false;
        FImage.fill(0);
        FDirty.assign(size_t(nh), TGroups{});
    }
    // The coverage plane: a row as wide as the image's plus two groups of pixels. It is all
    // zero between renders (the colouring loop clears what it reads), so a new stride or a
    // larger plane needs no clearing either.
    FCoverStride = RoundUp16(FImage.width()) + 2 * Group;
    const size_t need = size_t(FCoverStride) * size_t(FImage.height());
    if (FCover.size() < need || FCover.size() > 4 * need)
        FCover = std::vector<uchar>(need);
    return true;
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

#ifdef PF_CURVE_SSE2
namespace {
// The per-pixel formula on eight pixels of a row at once, in two halves of four; `fxU` and
// `fxV` hold fx ux256 and fx uy255 of each pixel, `alongRow` and `acrossRow` fy uy256 and
// fy ux255 of the row in every lane. The levels clamp as whole numbers in 16 bits, which
// gives what clamping first and truncating after does.
struct TGroupLevels
{
    __m128 A256, B255, magnitude;
    __m128i zero, most256, full;

    explicit TGroupLevels(const TCurveRaster::TStrokeTerms& s)
        : A256(_mm_set1_ps(s.A256))
        , B255(_mm_set1_ps(s.B255))
        , magnitude(_mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)))
        , zero(_mm_setzero_si128())
        , most256(_mm_set1_epi16(256))
        , full(_mm_set1_epi16(short(s.full)))
    {
    }

    // Lengthwise or crosswise cover of one half, truncated (within +-2^31: the picture is far
    // smaller).
    __m128i Cover(__m128 bound, __m128 distance) const
    {
        return _mm_cvttps_epi32(_mm_sub_ps(bound, _mm_and_ps(distance, magnitude)));
    }

    // The eight levels in the low eight bytes.
    __m128i operator()(const __m128 fxU[2], const __m128 fxV[2], __m128 alongRow, __m128 acrossRow) const
    {
        const __m128i lw = _mm_packs_epi32(Cover(A256, _mm_add_ps(fxU[0], alongRow)),
                                           Cover(A256, _mm_add_ps(fxU[1], alongRow)));
        const __m128i cw = _mm_packs_epi32(Cover(B255, _mm_sub_ps(acrossRow, fxV[0])),
                                           Cover(B255, _mm_sub_ps(acrossRow, fxV[1])));
        const __m128i l = _mm_min_epi16(_mm_max_epi16(lw, zero), most256);
        const __m128i c = _mm_min_epi16(_mm_max_epi16(cw, zero), full);
        // At most 256 x 255 = 65280: the low 16 bits of the product, unsigned, hold it.
        const __m128i level = _mm_srli_epi16(_mm_mullo_epi16(l, c), 8);
        return _mm_packus_epi16(level, level);
    }

    // Four pixels: the levels in the low four bytes.
    __m128i operator()(__m128 fxU, __m128 fxV, __m128 alongRow, __m128 acrossRow) const
    {
        const __m128i lw = Cover(A256, _mm_add_ps(fxU, alongRow));
        const __m128i cw = Cover(B255, _mm_sub_ps(acrossRow, fxV));
        const __m128i both = _mm_packs_epi32(lw, cw);
        const __m128i l = _mm_min_epi16(_mm_max_epi16(both, zero), most256);
        const __m128i c = _mm_min_epi16(_mm_max_epi16(_mm_unpackhi_epi64(both, both), zero), full);
        const __m128i level = _mm_srli_epi16(_mm_mullo_epi16(l, c), 8);
        return _mm_packus_epi16(level, level);
    }
};

void MaxInto4(uchar* p, __m128i levels)
{
    quint32 old;
    std::memcpy(&old, p, 4);
    const quint32 now = quint32(_mm_cvtsi128_si32(_mm_max_epu8(_mm_cvtsi32_si128(int(old)), levels)));
    std::memcpy(p, &now, 4);
}

void MaxInto(uchar* p, __m128i levels)
{
    const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_max_epu8(old, levels));
}

// fx ux256 and fx uy255 of the eight pixels from x on.
void GroupTerms(const TCurveRaster::TStrokeTerms& s, int x, __m128 fxU[2], __m128 fxV[2])
{
    // Pixel centres x + 0.5: whole numbers and a half, exact.
    const __m128 c = _mm_add_ps(_mm_set1_ps(float(x) + 0.5f), _mm_setr_ps(0, 1, 2, 3));
    const __m128 mx = _mm_set1_ps(s.mx);
    const __m128 fx0 = _mm_sub_ps(c, mx), fx1 = _mm_sub_ps(_mm_add_ps(c, _mm_set1_ps(4)), mx);
    const __m128 ux256 = _mm_set1_ps(s.ux256), uy255 = _mm_set1_ps(s.uy255);
    fxU[0] = _mm_mul_ps(fx0, ux256);
    fxU[1] = _mm_mul_ps(fx1, ux256);
    fxV[0] = _mm_mul_ps(fx0, uy255);
    fxV[1] = _mm_mul_ps(fx1, uy255);
}
} // namespace
#endif

// `segment` is in image pixels. The rows the stroke's outer rectangle spans are walked; in
// each, the pixels whose centres may lie inside both bounds. A stroke a few columns wide (any
// short or steep segment: nearly all of a dense graph) is walked across all its columns in
// every row, which costs less than working out where in the row it lies.
void TCurveRaster::Stroke(const QLineF& segment, float halfWidth)
{
    const qreal dx = segment.dx(), dy = segment.dy();
    // In double: a segment far shorter than a pixel still has its caps.
    const qreal length = std::sqrt(dx * dx + dy * dy);
    if (!(length > 0))
        return;
    const float ux = float(dx / length), uy = float(dy / length);
    TStrokeTerms s;
    s.mx = float(segment.center().x());
    s.my = float(segment.center().y());
    const float A = float(length / 2) + halfWidth + 0.5f;
    const float B = halfWidth + 0.5f;
    s.ux256 = ux * 256;
    s.uy256 = uy * 256;
    s.ux255 = ux * 255;
    s.uy255 = uy * 255;
    s.A256 = A * 256 + 0.5f;
    s.B255 = B * 255 + 0.5f;
    s.full = float(int(std::min(1.0f, 2 * halfWidth) * 255 + 0.5f));

    // The rows and columns the stroke's outer rectangle spans. The picture's margin keeps the
    // rectangle inside it; the clamps only guard the buffers.
    const int w = FSize.width(), h = FSize.height();
    const float spreadX = A * std::fabs(ux) + B * std::fabs(uy);
    const float spreadY = A * std::fabs(uy) + B * std::fabs(ux);
    const int c0 = std::max(0, Ceil(s.mx - spreadX - 0.5f));
    const int c1 = std::min(w - 1, Floor(s.mx + spreadX - 0.5f));
    const int r0 = std::max(0, Ceil(s.my - spreadY - 0.5f));
    const int r1 = std::min(h - 1, Floor(s.my + spreadY - 0.5f));
    if (c0 > c1 || r0 > r1)
        return;
    if (c1 - c0 < NarrowColumns) {
#ifdef PF_CURVE_SSE2
        if (!Portable) {
            // The same columns in every row: their terms once.
            const TGroupLevels levels(s);
            __m128 fxU[2][2], fxV[2][2];
            uchar* row = FCover.data() + qsizetype(r0) * FCoverStride + c0;
            if (c1 - c0 < 4) {
                // Most steep segments: half a group does.
                GroupTerms(s, c0, fxU[0], fxV[0]);
                for (int y = r0; y <= r1; ++y, row += FCoverStride) {
                    const float fy = float(y) + 0.5f - s.my;
                    MaxInto4(row, levels(fxU[0][0], fxV[0][0], _mm_set1_ps(fy * s.uy256), _mm_set1_ps(fy * s.ux255)));
                }
                return;
            }
            const int groups = (c1 - c0) / Group + 1;
            for (int g = 0; g < groups; ++g)
                GroupTerms(s, c0 + g * Group, fxU[g], fxV[g]);
            for (int y = r0; y <= r1; ++y, row += FCoverStride) {
                const float fy = float(y) + 0.5f - s.my;
                const __m128 alongRow = _mm_set1_ps(fy * s.uy256), acrossRow = _mm_set1_ps(fy * s.ux255);
                // A group reaching past c1 stays inside the row's room beyond the picture.
                for (int g = 0; g < groups; ++g)
                    MaxInto(row + g * Group, levels(fxU[g], fxV[g], alongRow, acrossRow));
            }
            return;
        }
#endif
        for (int y = r0; y <= r1; ++y)
            Span(s, y, c0, c1);
        return;
    }
    // In a row (fy from the middle) |along| < A puts fx within A / |ux| of -fy uy / ux, and
    // |across| < B within B / |uy| of fy ux / uy; no bound where the divisor is near 0 (the
    // span of rows or columns already keeps that distance small). Pixels are taken a little
    // beyond both ends: a pixel outside the stroke gets nothing, a pixel left out would be
    // wrong.
    const float none = float(w + h);
    const bool alongBound = std::fabs(ux) > 1e-6f, acrossBound = std::fabs(uy) > 1e-6f;
    const float alongSlope = alongBound ? -uy / ux : 0, alongHalf = alongBound ? A / std::fabs(ux) : none;
    const float acrossSlope = acrossBound ? ux / uy : 0, acrossHalf = acrossBound ? B / std::fabs(uy) : none;
    for (int y = r0; y <= r1; ++y) {
        const float fy = float(y) + 0.5f - s.my;
        const float alongMid = fy * alongSlope, acrossMid = fy * acrossSlope;
        const float lo = std::max(alongMid - alongHalf, acrossMid - acrossHalf);
        const float hi = std::min(alongMid + alongHalf, acrossMid + acrossHalf);
        // Pixel centres (x + 0.5) inside (mx + lo, mx + hi), and one more on each side.
        const float first = std::clamp(s.mx + lo - 0.5f, float(c0), float(c1));
        const float last = std::clamp(s.mx + hi - 0.5f, float(c0), float(c1));
        const int x0 = std::max(c0, int(first) - 1);
        const int x1 = std::min(c1, int(last) + 1);
        if (x0 <= x1)
            Span(s, y, x0, x1);
    }
}

void TCurveRaster::Span(const TStrokeTerms& s, int y, int x0, int x1)
{
    uchar* const row = FCover.data() + qsizetype(y) * FCoverStride;
    const float fy = float(y) + 0.5f - s.my;
    const float alongRow = fy * s.uy256, acrossRow = fy * s.ux255;
#ifdef PF_CURVE_SSE2
    if (!Portable) {
        const TGroupLevels levels(s);
        const __m128 along0 = _mm_set1_ps(alongRow), across0 = _mm_set1_ps(acrossRow);
        __m128 fxU[2], fxV[2];
        // A group reaching past x1 stays inside the row's room beyond the picture.
        for (int x = x0; x <= x1; x += Group) {
            GroupTerms(s, x, fxU, fxV);
            MaxInto(row + x, levels(fxU, fxV, along0, across0));
        }
        return;
    }
#endif
    for (int x = x0; x <= x1; ++x) {
        const float fx = (float(x) + 0.5f) - s.mx;
        const float along = fx * s.ux256 + alongRow;
        const float across = acrossRow - fx * s.uy255;
        const float lw = std::min(std::max(s.A256 - std::fabs(along), 0.0f), 256.0f);
        const float cw = std::min(std::max(s.B255 - std::fabs(across), 0.0f), s.full);
        const uchar level = uchar((int(lw) * int(cw)) >> 8);
        row[x] = std::max(row[x], level);
    }
}

namespace {
bool AnyCover(const uchar* group)
{
#ifdef PF_CURVE_SSE2
    if (!TCurveRaster::Portable) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group));
        return _mm_movemask_epi8(_mm_cmpeq_epi8(c, _mm_setzero_si128())) != 0xFFFF;
    }
#endif
    quint64 a, b;
    std::memcpy(&a, group, 8);
    std::memcpy(&b, group + 8, 8);
    return (a | b) != 0;
}
} // namespace

// Only the groups of 16 pixels that hold some coverage are coloured (and their coverage
// cleared for the next render); of the others, only those an earlier picture coloured are
// cleared. Most of a curve's picture is empty, and stays so from frame to frame.
void TCurveRaster::Colour()
{
    const int w = FSize.width(), h = FSize.height();
    const int groups = int(RoundUp16(w) / 16);
    uchar* const bits = FImage.bits();
    const qsizetype stride = FImage.bytesPerLine();
    for (int y = 0; y < int(FDirty.size()); ++y) {
        TGroups& dirty = FDirty[size_t(y)];
        quint32* const out = reinterpret_cast<quint32*>(bits + qsizetype(y) * stride);
        if (y >= h) {
            // Beyond the picture (a taller one before): nothing to colour.
            if (dirty.First < dirty.End)
                std::memset(out + dirty.First * 16, 0, size_t(dirty.End - dirty.First) * 64);
            dirty = TGroups{};
            continue;
        }
        uchar* const cover = FCover.data() + qsizetype(y) * FCoverStride;
        TGroups now{groups, 0};
        const int end = std::max(groups, dirty.End);
        for (int g = 0; g < end; ++g) {
            uchar* const c = cover + g * 16;
            quint32* const o = out + g * 16;
            if (AnyCover(c)) {
                for (int i = 0; i < 16; ++i)
                    o[i] = FShades[c[i]];
                std::memset(c, 0, 16);
                now.First = std::min(now.First, g);
                now.End = g + 1;
            } else if (g >= dirty.First && g < dirty.End) {
                std::memset(o, 0, 64);
            }
        }
        dirty = now.First < now.End ? now : TGroups{};
    }
}

QRgb TCurveRaster::PixelAt(QPoint p) const
{
    const QPoint i = p - FOrigin;
    if (i.x() < 0 || i.y() < 0 || i.x() >= FSize.width() || i.y() >= FSize.height())
        return 0;
    return FImage.pixel(i);
}
