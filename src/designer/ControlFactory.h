#pragma once
// The control factory: turns a design record into a live control on the desktop and back,
// gives every design control the look of the current mode, and removes them all. It also
// holds the controls' event handlers: while playing they pass to the play hooks; in design
// mode a click (for a push button, its release) selects the control and opens Edit Options.
//
// Use (main window):
//   TControlFactory factory(state, desktop, controls);
//   factory.Hooks.ButtonChanged = [&](TFMXControl* c, bool s) { binding.MyFMXButtonOnChanged(c, s); };
//   ... (ToggleButtonChanged, TrackBarValueChanging, TrackBarValueChanged)
//   factory.Hooks.SelectControl / BuildEditOptions are wired by TDesigner.

#include "controls/FMXEvents.h"
#include "core/AppState.h"
#include "core/DesignModel.h"

#include <QString>
#include <functional>

class QGraphicsWidget;
class TDesignControls;
class TDesktop;
class TDesktopItem;
class TFMXControl;

struct TControlHooks
{
    // Play (test and stand-alone mode): the writes of the controls.
    TFMXButtonChanged ButtonChanged;
    TFMXButtonChanged ToggleButtonChanged;
    TFMXTrackBarValueChanged TrackBarValueChanging;
    TFMXTrackBarValueChanged TrackBarValueChanged;
    // Design mode: selecting a control by name (true when found) and opening Edit Options.
    std::function<bool(const QString& name)> SelectControl;
    std::function<void()> BuildEditOptions;
    // Every control made, by whatever path (the history records additions through it).
    std::function<void(QGraphicsWidget* control)> Created;
    // Every control took the look of the current mode (ResetControlsForMode).
    std::function<void()> ModeReset;
};

class TControlFactory
{
public:
    TControlFactory(TAppState& state, TDesktop* desktop, TDesignControls& controls);

    TControlHooks Hooks;

    // Creates the control a record describes, appends it to the design and returns its name;
    // an empty name and nothing created when CompType is not 1 to 8 (the counter still
    // advances). A new control is disabled and ignores clicks until the selection is set or
    // cleared.
    QString CreateControl(const TControlRec& rec);
    // Creates the control under a name it had before (undo, redo), leaving the counter alone;
    // null when the name is empty or taken, or CompType is not 1 to 8.
    QGraphicsWidget* CreateNamedControl(const TControlRec& rec, const QString& name);
    // The record of the design control at a position of the design list; the defaults when
    // the position holds none.
    TControlRec CaptureControl(int position) const;
    // The record of one live control; the defaults (otNone) for an item of no known kind.
    static void CaptureControl(const QGraphicsWidget* control, TControlRec& rec);
    // The kind of a live control, recognised by its class; otNone for anything else.
    static quint8 KindOf(const QGraphicsWidget* control);

    void ResetControlsForMode();
    void RemoveAllControls();

    // Handlers assigned to the controls.
    void MyFMXButtonOnChanged(TFMXControl* Sender, bool State);
    void MyFMXToggleButtonOnChanged(TFMXControl* Sender, bool State);
    void MyFMXTrackBarOnValueChanging(TFMXControl* Sender, float Value);
    void MyFMXTrackBarOnValueChanged(TFMXControl* Sender, float Value);
    // The click handlers of every kind but the push button share one behaviour.
    void MyControlOnClick(TDesktopItem* Sender);

private:
    QGraphicsWidget* Make(const TControlRec& rec, const QString& name);
    bool DesignLook() const { return FState.DesignMode && !FState.TestMode; }

    TAppState& FState;
    TDesktop* FDesktop;
    TDesignControls& FControls;
};
