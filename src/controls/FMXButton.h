#pragma once
// TFMXButton: a momentary push button. A press shows the pressed face and raises
// OnChanged(true); the release raises OnChanged(false) while BeingUsed() is still true.
//
// Public API (defaults after construction; size 50 x 25)
//   BackgroundColor, OutlineColor, FontColor, Text, FontSize   see TFacedControl
//   State false     true = pressed face; a different value written while the user holds the
//                   button is stored without a repaint
//   OnChanged       TFMXButtonChanged, raised on press and on release
//   BeingUsed()     true from the press until after the release's OnChanged
//   VarID/VarNum/VarIndex/MsgNum/Updateinterval, VarRef() (with index)

#include "controls/FMXEvents.h"
#include "controls/FacedControl.h"

class TFMXButton : public TFacedControl<TFMXIndexedControl>
{
    Q_OBJECT
public:
    explicit TFMXButton(QGraphicsItem* parent = nullptr);

    TFMXButtonChanged OnChanged;

    bool State() const { return FState; }
    void SetState(bool on);

    bool BeingUsed() const { return FMouseDownOnButton; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;

private:
    bool FState = false;
    bool FMouseDownOnButton = false;
};
