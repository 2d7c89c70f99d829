#pragma once
// The state of the open design that the main window keeps and the designer reads and updates.

#include <QString>

class QGraphicsWidget;

struct TAppState
{
    bool AppModified = false;  // changed since last loaded, saved or started new
    bool DesignMode = true;    // false in stand-alone mode (fixed at start-up)
    bool TestMode = false;     // trying the design out from design mode
    QString SelectedName;      // design control chosen for editing; empty when none
    QGraphicsWidget* SelectedControl = nullptr;
    int ControlNameCounter = 0; // only ever incremented; reset for a new APP
    int DesktopCentreX = 0;
    int DesktopCentreY = 0;
    int GridSize = 10;          // 1..50, lives only in the running program

    // Play: controls send and show values. Design: clicks select controls for editing.
    bool Playing() const { return !DesignMode || TestMode; }
};
