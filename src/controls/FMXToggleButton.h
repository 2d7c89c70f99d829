#pragma once
// TFMXToggleButton: a latching button with a status lamp in its top-left corner.
// Active (play): a press flips State and reports it, the release reports it again.
// Inactive (design look): a press forces State false and reports it; releases report nothing.
//
// Public API (defaults after construction; size 50 x 25)
//   LEDBaseColor 0xFFFF0000  writing sets LEDOnColor to it and LEDOffColor to DimmedColor of it
//   LEDOnColor   0xFFFF0000  writing also sets LEDBaseColor;  LEDOffColor 0x4F981B1B
//   BackgroundColor 0xFF808080, OutlineColor 0xFF000000 (border and lamp rim), FontColor 0xFF000000
//   Active false, State false, Text "", FontSize 0 (stored without a repaint)
//   OnChanged            TFMXButtonChanged
//   MouseDownOnButton()  true from a press inside the control until its release
//   VarID/VarNum/VarIndex/MsgNum/Updateinterval, VarRef() (with index)
//   LampRect()           the lamp's rectangle for the current size

#include "controls/Caption.h"
#include "controls/FMXControl.h"
#include "controls/FMXEvents.h"
#include "controls/PaintKit.h"

class TFMXToggleButton : public TFMXIndexedControl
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
    TAlphaColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TAlphaColor c);
    TAlphaColor OutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TAlphaColor c);
    TAlphaColor FontColor() const { return FFontColor; }
    void SetFontColor(TAlphaColor c);
    bool Active() const { return FActive; }
    void SetActive(bool on);
    bool State() const { return FState; }
    void SetState(bool on);
    QString Text() const { return FCaption.Text(); }
    void SetText(const QString& text);
    float FontSize() const { return FCaption.FontSize(); }
    void SetFontSize(float size);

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
    TAlphaColor FBackgroundColor = 0xFF808080;
    TAlphaColor FOutlineColor = 0xFF000000;
    TAlphaColor FFontColor = 0xFF000000;
    bool FActive = false;
    bool FState = false;
    bool FMouseDownOnButton = false;
    bool FButtonState = false;
    TCaption FCaption;
    TBrushSlot FFaceBrush;
    TBrushSlot FLampBrush;
    TPenSlot FOutlinePen;
    TPenSlot FRimPen;
    TPenSlot FTextPen;
};
