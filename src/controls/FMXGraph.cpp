#include "controls/FMXGraph.h"

#include "core/ColourMath.h"

#include <QPaintEngine>
#include <QPainter>
#include <cmath>

namespace {
// Grid lines closer than this many per control are a degenerate setting, not a grid; they
// are left out instead of being walked one by one.
constexpr int MaxGridLines = 4096;
constexpr TAlphaColor CurveColour = 0xFFFF0000;

float AxisFreq(float v)
{
    return (v <= 1 || v > 127) ? 0.0f : v;
}

bool PositiveFinite(float v)
{
    return std::isfinite(v) && v > 0;
}
} // namespace

bool TFMXGraph::CurveByQt = false;

TFMXGraph::TFMXGraph(QGraphicsItem* parent)
    : TFMXControl(parent)
{
    resize(100, 100);
}

void TFMXGraph::SetYAxisFreq(float v)
{
    if (!Store(FYAxisFreq, v))
        return;
    FYAxisFreq = AxisFreq(v);
    Repaint();
}

void TFMXGraph::SetXAxisFreq(float v)
{
    if (!Store(FXAxisFreq, v))
        return;
    FXAxisFreq = AxisFreq(v);
    Repaint();
}

void TFMXGraph::SetActive(bool on) { StoreAndRepaint(FActive, on); }
void TFMXGraph::SetYAxisMinimum(float v) { StoreAndRepaint(FYAxisMinimum, v); }
void TFMXGraph::SetYAxisMaximum(float v) { StoreAndRepaint(FYAxisMaximum, v); }
void TFMXGraph::SetBackgroundColor(TAlphaColor c) { StoreAndRepaint(FBackgroundColor, c); }
void TFMXGraph::SetOutlineColor(TAlphaColor c) { StoreAndRepaint(FOutlineColor, c); }
void TFMXGraph::SetMarkerColor(TAlphaColor c) { StoreAndRepaint(FMarkerColor, c); }

void TFMXGraph::SetGraphData(const QString& data)
{
    const qsizetype n = std::min<qsizetype>(data.size(), MaxPoints);
    std::array<quint16, MaxPoints> points;
    for (qsizetype i = 0; i < MaxPoints; ++i)
        points[size_t(i)] = i < n ? data[i].unicode() : NoPoint;
    // The readback hands over the whole series every time; most often it has not moved.
    if (points == FPoints)
        return;
    FPoints = points;
    Repaint();
}

template <class F>
static void WalkVerticalLines(float W, float xAxisPoints, float xAxisFreq, F&& line)
{
    if (xAxisFreq == 0)
        return;
    const float dx = (W - 2) / xAxisPoints * xAxisFreq;
    if (!PositiveFinite(dx) || (W - 1) / dx > MaxGridLines)
        return;
    for (float x = 1 + dx; x < W; x += dx)
        line(x);
}

template <class F>
static void WalkHorizontalLines(float H, float yMin, float yMax, float yAxisFreq, F&& line)
{
    if (yAxisFreq == 0)
        return;
    // The range minus one is what the grid divides by.
    const float dy = (H - 2) / ((yMax - yMin - 1) / yAxisFreq);
    if (!PositiveFinite(dy) || (H - 2) / dy > MaxGridLines)
        return;
    for (float y = H - 2; y >= dy; y -= dy)
        line(y - dy);
}

std::vector<float> TFMXGraph::VerticalGridLines() const
{
    std::vector<float> out;
    WalkVerticalLines(Width(), FXAxisPoints, FXAxisFreq, [&](float x) { out.push_back(x); });
    return out;
}

std::vector<float> TFMXGraph::HorizontalGridLines() const
{
    std::vector<float> out;
    WalkHorizontalLines(Height(), FYAxisMinimum, FYAxisMaximum, FYAxisFreq,
                        [&](float y) { out.push_back(y); });
    return out;
}

QPointF TFMXGraph::PointPos(int i) const
{
    return PointPos(i, PointScale());
}

TFMXGraph::TPointScale TFMXGraph::PointScale() const
{
    const float W = Width(), H = Height();
    return {(W - 4) / (FXAxisPoints - 1), (H - 4) / (FYAxisMaximum - FYAxisMinimum), H};
}

QPointF TFMXGraph::PointPos(int i, const TPointScale& s) const
{
    return QPointF(float(i) * s.X + 2, s.H - 2 - (float(Point(i)) - FYAxisMinimum) * s.Y);
}

void TFMXGraph::PaintGrid(QPainter* painter)
{
    const float W = Width(), H = Height();
    if (W < 4 || H < 4)
        painter->setClipRect(boundingRect(), Qt::IntersectClip);
    FillRect(painter, rect(), FBoxBrush.Get(FBackgroundColor));
    StrokeRect(painter, rect(), FOutlinePen.Get(FOutlineColor, 2));

    painter->setPen(FGridPen.Get(WithAlpha(FMarkerColor, 0x70), 1));
    WalkVerticalLines(W, FXAxisPoints, FXAxisFreq,
                      [&](float x) { painter->drawLine(QPointF(x, 1), QPointF(x, H - 1)); });
    WalkHorizontalLines(H, FYAxisMinimum, FYAxisMaximum, FYAxisFreq,
                        [&](float y) { painter->drawLine(QPointF(1, y), QPointF(W - 1, y)); });
}

void TFMXGraph::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const float W = Width(), H = Height();
    painter->setRenderHint(QPainter::Antialiasing);
    // The curve keeps 2 from every edge; a smaller box would draw it beyond them.
    if (W < 4 || H < 4)
        painter->setClipRect(boundingRect(), Qt::IntersectClip);
    const TGridKey key{W, H, FXAxisFreq, FYAxisFreq, FXAxisPoints, FYAxisMinimum, FYAxisMaximum,
                       FBackgroundColor, FOutlineColor, FMarkerColor};
    const bool opaqueBox = qAlpha(FBackgroundColor) == 255 && qAlpha(FOutlineColor) == 255;
    FGridLayer.Draw(painter, boundingRect(), key, opaqueBox, [this](QPainter* p) { PaintGrid(p); });

    FCurveRastered = false;
    if (FActive && FXAxisPoints >= 2 && FYAxisMaximum > FYAxisMinimum) {
        const int n = int(std::min(RoundHalfEven(double(FXAxisPoints)), double(MaxPoints)));
        const TPointScale scale = PointScale();
        std::array<QLineF, MaxPoints> segments;
        int count = 0;
        for (int i = 1; i < n; ++i) {
            const float a = FPoints[size_t(i - 1)];
            const float b = FPoints[size_t(i)];
            // A point outside the range breaks the curve on both sides of it.
            if (a > FYAxisMaximum || a < FYAxisMinimum || b > FYAxisMaximum || b < FYAxisMinimum)
                continue;
            segments[size_t(count++)] = QLineF(PointPos(i - 1, scale), PointPos(i, scale));
        }
        FCurveRastered = RasterCurve(painter, std::span(segments.data(), size_t(count)));
        if (!FCurveRastered) {
            // One call for all segments: the raster engine still draws each segment on its
            // own (the same pixels as one call per segment), without the per-call overhead.
            painter->setPen(FCurvePen.Get(CurveColour, 2));
            painter->drawLines(segments.data(), count);
        }
    }
}

bool TFMXGraph::RasterCurve(QPainter* painter, std::span<const QLineF> segments)
{
    if (CurveByQt || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    // A picture of pixels is right only for a device of pixels (not, say, a vector file).
    const QPaintEngine* engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster)
        return false;
    // Turned by a multiple of 90 degrees (or not at all), mirrored or not, at one scale in
    // both directions: a 2-wide line is 2 x scale device pixels wide whichever way it runs.
    const QTransform& T = painter->deviceTransform();
    qreal scale = 0;
    if (T.type() > QTransform::TxRotate)
        return false;
    if (T.m12() == 0 && T.m21() == 0 && std::fabs(T.m11()) == std::fabs(T.m22()))
        scale = std::fabs(T.m11());
    else if (T.m11() == 0 && T.m22() == 0 && std::fabs(T.m12()) == std::fabs(T.m21()))
        scale = std::fabs(T.m12());
    if (!(scale > 0))
        return false;
    // The picture is placed with the world transform reset, through what remains.
    QTransform base;
    if (!PixelBase(painter, base))
        return false;

    // The segments follow from the points, the size, the axes and the transform.
    const TCurveKey key{FPoints,
                        Width(),
                        Height(),
                        FXAxisPoints,
                        FYAxisMinimum,
                        FYAxisMaximum,
                        {T.m11(), T.m12(), T.m13(), T.m21(), T.m22(), T.m23(), T.m31(), T.m32(), T.m33()}};
    if (!FCurveKept || !(key == FCurveKey)) {
        FCurveKept = false;
        std::array<QLineF, MaxPoints> device;
        const size_t count = std::min(segments.size(), device.size());
        for (size_t i = 0; i < count; ++i)
            device[i] = T.map(segments[i]);
        if (!FCurve.Render(std::span(device.data(), count), 2 * scale, CurveColour))
            return false;
        FCurveKey = key;
        FCurveKept = true;
    }
    if (FCurve.Size().isEmpty())
        return true;
    const QTransform toLogical = base.inverted();
    const QTransform world = painter->worldTransform();
    painter->setWorldTransform(QTransform());
    painter->drawImage(toLogical.mapRect(QRectF(FCurve.Origin(), FCurve.Size())), FCurve.Image(),
                       QRectF(QPointF(0, 0), FCurve.Size()));
    painter->setWorldTransform(world);
    return true;
}
