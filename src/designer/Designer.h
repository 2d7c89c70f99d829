#pragma once
// The designer as one piece for the main window: the design list, the factory, the desktop
// editor and the three designer drawers, wired to each other. The main window creates its
// scene and view, puts Desktop() into the scene, fills the play hooks of Factory().Hooks and
// follows the toolbar signals of Editor().
//
// Use (main window):
//   FDesigner = new TDesigner(FState, this);
//   FScene->addItem(FDesigner->Desktop());
//   FDesigner->Factory().Hooks.ButtonChanged = ...;            // play writes
//   connect(&FDesigner->Editor(), &TDesktopEditor::moveResizeStarted, ...); // toolbar
//   ADD button -> FDesigner->AddOptions()->open();  DONE outside test -> Editor().EndMoveResize()
//   Settings' desktop colour box click -> FDesigner->ColourSelector()->OpenFor(box)
//   FDesigner->AttachView(view); FDesigner->Undo().CaptureSettings = ...; ApplySettings = ...
//   FDesigner->Actions().Save -> the Save flow (and New, Open, Export, Test likewise)

#include "core/AppState.h"
#include "designer/AlignTools.h"
#include "designer/ControlFactory.h"
#include "designer/DesignControls.h"
#include "designer/Desktop.h"
#include "designer/DesktopEditor.h"
#include "designer/Drawer.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

class QGraphicsView;
class QMenu;
class QWidget;
class TAddOptionsDrawer;
class TColourSelectorDrawer;
class TControlDrag;
class TDesignClipboard;
class TDesignUndo;
class TEditOptionsDrawer;
class TEditorActions;
class TSelectionSet;

class TDesigner : public QObject
{
    Q_OBJECT
public:
    // window: the main window the drawers slide over.
    TDesigner(TAppState& state, QWidget* window);
    ~TDesigner() override;

    TDesktop* Desktop() const { return FDesktop; }
    TDesignControls& Controls() { return FControls; }
    const TDesignControls& Controls() const { return FControls; }
    TControlFactory& Factory() { return *FFactory; }
    TDesktopEditor& Editor() { return *FEditor; }
    // The three drawers are built when first needed (these build them).
    TAddOptionsDrawer* AddOptions() const { return FAddOptions.get(); }
    TEditOptionsDrawer* EditOptions() const { return FEditOptions.get(); }
    TColourSelectorDrawer* ColourSelector() const { return FColourSelector.get(); }
    // The same, without building one that was never needed.
    const TLazyDrawer<TAddOptionsDrawer>& AddOptionsHolder() const { return FAddOptions; }
    const TLazyDrawer<TEditOptionsDrawer>& EditOptionsHolder() const { return FEditOptions; }
    const TLazyDrawer<TColourSelectorDrawer>& ColourSelectorHolder() const { return FColourSelector; }

    // The design's controls in design order (index = position), for the play binding.
    QList<QGraphicsWidget*> DesignControlList() const { return FControls.Items(); }
    // Every design control captured, in design order (unknown kinds skipped).
    QList<TControlRec> CaptureDesignControls() const;

    // Edit Options buttons.
    void EditOptionsDoneButtonClick();
    void MoveResizeButtonClick();
    void DeleteComponentButtonClick();

    // --- editing around the desktop: history, clipboard, several controls, keys, menu ------
    TDesignUndo& Undo() { return *FUndo; }
    TDesignClipboard& Clipboard() { return *FClipboard; }
    TSelectionSet& Selection() { return *FSelection; }
    TEditorActions& Actions() { return *FActions; }
    // Moving controls by dragging them.
    TControlDrag& Drag() { return *FDrag; }
    // The desktop view whose mouse selects several controls, drags them and opens the context
    // menu.
    void AttachView(QGraphicsView* view);
    // The desktop as large as the view, or as the design where it reaches further (the view
    // then scrolls); called when the view's size changes, and by the designer after edits.
    void FitDesktop();
    // Whether a drawer is open over the desktop (Escape then closes it instead). Defaults to
    // the designer's own drawers.
    std::function<bool()> AnyDrawerOpen;
    // Tells the user something (a paste that was refused, and why). Defaults to a message box
    // over the window; the main window hands in its dialogs.
    std::function<void(const QString&)> ShowMessage;

    void UndoStep();
    void RedoStep();
    void CopySelection();
    void CutSelection();
    // At a desktop point (the context menu), or one grid step from the originals.
    void PasteClipboard(std::optional<QPointF> at = std::nullopt);
    void DuplicateSelection();
    void DeleteSelection();
    void SelectAll();
    // Escape: ends moving, as DONE does, or clears the selection.
    void EscapeKey();
    // By a grid step onto the grid, or (fine) by one pixel; dx, dy are -1, 0 or 1.
    void Nudge(int dx, int dy, bool fine);
    void Align(TAlign how);
    // The selected controls up or down the stacking (the design order).
    void Restack(TStacking how);
    // Edit Options for the control selected last.
    void OpenEditOptions();
    // The context menu at a desktop point; it is open (not modal) when this returns.
    QMenu* ShowContextMenu(QPointF desktopPoint, QPoint globalPos);

private:
    void ApplyEditOptions();
    void WireEditing(QWidget* window);
    // Undo or redo rebuilt the design: the selection, frame and drawer follow by name.
    void FollowUndo();
    void Commit(const QString& verb, const QList<QGraphicsWidget*>& controls);
    void StopMoving();
    void RemoveSelection(const QString& verb);
    void SelectMade(const QList<QGraphicsWidget*>& made, const QString& verb);
    // The handles around a single selected control, in design mode when nothing is framed.
    void RefreshHandles();
    // The pointer over a control says that a press moves it (design mode only).
    void RefreshCursor(QGraphicsWidget* c);
    void RefreshCursors();

    TAppState& FState;
    QPointer<TDesktop> FDesktop; // the scene may free it first
    TDesignControls FControls;
    std::unique_ptr<TControlFactory> FFactory;
    std::unique_ptr<TDesktopEditor> FEditor;
    TLazyDrawer<TAddOptionsDrawer> FAddOptions;
    TLazyDrawer<TEditOptionsDrawer> FEditOptions;
    TLazyDrawer<TColourSelectorDrawer> FColourSelector;
    std::unique_ptr<TDesignUndo> FUndo;
    std::unique_ptr<TDesignClipboard> FClipboard;
    TSelectionSet* FSelection = nullptr;
    TEditorActions* FActions = nullptr;
    TControlDrag* FDrag = nullptr;
    QPointer<QGraphicsView> FView;
    QPointer<QMenu> FMenu;
};
