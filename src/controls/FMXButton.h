#pragma once
// TFMXButton: a momentary push button. A press shows the pressed face and raises
// OnChanged(true); the release raises OnChanged(false) while BeingUsed() is still true.
//
// Public API (defaults after construction; size 50 x 25)
//   BackgroundColor 0xFF808080, OutlineColor 0xFF000000, FontColor 0xFF000000
//   State false     true = pressed face; a different value written while the user holds the
//                   button is stored without a repaint
//   Text ""         caption, centred, wrapped
//   FontSize 0      caption size in pixels; stored without a repaint
//   OnChanged       TFMXButtonChanged, raised on press and on release
//   BeingUsed()     true from the press until after the release's OnChanged
//   VarID/VarNum/VarIndex/MsgNum/Updateinterval, VarRef() (with index)

#include "controls/Caption.h"
#include "controls/FMXControl.h"
#include "controls/FMXEvents.h"
#include "controls/PaintKit.h"

class TFMXButton : public TFMXIndexedControl
{
    Q_OBJECT
public:
    explicit TFMXButton(QGraphicsItem* parent = nullptr);

    TFMXButtonChanged OnChanged;

    TAlphaColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TAlphaColor c);
    TAlphaColor OutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TAlphaColor c);
    TAlphaColor FontColor() const { return FFontColor; }
    void SetFontColor(TAlphaColor c);
    bool State() const { return FState; }
    void SetState(bool on);
    QString Text() const { return FCaption.Text(); }
    void SetText(const QString& text);
    float FontSize() const { return FCaption.FontSize(); }
    void SetFontSize(float size);

    bool BeingUsed() const { return FMouseDownOnButton; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    TAlphaColor FBackgroundColor = 0xFF808080;
    TAlphaColor FOutlineColor = 0xFF000000;
    TAlphaColor FFontColor = 0xFF000000;
    bool FState = false;
    bool FMouseDownOnButton = false;
    TCaption FCaption;
    TBrushSlot FFaceBrush;
    TPenSlot FOutlinePen;
    TPenSlot FTextPen;
};
