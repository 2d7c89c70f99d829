#pragma once
// TFMXGraph: up to 128 points joined by a red polyline over a box with a light grid. The
// host loads a whole series at once with SetGraphData (one UTF-16 code unit per point) and
// switches the curve on for play with Active. Points outside YAxisMinimum..YAxisMaximum,
// and slots the last series did not reach (0xFFFF), break the curve. The curve is rasterised
// by TCurveRaster and put on in one image where the painter allows it (unturned or turned by
// a right angle, at one scale in both directions); elsewhere Qt strokes its segments.
//
// Public API (defaults after construction)
//   YAxisFreq 32, XAxisFreq 10   grid spacings; a value of 1 or less, or above 127, stores 0 (no lines)
//   Active false                 draw the curve
//   XAxisPoints 0                points across the width (stored without a repaint)
//   YAxisMinimum 0, YAxisMaximum 0
//   BackgroundColor, OutlineColor, MarkerColor 0x00000000 (the grid uses MarkerColor at alpha 0x70)
//   VarID/VarNum/MsgNum, VarRef() (never with an index); OnClick
//   SetGraphData(text), Point(i) for i in 0..127

#include "controls/CurveRaster.h"
#include "controls/FMXControl.h"
#include "controls/PaintKit.h"

#include <array>

class TFMXGraph : public TFMXControl
{
    Q_OBJECT
public:
    static constexpr int MaxPoints = GraphMaxPoints;
    static constexpr quint16 NoPoint = 0xFFFF;

    explicit TFMXGraph(QGraphicsItem* parent = nullptr);

    float YAxisFreq() const { return FYAxisFreq; }
    void SetYAxisFreq(float v);
    float XAxisFreq() const { return FXAxisFreq; }
    void SetXAxisFreq(float v);
    bool Active() const { return FActive; }
    void SetActive(bool on);
    float XAxisPoints() const { return FXAxisPoints; }
    void SetXAxisPoints(float v) { FXAxisPoints = v; }
    float YAxisMinimum() const { return FYAxisMinimum; }
    void SetYAxisMinimum(float v);
    float YAxisMaximum() const { return FYAxisMaximum; }
    void SetYAxisMaximum(float v);
    TAlphaColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TAlphaColor c);
    TAlphaColor OutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TAlphaColor c);
    TAlphaColor MarkerColor() const { return FMarkerColor; }
    void SetMarkerColor(TAlphaColor c);

    void SetGraphData(const QString& data);
    quint16 Point(int i) const { return (i >= 0 && i < MaxPoints) ? FPoints[size_t(i)] : NoPoint; }

    // Where the grid lines fall for the current size and settings (empty when that set is
    // left out); painting walks the same positions.
    std::vector<float> VerticalGridLines() const;
    std::vector<float> HorizontalGridLines() const;
    // The on-screen position of point i.
    QPointF PointPos(int i) const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Strokes every curve with Qt's own line drawing: lets a test compare the two pictures.
    static bool CurveByQt;
    // Whether the last paint's curve went through our own rasteriser (false when Qt drew it
    // or the graph showed none).
    bool CurveRastered() const { return FCurveRastered; }

private:
    float FYAxisFreq = 32;
    float FXAxisFreq = 10;
    bool FActive = false;
    float FXAxisPoints = 0;
    float FYAxisMinimum = 0;
    float FYAxisMaximum = 0;
    TAlphaColor FBackgroundColor = 0;
    TAlphaColor FOutlineColor = 0;
    TAlphaColor FMarkerColor = 0;
    std::array<quint16, MaxPoints> FPoints{};

    // Everything the box and its grid depend on besides the transform.
    struct TGridKey
    {
        float W = 0, H = 0;
        float XAxisFreq = 0, YAxisFreq = 0, XAxisPoints = 0, YAxisMinimum = 0, YAxisMaximum = 0;
        TAlphaColor BackgroundColor = 0, OutlineColor = 0, MarkerColor = 0;
        bool operator==(const TGridKey&) const = default;
    };
    // What PointPos scales by, worked out once per paint rather than once per point.
    struct TPointScale
    {
        float X, Y, H;
    };
    TPointScale PointScale() const;
    QPointF PointPos(int i, const TPointScale& s) const;
    void PaintGrid(QPainter* painter);
    // Draws the segments (local coordinates) through TCurveRaster in one image; false, with
    // nothing drawn, where the painter's transform or the values do not allow it.
    bool RasterCurve(QPainter* painter, std::span<const QLineF> segments);
    // The box and grid change far less often than the curve.
    TLayerCache<TGridKey, struct TGraphGridLayer> FGridLayer;
    TBrushSlot FBoxBrush;
    TPenSlot FOutlinePen;
    TPenSlot FGridPen;
    TPenSlot FCurvePen;
    TCurveRaster FCurve;
    bool FCurveRastered = false;
    // What FCurve's picture was drawn from: a repaint with the same (a neighbour's change, the
    // window uncovered) draws it again without rasterising.
    struct TCurveKey
    {
        std::array<quint16, MaxPoints> Points{};
        float W = 0, H = 0, XAxisPoints = 0, YAxisMinimum = 0, YAxisMaximum = 0;
        std::array<qreal, 9> Transform{};
        bool operator==(const TCurveKey&) const = default;
    };
    TCurveKey FCurveKey;
    bool FCurveKept = false;
};
