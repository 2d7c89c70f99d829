#pragma once
// A curve's line segments, each stroked with square caps, rasterised into an image of just
// the curve's device bounding box, so that the whole curve goes onto the painter in one blend.
//
// Qt's raster engine strokes every antialiased segment on its own at a fixed cost of about a
// microsecond, however short the segment; a graph of 128 points over 78 pixels is nearly all
// sub-pixel segments. Here each segment costs only the pixels near it: the rows its stroke
// reaches are walked, in each only the pixels it may cover, four or eight at a time where the
// CPU has SSE2 (one pixel at a time elsewhere, to the same result).
//
// Coverage is antialiased by the distances across and along the stroke's rectangle (half a
// pixel of ramp on each side). Where segments overlap, a pixel keeps the larger coverage, so
// joints are no darker than the line. The coverage levels are gathered in a plane of bytes and
// turned into pixels of the colour once, at the end.
//
// The caller hands in device-space coordinates. Anything that cannot be drawn safely here
// (a coordinate or the width not finite, a width that is not positive or unusually wide, a
// picture larger than MaxSide or MaxArea) is refused as a whole, so that the caller can stroke
// the curve some other way; no input makes it write outside its buffers.

#include <QImage>
#include <QLineF>
#include <QRgb>
#include <span>
#include <vector>

class TCurveRaster
{
public:
    static constexpr int MaxSide = 4096;
    static constexpr qint64 MaxArea = qint64(1) << 22;
    static constexpr qreal MaxWidth = 64;

    // Rasterises the segments (device pixels), each `width` wide, in `colour` (ARGB, not
    // premultiplied). Segments of zero length draw nothing. False, and an empty picture,
    // when the input is refused.
    bool Render(std::span<const QLineF> segments, qreal width, QRgb colour);

    // The picture is the top-left Size() pixels of Image() (ARGB32 premultiplied); its pixel
    // (0, 0) covers device pixel Origin(). Size() is empty when nothing was drawn.
    const QImage& Image() const { return FImage; }
    QPoint Origin() const { return FOrigin; }
    QSize Size() const { return FSize; }
    // The picture's pixel over device pixel p; 0 (transparent) outside the picture.
    QRgb PixelAt(QPoint p) const;

    // Draws with the one-pixel-at-a-time loops even where SSE2 is there: lets a test compare
    // the two.
    static bool Portable;

    // One segment's terms of the per-pixel formula (CurveRaster.cpp).
    struct TStrokeTerms;

private:
    bool Reserve(int w, int h);
    void SetColour(QRgb colour);
    // Draws one segment (in image pixels) into the coverage plane.
    void Stroke(const QLineF& segment, float halfWidth);
    // The pixels x0..x1 of row y of the coverage plane (more to the right where whole groups
    // of pixels are worked on; those lie beyond the stroke and get nothing).
    void Span(const TStrokeTerms& s, int y, int x0, int x1);
    // Turns the coverage plane into the picture's pixels.
    void Colour();

    QImage FImage;
    QPoint FOrigin;
    QSize FSize;
    // Coverage 0..255 per pixel, row by row FCoverStride apart; every row has room for two
    // groups of pixels beyond the picture's width.
    std::vector<uchar> FCover;
    qsizetype FCoverStride = 0;
    // The premultiplied pixel for each coverage level 0..255 of the current colour.
    quint32 FShades[256] = {};
    QRgb FColour = 0;
    bool FShadesBuilt = false;
    // Per image row, the groups of 16 pixels that may be coloured: all others are 0.
    struct TGroups
    {
        int First = 0, End = 0;
    };
    std::vector<TGroups> FDirty;
};
