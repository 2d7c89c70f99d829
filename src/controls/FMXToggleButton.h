#pragma once
// TFMXToggleButton: a latching button with a status lamp in its top-left corner.
// Active (play): a press flips State and reports it, the release reports it again.
// Inactive (design look): a press forces State false and reports it; releases report nothing.
//
// Public API (defaults after construction; size 50 x 25)
//   LEDBaseColor 0xFFFF0000  writing sets LEDOnColor to it and LEDOffColor to DimmedColor of it
//   LEDOnColor   0xFFFF0000  writing also sets LEDBaseColor;  LEDOffColor 0x4F981B1B
//   BackgroundColor, OutlineColor (border and lamp rim), FontColor, Text, FontSize: TFacedControl
//   Active false, State false
//   OnChanged            TFMXButtonChanged
//   MouseDownOnButton()  true from a press inside the control until its release
//   VarID/VarNum/VarIndex/MsgNum/Updateinterval, VarRef() (with index)
//   LampRect()           the lamp's rectangle for the current size

#include "controls/FMXEvents.h"
#include "controls/FacedControl.h"

class TFMXToggleButton : public TFacedControl<TFMXIndexedControl>
{
    Q_OBJECT
public:
    explicit TFMXToggleButton(QGraphicsItem* parent = nullptr);

    TFMXButtonChanged OnChanged;

    TAlphaColor LEDBaseColor() const { return FLEDBaseColor; }
    void SetLEDBaseColor(TAlphaColor c);
    TAlphaColor LEDOnColor() const { return FLEDOnColor; }
    void SetLEDOnColor(TAlphaColor c);
    TAlphaColor LEDOffColor() const { return FLEDOffColor; }
    void SetLEDOffColor(TAlphaColor c);
    bool Active() const { return FActive; }
    void SetActive(bool on);
    bool State() const { return FState; }
    void SetState(bool on);

    bool MouseDownOnButton() const { return FMouseDownOnButton; }

    QRectF LampRect() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    TAlphaColor FLEDBaseColor = 0;
    TAlphaColor FLEDOnColor = 0;
    TAlphaColor FLEDOffColor = 0;
    bool FActive = false;
    bool FState = false;
    bool FMouseDownOnButton = false;
    bool FButtonState = false;
    TBrushSlot FLampBrush;
    TPenSlot FRimPen;

    // The whole look, kept for the lamp on and off: the lamp flips as the value moves.
    struct TLookKey
    {
        float W = 0, H = 0;
        TAlphaColor Face = 0, Outline = 0, Font = 0, Lamp = 0;
        float FontSize = 0;
        QString Text;
        bool operator==(const TLookKey&) const = default;
    };
    TLayerSlots<TLookKey, 2, struct TToggleButtonLook> FLooks;
    TLookKey FKey; // the current look's key, its fields updated at each paint
};
