#pragma once
// TFMXTrackBar: a slider over Minimum..Maximum with tick marks, optional value labels and
// progress fill, and a rectangular thumb. Dragging the thumb raises OnValueChanging for each
// new value and OnValueChanged when the drag ends (BeingUsed() true during both); a click
// beside the thumb pages by Step, and End/Home/arrow keys move it when the control has focus
// (those raise OnValueChanged with BeingUsed() false).
//
// Public API, besides TFMXScaleControl's (defaults after construction; size 90 x 250)
//   ThumbSize 35, TickMarkColor 0xFF000000 (stored; ticks use MarkerColor),
//   ShowProgress false, ShowThumb true, SliderLocked false (locks nothing),
//   VarUpdateType 0 (0 = send when finished, 1 = while changing; stored only)
//   Geometry used by painting and input: TrackRect(), ValueToPos(), PosToValue(x), ThumbRect()
//   Key codes handled: 35 End, 36 Home, 37 Left, 38 Up, 39 Right, 40 Down

#include "controls/FMXScaleControl.h"

class TFMXTrackBar : public TFMXScaleControl
{
    Q_OBJECT
public:
    explicit TFMXTrackBar(QGraphicsItem* parent = nullptr);

    float ThumbSize() const { return FThumbSize; }
    void SetThumbSize(float v);
    TAlphaColor TickMarkColor() const { return FTickMarkColor; }
    void SetTickMarkColor(TAlphaColor c);
    bool ShowProgress() const { return FShowProgress; }
    void SetShowProgress(bool on);
    bool ShowThumb() const { return FShowThumb; }
    void SetShowThumb(bool on);
    bool SliderLocked() const { return FSliderLocked; }
    void SetSliderLocked(bool on);
    quint8 VarUpdateType() const { return FVarUpdateType; }
    void SetVarUpdateType(quint8 v) { FVarUpdateType = v; }

    QRectF TrackRect() const;
    float TrackLength() const;
    float ValueToPos() const;
    float PosToValue(float x) const;
    QRectF ThumbRect() const;

    // The key handling with the virtual key codes above; the Qt key events map onto these.
    void KeyDown(int virtualKey);
    void KeyUp(int virtualKey);

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // The thumb and the progress's moving edge, across the whole bar.
    QRectF ValueArea() const override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    static constexpr TAlphaColor ProgressFillColor = 0xFF778899;
    static constexpr TAlphaColor ProgressOutlineColor = 0xFFFF0000;
    // The progress as whole-pixel rectangles, its outline and (with `fill`) the inside.
    void PaintWholeProgress(QPainter* canvas, const QRectF& progress, bool fill);
    // Box, progress and scale copied from kept layers around the progress's moving edge (a
    // whole-pixel coordinate); false when they cannot be kept.
    template <class Clip>
    bool PaintProgressBands(QPainter* painter, const TScaleLayout& layout, const Clip& clip, qreal edge);

    float FThumbSize = 35;
    TAlphaColor FTickMarkColor = 0xFF000000;
    bool FShowProgress = false;
    bool FShowThumb = true;
    bool FSliderLocked = false;
    quint8 FVarUpdateType = 0;
    float FPrevPos = 0;
    TBrushSlot FProgressBrush;
    TBrushSlot FThumbBrush;
    TPenSlot FProgressPen;
    TPenSlot FThumbPen;
    TPenSlot FCentrePen;
    TLayerCache<TLayerKey, struct TTrackBarProgressLayer> FProgressLayer;
    TLayerCache<TLayerKey, struct TTrackBarProgressEdgeLayer> FProgressEdgeLayer;
};
