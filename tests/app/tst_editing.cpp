// Editing the desktop as a user does, through real key and mouse events on the main window:
// every edit undone and redone gives back the saved workspace stream byte for byte; copy and
// paste between two windows; garbage on the clipboard; Shift+click and the rubber band; nudges
// on the grid; the context menu; the window title and its modified marker.

#include "app/LibraryFlows.h"
#include "app/MainForm.h"
#include "app/SettingsPage.h"
#include "common/EditingWindow.h"
#include "core/WindowState.h"
#include "designer/AddOptionsDrawer.h"
#include "designer/ColourBox.h"
#include "designer/DesignClipboard.h"
#include "designer/DesignUndo.h"
#include "designer/Designer.h"
#include "designer/Desktop.h"
#include "designer/Drawer.h"
#include "designer/EditOptionsDrawer.h"
#include "designer/SelectionFrame.h"
#include "designer/SelectionSet.h"
#include "library/Library.h"
#include "library/LibraryFormat.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGraphicsView>
#include <QLabel>
#include <QToolButton>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>
#include <memory>

namespace {
// Each value names one edit that undoAndRedoGiveBackTheDesignByteForByte performs. The data rows
// store it in an int column, and the test turns it back into an Edit for its switch.
enum Edit {
    AddFromDrawer, DragFrame, NudgeKeys, DeleteKey, CopyPaste, Duplicate, Cut, AlignFromMenu,
    EditOptionsText, DesktopColour, Orientation, ReadbackInterval, SelectAllDelete
};

// Inside the controls every row starts from (AddStartControls).
const QPointF A(82, 52), B(72, 132), C(217, 37);
} // namespace

// Qt Test runs every private slot below as a test. init runs before each one and cleanup after, so
// every test starts with ResetHome done and an empty clipboard.
class TestEditing : public TEditingWindowTest
{
    Q_OBJECT

    static QPushButton* EditOptionsButton(TMainForm& f, const QString& text)
    {
        // Only visible buttons count, so a hidden button with the same text is skipped. Returns
        // nullptr when no visible button in the Edit Options drawer has that text.
        for (QPushButton* b : f.EditOptions()->findChildren<QPushButton*>())
            if (b->text() == text && b->isVisible()) return b;
        return nullptr;
    }

private slots:
    // Drawer slide time is set to zero, so checks such as isOpen can run right after the click
    // that opens or closes a drawer.
    void initTestCase() { Drawer::setSlideMilliseconds(0); }
    void init()
    {
        ResetHome();
        // Clearing the clipboard stops a paste in one test from picking up controls that an
        // earlier test copied.
        QGuiApplication::clipboard()->clear();
    }
    void cleanup() { FNets.clear(); }

    // Each row pairs one edit with the undo text it must leave on top of the stack. For example,
    // Shift+clicking A and B and pressing Delete must read "Delete 2 controls".
    void undoAndRedoGiveBackTheDesignByteForByte_data()
    {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QString>("undoText");
        QTest::newRow("ADD a button") << int(AddFromDrawer) << "Add Button4";
        QTest::newRow("drag the frame") << int(DragFrame) << "Move Button1";
        QTest::newRow("three nudges") << int(NudgeKeys) << "Nudge Button1";
        QTest::newRow("Delete two") << int(DeleteKey) << "Delete 2 controls";
        QTest::newRow("copy, paste") << int(CopyPaste) << "Paste Button4";
        QTest::newRow("duplicate two") << int(Duplicate) << "Duplicate 2 controls";
        QTest::newRow("cut") << int(Cut) << "Cut Button2";
        QTest::newRow("align from the menu") << int(AlignFromMenu) << "Align Left Edges";
        QTest::newRow("Edit Options text") << int(EditOptionsText) << "Edit Button1";
        QTest::newRow("desktop colour") << int(DesktopColour) << "Desktop Colour";
        QTest::newRow("orientation") << int(Orientation) << "Orientation";
        QTest::newRow("readback interval") << int(ReadbackInterval) << "Readback Interval";
        QTest::newRow("select all, delete") << int(SelectAllDelete) << "Delete 3 controls";
    }
    // The design stream is taken before and after the edit. The test then checks that the edit
    // added exactly one undo step with the expected text. Ctrl+Z, Ctrl+Shift+Z, Ctrl+Z and Ctrl+Y
    // must then give back the two streams byte for byte, so both redo keys work and redo can
    // follow a second undo.
    void undoAndRedoGiveBackTheDesignByteForByte()
    {
        QFETCH(int, edit);
        QFETCH(QString, undoText);
        auto f = Make();
        AddStartControls(*f);
        QUndoStack* stack = f->Designer().Undo().Stack();
        // The step count is read after AddStartControls, so only the edit's own steps are counted.
        const int steps = stack->count();
        const QByteArray before = Stream(*f);
        switch (Edit(edit)) {
        case AddFromDrawer:
            QTest::mouseClick(f->AddButton(), Qt::LeftButton);
            QTest::mouseClick(f->Designer().AddOptions()->Items().first(), Qt::LeftButton);
            QTest::mouseClick(f->DoneButton(), Qt::LeftButton);
            break;
        case DragFrame:
            Click(*f, A); // selects it and opens Edit Options, as it always did
            QVERIFY(f->EditOptions()->isOpen());
            // Move / Resize puts the selected control in moving mode, so the following drag moves
            // it instead of drawing a rubber band.
            QTest::mouseClick(EditOptionsButton(*f, "Move / Resize"), Qt::LeftButton);
            Drag(*f, A, A + QPointF(30, 20));
            QTest::mouseClick(f->DoneButton(), Qt::LeftButton);
            break;
        case NudgeKeys:
            // Shift+click selects A. A plain click would also open Edit Options.
            Click(*f, A, Qt::ShiftModifier);
            Key(*f, Qt::Key_Right);
            Key(*f, Qt::Key_Right);
            // Two grid nudges and one one-pixel nudge still make a single undo step, since all
            // three apply to the same selection.
            Key(*f, Qt::Key_Down, Qt::ShiftModifier);
            break;
        case DeleteKey:
            Click(*f, A, Qt::ShiftModifier);
            Click(*f, B, Qt::ShiftModifier);
            Key(*f, Qt::Key_Delete);
            // With A and B gone, only the third start control is left.
            QCOMPARE(Names(*f), QStringList{"PanelforgeID3"});
            break;
        case CopyPaste:
            Click(*f, A, Qt::ShiftModifier);
            Key(*f, Qt::Key_C, Qt::ControlModifier);
            Key(*f, Qt::Key_V, Qt::ControlModifier);
            break;
        case Duplicate:
            Click(*f, A, Qt::ShiftModifier);
            Click(*f, B, Qt::ShiftModifier);
            Key(*f, Qt::Key_D, Qt::ControlModifier);
            // The copies take the next free numbers after the three start controls.
            QCOMPARE(Selected(*f), (QStringList{"PanelforgeID4", "PanelforgeID5"})); // the copies
            break;
        case Cut:
            Click(*f, B, Qt::ShiftModifier);
            Key(*f, Qt::Key_X, Qt::ControlModifier);
            // Cut must put the control on the clipboard in the controls MIME format, not just
            // remove it.
            QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat(ControlsMimeType));
            break;
        case AlignFromMenu: {
            Click(*f, B, Qt::ShiftModifier);
            Click(*f, C, Qt::ShiftModifier);
            // The right-click is on C, which is already selected, so the menu acts on both B and
            // C.
            QMenu* menu = RightClick(*f, C);
            QVERIFY(menu && menu->isVisible());
            QAction* left = MenuAction(menu, "Left Edges");
            QVERIFY(left && left->isEnabled());
            left->trigger();
            // Triggering the action directly does not close the popup, so the menu is closed by
            // hand.
            menu->close();
            // C, third in the list, starts at (202, 22). Aligned to B's left edge, it ends at x 22
            // and keeps its y.
            QCOMPARE(f->DesignControlList()[2]->pos(), QPointF(22, 22));
            break;
        }
        case EditOptionsText:
            Click(*f, A);
            // X is typed into the Text field and Done commits it. Focus then goes back to the
            // desktop view, so the Ctrl+Z and Ctrl+Y below reach the desktop and not a text field.
            QTest::keyClicks(f->Designer().EditOptions()->TextOption("Text"), "X");
            QTest::mouseClick(f->Designer().EditOptions()->EditOptionsDoneButton(), Qt::LeftButton);
            f->DesktopView()->setFocus();
            break;
        case DesktopColour:
            QTest::mouseClick(f->SettingsButton(), Qt::LeftButton);
            // The colour is set on the colour box while Settings is open. Pressing Done then
            // closes Settings.
            f->DesktopColorBox()->SetColour(0xFF203040);
            QTest::mouseClick(f->Settings()->SettingsDoneButton, Qt::LeftButton);
            break;
        // The orientation is changed on the combo box directly, without opening Settings.
        case Orientation: f->Settings()->DesktopOrientation->setCurrentIndex(2); break;
        case ReadbackInterval:
            f->Settings()->UpdateInterval->setValue(1.5);
            // Undo after these two calls must go back to the value before 1.5, not stop at 1.5.
            f->Settings()->UpdateInterval->setValue(2.5); // one step for the box's changes
            break;
        case SelectAllDelete:
            Key(*f, Qt::Key_A, Qt::ControlModifier);
            Key(*f, Qt::Key_Backspace);
            // Backspace deletes the selection as Delete does.
            QVERIFY(f->DesignControlList().isEmpty());
            break;
        }
        const QByteArray after = Stream(*f);
        QVERIFY(after != before);
        // One step, not one per event, however many key or mouse events the edit took.
        QCOMPARE(stack->count(), steps + 1);
        QCOMPARE(stack->undoText(), undoText);
        Key(*f, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Stream(*f), before);
        Key(*f, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(Stream(*f), after);
        Key(*f, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Stream(*f), before);
        Key(*f, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(Stream(*f), after);
    }

    // Delete two controls and undo. The rebuilt controls must come back under the same names, in
    // the same order, and answer clicks. The next new control must still get number 4, so the
    // rebuild does not reset the counter.
    void controlsRebuiltByUndoKeepNamesOrderAndClicks()
    {
        auto f = Make();
        AddStartControls(*f);
        Click(*f, A, Qt::ShiftModifier);
        Click(*f, B, Qt::ShiftModifier);
        Key(*f, Qt::Key_Delete);
        Key(*f, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(Names(*f), (QStringList{"PanelforgeID1", "PanelforgeID2", "PanelforgeID3"}));
        // The controls made again answer a plain click as before.
        Click(*f, B);
        // A plain click on a rebuilt control selects it and opens Edit Options, the same as for an
        // original control.
        QCOMPARE(f->State().SelectedName, QString("PanelforgeID2"));
        QVERIFY(f->EditOptions()->isOpen());
        // The next control still takes the next number.
        f->CreateControl(Rec(otLED, 300, 300, 30, 30));
        QCOMPARE(Names(*f).last(), QString("PanelforgeID4"));
    }

    // After a save, a grid size change goes on the undo stack but leaves AppModified clear. Undo
    // puts both the spin box and the window state back to 10.
    void gridSizeIsAStepButNoUnsavedWork()
    {
        auto f = Make();
        AddStartControls(*f);
        // The APP needs a name before Ctrl+S has something to save under.
        f->Settings()->CurrentAppName->setText("Tank");
        Key(*f, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!f->State().AppModified);
        f->Settings()->GridSize->setValue(25);
        QCOMPARE(f->State().GridSize, 25);
        QVERIFY(!f->State().AppModified);
        Key(*f, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(f->Settings()->GridSize->value(), 10);
        QCOMPARE(f->State().GridSize, 10);
    }

    // Without Shift, a nudge goes to the next grid line in the key's direction. The lines sit 2
    // pixels past each multiple of the grid. Grid 10: from x 25, Right gives 32 and Left gives 22.
    // Grid 25: from y 2, Down gives 27. With Shift, a nudge moves one pixel. At y 2, Up leaves the
    // control where it is.
    void nudgeFollowsTheGrid_data()
    {
        QTest::addColumn<int>("grid");
        QTest::addColumn<QPointF>("from");
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("shift");
        QTest::addColumn<QPointF>("to");
        QTest::newRow("on the grid, right") << 10 << QPointF(22, 22) << int(Qt::Key_Right) << false << QPointF(32, 22);
        QTest::newRow("off the grid, right: the next grid line") << 10 << QPointF(25, 22) << int(Qt::Key_Right) << false << QPointF(32, 22);
        QTest::newRow("off the grid, left: the line before") << 10 << QPointF(25, 22) << int(Qt::Key_Left) << false << QPointF(22, 22);
        QTest::newRow("on the grid, left") << 10 << QPointF(32, 22) << int(Qt::Key_Left) << false << QPointF(22, 22);
        QTest::newRow("down, grid 25") << 25 << QPointF(27, 2) << int(Qt::Key_Down) << false << QPointF(27, 27);
        QTest::newRow("Shift: one pixel right") << 10 << QPointF(22, 22) << int(Qt::Key_Right) << true << QPointF(23, 22);
        QTest::newRow("Shift: one pixel up") << 10 << QPointF(22, 22) << int(Qt::Key_Up) << true << QPointF(22, 21);
        QTest::newRow("not off the top") << 10 << QPointF(22, 2) << int(Qt::Key_Up) << false << QPointF(22, 2);
    }
    // Each row makes a 60x40 button at the row's start point and an LED elsewhere. The test
    // Shift+clicks the button's middle, presses the key, and checks that only the button moved.
    void nudgeFollowsTheGrid()
    {
        QFETCH(int, grid);
        QFETCH(QPointF, from);
        QFETCH(int, key);
        QFETCH(bool, shift);
        QFETCH(QPointF, to);
        auto f = Make();
        // The grid is set before any control exists, so the nudge uses the row's grid.
        f->Settings()->GridSize->setValue(grid);
        f->CreateControl(Rec(otButton, float(from.x()), float(from.y()), 60, 40));
        f->CreateControl(Rec(otLED, 300, 300, 30, 30));
        Click(*f, from + QPointF(30, 20), Qt::ShiftModifier);
        Key(*f, key, shift ? Qt::ShiftModifier : Qt::NoModifier);
        QCOMPARE(f->DesignControlList()[0]->pos(), to);
        QCOMPARE(f->DesignControlList()[1]->pos(), QPointF(300, 300)); // not selected
    }

    // Four Right nudges of the same selection make one step: A goes from x 22 to 62. Adding C
    // makes a new selection, so the Down that follows is a second step and moves both A and C from
    // y 22 to 32.
    void nudgesOfOneSelectionMakeOneStep()
    {
        auto f = Make();
        AddStartControls(*f);
        QUndoStack* stack = f->Designer().Undo().Stack();
        Click(*f, A, Qt::ShiftModifier);
        const int steps = stack->count();
        for (int i = 0; i < 4; ++i) Key(*f, Qt::Key_Right);
        QCOMPARE(stack->count(), steps + 1);
        Click(*f, C, Qt::ShiftModifier); // C joins: another selection, another step
        Key(*f, Qt::Key_Down);
        QCOMPARE(stack->count(), steps + 2);
        QCOMPARE(f->DesignControlList()[0]->pos(), QPointF(62, 32)); // A and C, the new selection
        QCOMPARE(f->DesignControlList()[2]->pos(), QPointF(202, 32));
    }

    void copyAndPasteBetweenTwoWindows()
    {
        auto one = Make(QString(), "one");
        auto two = Make(QString(), "two");
        // The track bar carries variable, marker and rotation fields, so the field-by-field
        // comparison below covers more than position and size.
        TControlRec bound = Rec(otTrackBar, 42, 52, 40, 200);
        bound.VarID = 'U';
        bound.VarNum = 7;
        bound.VarUpdateType = 1;
        bound.MarkerColor = 0xFF00FF00;
        bound.Rotation = 90;
        Activate(*one);
        one->CreateControl(bound);
        one->CreateControl(Rec(otLabel, 102, 62, 120, 30));
        two->CreateControl(Rec(otLED, 300, 300, 30, 30)); // PanelforgeID1 taken there
        Activate(*one);
        Key(*one, Qt::Key_A, Qt::ControlModifier);
        Key(*one, Qt::Key_C, Qt::ControlModifier);
        const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
        QVERIFY(mime->hasFormat(ControlsMimeType));
        // The plain text must equal the UTF-8 of the MIME data, so a text-only paste reads the
        // same controls.
        QCOMPARE(mime->text(), QString::fromUtf8(mime->data(ControlsMimeType)));
        QVERIFY(mime->text().startsWith("<PanelforgeControls>"));

        Activate(*two);
        Key(*two, Qt::Key_V, Qt::ControlModifier);
        // Window two already has PanelforgeID1, so the pasted controls take numbers 2 and 3.
        QCOMPARE(Names(*two), (QStringList{"PanelforgeID1", "PanelforgeID2", "PanelforgeID3"}));
        const QList<TControlRec> from = one->CaptureDesignControls();
        const QList<TControlRec> to = two->CaptureDesignControls();
        // to[0] is the LED that was already in window two, so each source control is compared with
        // to[i + 1].
        for (int i = 0; i < 2; ++i) {
            TControlRec moved = from[i];
            moved.X += 10; // one grid step down and right
            moved.Y += 10;
            QCOMPARE(to[i + 1], moved);
        }
        QCOMPARE(Selected(*two), (QStringList{"PanelforgeID2", "PanelforgeID3"}));
        QVERIFY(two->State().AppModified);

        // As plain text only (a text editor's copy), it pastes the same.
        const QString text = mime->text();
        QGuiApplication::clipboard()->setText(text);
        Key(*two, Qt::Key_V, Qt::ControlModifier);
        // Two more controls give five in all. The first of them equals the first paste, so a text
        // paste lands where the earlier paste did, not a further step away.
        QCOMPARE(two->CaptureDesignControls().size(), 5);
        QCOMPARE(two->CaptureDesignControls()[3], to[1]);
    }

    // A button placed far below the desktop and hanging off its right edge must land fully inside
    // the desktop after pasting, at whole-pixel coordinates.
    void pasteKeepsControlsOnTheDesktop()
    {
        auto f = Make();
        const QSizeF desk = f->Designer().Desktop()->Size();
        QGuiApplication::clipboard()->setText(
            WriteControlsText({Rec(otButton, float(desk.width()) - 60, 5000, 100, 40)}));
        Key(*f, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(f->DesignControlList().size(), 1);
        const QRectF r = TSelectionSet::ShownRect(f->DesignControlList()[0]);
        QVERIFY2(QRectF(QPointF(0, 0), desk).contains(r), qPrintable(QString("%1 %2").arg(r.x()).arg(r.y())));
        // x minus its fractional part equals x only when x has no fraction.
        QCOMPARE(r.x(), r.x() - std::fmod(r.x(), 1.0)); // whole pixels
    }

    void pasteOfGarbagePastesNothing_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("told"); // what the refusal says; empty: text that is no control stays silent
        QTest::newRow("words") << "Tank pressure 42" << QString();
        // The first control is valid, but the second has X 1.5. The whole paste is refused, and
        // the message must name X.
        QTest::newRow("a good control, then one that does not convert")
            << "<Control Type=\"Button\" X=\"2\"/><Control Type=\"LED\" X=\"1.5\"/>" << "X";
        QTest::newRow("unknown kind") << "<Control Type=\"Knob\"/>" << "known Type";
        QTest::newRow("cut short") << "<PanelforgeControls><Control Type=\"Button\"" << QString();
        QTest::newRow("binary") << QString::fromLatin1("\x01\x02<\xff>\x7f") << QString();
        QString many = QStringLiteral("<PanelforgeControls>");
        for (int i = 0; i < 1001; ++i) many += QStringLiteral("<Control Type=\"Button\"/>");
        // This row builds one control more than 1000, and the refusal must mention 1000.
        QTest::newRow("1 001 controls") << many + QStringLiteral("</PanelforgeControls>") << "1000";
    }
    // After a save, a paste of the row's text must change nothing. The stream, the undo count and
    // AppModified all stay as they were, and the context menu shows Paste disabled. The message
    // check comes afterwards.
    void pasteOfGarbagePastesNothing()
    {
        QFETCH(QString, text);
        QFETCH(QString, told);
        auto f = Make();
        AddStartControls(*f);
        f->Settings()->CurrentAppName->setText("Tank");
        Key(*f, Qt::Key_S, Qt::ControlModifier);
        // Messages are cleared after the save, so only what the paste says is counted.
        FDialogs.messages.clear();
        const QByteArray before = Stream(*f);
        const int steps = f->Designer().Undo().Stack()->count();
        QGuiApplication::clipboard()->setText(text);
        Key(*f, Qt::Key_V, Qt::ControlModifier);
        // The right-click is on empty desktop, away from the start controls.
        QMenu* menu = RightClick(*f, QPointF(300, 300));
        QVERIFY(menu);
        QAction* paste = MenuAction(menu, "Paste");
        QVERIFY(paste && !paste->isEnabled());
        menu->close();
        QCOMPARE(Stream(*f), before);
        QCOMPARE(f->Designer().Undo().Stack()->count(), steps);
        QVERIFY(!f->State().AppModified);
        // Rows with QString() expect silence. Any other value must appear in the one message
        // shown.
        if (told.isNull()) {
            QVERIFY(FDialogs.messages.isEmpty());
        } else {
            // Said once, by the key (the menu only shows Paste disabled), naming what is wrong.
            QCOMPARE(FDialogs.messages.size(), 1);
            QVERIFY2(FDialogs.messages.first().contains(told), qPrintable(FDialogs.messages.first()));
        }
    }

    // A copied control pasted from the context menu goes to the grid lines nearest the
    // right-click. Pointer (151, 249) on grid 10 gives (152, 252).
    void pasteFromTheMenuLandsAtThePointer()
    {
        auto f = Make();
        AddStartControls(*f);
        Click(*f, C, Qt::ShiftModifier);
        Key(*f, Qt::Key_C, Qt::ControlModifier);
        QMenu* menu = RightClick(*f, QPointF(151, 249));
        QAction* paste = MenuAction(menu, "Paste");
        QVERIFY(paste && paste->isEnabled());
        paste->trigger();
        QCOMPARE(f->DesignControlList().size(), 4);
        QCOMPARE(f->DesignControlList()[3]->pos(), QPointF(152, 252));
    }

    // Walks through the selection gestures: a band, Shift+click on and off, a Shift+band, a plain
    // click, then clicks and bands on empty desktop. Each step checks the selected list and
    // SelectedName.
    void rubberBandAndShiftClickSelectSeveral()
    {
        auto f = Make();
        AddStartControls(*f);
        // A band from the empty desktop across A and B, not C.
        Drag(*f, QPointF(10, 300), QPointF(60, 40));
        QCOMPARE(Selected(*f), (QStringList{"PanelforgeID1", "PanelforgeID2"}));
        // After a band, SelectedName is the later of the controls caught, and Edit Options stays
        // closed.
        QCOMPARE(f->State().SelectedName, QString("PanelforgeID2"));
        QVERIFY(!f->EditOptions()->isOpen());
        // Shift+click adds C, and again takes it out.
        Click(*f, C, Qt::ShiftModifier);
        QCOMPARE(Selected(*f).size(), 3);
        QCOMPARE(f->State().SelectedName, QString("PanelforgeID3"));
        Click(*f, C, Qt::ShiftModifier);
        QCOMPARE(Selected(*f), (QStringList{"PanelforgeID1", "PanelforgeID2"}));
        // Shift+band adds to it.
        Drag(*f, QPointF(190, 10), QPointF(260, 70), Qt::ShiftModifier);
        QCOMPARE(Selected(*f).size(), 3);
        // A plain click selects that control alone and opens Edit Options, as it always did.
        Click(*f, A);
        QCOMPARE(Selected(*f), QStringList{"PanelforgeID1"});
        QCOMPARE(f->State().SelectedName, QString("PanelforgeID1"));
        QVERIFY(f->EditOptions()->isOpen());
        // After a plain click, the selection holds one control and is no longer extended.
        QVERIFY(!f->Designer().Selection().Extended());
        f->EditOptions()->close();
        // A click on the empty desktop still does nothing; a band that catches nothing clears.
        Click(*f, QPointF(400, 400));
        QCOMPARE(f->State().SelectedName, QString("PanelforgeID1"));
        Drag(*f, QPointF(300, 300), QPointF(350, 350));
        QVERIFY(f->State().SelectedName.isEmpty());
        QVERIFY(Selected(*f).isEmpty());
    }

    // The first Escape ends moving and hides Done but keeps the control selected. The second
    // Escape clears the selection.
    void escapeEndsMovingThenClearsTheSelection()
    {
        auto f = Make();
        AddStartControls(*f);
        Click(*f, A);
        QTest::mouseClick(EditOptionsButton(*f, "Move / Resize"), Qt::LeftButton);
        QVERIFY(f->Designer().Editor().Moving());
        // Focus moves from the Edit Options drawer to the desktop view, so the arrow and Escape
        // keys go to the desktop.
        f->DesktopView()->setFocus();
        Key(*f, Qt::Key_Right); // the framed control moves, and the frame with it
        QCOMPARE(f->DesignControlList()[0]->pos(), QPointF(32, 22));
        // After the nudge, the frame reads Left 30 while the control is at 32. Both moved by the
        // same 10.
        QCOMPARE(f->Designer().Editor().Selection1()->Left(), 30.0);
        Key(*f, Qt::Key_Escape);
        QVERIFY(!f->Designer().Editor().Moving());
        QVERIFY(f->DoneButton()->isHidden());
        QCOMPARE(f->State().SelectedName, QString("PanelforgeID1"));
        Key(*f, Qt::Key_Escape);
        QVERIFY(f->State().SelectedName.isEmpty());
    }

    // Undo and redo pressed while the frame is still held change nothing; the drag then ends
    // as one step of its own.
    void undoWhileDraggingTheFrameWaits()
    {
        auto f = Make();
        AddStartControls(*f);
        Click(*f, A);
        QTest::mouseClick(EditOptionsButton(*f, "Move / Resize"), Qt::LeftButton);
        f->DesktopView()->setFocus();
        Key(*f, Qt::Key_Right); // a step to undo
        const QByteArray nudged = Stream(*f);
        // The press is inside A's control, which is in moving mode, so it starts a frame drag. The
        // Ctrl+Z and Ctrl+Y below arrive while the button is still down.
        Mouse(*f, QEvent::MouseButtonPress, A + QPointF(10, 0), Qt::LeftButton, Qt::LeftButton);
        Mouse(*f, QEvent::MouseMove, A + QPointF(40, 30), Qt::NoButton, Qt::LeftButton);
        Key(*f, Qt::Key_Z, Qt::ControlModifier);
        Key(*f, Qt::Key_Y, Qt::ControlModifier);
        Mouse(*f, QEvent::MouseMove, A + QPointF(70, 60), Qt::NoButton, Qt::LeftButton);
        Mouse(*f, QEvent::MouseButtonRelease, A + QPointF(70, 60), Qt::LeftButton, Qt::NoButton);
        QVERIFY(Stream(*f) != nudged);
        // Undo with the button held did not rebuild the control, because it keeps its name.
        QCOMPARE(f->DesignControlList()[0]->objectName(), QString("PanelforgeID1"));
        Key(*f, Qt::Key_Z, Qt::ControlModifier); // the drag
        QCOMPARE(Stream(*f), nudged);
    }

    // A right-click selects B without opening Edit Options. The menu must list its entries in this
    // order, show these shortcuts and grey out the align entries for a single control. Its Edit
    // Options entry opens the drawer for B.
    void contextMenuOffersTheEditsWithTheirKeys()
    {
        auto f = Make();
        AddStartControls(*f);
        QMenu* menu = RightClick(*f, B);
        QVERIFY(menu && menu->isVisible());
        QCOMPARE(f->State().SelectedName, QString("PanelforgeID2")); // selected, no Edit Options
        QVERIFY(!f->EditOptions()->isOpen());
        QStringList texts;
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) texts << a->text().section(u'\t', 0, 0);
        // The last start step added the LED, so Undo names it.
        QCOMPARE(texts, (QStringList{"Undo Add LED3", "Redo", "Cut", "Copy", "Paste", "Duplicate",
                                     "Delete", "Bring to Front", "Bring Forward", "Send Backward",
                                     "Send to Back", "Align", "Edit Options...", "Select All"}));
        QCOMPARE(MenuAction(menu, "Bring to Front")->shortcut(), QKeySequence("Ctrl+Shift+]"));
        QCOMPARE(MenuAction(menu, "Send Backward")->shortcut(), QKeySequence("Ctrl+["));
        QCOMPARE(MenuAction(menu, "Copy")->shortcut(), QKeySequence(QKeySequence::Copy));
        QVERIFY(!MenuAction(menu, "Left Edges")->isEnabled()); // one control selected
        MenuAction(menu, "Edit Options...")->trigger();
        QVERIFY(f->EditOptions()->isOpen());
        QCOMPARE(f->Designer().EditOptions()->TextOption("Text")->text(), QString("caption"));
    }

    // While a text field has focus, Delete, Ctrl+A and Ctrl+S act on the text, not on the controls
    // or the library. In test mode the editing keys leave the controls alone.
    void keysRestWhileTypingAndWhenNotDesigning()
    {
        auto f = Make();
        AddStartControls(*f);
        Key(*f, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(Selected(*f).size(), 3);
        QTest::mouseClick(f->SettingsButton(), Qt::LeftButton);
        QLineEdit* name = f->Settings()->CurrentAppName;
        name->setFocus();
        QTest::keyClicks(name, "Tank");
        QTest::keyClick(name, Qt::Key_Backspace);
        QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(name, Qt::Key_Delete);
        QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
        QCOMPARE(f->DesignControlList().size(), 3); // Delete went to the text
        // "Tank", then Backspace gives "Tan". Ctrl+A selects it all and Delete empties the field.
        QCOMPARE(name->text(), QString());
        QVERIFY(f->Library().AppNames().isEmpty()); // and Ctrl+S too
        // While testing, the editing keys leave the controls alone; F5 goes back.
        f->DesktopView()->setFocus();
        f->SettingsPage()->close();
        Key(*f, Qt::Key_F5);
        QVERIFY(f->State().TestMode);
        Key(*f, Qt::Key_Delete);
        QCOMPARE(f->DesignControlList().size(), 3);
        Key(*f, Qt::Key_F5);
        QVERIFY(!f->State().TestMode);
    }

    // The inner block saves "Tank Demo" and closes that window. The window made with the name then
    // opens that APP as a standalone window: its title is the name, and Ctrl+A, Delete and F5
    // change nothing.
    void standAloneHasNoEditingKeysAndTheNameAsTitle()
    {
        {
            auto f = Make();
            AddStartControls(*f);
            f->Settings()->CurrentAppName->setText("Tank Demo");
            Key(*f, Qt::Key_S, Qt::ControlModifier);
            f->close();
        }
        auto f = Make("Tank Demo");
        QCOMPARE(f->windowTitle(), QString("Tank Demo"));
        QCOMPARE(f->DesignControlList().size(), 3);
        Key(*f, Qt::Key_A, Qt::ControlModifier);
        Key(*f, Qt::Key_Delete);
        Key(*f, Qt::Key_F5);
        QCOMPARE(f->DesignControlList().size(), 3);
        QVERIFY(!f->State().DesignMode);
    }

    // [*] is where Qt shows the modified marker while windowModified is set. After the save, the
    // marker follows the undo position. A nudge sets it, undo back to the saved state clears it,
    // one more undo sets it, and redo clears it again.
    void titleAndModifiedMarkerFollowSaveAndUndo()
    {
        auto f = Make();
        QCOMPARE(f->windowTitle(), QString("Untitled[*] - Panelforge"));
        QVERIFY(!f->isWindowModified());
        AddStartControls(*f);
        QVERIFY(f->isWindowModified());
        f->Settings()->CurrentAppName->setText("Tank Demo");
        QCOMPARE(f->windowTitle(), QString("Tank Demo[*] - Panelforge"));
        Key(*f, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(FDialogs.messages.isEmpty()); // the marker and a passing line say it, no box
        QVERIFY(!f->isWindowModified());
        Click(*f, A, Qt::ShiftModifier);
        Key(*f, Qt::Key_Right);
        QVERIFY(f->isWindowModified());
        QVERIFY(f->State().AppModified);
        Key(*f, Qt::Key_Z, Qt::ControlModifier); // back at the saved state
        QVERIFY(!f->isWindowModified());
        QVERIFY(!f->State().AppModified);
        Key(*f, Qt::Key_Z, Qt::ControlModifier); // before the save: unsaved again
        QVERIFY(f->isWindowModified());
        Key(*f, Qt::Key_Y, Qt::ControlModifier);
        QVERIFY(!f->isWindowModified());
        // New asks nothing now, and starts a fresh history.
        Key(*f, Qt::Key_N, Qt::ControlModifier);
        // Nothing is pending, so Ctrl+N showed no question before clearing the work, even with the
        // marker set a moment before.
        QVERIFY(FDialogs.pending.isEmpty());
        QCOMPARE(f->windowTitle(), QString("Untitled[*] - Panelforge"));
        QVERIFY(!f->Designer().Undo().Stack()->canUndo());
        QVERIFY(f->DesignControlList().isEmpty());
    }

    // Every toolbar button and Settings row must have a tooltip. The keyed actions must name their
    // key in it. The Grid Size and Current APP Name captions must share their input's tooltip.
    // Every Edit Options row of every control kind must have a tooltip too.
    void everyButtonAndRowSaysWhatItDoes()
    {
        auto f = Make();
        const QList<QWidget*> toolbar = {f->AddButton(), f->TestButton(), f->SettingsButton(),
                                         f->DoneButton(), static_cast<QWidget*>(f->PlayModeOptionsButton())};
        for (QWidget* b : toolbar) QVERIFY2(!b->toolTip().isEmpty(), qPrintable(b->objectName()));
        QVERIFY(f->TestButton()->toolTip().contains("(F5)"));
        QVERIFY(f->DoneButton()->toolTip().contains("(Esc)"));
        TSettingsPage* p = f->Settings();
        const QList<QWidget*> rows = {p->GridSize, p->DesktopOrientation, p->TargetDevicePanel,
                                      p->UpdateInterval, p->CurrentAppName, p->SaveAppButton,
                                      p->CreateShortcutButton, p->LoadAppButton, p->ExportAppButton,
                                      p->ImportAppButton, p->NewAppButton, p->DeleteAppButton,
                                      p->AboutButton, p->ExitApplicationButton, f->DesktopColorBox()};
        for (QWidget* w : rows) QVERIFY2(!w->toolTip().isEmpty(), qPrintable(w->objectName()));
        QVERIFY(p->SaveAppButton->toolTip().endsWith("(Ctrl+S)"));
        QVERIFY(p->LoadAppButton->toolTip().endsWith("(Ctrl+O)"));
        QVERIFY(p->ExportAppButton->toolTip().endsWith("(Ctrl+E)"));
        QVERIFY(p->NewAppButton->toolTip().endsWith("(Ctrl+N)"));
        for (QLabel* caption : p->findChildren<QLabel*>())
            if (caption->text() == "Grid Size" || caption->text() == "Current APP Name")
                QCOMPARE(caption->toolTip(), caption->text() == "Grid Size" ? p->GridSize->toolTip()
                                                                             : p->CurrentAppName->toolTip());
        // Edit Options of every kind: every caption, input and button of the rows.
        TEditOptionsDrawer* d = f->Designer().EditOptions();
        // The loop assumes the kinds from otButton to otToggleButton are consecutive values. It
        // makes and selects one control of each kind and rebuilds Edit Options for it.
        for (quint8 kind = otButton; kind <= otToggleButton; ++kind) {
            f->CreateControl(Rec(kind, 22, 22, 60, 60));
            f->Designer().Editor().SelectControl(f->DesignControlList().last()->objectName());
            d->BuildEditOptions();
            int checked = 0;
            for (QWidget* w : d->RowArea()->findChildren<QWidget*>()) {
                // Only visible widgets whose names carry the drawer's prefix are checked, so Qt's
                // inner child widgets are skipped.
                if (!w->isVisible() || !w->objectName().startsWith(TEditOptionsDrawer::Prefix)) continue;
                QVERIFY2(!w->toolTip().isEmpty(), qPrintable(w->objectName()));
                ++checked;
            }
            // At least five rows per kind stops the check passing when no rows are found at all.
            QVERIFY(checked >= 5);
        }
        QVERIFY(d->EditOptionsDoneButton()->toolTip().size() > 0);
    }

    // Save "Tank", nudge, then delete "Tank" from the library. Undo back to the saved point must
    // leave the work unsaved, since no library holds the APP any more.
    void deletingTheOpenAppKeepsItUnsavedThroughUndo()
    {
        auto f = Make();
        AddStartControls(*f);
        f->Settings()->CurrentAppName->setText("Tank");
        Key(*f, Qt::Key_S, Qt::ControlModifier);
        Click(*f, A, Qt::ShiftModifier);
        Key(*f, Qt::Key_Right);
        f->Flows().SettingsDeleteAppFromLibrary("Tank");
        // This answers Yes to the question the delete asks.
        FDialogs.answer(QMessageBox::Yes);
        Key(*f, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(f->State().AppModified); // the APP is in no library any more
        QVERIFY(f->isWindowModified());
    }
};

// QTEST_MAIN supplies main. The .moc include is needed because this Q_OBJECT class is defined in a
// .cpp file.
QTEST_MAIN(TestEditing)
#include "tst_editing.moc"
