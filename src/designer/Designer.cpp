/*
 * Joins the design desktop to its editing tools: the constructor makes the control factory and the
 * desktop editor, gives the three drawers makers that build them on first use, and WireEditing
 * then adds the undo history, clipboard, selection set, control drag and editor actions,
 * connecting their signals to TDesigner's handlers. Every completed edit (an add, a drag, a
 * resize, a nudge, an align, a restack, a paste, a cut or delete, Edit Options) ends in a commit
 * to TDesignUndo, whose step is labelled with the controls involved. Undo and redo rebuild
 * controls through the factory, so FollowUndo looks the selection up again by name and rebuilds or
 * closes what depended on the old control. Each modifiedChanged refreshes the selection marks and
 * refits the desktop to the design; AttachView must be called before the view-dependent parts
 * (scroll bars, FitDesktop) do anything.
 */
#include "designer/Designer.h"

#include "controls/TextLabel.h"
#include "designer/AddOptionsDrawer.h"
#include "designer/ColourBox.h"
#include "designer/ColourSelectorDrawer.h"
#include "designer/ControlDrag.h"
#include "designer/DesignClipboard.h"
#include "designer/DesignUndo.h"
#include "designer/Desktop.h"
#include "designer/Dialogs.h"
#include "designer/EditOptionsDrawer.h"
#include "designer/EditorActions.h"
#include "designer/SelectionFrame.h"
#include "designer/SelectionSet.h"

#include <QAction>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QKeySequence>
#include <QMenu>
#include <QScrollBar>
#include <QStyle>
#include <QUndoStack>

TDesigner::TDesigner(TAppState& state, QWidget* window)
    : QObject(window), FState(state), FDesktop(new TDesktop)
{
    // The factory comes first: the editor takes it by reference, and both share FControls and
    // FDesktop with everything wired later.
    FFactory = std::make_unique<TControlFactory>(state, FDesktop, FControls);
    FEditor = std::make_unique<TDesktopEditor>(state, FDesktop, FControls, *FFactory);
    // Each drawer is built only when first needed; its signals are connected at that moment,
    // inside its maker.
    FAddOptions.Make = [this, window] {
        auto* d = new TAddOptionsDrawer(window);
        connect(d, &TAddOptionsDrawer::addRequested, this, [this](quint8 kind) { FEditor->AddControl(kind); });
        return d;
    };
    FEditOptions.Make = [this, window] {
        auto* d = new TEditOptionsDrawer(FState, window);
        connect(d, &TEditOptionsDrawer::doneClicked, this, &TDesigner::EditOptionsDoneButtonClick);
        connect(d, &TEditOptionsDrawer::moveResizeClicked, this, &TDesigner::MoveResizeButtonClick);
        connect(d, &TEditOptionsDrawer::deleteClicked, this, &TDesigner::DeleteComponentButtonClick);
        connect(d, &TEditOptionsDrawer::colourClicked, this,
                [this](TColourBox* box) { FColourSelector->OpenFor(box); });
        return d;
    };
    FColourSelector.Make = [window] { return new TColourSelectorDrawer(window); };

    // The factory reaches the editor and the Edit Options drawer only through these hooks, so it
    // holds no pointer to either.
    FFactory->Hooks.SelectControl = [this](const QString& name) { return FEditor->SelectControl(name); };
    FFactory->Hooks.BuildEditOptions = [this] { FEditOptions->BuildEditOptions(); };
    connect(FEditor.get(), &TDesktopEditor::moveResizeEnded, this, [this] { FAddOptions.close(); });
    WireEditing(window);
}

void TDesigner::WireEditing(QWidget* window)
{
    // WireEditing runs last in the constructor because the history and clipboard need the factory
    // already made.
    FUndo = std::make_unique<TDesignUndo>(FState, FControls, *FFactory);
    FUndo->AfterApply = [this] { FollowUndo(); };
    FClipboard = std::make_unique<TDesignClipboard>(FState, FControls, *FFactory, FDesktop);
    FSelection = new TSelectionSet(FState, FControls, FDesktop, this);
    // Selecting, and dragging through the same predicate below, works only in design mode outside
    // test mode and while no move/resize frame is active.
    FSelection->Selectable = [this] { return FState.DesignMode && !FState.TestMode && !FEditor->Moving(); };
    connect(FEditor.get(), &TDesktopEditor::selectionReplaced, FSelection, &TSelectionSet::Forget);
    connect(FSelection, &TSelectionSet::toggled, this, [this] {
        if (FEditOptions.isOpen()) // it shows the control clicked last
            FEditOptions->BuildEditOptions();
    });
    connect(FSelection, &TSelectionSet::bandMissed, this, [this] { FEditor->SelectControl(QString()); });
    connect(FSelection, &TSelectionSet::contextMenuRequested, this, &TDesigner::ShowContextMenu);
    AnyDrawerOpen = [this] {
        return FAddOptions.isOpen() || FEditOptions.isOpen() || FColourSelector.isOpen();
    };

    // Completed edits become steps of the history; a control made alone (ADD) is one.
    FFactory->Hooks.Created = [this](QGraphicsWidget* c) {
        RefreshCursor(c); // the others keep theirs: loading an APP stays linear in its controls
        // During a TBatch (paste, duplicate) each created control makes no step; SelectMade
        // commits the whole batch once after the batch ends.
        if (!FUndo->Batching())
            Commit(QStringLiteral("Add"), {c});
    };
    FFactory->Hooks.ModeReset = [this] {
        RefreshCursors();
        RefreshHandles();
        // The design scrolls while it is edited; played, the window shows what it holds.
        if (FView) {
            // Example: DesignMode true and TestMode false gives ScrollBarAsNeeded; entering test
            // mode switches both bars off and FitDesktop then keeps the desktop at the view's
            // size.
            const Qt::ScrollBarPolicy bars = FState.DesignMode && !FState.TestMode
                                                 ? Qt::ScrollBarAsNeeded
                                                 : Qt::ScrollBarAlwaysOff;
            FView->setHorizontalScrollBarPolicy(bars);
            FView->setVerticalScrollBarPolicy(bars);
            FitDesktop();
        }
    };

    // Dragging controls, and the handles of a single selected control.
    FDrag = new TControlDrag(FState, *FSelection, FDesktop, this);
    FDrag->Enabled = FSelection->Selectable;
    FDrag->SelectAlone = [this](QGraphicsWidget* c) {
        FEditor->SelectControl(c->objectName());
        if (FEditOptions.isOpen()) // it shows the selected control
            FEditOptions->BuildEditOptions();
    };
    // The drag reports the controls it moved, so the step is named "Move Button3" or "Move 3
    // controls".
    connect(FDrag, &TControlDrag::finished, this, [this](const QList<QGraphicsWidget*>& moved) {
        Commit(QStringLiteral("Move"), moved);
    });
    connect(FSelection, &TSelectionSet::refreshed, this, &TDesigner::RefreshHandles);
    connect(FEditor.get(), &TDesktopEditor::moveResizeStarted, this, &TDesigner::RefreshHandles);
    connect(FEditor.get(), &TDesktopEditor::moveResizeEnded, this, &TDesigner::RefreshHandles);
    connect(FEditor.get(), &TDesktopEditor::handlesReleased, this,
            [this](QGraphicsWidget* c) { Commit(QStringLiteral("Resize"), {c}); });
    // The frame does not tell a move from a resize, so the size is compared with the control's
    // record in the last step: width 80 then 96 gives "Resize", the same size gives "Move"; a
    // control absent from the last step counts as moved.
    connect(FEditor->Selection1(), &TSelectionFrame::released, this, [this] {
        QGraphicsWidget* c = FEditor->Selected();
        if (!c)
            return;
        bool resized = false;
        for (const TNamedControl& was : FUndo->Current().Controls)
            if (was.Name == c->objectName())
                resized = was.Rec.width != float(c->size().width()) || was.Rec.height != float(c->size().height());
        Commit(resized ? QStringLiteral("Resize") : QStringLiteral("Move"), {c});
    });
    // The desktop colour is a design setting, not a control, so the step carries no control label.
    connect(FDesktop, &TDesktop::fillColorChanged, this,
            [this] { FUndo->Commit(QStringLiteral("Desktop Colour")); });
    // After every step, undo and redo, and a load: the marks follow, and the desktop grows
    // with the design.
    connect(FUndo.get(), &TDesignUndo::modifiedChanged, this, [this] {
        FSelection->Refresh();
        FitDesktop();
    });

    FActions = new TEditorActions(window);
    FActions->Stack = FUndo->Stack();
    FActions->Designing = [this] { return FState.DesignMode; };
    FActions->Editing = [this] { return FState.DesignMode && !FState.TestMode; };
    FActions->SelectionCount = [this] { return int(FSelection->Controls().size()); };
    // Keys that remake or remove controls wait while the mouse holds an item (the frame in a
    // drag or pull, a pressed or dragged control): that item would go on with a control the
    // edit replaced.
    const auto unlessHeld = [this](auto edit) {
        return [this, edit] {
            const QGraphicsScene* scene = FDesktop->scene();
            if ((!scene || !scene->mouseGrabberItem()) && !FDrag->Active()) edit();
        };
    };
    connect(FActions->Undo, &QAction::triggered, this, unlessHeld([this] { UndoStep(); }));
    connect(FActions->Redo, &QAction::triggered, this, unlessHeld([this] { RedoStep(); }));
    connect(FActions->Cut, &QAction::triggered, this, unlessHeld([this] { CutSelection(); }));
    // Copy and Select All change no control, so they run even while an item is held.
    connect(FActions->Copy, &QAction::triggered, this, &TDesigner::CopySelection);
    connect(FActions->Paste, &QAction::triggered, this, unlessHeld([this] { PasteClipboard(); }));
    connect(FActions->Duplicate, &QAction::triggered, this, unlessHeld([this] { DuplicateSelection(); }));
    connect(FActions->Delete, &QAction::triggered, this, unlessHeld([this] { DeleteSelection(); }));
    connect(FActions->SelectAll, &QAction::triggered, this, &TDesigner::SelectAll);
    connect(FActions->Escape, &QAction::triggered, this, &TDesigner::EscapeKey);
    connect(FActions->EditOptions, &QAction::triggered, this, &TDesigner::OpenEditOptions);
    const std::pair<QAction*, TStacking> stacking[] = {
        {FActions->BringToFront, TStacking::BringToFront},
        {FActions->BringForward, TStacking::BringForward},
        {FActions->SendBackward, TStacking::SendBackward},
        {FActions->SendToBack, TStacking::SendToBack}};
    for (const auto& [action, how] : stacking)
        connect(action, &QAction::triggered, this, unlessHeld([this, how = how] { Restack(how); }));
    // Rows are left, right, up and down; nudge action i uses row i % 4, and i >= 4 makes it a
    // one-pixel step instead of a jump to the grid: action 5 moves one pixel right.
    const int steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (int i = 0; i < FActions->Nudges.size(); ++i)
        connect(FActions->Nudges[i], &QAction::triggered, this,
                [this, i, steps] { Nudge(steps[i % 4][0], steps[i % 4][1], i >= 4); });
}

void TDesigner::AttachView(QGraphicsView* view)
{
    FView = view;
    FSelection->AttachView(view);
    FDrag->AttachView(view); // after the set: it sees a press first
}

// Sizes the desktop and scene to the larger of the view and the design, leaving room for the
// scroll bars the design will bring up.
void TDesigner::FitDesktop()
{
    if (!FView || !FDesktop) return;
    // How far the design reaches, right and down.
    QSizeF extent;
    // extent starts as QSizeF's invalid (-1, -1), so with no controls it stays below any view size
    // and the view alone decides.
    for (QGraphicsWidget* c : FControls.Items()) {
        const QRectF r = TSelectionSet::ShownRect(c);
        extent = extent.expandedTo(QSizeF(r.right(), r.bottom()));
    }
    // The view's whole area, less a scroll bar on the side where the other one will show.
    const QSize whole = FView->size();
    const int bar = FView->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, FView);
    QSizeF size(whole);
    const bool scrolls = FView->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff ||
                         FView->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    if (scrolls) {
        const bool wide = extent.width() > size.width();
        const bool tall = extent.height() > size.height();
        if (wide || tall) {
            // A bar on one side narrows the other: view 400x300, bar 16, design reaching 410x290
            // is wide, and 290 > 284 so width drops to 384, height to 284, then expandedTo gives
            // 410x290.
            if (tall || extent.height() > size.height() - bar) size.rwidth() -= bar;
            if (wide || extent.width() > size.width()) size.rheight() -= bar;
        }
        // With both bars off (played) the desktop keeps exactly the view's size and the design
        // beyond it is not reachable.
        size = size.expandedTo(extent);
    }
    FDesktop->SetSize(size);
    // The scene rect follows the desktop so the scroll bars range over the same area.
    if (QGraphicsScene* scene = FDesktop->scene()) scene->setSceneRect(QRectF(QPointF(0, 0), size));
}

void TDesigner::Commit(const QString& verb, const QList<QGraphicsWidget*>& controls)
{
    // A held history (a load, an undo) records nothing: no step to name.
    if (FUndo->Busy())
        return;
    // Null entries are dropped: Done in Edit Options with nothing selected passes {nullptr} and
    // the step is named just "Edit".
    QList<QGraphicsWidget*> live;
    for (QGraphicsWidget* c : controls)
        if (c)
            live.append(c);
    FUndo->Commit(live.isEmpty() ? verb : verb + u' ' + TDesignUndo::ControlsLabel(live));
}

void TDesigner::FollowUndo()
{
    // Undo and redo remake controls, so the old pointer may be gone; the control is looked up
    // again by its name, and a name no longer present is cleared.
    FState.SelectedControl = FControls.Find(FState.SelectedName);
    if (!FState.SelectedControl)
        FState.SelectedName.clear();
    FSelection->Refresh();
    // An active move/resize frame is set around the control as rebuilt, or ended when the selected
    // control no longer exists.
    if (FEditor->Moving()) {
        if (FState.SelectedControl)
            FEditor->BeginMoveResize(); // around the control as it is now, watching it
        else
            FEditor->EndMoveResize();
    } else {
        FEditor->SetControlsEnabled(true, QString());
    }
    // An open Edit Options drawer shows the rebuilt control, or closes when none is selected.
    if (FEditOptions.isOpen()) {
        if (FState.SelectedControl)
            FEditOptions->BuildEditOptions();
        else
            FEditOptions.close();
    }
}

void TDesigner::StopMoving()
{
    if (FEditor->Moving())
        FEditor->EndMoveResize();
}

void TDesigner::UndoStep() { FUndo->Undo(); }

void TDesigner::RedoStep() { FUndo->Redo(); }

void TDesigner::CopySelection() { FClipboard->Copy(FSelection->Controls()); }

void TDesigner::CutSelection()
{
    const QList<QGraphicsWidget*> controls = FSelection->Controls();
    // Nothing is removed unless the copy succeeded, so a failed copy cannot lose controls.
    if (controls.isEmpty() || !FClipboard->Copy(controls))
        return;
    RemoveSelection(QStringLiteral("Cut"));
}

// Replaces the single selection with the new controls in the set and records them as one step
// named after them, e.g. "Paste 3 controls".
void TDesigner::SelectMade(const QList<QGraphicsWidget*>& made, const QString& verb)
{
    if (made.isEmpty())
        return;
    FEditor->SetControlsEnabled(true, QString());
    FEditor->SelectControl(QString());
    FSelection->Select(made);
    Commit(verb, made);
}

void TDesigner::PasteClipboard(std::optional<QPointF> at)
{
    StopMoving();
    QList<QGraphicsWidget*> made;
    QString why;
    {
        // The batch's scope ends before SelectMade commits, so Batching() is false again at that
        // commit and the paste is one step.
        TDesignUndo::TBatch oneStep(*FUndo);
        made = FClipboard->Paste(at, &why);
    }
    // An empty result with a reason shows the reason; an empty result without one does nothing, as
    // SelectMade returns on an empty list.
    if (made.isEmpty() && !why.isEmpty()) {
        const QString text = QStringLiteral("Nothing was pasted.\n\r") + why;
        // The ShowMessage hook, when set, replaces the dialog parented to the window.
        if (ShowMessage) ShowMessage(text);
        else MessageBoxDialogs(qobject_cast<QWidget*>(parent())).showMessage(text);
        return;
    }
    SelectMade(made, QStringLiteral("Paste"));
}

void TDesigner::DuplicateSelection()
{
    const QList<QGraphicsWidget*> controls = FSelection->Controls();
    if (controls.isEmpty())
        return;
    StopMoving();
    QList<QGraphicsWidget*> made;
    {
        TDesignUndo::TBatch oneStep(*FUndo);
        made = FClipboard->Duplicate(controls);
    }
    SelectMade(made, QStringLiteral("Duplicate"));
}

void TDesigner::DeleteSelection() { RemoveSelection(QStringLiteral("Delete")); }

void TDesigner::RemoveSelection(const QString& verb)
{
    const QList<QGraphicsWidget*> controls = FSelection->Controls();
    if (controls.isEmpty())
        return;
    // The label is taken while the controls still exist; the commit after removal names them.
    const QString label = TDesignUndo::ControlsLabel(controls);
    // Any move/resize frame is ended before the controls it may surround are removed.
    StopMoving();
    for (QGraphicsWidget* c : controls)
        FEditor->RemoveControl(c->objectName());
    FEditor->SelectControl(QString());
    FEditOptions.close();
    FUndo->Commit(verb + u' ' + label);
}

void TDesigner::SelectAll()
{
    StopMoving();
    FEditor->SelectControl(QString());
    // Selection is not part of the design, so selecting all makes no step.
    FSelection->Select(FControls.Items());
}

void TDesigner::EscapeKey()
{
    // Escape has an order: cancel a pull of the handles, leave an open drawer alone, end moving,
    // and only then drop the single selection.
    if (FEditor->Handles()->Held()) {
        FEditor->Handles()->CancelPull(); // the control goes back to its size at the press
        return;
    }
    if (AnyDrawerOpen && AnyDrawerOpen())
        return; // the key closes the drawer when it is let go
    if (FEditor->Moving())
        FEditor->EndMoveResize();
    else
        FEditor->SelectControl(QString());
}

namespace {
// The next point of the lattice k*g + 2 from v in direction dir (-1 or 1).
int NextOnGrid(int v, int dir, int g)
{
    // Grid points sit at 2, 2+g, 2+2g and so on. With g = 8: v = 10 is on a point and goes to 18
    // or 2; v = 13 goes to 18 or 10; v = 0 gives offset -2, k = -1 after the floor, and goes to 2
    // or -6.
    const int offset = v - 2;
    int k = offset / g;
    // Integer division truncates towards zero, so a negative offset off the lattice needs k
    // lowered by one.
    if (offset % g != 0 && offset < 0)
        --k; // floor
    const bool on = offset == k * g;
    if (dir > 0)
        return (k + 1) * g + 2;
    return on ? (k - 1) * g + 2 : k * g + 2;
}
} // namespace

void TDesigner::Nudge(int dx, int dy, bool fine)
{
    const QList<QGraphicsWidget*> controls = FSelection->Controls();
    if (controls.isEmpty())
        return;
    // A grid size of zero or less is taken as 1 so NextOnGrid never divides by zero.
    const int g = qMax(1, FState.GridSize);
    QList<QPointF> to;
    for (QGraphicsWidget* c : controls) {
        int x = RoundHalfEvenToInt(c->pos().x());
        int y = RoundHalfEvenToInt(c->pos().y());
        if (fine) {
            x += dx;
            y += dy;
        } else {
            if (dx)
                x = NextOnGrid(x, dx, g);
            if (dy)
                y = NextOnGrid(y, dy, g);
        }
        // All targets are worked out before any setPos, so this return leaves every control where
        // it was.
        if (x < 0 || y < 0)
            return; // the selection moves as one, and not off the desktop's top or left
        to.append(QPointF(x, y));
    }
    for (qsizetype i = 0; i < controls.size(); ++i)
        controls[i]->setPos(to[i]);
    // The move/resize frame is refitted so it stays around the control it surrounds.
    if (FEditor->Moving())
        FEditor->FitSelectionFrame();
    FSelection->Refresh();
    QStringList names;
    for (QGraphicsWidget* c : controls)
        names.append(c->objectName());
    // Merged under mNudge with the selection's names as key: repeated nudges of the same controls
    // make one step, and another selection starts a new one.
    FUndo->Commit(QStringLiteral("Nudge ") + TDesignUndo::ControlsLabel(controls), TDesignUndo::mNudge, names);
}

void TDesigner::Align(TAlign how)
{
    const QList<QGraphicsWidget*> controls = FSelection->Controls();
    // Each alignment needs at least AlignMinimum(how) controls; fewer does nothing.
    if (controls.size() < AlignMinimum(how))
        return;
    QList<QRectF> boxes;
    for (QGraphicsWidget* c : controls)
        boxes.append(TSelectionSet::ShownRect(c));
    // AlignShifts gives one offset per shown box, in the order of controls, applied to each
    // position.
    const QList<QPointF> shifts = AlignShifts(how, boxes);
    for (qsizetype i = 0; i < controls.size(); ++i)
        controls[i]->setPos(controls[i]->pos() + shifts[i]);
    FSelection->Refresh();
    const bool distribute = how == TAlign::DistributeHorizontally || how == TAlign::DistributeVertically;
    // Distribute captions are used as they are; every other alignment is named "Align " plus its
    // caption.
    FUndo->Commit(distribute ? AlignCaption(how) : QStringLiteral("Align ") + AlignCaption(how));
}

void TDesigner::Restack(TStacking how)
{
    const QList<QGraphicsWidget*> controls = FSelection->Controls();
    if (controls.isEmpty()) return;
    // StackedOrder returns the whole list of controls in its new order, and Reorder applies it.
    FControls.Reorder(StackedOrder(FControls.Items(), controls, how));
    FSelection->Refresh();
    static const QString verbs[] = {
        QStringLiteral("Bring to Front"), QStringLiteral("Bring Forward"),
        QStringLiteral("Send Backward"), QStringLiteral("Send to Back")};
    // verbs is indexed by int(how), so its order must match TStacking's values from BringToFront
    // to SendToBack.
    Commit(verbs[int(how)], controls);
}

void TDesigner::RefreshHandles()
{
    // Handles show only for exactly one selected control while selecting is allowed; otherwise
    // nullptr hides them.
    QGraphicsWidget* single = nullptr;
    if (FSelection->Selectable && FSelection->Selectable()) {
        const QList<QGraphicsWidget*> controls = FSelection->Controls();
        if (controls.size() == 1) single = controls.first();
    }
    FEditor->ShowHandles(single);
}

void TDesigner::RefreshCursor(QGraphicsWidget* c)
{
    // The move cursor marks controls as draggable only while editing; in play or test mode the
    // control's own cursor returns.
    if (FState.DesignMode && !FState.TestMode)
        c->setCursor(Qt::SizeAllCursor);
    else
        c->unsetCursor();
}

void TDesigner::RefreshCursors()
{
    for (QGraphicsWidget* c : FControls.Items())
        RefreshCursor(c);
}

void TDesigner::OpenEditOptions()
{
    // Without a selected control there is nothing to edit; any move/resize frame ends before the
    // drawer is built.
    if (!FEditor->Selected())
        return;
    StopMoving();
    FEditOptions->BuildEditOptions();
}

QMenu* TDesigner::ShowContextMenu(QPointF at, QPoint globalPos)
{
    if (FMenu)
        FMenu->close();
    // A right-click on a control outside the selection selects it, as a click would, without
    // opening Edit Options; nothing changes while a control is being moved.
    QGraphicsWidget* hit = FSelection->ControlAt(at);
    // The selection is left as it is when the click hits a control already in it, so the menu acts
    // on the whole selection.
    if (hit && !FEditor->Moving() && !FSelection->Controls().contains(hit))
        FEditor->SelectControl(hit->objectName());
    FActions->Refresh();

    // The menu is parented to the scene's first view, or has no parent when the desktop shows in
    // none.
    auto* menu = new QMenu(FDesktop && FDesktop->scene() && !FDesktop->scene()->views().isEmpty()
                               ? FDesktop->scene()->views().first()
                               : nullptr);
    menu->setObjectName(QStringLiteral("DesktopContextMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(FActions->Undo);
    menu->addAction(FActions->Redo);
    menu->addSeparator();
    menu->addAction(FActions->Cut);
    menu->addAction(FActions->Copy);
    // Pasted from the menu, controls land where it was opened.
    QAction* paste = menu->addAction(QStringLiteral("Paste\t") + TEditorActions::KeyText(FActions->Paste),
                                     this, [this, at] { PasteClipboard(at); });
    paste->setObjectName(QStringLiteral("PasteHereAction"));
    // Paste Here needs both the Paste action enabled and something in the clipboard that can be
    // pasted.
    paste->setEnabled(FActions->Paste->isEnabled() && FClipboard->CanPaste());
    menu->addAction(FActions->Duplicate);
    menu->addAction(FActions->Delete);
    menu->addSeparator();
    for (QAction* a : {FActions->BringToFront, FActions->BringForward, FActions->SendBackward,
                       FActions->SendToBack})
        menu->addAction(a);
    menu->addSeparator();
    QMenu* align = menu->addMenu(QStringLiteral("Align"));
    align->setObjectName(QStringLiteral("AlignMenu"));
    const int selected = int(FSelection->Controls().size());
    for (TAlign how : AllAligns) {
        if (how == TAlign::DistributeHorizontally)
            align->addSeparator();
        QAction* a = align->addAction(AlignCaption(how), this, [this, how] { Align(how); });
        // Each alignment follows the Delete action's enabled state and needs AlignMinimum(how)
        // selected controls; the submenu itself needs two.
        a->setEnabled(FActions->Delete->isEnabled() && selected >= AlignMinimum(how));
    }
    align->setEnabled(FActions->Delete->isEnabled() && selected >= 2);
    menu->addSeparator();
    menu->addAction(FActions->EditOptions);
    menu->addAction(FActions->SelectAll);
    FMenu = menu;
    menu->popup(globalPos);
    return menu;
}

TDesigner::~TDesigner()
{
    FUndo.reset(); // its steps rebuild through the factory; they go before it
    // The desktop owns the controls and the frame; it goes unless a scene has taken it.
    if (FDesktop && !FDesktop->scene())
        delete FDesktop;
}

QList<TControlRec> TDesigner::CaptureDesignControls() const
{
    QList<TControlRec> out;
    for (QGraphicsWidget* w : FControls.Items()) {
        TControlRec rec;
        // A control whose captured CompType is otNone is left out of the records.
        TControlFactory::CaptureControl(w, rec);
        if (rec.CompType != otNone)
            out.append(rec);
    }
    return out;
}

// A label shows its text within its own box: when the drawer gives it another text or font
// size, it is framed by the new text as the designer frames a label it is about to move.
void TDesigner::ApplyEditOptions()
{
    // Text and font size are read before the drawer applies its values, so a change to either can
    // be detected afterwards; any other control skips the reframing.
    auto* label = qobject_cast<TTextLabel*>(FEditor->Selected());
    const QString text = label ? label->Text() : QString();
    const float fontSize = label ? label->FontSize() : 0;
    FEditOptions->ApplyEditOptions();
    if (label && (label->Text() != text || label->FontSize() != fontSize))
        FEditor->FrameLabelByText(label);
}

void TDesigner::EditOptionsDoneButtonClick()
{
    // The edited control is taken before anything changes, as the selection is cleared right after
    // the commit.
    QGraphicsWidget* edited = FEditor->Selected();
    ApplyEditOptions();
    Commit(QStringLiteral("Edit"), {edited});
    FEditor->SelectControl(QString());
    FEditOptions.close();
}

void TDesigner::MoveResizeButtonClick()
{
    // The drawer's edits are applied and committed as their own step before moving begins, so the
    // later move makes a separate step.
    FEditOptions.close();
    if (FState.SelectedName.isEmpty())
        return;
    ApplyEditOptions();
    Commit(QStringLiteral("Edit"), {FEditor->Selected()});
    FEditor->BeginMoveResize();
}

void TDesigner::DeleteComponentButtonClick()
{
    const int before = FControls.Count();
    // The label is taken while the control exists; AppModified is set only if the removal really
    // lowered the count of controls.
    const QString label = TDesignUndo::ControlLabel(FEditor->Selected());
    FEditor->RemoveControl(FState.SelectedName);
    if (FControls.Count() != before)
        FState.AppModified = true; // the design that Save would store has changed
    FEditor->SelectControl(QString());
    FEditOptions.close();
    FUndo->Commit(QStringLiteral("Delete ") + label);
}
