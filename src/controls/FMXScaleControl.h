#pragma once
// What the track bar and the linear gauge share: the range with its value setters, the
// two value events, the label font and format, and the tick-and-label scale.
//
// Public API (defaults after construction; size 90 x 250, keyboard focus not allowed)
//   Direction dVertical (minimum at the bottom) / dHorizontal (minimum at the left);
//                     stored only, takes effect at the next repaint
//   Minimum 0, Maximum 100   a new limit pulls Value into the range without an event
//   Step 20           tick spacing; only values above 0 are accepted
//   Value 0           accepted only within Minimum..Maximum (never clamped); an accepted
//                     different value raises OnValueChanged and repaints
//   ValueFormat "%g"  label format with one floating-point argument (see FormatValue)
//   ShowValues false, ShowTickMarks true, TickMarkSize 15, FontColor 0xFF000000,
//   ProgressFontColor 0xFFFFFFFF (stored), BackgroundColor 0x00000000, OutlineColor 0xFF000000,
//   SnapToTickMarks false, SnapMargin 10, ShowInnerBorder false (stored)
//   Font              the label font (a copy is kept)
//   UpdateInterval 0  stored only
//   OnValueChanging, OnValueChanged   TFMXTrackBarValueChanged
//   BeingUsed()       true only while a track bar's thumb is dragged
//   VarID/VarNum/MsgNum, VarRef() (never with an index)

#include "controls/FMXControl.h"
#include "controls/FMXEvents.h"
#include "controls/PaintKit.h"

#include "core/ValueFormat.h"

#include <QFont>
#include <QStaticText>
#include <typeindex>
#include <typeinfo>
#include <vector>

enum TFMXTrackBarDirection { dVertical, dHorizontal };


class TFMXScaleControl : public TFMXControl
{
    Q_OBJECT
public:
    explicit TFMXScaleControl(QGraphicsItem* parent = nullptr);

    TFMXTrackBarValueChanged OnValueChanged;
    TFMXTrackBarValueChanged OnValueChanging;

    float UpdateInterval() const { return FUpdateInterval; }
    void SetUpdateInterval(float v) { FUpdateInterval = v; }
    TFMXTrackBarDirection Direction() const { return FDirection; }
    void SetDirection(TFMXTrackBarDirection d) { FDirection = d; }
    const QFont& Font() const { return FFont; }
    void SetFont(const QFont& font);
    float Minimum() const { return FMinimum; }
    void SetMinimum(float v);
    float Maximum() const { return FMaximum; }
    void SetMaximum(float v);
    float Step() const { return FStep; }
    void SetStep(float v);
    float Value() const { return FValue; }
    void SetValue(float v);
    QString ValueFormat() const { return FValueFormat; }
    void SetValueFormat(const QString& format);
    bool ShowValues() const { return FShowValues; }
    void SetShowValues(bool on);
    bool ShowTickMarks() const { return FShowTickMarks; }
    void SetShowTickMarks(bool on);
    float TickMarkSize() const { return FTickMarkSize; }
    void SetTickMarkSize(float v);
    TAlphaColor FontColor() const { return FFontColor; }
    void SetFontColor(TAlphaColor c);
    TAlphaColor ProgressFontColor() const { return FProgressFontColor; }
    void SetProgressFontColor(TAlphaColor c);
    TAlphaColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TAlphaColor c);
    TAlphaColor OutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TAlphaColor c);
    TAlphaColor MarkerColor() const { return FMarkerColor; }
    void SetMarkerColor(TAlphaColor c);
    bool SnapToTickMarks() const { return FSnapToTickMarks; }
    void SetSnapToTickMarks(bool on);
    float SnapMargin() const { return FSnapMargin; }
    void SetSnapMargin(float v);
    bool ShowInnerBorder() const { return FShowInnerBorder; }
    void SetShowInnerBorder(bool on);

    bool BeingUsed() const { return FMouseDownOnSlider; }

    // Number of tick intervals: (Maximum - Minimum) / Step rounded half to even, 1 if that
    // gives 0; negative means no scale at all.
    int TickCount() const;
    // Label text of tick i (i * Step + Minimum), empty when the format cannot take it.
    QString TickLabel(int i) const;

protected:
    // Distance of Value from the minimum end over a scale of length len (0 when the range
    // is empty or inverted, at most len).
    float ValueToPosOver(float len) const;

    // The part of the picture (local coordinates) that shows the current value; a new value
    // repaints only the parts of the old and the new one. Null for the whole picture.
    virtual QRectF ValueArea() const { return QRectF(); }
    // A band across the control from a to b along its direction (y for a vertical one).
    QRectF BandAcross(qreal a, qreal b) const;
    // Paint notes the direction it painted: the direction is stored without a repaint, and
    // until a picture in the new one is painted a value repaints the whole control.
    void NotePainted() { FPaintedDirection = FDirection; }
    bool PaintedAsStored() const { return FPaintedDirection == FDirection; }

    struct TScaleLayout
    {
        QRectF T;           // track or scale rectangle
        float len = 0;      // its length along the direction
        float halfThumb = 0; // label shift of the horizontal layout (the track bar's TS/2)
        TAlphaColor tickColor = 0;
        bool labelEnds = true; // the gauge leaves the two end labels out
        bool operator==(const TScaleLayout&) const = default;
    };
    // The tick marks and labels, walked as both controls walk them.
    void PaintScale(QPainter* canvas, const TScaleLayout& layout);

    // Everything the box (fill and outline) and the scale depend on besides the transform;
    // both change far less often than the value. `box` tells a layer of box and scale from
    // a scale alone.
    struct TLayerKey
    {
        float W = 0, H = 0;
        bool box = false;
        TAlphaColor background = 0, outline = 0;
        TScaleLayout layout;
        TFMXTrackBarDirection direction = dVertical;
        bool showValues = false, showTickMarks = false;
        float tickMarkSize = 0;
        TAlphaColor fontColor = 0;
        // What the label texts and sizes come from.
        float minimum = 0, maximum = 0, step = 0;
        QString format;
        QFont font;
        // Which kind of control: equal controls of a kind share the layers (TLayerPool).
        std::type_index kind = typeid(void);
        bool operator==(const TLayerKey&) const = default;
    };
    TLayerKey LayerKey(const TScaleLayout& layout, bool box) const;
    // The box in BackgroundColor outlined in OutlineColor (2 wide, centred on the edge), its
    // fill inset by `inset`; painted on its own, or with the scale over it.
    void PaintBox(QPainter* canvas, qreal inset);
    // Whether a copy of the box (and scale) gives exactly what direct painting gives: the box
    // must be opaque (see TLayerCache).
    bool OpaqueBox() const;
    // Whether no two tick marks or labels touch the same pixels: only then is a copy of the
    // scale alone, laid over what lies below it, exact.
    bool ScaleIsDisjoint(const TScaleLayout& layout);
    TLayerCache<TLayerKey, struct TScaleBoxLayer> FBoxLayer;
    TLayerCache<TLayerKey, struct TScaleLayer> FScaleLayer;
    // Stores a value without the setter's event and repaint (drag, paging and keys raise
    // their own events in their own order).
    void StoreValueQuietly(float v) { FValue = v; }

    bool FMouseDownOnSlider = false;

private:
    struct TLabel
    {
        QString text;
        QSizeF size;
        QStaticText layout;
    };
    void InvalidateLabels();
    void PrepareLabels();
    // Calls at(pos, labelRect, label, labelHere) for each tick from the minimum end.
    template <class F>
    void WalkScale(const TScaleLayout& layout, int n, F&& at);

    float FUpdateInterval = 0;
    TFMXTrackBarDirection FDirection = dVertical;
    TFMXTrackBarDirection FPaintedDirection = dVertical;
    QFont FFont;
    float FMinimum = 0;
    float FMaximum = 100;
    float FStep = 20;
    float FValue = 0;
    QString FValueFormat = QStringLiteral("%g");
    bool FShowValues = false;
    bool FShowTickMarks = true;
    float FTickMarkSize = 15;
    TAlphaColor FFontColor = 0xFF000000;
    TAlphaColor FProgressFontColor = 0xFFFFFFFF;
    TAlphaColor FBackgroundColor = 0x00000000;
    TAlphaColor FOutlineColor = 0xFF000000;
    TAlphaColor FMarkerColor = 0x00000000;
    bool FSnapToTickMarks = false;
    float FSnapMargin = 10;
    bool FShowInnerBorder = false;

    // Label texts and sizes, rebuilt when the range, step, format or font change.
    std::vector<TLabel> FLabels;
    bool FLabelsValid = false;
    TBrushSlot FBoxBrush;
    TPenSlot FOutlinePen;
    TPenSlot FTickPen;
    TPenSlot FLabelPen;
};
