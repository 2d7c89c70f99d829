#pragma once
// TFMXLinearGauge: a read-only bar meter. A red level bar rises from the minimum end in
// proportion to Value (always at least 1 pixel), over a scale of tick marks in OutlineColor
// with optional labels at the inner ticks. No mouse or key input; BeingUsed() stays false and
// OnValueChanging is never raised.
//
// Public API: TFMXScaleControl's (MarkerColor defaults to 0xFF000000 here and is stored only),
// plus ScaleRect() = local rectangle inset by 1.5, ValueToPos() over it, and LevelRect().

#include "controls/FMXScaleControl.h"

class TFMXLinearGauge : public TFMXScaleControl
{
    Q_OBJECT
public:
    explicit TFMXLinearGauge(QGraphicsItem* parent = nullptr);

    QRectF ScaleRect() const;
    float ValueToPos() const;
    // The level bar for the current value.
    QRectF LevelRect() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // The level bar's moving end.
    QRectF ValueArea() const override;

private:
    TBrushSlot FLevelBrush;
};
