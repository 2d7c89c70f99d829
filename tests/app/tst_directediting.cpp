// The designer by direct manipulation, through real mouse and key events on the main window:
// dragging controls (one, several, on and off the grid, Escape, the desktop's edges, a jiggle
// that stays a click) with the saved workspace showing the new geometry and undo giving it
// back byte for byte; the handles of a single selection; the pointer's shape; stacking, kept
// through save and load; scroll bars; a text box's text through undo; Escape in Edit Options;
// saving without a name, the three-way unsaved-changes question and export, through the
// dialogs seam.

#include "app/LibraryFlows.h"
#include "app/LibrarySelector.h"
#include "app/SettingsPage.h"
#include "app/StatusNote.h"
#include "common/EditingWindow.h"
#include "controls/FMXButton.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "core/FileWrite.h"
#include "core/WindowState.h"
#include "designer/AddOptionsDrawer.h"
#include "designer/ControlDrag.h"
#include "designer/DesignUndo.h"
#include "designer/Drawer.h"
#include "designer/EditOptionsDrawer.h"
#include "designer/SelectionFrame.h"
#include "library/AppFiles.h"
#include "library/Library.h"

#include <QClipboard>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPolygonF>
#include <QPushButton>
#include <QScrollBar>
#include <QUndoStack>

namespace {
// Inside the start controls (AddStartControls): A and B buttons, C the LED.
const QPointF A(82, 52), B(72, 132), C(217, 37);

// Collects each design control's current scene position in the order DesignControlList gives, so
// rows compare the live scene against expected points while SavedPositions checks the same points
// in the saved stream.
QPolygonF Positions(TMainForm& f)
{
    QPolygonF out;
    for (QGraphicsWidget* c : f.DesignControlList())
        out << c->pos();
    return out;
}

// The design controls at a desktop point, topmost first, as the scene paints them.
QStringList StackAt(TMainForm& f, QPointF p)
{
    QStringList out;
    // The desktop's coordinates are mapped into the scene's because Scene()->items() takes a scene
    // point; a desktop placed away from the scene origin would otherwise be probed at the wrong
    // spot.
    const QPointF scenePoint = f.Designer().Desktop()->mapToScene(p);
    // items() returns the topmost item first, and only graphics widgets that are in the design
    // list are kept, so selection handles and any other scene item at the point are skipped.
    for (QGraphicsItem* item : f.Scene()->items(scenePoint))
        if (auto* w = dynamic_cast<QGraphicsWidget*>(item); w && f.DesignControlList().contains(w))
            out << w->objectName();
    return out;
}

// Holds the last target passed to the shell-open handler; init clears it, so
// exportSaysWhereTheFileWent reads only what its own Open Folder action recorded.
QString g_opened;
// Installed by initTestCase as the shell-open handler, so an Open Folder action leaves its target
// in g_opened for the test to compare.
void RecordOpen(const QString& target)
{
    g_opened = target;
}

// Which controls a dragMovesControls row Shift+clicks before it drags: none, A with B, or A with
// C; the data table stores the value as an int.
enum Selection
{
    Nothing,
    AAndB,
    AAndC
};
// The three answers to the unsaved-changes question, used as indexes into the button array of
// unsavedChangesQuestionOffersSave, so their order must stay Save, Yes, No to match it.
enum Answer
{
    AnswerSave,
    AnswerYes,
    AnswerNo
};
} // namespace

// Every slot builds its own window with Make, and init resets the shared home, dialogs answers,
// recorded target and clipboard, so no test depends on another's leftovers.
class TestDirectEditing : public TEditingWindowTest
{
    Q_OBJECT

    // A state of the window after a drag: where the saved workspace says the controls are.
    static QPolygonF SavedPositions(TMainForm& f)
    {
        // Decodes the window's stream with ReadWindowState and takes each record's X and Y, in
        // record order, so a move is proven to have reached what would be saved.
        QPolygonF out;
        for (const TControlRec& r : ReadWindowState(Stream(f)).records)
            out << QPointF(r.X, r.Y);
        return out;
    }

private slots:
    void initTestCase()
    {
        // Zero slide time lets a drawer open or close within the same event, so isOpen() can be
        // checked straight after a click or key.
        Drawer::setSlideMilliseconds(0);
        SetShellOpenHandler(&RecordOpen);
    }
    // Removes the handler installed by initTestCase once all slots have run.
    void cleanupTestCase() { SetShellOpenHandler(nullptr); }
    void init()
    {
        ResetHome();
        g_opened.clear();
        // Cleared so a copy made in one test, such as the Ctrl+C in
        // newAndPastedControlsGoOnTopAndAligningKeepsTheStacking, cannot be pasted by the next.
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() { FNets.clear(); }

    void dragMovesControls_data()
    {
        QTest::addColumn<int>("selection"); // Shift+clicked first
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("escape"); // pressed while dragging
        QTest::addColumn<QPolygonF>("after");
        QTest::addColumn<QString>("undoText"); // empty: no step
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<bool>("editOptions");
        // Start positions of Button1, Button2 and the LED; the points A, B and C lie inside them,
        // and rows that must change nothing expect these unchanged.
        const QPolygonF start{QPointF(22, 22), QPointF(22, 112), QPointF(202, 22)};
        const QStringList one{"PanelforgeID1"};
        // Button1 at (22, 22) moved by (33, 18) lands raw on (55, 40); the expected (52, 42) shows
        // how the grid pulls it, while Alt in the next row keeps (55, 40).
        QTest::newRow("one control, onto the grid")
            << int(Nothing) << A << QPointF(33, 18) << false << false
            << QPolygonF{QPointF(52, 42), QPointF(22, 112), QPointF(202, 22)} << "Move Button1"
            << one << false;
        QTest::newRow("Alt: whole pixels, no grid")
            << int(Nothing) << A << QPointF(33, 18) << true << false
            << QPolygonF{QPointF(55, 40), QPointF(22, 112), QPointF(202, 22)} << "Move Button1"
            << one << false;
        // Dragged from B with A and B selected, both move by (40, 10): (22, 22) becomes (62, 32)
        // and (22, 112) becomes (62, 122), and one undo step covers both.
        QTest::newRow("the selection moves as one")
            << int(AAndB) << B << QPointF(40, 10) << false << false
            << QPolygonF{QPointF(62, 32), QPointF(62, 122), QPointF(202, 22)} << "Move 2 controls"
            << QStringList{"PanelforgeID1", "PanelforgeID2"} << false;
        // B is outside the A and C selection, so only B moves, and the selection becomes B alone
        // rather than the earlier pair.
        QTest::newRow("a control outside the selection moves alone and is selected")
            << int(AAndC) << B << QPointF(40, 10) << false << false
            << QPolygonF{QPointF(22, 22), QPointF(62, 122), QPointF(202, 22)} << "Move Button2"
            << QStringList{"PanelforgeID2"} << false;
        // Escape mid-drag must put both controls back at the start positions, with an empty undo
        // text meaning no step and an unchanged stream.
        QTest::newRow("Escape puts them back")
            << int(AAndB) << A << QPointF(60, 60) << false << true << start << ""
            << QStringList{"PanelforgeID1", "PanelforgeID2"} << false;
        // (22, 22) moved by (-100, -90) would reach (-78, -68); it is held on the desktop and
        // snapped to (2, 2), while the Alt row below stops at (0, 0).
        QTest::newRow("over the top left corner: on the desktop, on the grid")
            << int(Nothing) << A << QPointF(-100, -90) << false << false
            << QPolygonF{QPointF(2, 2), QPointF(22, 112), QPointF(202, 22)} << "Move Button1" << one
            << false;
        QTest::newRow("over the top left corner with Alt: at the edge")
            << int(Nothing) << A << QPointF(-100, -90) << true << false
            << QPolygonF{QPointF(0, 0), QPointF(22, 112), QPointF(202, 22)} << "Move Button1" << one
            << false;
        // Moved by 1000, the LED stops at x 402 with its 30-pixel width inside the 436 desktop,
        // and Button1 moves the same 200 pixels to 222, keeping their spacing.
        QTest::newRow("two over the right edge: the outer one stops at it")
            << int(AAndC) << A << QPointF(1000, 0) << false << false
            << QPolygonF{QPointF(222, 22), QPointF(22, 112), QPointF(402, 22)} << "Move 2 controls"
            << QStringList{"PanelforgeID1", "PanelforgeID3"} << false;
        // A one-pixel move counts as a click: nothing moves, no step is added, and Edit Options
        // opens as a click opens it.
        QTest::newRow("a one-pixel jiggle is a click")
            << int(Nothing) << A << QPointF(1, 1) << false << false << start << "" << one << true;
    }
    void dragMovesControls()
    {
        QFETCH(int, selection);
        QFETCH(QPointF, from);
        QFETCH(QPointF, by);
        QFETCH(bool, alt);
        QFETCH(bool, escape);
        QFETCH(QPolygonF, after);
        QFETCH(QString, undoText);
        QFETCH(QStringList, selected);
        QFETCH(bool, editOptions);
        auto f = Make();
        AddStartControls(*f);
        // The clamping rows depend on the desktop being 436 by 510; a different size would change
        // where the right and top-left edges stop the controls.
        QCOMPARE(f->Designer().Desktop()->Size(), QSizeF(436, 510)); // the edges the rows expect
        if (selection == AAndB || selection == AAndC) {
            Click(*f, A, Qt::ShiftModifier);
            Click(*f, selection == AAndB ? B : C, Qt::ShiftModifier);
        }
        QUndoStack* stack = f->Designer().Undo().Stack();
        // The step count and stream are taken after the selection clicks, so only the drag itself
        // is measured against them.
        const int steps = stack->count();
        const QByteArray before = Stream(*f);
        const Qt::KeyboardModifiers m = alt ? Qt::AltModifier : Qt::NoModifier;
        // Hold presses and moves without releasing, leaving the drag in progress so the Escape row
        // can act while the button is still down.
        Hold(*f, from, from + by, m);
        if (escape) {
            // Checking Dragging() first makes sure Escape cancels a drag under way rather than
            // acting on an idle desktop.
            QVERIFY(f->Designer().Drag().Dragging());
            Key(*f, Qt::Key_Escape);
            QCOMPARE(Positions(*f), after); // back at once, while still held
        }
        // Released with the same modifiers as the hold, so the release sees the same Alt state
        // that guided the move.
        Release(*f, from + by, m);
        // No drag may stay active after release, including after an Escape cancelled it.
        QVERIFY(!f->Designer().Drag().Active());
        QCOMPARE(Positions(*f), after);
        QCOMPARE(Selected(*f), selected);
        QCOMPARE(f->EditOptions()->isOpen(), editOptions);
        // Rows with an empty undo text must leave both the undo stack and the stream exactly as
        // they were.
        if (undoText.isEmpty()) {
            QCOMPARE(stack->count(), steps);
            QCOMPARE(Stream(*f), before);
            return;
        }
        const QByteArray moved = Stream(*f);
        QCOMPARE(SavedPositions(*f), after);
        QCOMPARE(stack->count(), steps + 1);
        QCOMPARE(stack->undoText(), undoText);
        // Ctrl+Z must restore the stream byte for byte, and Ctrl+Y must bring back exactly the
        // moved stream.
        Key(*f, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Stream(*f), before);
        Key(*f, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Stream(*f), moved);
    }

    // Held and dragged, a control shows no pressed face and raises nothing; a click still does
    // what it did, and while testing a press is the control's again.
    void dragLeavesTheControlsOwnFaceAlone_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QPointF>("from"); // on the control
        // (60, 40) is inside a 120 by 60 button placed at (22, 22); the track bar row uses (42,
        // 60), inside its 40-pixel-wide track.
        QTest::newRow("button") << int(otButton) << QPointF(60, 40);
        QTest::newRow("toggle button") << int(otToggleButton) << QPointF(60, 40);
        QTest::newRow("track bar, on its track") << int(otTrackBar) << QPointF(42, 60);
    }
    void dragLeavesTheControlsOwnFaceAlone()
    {
        QFETCH(int, kind);
        QFETCH(QPointF, from);
        auto f = Make();
        // The track bar is made tall and narrow, the button kinds wide, so each from point falls
        // on the control.
        TControlRec r = kind == otTrackBar ? Rec(otTrackBar, 22, 22, 40, 200)
                                           : Rec(quint8(kind), 22, 22, 120, 60);
        r.MaximumValue = 100;
        f->CreateControl(r);
        f->SelectNone();
        // Starting unselected means the first press is a fresh pick on the control rather than a
        // press on an existing selection.
        f->ResetControlsForMode();
        QGraphicsWidget* c = f->DesignControlList().first();
        // Counts every call of the control's own change handlers during the drag and the later
        // click.
        int events = 0;
        auto* button = qobject_cast<TFMXButton*>(c);
        auto* toggle = qobject_cast<TFMXToggleButton*>(c);
        auto* track = qobject_cast<TFMXTrackBar*>(c);
        if (button) {
            auto was = button->OnChanged;
            // Each wrapper counts and then calls the handler it replaces, so the window still
            // reacts to a click as it did before.
            button->OnChanged = [&events, was](TFMXControl* s, bool on) {
                ++events;
                was(s, on);
            };
        } else if (toggle) {
            auto was = toggle->OnChanged;
            toggle->OnChanged = [&events, was](TFMXControl* s, bool on) {
                ++events;
                was(s, on);
            };
        } else {
            // A track bar has two handlers, one while the value changes and one when it has
            // changed; both are counted because a press could fire either.
            auto changing = track->OnValueChanging;
            auto changed = track->OnValueChanged;
            track->OnValueChanging = [&events, changing](TFMXControl* s, float v) {
                ++events;
                changing(s, v);
            };
            track->OnValueChanged = [&events, changed](TFMXControl* s, float v) {
                ++events;
                changed(s, v);
            };
        }
        // Sums up what a press would show: the button's state and BeingUsed, the toggle's state
        // and MouseDownOnButton, or the track bar's value; the same string after the drag means no
        // pressed look.
        auto face = [&] {
            if (button) return QString("%1 %2").arg(button->State()).arg(button->BeingUsed());
            if (toggle)
                return QString("%1 %2").arg(toggle->State()).arg(toggle->MouseDownOnButton());
            return QString::number(track->Value());
        };
        const QString still = face();
        Hold(*f, from, from + QPointF(40, 30));
        // Button or track bar at (22, 22) plus the (40, 30) drag gives (62, 52), already on the
        // grid in these expectations.
        QCOMPARE(c->pos(), QPointF(62, 52)); // it follows the pointer...
        QCOMPARE(face(), still);             // ...without looking pressed
        Release(*f, from + QPointF(40, 30));
        QCOMPARE(face(), still);
        // Zero events shows the drag fired no handler, and the closed drawer shows it opened no
        // Edit Options.
        QCOMPARE(events, 0);
        QVERIFY(!f->EditOptions()->isOpen());

        // A click reaches the control as before: press, release, Edit Options.
        const QPointF at = from + QPointF(40, 30);
        // The click lands on the control at its new place, from plus (40, 30), proving a click
        // still reaches the moved control.
        Click(*f, at);
        QVERIFY(events > 0);
        QVERIFY(f->EditOptions()->isOpen());
        f->EditOptions()->close();

        // While testing, the control plays: a drag neither moves it nor holds its press back.
        Key(*f, Qt::Key_F5);
        QVERIFY(f->State().TestMode);
        // In test mode the press belongs to the control, so the button or toggle shows itself
        // pressed while held.
        Press(*f, at);
        if (button) QVERIFY(button->BeingUsed());
        if (toggle) QVERIFY(toggle->MouseDownOnButton());
        MoveHeld(*f, at + QPointF(30, 0));
        Release(*f, at + QPointF(30, 0));
        // The 30-pixel drag in test mode leaves the control at (62, 52).
        QCOMPARE(c->pos(), QPointF(62, 52));
    }

    // Each undo of a drag or pull gives back the stream; a drag of the framed control is the
    // frame's, as before.
    void handlesResizeASingleSelection_data()
    {
        QTest::addColumn<QPointF>("grip");
        QTest::addColumn<QPointF>("by");
        QTest::addColumn<bool>("alt");
        QTest::addColumn<bool>("escape"); // pressed while pulling
        QTest::addColumn<QRectF>("after");
        // Button1 is (22, 22) 120 x 60: its handles span 20..144 and 20..84.
        QTest::newRow("bottom right, snapped as the frame snaps")
            << QPointF(144, 84) << QPointF(27, 13) << false << false << QRectF(22, 22, 140, 70);
        // Without snapping, the bottom right grip pulled by (27, 13) turns 120 by 60 into exactly
        // 147 by 73; the snapped row above expects 140 by 70.
        QTest::newRow("bottom right with Alt: whole pixels")
            << QPointF(144, 84) << QPointF(27, 13) << true << false << QRectF(22, 22, 147, 73);
        // Pulling the left middle grip by -15 moves the left edge from 22 to 12 and widens 120 to
        // 130, so the right edge stays at 142.
        QTest::newRow("left middle")
            << QPointF(20, 52) << QPointF(-15, 0) << false << false << QRectF(12, 22, 130, 60);
        // Pulling the top middle grip down by 18 ends with the top at 42 and height 40, so the
        // bottom edge stays at 82.
        QTest::newRow("top middle, pulled down")
            << QPointF(82, 20) << QPointF(0, 18) << false << false << QRectF(22, 42, 120, 40);
        // A press on a grip with no movement must change nothing and add no step.
        QTest::newRow("a press on a grip alone")
            << QPointF(144, 84) << QPointF(0, 0) << false << false << QRectF(22, 22, 120, 60);
        QTest::newRow("Escape while pulling")
            << QPointF(144, 84) << QPointF(27, 13) << false << true << QRectF(22, 22, 120, 60);
    }
    void handlesResizeASingleSelection()
    {
        QFETCH(QPointF, grip);
        QFETCH(QPointF, by);
        QFETCH(bool, alt);
        QFETCH(bool, escape);
        QFETCH(QRectF, after);
        auto f = Make();
        AddStartControls(*f);
        TSelectionFrame* handles = f->Designer().Editor().Handles();
        // Handles stay hidden until exactly one control is selected.
        QVERIFY(!handles->isVisible());
        Click(*f, A);
        QVERIFY(f->EditOptions()->isOpen());
        QVERIFY(handles->isVisible());
        // The handles frame the button 2 pixels outside each edge: (22, 22, 120, 60) gives (20,
        // 20, 124, 64).
        QCOMPARE(handles->Bounds(), QRectF(20, 20, 124, 64));
        QUndoStack* stack = f->Designer().Undo().Stack();
        const int steps = stack->count();
        const QByteArray before = Stream(*f);
        const Qt::KeyboardModifiers m = alt ? Qt::AltModifier : Qt::NoModifier;
        Hold(*f, grip, grip + by, m);
        if (escape) {
            // Focus goes to the desktop view so Escape reaches the pull rather than the Edit
            // Options drawer the click opened.
            f->DesktopView()->setFocus();
            Key(*f, Qt::Key_Escape);
            // Escape must drop the mouse grab, so the following Release ends nothing and the size
            // stays.
            QVERIFY(!f->Scene()->mouseGrabberItem());
        }
        Release(*f, grip + by, m);
        QGraphicsWidget* c = f->DesignControlList().first();
        QCOMPARE(QRectF(c->pos(), c->size()), after);
        QCOMPARE(handles->Bounds(),
                 QRectF(c->pos(), c->size()).adjusted(-2, -2, 2, 2)); // around it again
        QCOMPARE(f->DesignControlList()[1]->pos(), QPointF(22, 112)); // nothing else moved
        // The rows that end at the original rectangle are the no-change ones and must add no step
        // and keep the stream.
        if (after == QRectF(22, 22, 120, 60)) {
            QCOMPARE(stack->count(), steps);
            QCOMPARE(Stream(*f), before);
            return;
        }
        QCOMPARE(stack->count(), steps + 1);
        QCOMPARE(stack->undoText(), QString("Resize Button1"));
        const QByteArray resized = Stream(*f);
        Key(*f, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Stream(*f), before);
        // After undo the handles move back with the control to its original frame.
        QCOMPARE(handles->Bounds(), QRectF(20, 20, 124, 64)); // they follow the control back
        Key(*f, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Stream(*f), resized);
    }

    void handlesShowForOneSelectedControlWhileEditing()
    {
        auto f = Make();
        AddStartControls(*f);
        TSelectionFrame* handles = f->Designer().Editor().Handles();
        Click(*f, C);
        QVERIFY(handles->isVisible());
        // The LED is 30 by 30 at (202, 22), so its handles span (200, 20, 34, 34).
        QCOMPARE(handles->Bounds(), QRectF(200, 20, 34, 34));
        // A press in the middle of a small control is still a move, not a pull.
        Drag(*f, C, C + QPointF(20, 20));
        QCOMPARE(f->DesignControlList()[2]->size(), QSizeF(30, 30));
        // Dragged by (20, 20), the LED moves from (202, 22) to (222, 42) while its size stays 30
        // by 30.
        QCOMPARE(f->DesignControlList()[2]->pos(), QPointF(222, 42));
        QCOMPARE(handles->Bounds(), QRectF(220, 40, 34, 34));
        Click(*f, A, Qt::ShiftModifier); // two selected: no handles
        QVERIFY(!handles->isVisible());
        // A second Shift+click on A takes it out of the selection, leaving the LED alone and the
        // handles shown again.
        Click(*f, A, Qt::ShiftModifier);
        QVERIFY(handles->isVisible());
        Key(*f, Qt::Key_F5); // testing: none
        QVERIFY(!handles->isVisible());
        Key(*f, Qt::Key_F5);
        QVERIFY(handles->isVisible());
        // While the control is framed for moving, Selection1 shows and the handles hide until Done
        // is clicked.
        f->Designer().MoveResizeButtonClick(); // framed for moving: the frame instead
        QVERIFY(f->Designer().Editor().Selection1()->isVisible());
        QVERIFY(!handles->isVisible());
        QTest::mouseClick(f->DoneButton(), Qt::LeftButton);
        QVERIFY(handles->isVisible());
        f->DesktopView()->setFocus();
        // Escape with the desktop focused clears the selection, so no handles remain.
        Key(*f, Qt::Key_Escape); // the selection cleared: none
        QVERIFY(!handles->isVisible());
    }

    void pointerSaysWhatAPressDoes()
    {
        auto f = Make();
        AddStartControls(*f);
        // Before anything is selected, each design control shows the move pointer.
        for (QGraphicsWidget* c : f->DesignControlList())
            QCOMPARE(c->cursor().shape(), Qt::SizeAllCursor);
        Click(*f, A);
        TSelectionFrame* handles = f->Designer().Editor().Handles();
        // Hovering the bottom right grip shows the diagonal resize pointer; (144, 52) in the next
        // step is the right middle grip and shows the horizontal one.
        Mouse(*f, QEvent::MouseMove, QPointF(144, 84), Qt::NoButton, Qt::NoButton);
        QCOMPARE(handles->cursor().shape(), Qt::SizeFDiagCursor);
        Mouse(*f, QEvent::MouseMove, QPointF(144, 52), Qt::NoButton, Qt::NoButton);
        QCOMPARE(handles->cursor().shape(), Qt::SizeHorCursor);
        // A track bar sets the arrow when let go; the pointer over it says "move" again.
        f->CreateControl(Rec(otTrackBar, 302, 22, 40, 200));
        f->SelectNone();
        QGraphicsWidget* track = f->DesignControlList().last();
        // (322, 200) lies inside the track bar, which spans x 302 to 342 and y 22 to 222.
        Click(*f, QPointF(322, 200));
        QCOMPARE(track->cursor().shape(), Qt::ArrowCursor);
        // A move with no button pressed is what returns the track bar's pointer to the move shape.
        Mouse(*f, QEvent::MouseMove, QPointF(322, 200), Qt::NoButton, Qt::NoButton);
        QCOMPARE(track->cursor().shape(), Qt::SizeAllCursor);
        Key(*f, Qt::Key_F5); // testing: the controls' own pointer
        // In test mode no design control keeps a cursor of its own set by the designer.
        for (QGraphicsWidget* c : f->DesignControlList())
            QVERIFY(!c->hasCursor());
    }

    void stackingChangesAreStepsAndSaved_data()
    {
        QTest::addColumn<QList<QPointF>>("chosen"); // Shift+clicked
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("menu"); // chosen from the context menu instead of the key
        QTest::addColumn<QStringList>("order");
        QTest::addColumn<QString>("undoText");
        // P, Q and R overlap; P only at (30, 30), Q only at (70, 90), R only at (200, 110).
        const QPointF P(30, 30), Q(70, 90), R(200, 110);
        // Bring to Front and Send to Back use Ctrl+Shift with the bracket keys; Bring Forward and
        // Send Backward use Ctrl alone.
        const int ctrl = int(Qt::ControlModifier),
                  ctrlShift = int(Qt::ControlModifier | Qt::ShiftModifier);
        // Orders list captions bottom first, as saved; Q to the front turns P, Q, R into P, R, Q.
        QTest::newRow("Bring to Front")
            << QList<QPointF>{Q} << int(Qt::Key_BracketRight) << ctrlShift << ""
            << QStringList{"P", "R", "Q"} << "Bring to Front Button2";
        QTest::newRow("Send to Back") << QList<QPointF>{Q} << int(Qt::Key_BracketLeft) << ctrlShift
                                      << "" << QStringList{"Q", "P", "R"} << "Send to Back Button2";
        QTest::newRow("Bring Forward")
            << QList<QPointF>{P} << int(Qt::Key_BracketRight) << ctrl << ""
            << QStringList{"Q", "P", "R"} << "Bring Forward Button1";
        QTest::newRow("Send Backward")
            << QList<QPointF>{R} << int(Qt::Key_BracketLeft) << ctrl << ""
            << QStringList{"P", "R", "Q"} << "Send Backward Button3";
        QTest::newRow("two to the front")
            << QList<QPointF>{P, Q} << int(Qt::Key_BracketRight) << ctrlShift << ""
            << QStringList{"R", "P", "Q"} << "Bring to Front 2 controls";
        // Each moves one step: Q passes R giving P, R, Q, then P passes R giving R, P, Q.
        QTest::newRow("two forward, one step each")
            << QList<QPointF>{P, Q} << int(Qt::Key_BracketRight) << ctrl << ""
            << QStringList{"R", "P", "Q"} << "Bring Forward 2 controls";
        // P is already at the bottom, so nothing changes and no step is added.
        QTest::newRow("the bottom one backward: no change")
            << QList<QPointF>{P} << int(Qt::Key_BracketLeft) << ctrl << ""
            << QStringList{"P", "Q", "R"} << "";
        QTest::newRow("from the menu") << QList<QPointF>{P} << 0 << 0 << "Bring to Front"
                                       << QStringList{"Q", "R", "P"} << "Bring to Front Button1";
        QTest::newRow("from the menu, to the back")
            << QList<QPointF>{R} << 0 << 0 << "Send to Back" << QStringList{"R", "P", "Q"}
            << "Send to Back Button3";
    }
    void stackingChangesAreStepsAndSaved()
    {
        QFETCH(QList<QPointF>, chosen);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, menu);
        QFETCH(QStringList, order);
        QFETCH(QString, undoText);
        auto f = Make();
        // Told apart by caption, which saving keeps (names are given afresh by a load).
        const QStringList captions{"P", "Q", "R"};
        // The three buttons sit at (22, 22), (62, 42) and (102, 62), each 120 by 60, so all three
        // cover (110, 70).
        for (int i = 0; i < 3; ++i) {
            TControlRec r = Rec(otButton, 22 + 40 * i, 22 + 20 * i, 120, 60);
            r.Text = captions[i];
            f->CreateControl(r);
        }
        f->SelectNone();
        f->Settings()->CurrentAppName->setText("Stack");
        // Saved under a name first, so AppModified starts false and later shows only what the
        // stacking change did.
        Key(*f, Qt::Key_S, Qt::ControlModifier);
        auto shown = [&f] {
            QStringList out;
            // Captures the design in its stored order, bottom first, reading each record's
            // caption.
            for (const TControlRec& r : f->CaptureDesignControls())
                out << r.Text;
            return out;
        };
        auto topmost = [&f] { // at a point all three cover, the caption painted last
            const QStringList stack = StackAt(*f, QPointF(110, 70));
            // The topmost control's object name is looked up and its caption read, so the check
            // does not depend on names a load gives afresh.
            auto* b = qobject_cast<TFMXButton*>(f->Designer().Controls().Find(stack.value(0)));
            return b ? b->Text() : QString();
        };
        // R was created last, so it starts on top.
        QCOMPARE(topmost(), QString("R"));
        for (const QPointF& p : chosen)
            Click(*f, p, Qt::ShiftModifier);
        QUndoStack* stack = f->Designer().Undo().Stack();
        const int steps = stack->count();
        const QByteArray before = Stream(*f);
        if (menu.isEmpty()) {
            Key(*f, key, Qt::KeyboardModifiers(modifiers));
        } else {
            QMenu* m = RightClick(*f, chosen.first());
            QVERIFY(m && m->isVisible());
            QAction* a = MenuAction(m, menu);
            QVERIFY(a && a->isEnabled());
            // The menu entry must carry a shortcut, tying the menu and key paths to one command.
            QVERIFY(!a->shortcut().isEmpty());
            a->trigger();
            m->close();
        }
        QCOMPARE(shown(), order);
        QCOMPARE(topmost(), order.last());
        QCOMPARE(f->DesignControlList().size(), 3);
        if (undoText.isEmpty()) {
            QCOMPARE(stack->count(), steps);
            // A change that moves nothing must add no step and leave the APP unmodified.
            QVERIFY(!f->State().AppModified);
            return;
        }
        QCOMPARE(stack->count(), steps + 1);
        QCOMPARE(stack->undoText(), undoText);
        QVERIFY(f->State().AppModified); // the order is saved with the APP
        const QByteArray restacked = Stream(*f);
        Key(*f, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Stream(*f), before);
        // Undo restores the creation order P, Q, R.
        QCOMPARE(shown(), captions);
        QCOMPARE(topmost(), QString("R"));
        Key(*f, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Stream(*f), restacked);
        QCOMPARE(topmost(), order.last());

        // Saved and opened again, the APP is stacked as it was.
        Key(*f, Qt::Key_S, Qt::ControlModifier);
        // Reopened from the library, the saved order must come back in both the records and the
        // painting.
        f->Flows().OpenAppFromLibrary("Stack");
        QCOMPARE(shown(), order);
        QCOMPARE(topmost(), order.last());
    }

    void newAndPastedControlsGoOnTopAndAligningKeepsTheStacking()
    {
        auto f = Make();
        for (int i = 0; i < 3; ++i)
            f->CreateControl(Rec(otButton, 22 + 40 * i, 22 + 20 * i, 120, 60));
        f->SelectNone();
        // (200, 110) is covered only by the third button, so this Shift+click selects it alone.
        Click(*f, QPointF(200, 110), Qt::ShiftModifier); // the top one, to the back
        Key(*f, Qt::Key_BracketLeft, Qt::ControlModifier | Qt::ShiftModifier);
        // Names lists object names bottom first; the third button sent to the back gives ID3, ID1,
        // ID2.
        QCOMPARE(Names(*f), (QStringList{"PanelforgeID3", "PanelforgeID1", "PanelforgeID2"}));
        Key(*f, Qt::Key_C, Qt::ControlModifier);
        Key(*f, Qt::Key_V, Qt::ControlModifier);
        // The pasted copy gets the next name, ID4, and is both last in the design and topmost
        // where it lies.
        QCOMPARE(Names(*f).last(), QString("PanelforgeID4"));
        QCOMPARE(StackAt(*f, QPointF(140, 90)).first(), QString("PanelforgeID4"));
        QTest::mouseClick(f->AddButton(), Qt::LeftButton);
        // A control added from the first Add Options item also goes on top, as ID5.
        QTest::mouseClick(f->Designer().AddOptions()->Items().first(), Qt::LeftButton);
        QTest::mouseClick(f->DoneButton(), Qt::LeftButton);
        f->DesktopView()->setFocus();
        QCOMPARE(Names(*f).last(), QString("PanelforgeID5"));
        const QPointF middle = TSelectionSet::ShownRect(f->DesignControlList().last()).center();
        QCOMPARE(StackAt(*f, middle).first(), QString("PanelforgeID5"));

        // Align and distribute move controls, never their stacking.
        const QStringList order = Names(*f);
        // Ctrl+A selects all five, so the align and distribute commands act on every control.
        Key(*f, Qt::Key_A, Qt::ControlModifier);
        for (const QString& how :
             {QString("Left Edges"), QString("Distribute Vertically"), QString("Top Edges")}) {
            QMenu* menu = RightClick(*f, QPointF(30, 30));
            QAction* a = MenuAction(menu, how);
            QVERIFY2(a && a->isEnabled(), qPrintable(how));
            a->trigger();
            menu->close();
            QCOMPARE(Names(*f), order);
            // Painted bottom to top in the design's order (all five overlap there at the end).
            QStringList painted = StackAt(*f, QPointF(30, 30));
            // StackAt lists topmost first; reversed it reads bottom to top, the same way as Names.
            std::reverse(painted.begin(), painted.end());
            QStringList inOrder = order;
            // Only the controls covering (30, 30) are kept from the design order, so the two lists
            // compare like for like.
            inOrder.removeIf([&painted](const QString& n) { return !painted.contains(n); });
            QCOMPARE(painted, inOrder);
            if (how == "Top Edges") QCOMPARE(painted.size(), 5);
        }
    }

    void textBoxKeepsItsTextThroughUndoAndRedo()
    {
        auto f = Make();
        TControlRec r = Rec(otTextBox, 22, 22, 100, 30);
        r.Text = "Level";
        f->CreateControl(r);
        f->SelectNone();
        auto text = [&f] {
            auto* box = qobject_cast<TFMXTextBox*>(f->DesignControlList().value(0));
            return box ? box->Text() : QString("(none)");
        };
        QCOMPARE(text(), QString("Level"));
        // A drag by (40, 40) moves the text box from (22, 22) to (62, 62).
        Drag(*f, QPointF(50, 35), QPointF(90, 75));
        QCOMPARE(f->DesignControlList()[0]->pos(), QPointF(62, 62));
        Key(*f, Qt::Key_Z, Qt::ControlModifier); // made again at its old place
        QCOMPARE(f->DesignControlList()[0]->pos(), QPointF(22, 22));
        QCOMPARE(text(), QString("Level"));
        Key(*f, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(text(), QString("Level"));
        // Edit Options changes the text; deleted and brought back, it shows the new one.
        Click(*f, QPointF(90, 75));
        QLineEdit* field = f->Designer().EditOptions()->TextOption("Text");
        field->setText("Pressure");
        // The typed text only reaches the control once Done applies it.
        QTest::mouseClick(f->Designer().EditOptions()->EditOptionsDoneButton(), Qt::LeftButton);
        QCOMPARE(text(), QString("Pressure"));
        // Focus goes back to the desktop so the next Shift+click and Delete act on the design.
        f->DesktopView()->setFocus();
        Click(*f, QPointF(90, 75), Qt::ShiftModifier);
        Key(*f, Qt::Key_Delete);
        QVERIFY(f->DesignControlList().isEmpty());
        // Undo of the delete must bring the box back with Pressure, not the creation-time Level.
        Key(*f, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(text(), QString("Pressure"));
        // Not part of the design: the saved records carry no text for a text box.
        QCOMPARE(ReadWindowState(Stream(*f)).records.value(0).Text, QString());
    }

    void scrollBarsWhenTheDesignIsLargerThanTheWindow()
    {
        auto f = Make();
        QGraphicsView* v = f->DesktopView();
        // An empty design fits the window, so there is no vertical scroll range.
        QCOMPARE(v->verticalScrollBar()->maximum(), 0);
        f->CreateControl(Rec(otButton, 22, 22, 120, 60));
        // The LED's bottom edge at 832 lies below the 510-pixel desktop, which must grow to hold
        // it.
        f->CreateControl(Rec(otLED, 402, 802, 30, 30)); // below the window
        f->SelectNone();
        QVERIFY(v->verticalScrollBar()->maximum() > 0);
        QVERIFY(f->Designer().Desktop()->Size().height() >= 832);
        // Scrolled down, the control is there to be clicked and dragged.
        v->verticalScrollBar()->setValue(v->verticalScrollBar()->maximum());
        // (417, 817) is the LED's centre: 402 plus 15 and 802 plus 15.
        Click(*f, QPointF(417, 817));
        QCOMPARE(f->State().SelectedName, QString("PanelforgeID2"));
        f->EditOptions()->close();
        f->DesktopView()->setFocus(); // the keys are the desktop's again
        Drag(*f, QPointF(417, 817), QPointF(417, 777));
        // Dragged up by 40, the LED moves from y 802 to 762 and keeps x 402.
        QCOMPARE(f->DesignControlList()[1]->pos(), QPointF(402, 762));
        // Played, the window shows what it holds, as stand-alone mode will.
        Key(*f, Qt::Key_F5);
        QVERIFY(f->State().TestMode);
        // In test mode the scroll range is gone; back in design mode it returns.
        QCOMPARE(v->verticalScrollBar()->maximum(), 0);
        Key(*f, Qt::Key_F5);
        QVERIFY(v->verticalScrollBar()->maximum() > 0);
        // Once the design fits again, the bars go.
        QCOMPARE(Selected(*f), QStringList{"PanelforgeID2"});
        Key(*f, Qt::Key_Delete);
        QCOMPARE(f->DesignControlList().size(), 1);
        // With the LED deleted the design fits again and the range drops to 0.
        QCOMPARE(v->verticalScrollBar()->maximum(), 0);
    }

    void escapeInAnEditOptionsFieldRestoresIt_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown"); // what the field held when the drawer opened
        // The shown values are what the start Button1 carries when its Edit Options drawer opens.
        QTest::newRow("text") << "Text"
                              << "XY"
                              << "caption";
        QTest::newRow("font size") << "FontSize"
                                   << "33"
                                   << "14";
        QTest::newRow("variable number") << "VarRefNumber"
                                         << "7"
                                         << "0";
    }
    void escapeInAnEditOptionsFieldRestoresIt()
    {
        QFETCH(QString, key);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        auto f = Make();
        AddStartControls(*f);
        Click(*f, A);
        TEditOptionsDrawer* d = f->Designer().EditOptions();
        auto* field = qobject_cast<QWidget*>(d->FindEditOption(key));
        QVERIFY(field);
        // A spin box field may start disabled for this control; it is enabled so the typed keys
        // reach it.
        if (auto* number = qobject_cast<QDoubleSpinBox*>(field)) number->setEnabled(true);
        auto text = [field] {
            if (auto* line = qobject_cast<QLineEdit*>(field)) return line->text();
            // Fields that are not line edits are spin boxes here, and their shown text is compared
            // rather than their value.
            return qobject_cast<QDoubleSpinBox*>(field)->text();
        };
        QCOMPARE(text(), shown);
        field->setFocus();
        // Ctrl+A selects what the field holds, so the typed text replaces it instead of adding to
        // it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, typed);
        QCOMPARE(text(), typed);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(text(), shown);
        QVERIFY(d->isOpen()); // this Escape only undid the typing
        // Typed and finished with Enter, Escape keeps it: there is no edit left to undo.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, typed);
        // Return commits the typing, so the following Escape has nothing left to undo.
        QTest::keyClick(field, Qt::Key_Return);
        QTest::keyClick(field, Qt::Key_Escape);
        QCOMPARE(text(), typed);
        // Applied, the field's value is the control's.
        QTest::mouseClick(d->EditOptionsDoneButton(), Qt::LeftButton);
        // Clicking A again refills the drawer from the control, showing that Done applied the
        // typed value.
        Click(*f, A);
        QCOMPARE(text(), typed);
    }

    void saveWithoutANameAsksForOne()
    {
        auto f = Make();
        AddStartControls(*f);
        Key(*f, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(FDialogs.asked.size(), 1);
        QCOMPARE(FDialogs.asked[0].title, QString("Save APP"));
        QVERIFY(FDialogs.messages.isEmpty()); // asked, not refused
        // The name checks of Save: an empty name is not taken...
        QVERIFY(!FDialogs.answerText(""));
        QCOMPARE(FDialogs.asked[0].refusals, QStringList{"Please enter an APP name!"});
        QVERIFY(f->Library().AppNames().isEmpty());
        QVERIFY(FDialogs.answerText("Tank Demo"));
        QCOMPARE(f->Library().AppNames(), QStringList{"Tank Demo"});
        QCOMPARE(f->Settings()->CurrentAppName->text(), QString("Tank Demo"));
        // Said by the title's marker and a line that goes by itself, not by a box.
        QVERIFY(FDialogs.messages.isEmpty());
        QVERIFY(!f->isWindowModified());
        // The [*] marker in the title shows the modified state; with the APP saved it is not
        // shown.
        QCOMPARE(f->windowTitle(), QString("Tank Demo[*] - Panelforge"));
        auto* note = f->findChild<TStatusNote*>("StatusNote");
        QVERIFY(note && note->isVisible());
        QVERIFY(note->text().contains("Tank Demo"));
        // The note's running timer is what lets it go by itself.
        QVERIFY(note->Timer().isActive());
        QVERIFY(note->testAttribute(Qt::WA_TransparentForMouseEvents));

        // ...and a name of another APP of the library asks before replacing it.
        Key(*f, Qt::Key_N, Qt::ControlModifier);
        AddStartControls(*f);
        Key(*f, Qt::Key_S, Qt::ControlModifier);
        // Reusing the first APP's name leads to a replace question instead of a silent overwrite.
        QVERIFY(FDialogs.answerText("Tank Demo"));
        QCOMPARE(FDialogs.pending.size(), 1);
        QCOMPARE(FDialogs.pending[0].text, TLibraryFlows::ReplaceQuestion("Tank Demo"));
        // Answering No keeps the library as it was and leaves the new design modified.
        FDialogs.answer(QMessageBox::No);
        QVERIFY(f->State().AppModified);
        // Cancelled, the dialog saves nothing.
        Key(*f, Qt::Key_S, Qt::ControlModifier);
        // Cancelling the name dialog saves nothing and the library still holds only Tank Demo.
        QVERIFY(FDialogs.cancelText());
        QVERIFY(f->State().AppModified);
        QCOMPARE(f->Library().AppNames(), QStringList{"Tank Demo"});
    }

    void unsavedChangesQuestionOffersSave_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("name");  // of the open design
        // A null QString means the name dialog is cancelled or never asked, while an empty one
        // would be a typed empty name.
        QTest::addColumn<QString>("typed"); // into the name dialog; null: not asked or cancelled
        QTest::addColumn<bool>("cleared");
        QTest::addColumn<QStringList>("library");
        QTest::newRow("Save, named: saved, then a new APP")
            << int(AnswerSave) << "Pump" << QString() << true << QStringList{"Pump"};
        QTest::newRow("Save, unnamed: named, saved, then a new APP")
            << int(AnswerSave) << ""
            << "Valve" << true << QStringList{"Valve"};
        QTest::newRow("Save, unnamed, the name dialog cancelled: nothing")
            << int(AnswerSave) << "" << QString() << false << QStringList{};
        QTest::newRow("Yes: a new APP, nothing saved")
            << int(AnswerYes) << "Pump" << QString() << true << QStringList{};
        QTest::newRow("No: nothing")
            << int(AnswerNo) << "Pump" << QString() << false << QStringList{};
    }
    void unsavedChangesQuestionOffersSave()
    {
        QFETCH(int, answer);
        QFETCH(QString, name);
        QFETCH(QString, typed);
        QFETCH(bool, cleared);
        QFETCH(QStringList, library);
        auto f = Make();
        AddStartControls(*f);
        f->Settings()->CurrentAppName->setText(name);
        Key(*f, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(FDialogs.pending.size(), 1);
        // The question text and its three buttons are compared exactly, with No as the default.
        QCOMPARE(FDialogs.pending[0].text, QString("Current APP not yet Saved!\n\r\n\rContinue ?"));
        QCOMPARE(FDialogs.pending[0].buttons,
                 QMessageBox::Save | QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(FDialogs.pending[0].defaultButton, QMessageBox::No);
        const QMessageBox::StandardButton button[] = {QMessageBox::Save, QMessageBox::Yes,
                                                      QMessageBox::No};
        FDialogs.answer(button[answer]);
        // Only Save with no name asks for one, and before the name is given the three controls are
        // still there.
        if (answer == AnswerSave && name.isEmpty()) {
            QCOMPARE(FDialogs.asked.size(), 1);
            QCOMPARE(f->DesignControlList().size(), 3); // nothing before the name
            if (typed.isNull())
                FDialogs.cancelText();
            else
                QVERIFY(FDialogs.answerText(typed));
        }
        QCOMPARE(f->Library().AppNames(), library);
        QCOMPARE(f->DesignControlList().isEmpty(), cleared);
        QCOMPARE(f->State().AppModified, !cleared);
        // The saved APP must hold the three start controls, showing the save happened before the
        // design was cleared.
        if (!library.isEmpty()) // saved as it was before the new APP
            QCOMPARE(f->Library().AppElementText(library.first()).count("<Control "), 3);
    }

    // Save chosen in the question, on a disk that fails: told why, and the design stays open.
    void unsavedChangesSaveThatFailsLeavesTheDesign()
    {
        auto f = Make();
        AddStartControls(*f);
        f->Settings()->CurrentAppName->setText("Pump");
        Key(*f, Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(FDialogs.pending.size(), 1);
        {
            // The write fault is in force only inside this block, so only the Save answered here
            // meets it.
            const TWriteFaultScope fault({TWriteFault::AtByte, 64, ENOSPC, "PanelforgeDB.xml"});
            FDialogs.answer(QMessageBox::Save);
            // One hit shows the save reached the faulted write once.
            QCOMPARE(fault.hits(), 1);
        }
        QCOMPARE(FDialogs.messages.size(), 1);
        QVERIFY(FDialogs.messages[0].contains("Not saved"));
        // The failed save leaves the design, its name and its modified flag untouched.
        QCOMPARE(f->DesignControlList().size(), 3);
        QCOMPARE(f->Settings()->CurrentAppName->text(), QString("Pump"));
        QVERIFY(f->State().AppModified);
    }

    void exportSaysWhereTheFileWent()
    {
        auto f = Make();
        AddStartControls(*f);
        f->Settings()->CurrentAppName->setText("Tank Demo");
        Key(*f, Qt::Key_S, Qt::ControlModifier);
        // The export folder is made first so the export has somewhere to write.
        QDir().mkpath(f->ExportPath());
        Key(*f, Qt::Key_E, Qt::ControlModifier);
        QVERIFY(f->LibrarySelector()->isOpen());
        QCOMPARE(f->LibrarySelector()->title(), QString("Export APP"));
        QListWidget* list = f->LibraryList()->LibraryListBox;
        f->LibraryList()->LibraryListBoxItemClick(
            list->findItems("Tank Demo", Qt::MatchExactly).value(0));
        QTRY_COMPARE(FDialogs.results.size(), 1); // once the selector has gone
        // The exported file name is the APP name upper-cased with .ADF, so Tank Demo becomes TANK
        // DEMO.ADF.
        const QString file = QDir(f->ExportPath()).filePath("TANK DEMO.ADF");
        QVERIFY(QFileInfo::exists(file));
        QCOMPARE(FDialogs.results[0].title, QString("Export APP"));
        QCOMPARE(FDialogs.results[0].text, ExportMessage("Tank Demo", file));
        QCOMPARE(FDialogs.results[0].actionText, QString("Open Folder"));
        // Running the result's action passes the export folder to the shell-open handler, which
        // records it in g_opened.
        FDialogs.results[0].onAction();
        QCOMPARE(QDir(g_opened), QDir(f->ExportPath()));
        // Opened for loading, the selector has its own title again.
        f->Flows().OpenLibrarySelectorFor(f->Settings()->LoadAppButton->objectName());
        QCOMPARE(f->LibrarySelector()->title(), QString("APP Library"));
    }
};

// QTEST_MAIN builds the application object these widget tests need and runs every private slot
// with its data rows.
QTEST_MAIN(TestDirectEditing)
#include "tst_directediting.moc"
