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

#include "core/AppState.h"
#include "designer/ControlFactory.h"
#include "designer/DesignControls.h"
#include "designer/Desktop.h"
#include "designer/DesktopEditor.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QWidget;
class TAddOptionsDrawer;
class TColourSelectorDrawer;
class TEditOptionsDrawer;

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
    TAddOptionsDrawer* AddOptions() const { return FAddOptions; }
    TEditOptionsDrawer* EditOptions() const { return FEditOptions; }
    TColourSelectorDrawer* ColourSelector() const { return FColourSelector; }

    // The design's controls in design order (index = position), for the play binding.
    QList<QGraphicsWidget*> DesignControlList() const { return FControls.Items(); }
    // Every design control captured, in design order (unknown kinds skipped).
    QList<TControlRec> CaptureDesignControls() const;

    // Edit Options buttons.
    void EditOptionsDoneButtonClick();
    void MoveResizeButtonClick();
    void DeleteComponentButtonClick();

private:
    void ApplyEditOptions();

    TAppState& FState;
    QPointer<TDesktop> FDesktop; // the scene may free it first
    TDesignControls FControls;
    std::unique_ptr<TControlFactory> FFactory;
    std::unique_ptr<TDesktopEditor> FEditor;
    TAddOptionsDrawer* FAddOptions;
    TEditOptionsDrawer* FEditOptions;
    TColourSelectorDrawer* FColourSelector;
};
