#pragma once
// Editing the desktop in design mode: new controls from templates at the desktop centre,
// the selection, the selection frame whose result is snapped to the grid while it is dragged
// or pulled, the enabling of the controls while one is moved, and deletion.
//
// The toolbar belongs to the main window: it follows moveResizeStarted()/moveResizeEnded().
//
// Outside moving, a single selected control shows handles: the grips of the frame alone,
// which resize it directly, snapped as the frame snaps (Alt: whole pixels, no grid).

#include "core/AppState.h"
#include "core/DesignModel.h"

#include <QGraphicsWidget>
#include <QObject>
#include <QPointer>
#include <QString>

class TControlFactory;
class TDesignControls;
class TDesktop;
class TSelectionFrame;

class TDesktopEditor : public QObject
{
    Q_OBJECT
public:
    TDesktopEditor(TAppState& state, TDesktop* desktop, TDesignControls& controls,
                   TControlFactory& factory, QObject* parent = nullptr);

    TSelectionFrame* Selection1() const { return FFrame; }
    // The grips around a single selected control (hidden when there is none).
    TSelectionFrame* Handles() const { return FHandles; }
    // Shows the handles around this control (null: hides them); they follow its place, size
    // and turn from now on.
    void ShowHandles(QGraphicsWidget* control);

    // The record of a new control of a kind, placed from the desktop centre on the grid.
    static TControlRec ControlTemplate(quint8 kind, int centreX, int centreY, double gridSize);
    // Builds the template and creates the control; the new name, empty for no kind.
    QString AddNewControl(quint8 kind);
    // An ADD item: the new control appears at the centre, selected and framed.
    void AddControl(quint8 kind);

    bool SelectControl(const QString& name);
    void SetControlsEnabled(bool value, const QString& exceptName);
    void FitSelectionFrame();
    void BeginMoveResize();
    void TrackSelectionFrame();
    // The end of a drag or pull: the frame is fitted around the snapped control.
    void FrameReleased();
    // A label whose text or font changed: the size the frame would give it (text + "DD"
    // wide, two lines high), snapped to the grid.
    void FrameLabelByText(QGraphicsWidget* label);
    void HideSelectionFrame();
    void EndMoveResize();
    void RemoveControl(const QString& name);

    // The selected control when it is still one of the design's.
    QGraphicsWidget* Selected() const;
    bool Moving() const { return FMoving; }

signals:
    // SelectControl replaced the selection (a plain click, Done, Delete, ...).
    void selectionReplaced();
    // A pull at the handles ended; the control may have a new size.
    void handlesReleased(QGraphicsWidget* control);
    // DONE shown; ADD, Settings and Test hidden.
    void moveResizeStarted();
    // DONE hidden; ADD, Settings and Test shown; the ADD drawer hidden.
    void moveResizeEnded();

private:
    // The frame FitSelectionFrame puts around a control, unrotated, in desktop coordinates.
    static QRectF FrameBoundsOf(const QGraphicsWidget* c);
    // The control on the grid inside a frame of these bounds; without snap, in whole pixels.
    void SnapToFrame(QGraphicsWidget* c, const QRectF& frame, bool snap = true) const;
    void TrackHandles();
    void FitHandles();

    TAppState& FState;
    TDesktop* FDesktop;
    TDesignControls& FControls;
    TControlFactory& FFactory;
    TSelectionFrame* FFrame;
    TSelectionFrame* FHandles;
    QPointer<QGraphicsWidget> FHandled;
    QMetaObject::Connection FHandleWatch;
    bool FMoving = false;
    QMetaObject::Connection FMoveWatch; // a moved control's place and size are saved with it
};
