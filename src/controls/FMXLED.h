#pragma once
// TFMXLED: an indicator lamp, an ellipse filling the control in OnColor (lit) or OffColor
// (dark) with a 1-pixel rim. No input of its own besides the click notification.
//
// Public API (defaults after construction; size 25 x 25)
//   BaseColor 0x00000000   writing sets OnColor to it and OffColor to DimmedColor of it
//   OnColor   0xFFFF0000   writing also sets BaseColor (OffColor stays)
//   OffColor  0x4F981B1B   OutlineColor 0xFF000000
//   State     false        true = lit
//   VarID/VarNum/VarIndex/MsgNum/Updateinterval, VarRef() (with index) from the base classes
//   LEDDraw(painter, R, RB) draws the lamp into R (RB is accepted and unused)

#include "controls/FMXControl.h"
#include "controls/PaintKit.h"

class TFMXLED : public TFMXIndexedControl
{
    Q_OBJECT
public:
    explicit TFMXLED(QGraphicsItem* parent = nullptr);

    TAlphaColor BaseColor() const { return FBaseColor; }
    void SetBaseColor(TAlphaColor c);
    TAlphaColor OnColor() const { return FOnColor; }
    void SetOnColor(TAlphaColor c);
    TAlphaColor OffColor() const { return FOffColor; }
    void SetOffColor(TAlphaColor c);
    TAlphaColor OutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TAlphaColor c);
    bool State() const { return FState; }
    void SetState(bool on);

    void LEDDraw(QPainter* canvas, const QRectF& R, const QRectF& RB) const;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    TAlphaColor FBaseColor = 0x00000000;
    TAlphaColor FOnColor = 0xFFFF0000;
    TAlphaColor FOffColor = 0x4F981B1B;
    TAlphaColor FOutlineColor = 0xFF000000;
    bool FState = false;
    mutable TBrushSlot FLampBrush;
    mutable TPenSlot FRimPen;

    // The lamp flips between two colours as its value moves: each colour's fill is kept and
    // copied in, and the rim stroked over it. A kept rim would not be exact: the thin-line
    // stroker blends some pixels of the rim twice, and twice onto the cleared image then onto
    // the target rounds differently from twice onto the target.
    struct TLampKey
    {
        float W = 0, H = 0;
        TAlphaColor Color = 0;
        bool operator==(const TLampKey&) const = default;
    };
    TLayerSlots<TLampKey, 2, struct TLedLampLayer> FLampLayers;
};
