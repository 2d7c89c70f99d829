// The settings page's library flows through the dialogs seam: save, new, load, delete, export
// and import, the desktop colour on Done versus Back, and a restart that brings back the
// unsaved workspace.

#include "app/ImportSelector.h"
#include "app/LibraryFlows.h"
#include "app/LibrarySelector.h"
#include "app/MainForm.h"
#include "app/SettingsPage.h"
#include "app/StatusNote.h"
#include "app/TargetDeviceSelector.h"
#include "common/FakeNetwork.h"
#include "common/RecordingDialogs.h"
#include "core/WindowState.h"
#include "designer/ColourBox.h"
#include "designer/Designer.h"
#include "designer/Desktop.h"
#include "designer/DesktopEditor.h"
#include "designer/Drawer.h"
#include "designer/EditOptionsDrawer.h"
#include "common/TestFiles.h"
#include "core/FileWrite.h"
#include "core/WindowState.h"
#include "designer/EditorActions.h"
#include "library/AppFiles.h"
#include "library/Library.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {
// A control record of the given kind at x and 20, sized 100 by 40, with a fixed caption; fields
// not set here keep their TControlRec defaults.
TControlRec Rec(quint8 kind, float x)
{
    TControlRec r;
    r.CompType = kind;
    r.X = x;
    r.Y = 20;
    r.width = 100;
    r.height = 40;
    r.Text = QStringLiteral("caption");
    return r;
}
// Where the open design came from before it is saved under some name.
enum Origin { NewDesign, LoadedTank, SavedAsTank, ImportedPump, DeletedTank, Restarted };

// One edit made after a save in changesThatSaveStoresAreProtected; its data row says whether that
// edit must mark the APP modified.
enum Change {
    DeleteControl, EditOptionsUnchanged, EditOptionsText, DesktopColourDone, DesktopColourBack,
    SettingsDoneUnchanged, Orientation, TargetDevice, SameTargetDevice, ReadbackInterval, GridSize
};
} // namespace

// Each test builds one or more TMainForm windows over a fresh temporary home, with dialogs
// answered through FDialogs and network traffic going through FakeNetwork, so the flows run with
// no user and no real device.
class TestLibraryFlows : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FHome;
    // Records every message and question. A question waits in pending until the test calls answer,
    // and the flow it guards does not go on before then.
    RecordingDialogs FDialogs;
    // Replaced by each Make, so an earlier form must be destroyed before Make runs again, or it
    // would keep pointers into the freed network.
    std::unique_ptr<FakeNetwork> FNet;

    // All folders lie under FHome, so forms made one after another in a test share the library and
    // the saved workspace, which the restart tests rely on. A non-empty appParam starts the
    // stand-alone run seen in the last test.
    std::unique_ptr<TMainForm> Make(const QString& appParam = QString())
    {
        FNet = std::make_unique<FakeNetwork>();
        // Dialogs, comms and the link transport are supplied by the test, so no real dialog box or
        // device is involved.
        TMainForm::Options o;
        o.AppParam = appParam;
        o.Dialogs = &FDialogs;
        o.Comms = FNet->Comms.get();
        o.LinkTransport = &FNet->Link;
        o.DataFolder = FHome->path() + "/data/Kestrune";
        o.ImportPath = FHome->path() + "/Downloads";
        o.DesktopFolder = FHome->path() + "/Desktop";
        o.ExecutableBaseName = QStringLiteral("Panelforge");
        auto form = std::make_unique<TMainForm>(o);
        form->show();
        return form;
    }
    static int ControlCount(TMainForm& f) { return f.DesignControlList().size(); }
    // Buttons are placed 110 apart starting at x 10, so the second one sits at 120.
    static void AddControls(TMainForm& f, int n)
    {
        for (int i = 0; i < n; ++i) f.CreateControl(Rec(otButton, 10 + 110 * i));
    }
    // The button pressed decides what picking an item does: load, delete or export. The handler is
    // called directly, and the drawer must be closed before any question from the action appears;
    // callers then wait for that question with QTRY.
    static void ChooseInLibrary(TMainForm& f, QPushButton* libraryButton, const QString& name)
    {
        QTest::mouseClick(libraryButton, Qt::LeftButton);
        QListWidget* list = f.LibraryList()->LibraryListBox;
        const auto items = list->findItems(name, Qt::MatchExactly);
        QVERIFY2(items.size() == 1, qPrintable(name));
        f.LibraryList()->LibraryListBoxItemClick(items.first());
        QVERIFY(!f.LibraryList()->isOpen());
    }

private slots:
    // Drawers open and close without animation, so each click takes effect at once.
    void initTestCase() { Drawer::setSlideMilliseconds(0); }
    // A new temporary home for each test, with the old one removed, so no library or workspace
    // carries over between tests.
    void init()
    {
        FHome = std::make_unique<QTemporaryDir>();
        QVERIFY(FHome->isValid());
        FDialogs.clear();
    }

    // No name: Save asks for one (tst_directediting answers it); cancelled, nothing is written.
    void saveWithAnEmptyNameAsksForOne()
    {
        auto f = Make();
        AddControls(*f, 1);
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        QVERIFY(FDialogs.messages.isEmpty());
        QCOMPARE(FDialogs.asked.size(), 1);
        // Cancelling the name prompt writes nothing and leaves the work unsaved.
        QVERIFY(FDialogs.cancelText());
        QVERIFY(f->Library().AppNames().isEmpty());
        QVERIFY(f->State().AppModified);
    }

    void saveWritesTheDesignAndClearsModified()
    {
        auto f = Make();
        AddControls(*f, 2);
        f->Settings()->CurrentAppName->setText("Tank");
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        QVERIFY(FDialogs.messages.isEmpty()); // said by a passing status line
        QCOMPARE(f->findChild<TStatusNote*>("StatusNote")->text(),
                 TLibraryFlows::SavedNote("Tank"));
        QCOMPARE(f->Library().AppNames(), QStringList{"Tank"});
        QVERIFY(!f->State().AppModified);
        TCollectingSink sink;
        // The load succeeds with an empty error string and gives back both controls, the second at
        // x 120.
        QCOMPARE(f->Library().LoadAppFromLibrary("Tank", sink), QString());
        QCOMPARE(sink.controls.size(), 2);
        QCOMPARE(sink.controls[1].X, 120.f);
    }

    // Saving over an APP of the library that the open design did not come from asks first;
    // the APP the design was loaded from, last saved as or imported as is replaced silently.
    void saveOverAnotherAppAsksFirst_data()
    {
        QTest::addColumn<int>("origin");
        QTest::addColumn<QString>("saveAs");
        QTest::addColumn<bool>("asks");
        // The question is asked only when the name belongs to an APP other than the one the design
        // came from. A deleted origin leaves nothing to replace, and names are matched regardless
        // of case, so TANK counts as the loaded Tank.
        QTest::newRow("loaded, saved as another APP") << int(LoadedTank) << "Pump" << true;
        QTest::newRow("loaded, saved again") << int(LoadedTank) << "Tank" << false;
        QTest::newRow("saved, saved again") << int(SavedAsTank) << "Tank" << false;
        QTest::newRow("saved, saved as another APP") << int(SavedAsTank) << "Pump" << true;
        QTest::newRow("new, a name in the library") << int(NewDesign) << "Tank" << true;
        QTest::newRow("new, a name not in the library") << int(NewDesign) << "Fresh" << false;
        QTest::newRow("names differ in case only") << int(LoadedTank) << "TANK" << false;
        QTest::newRow("imported, saved again") << int(ImportedPump) << "Pump" << false;
        QTest::newRow("imported, saved as another APP") << int(ImportedPump) << "Tank" << true;
        QTest::newRow("its APP deleted, saved again") << int(DeletedTank) << "Tank" << false;
    }
    void saveOverAnotherAppAsksFirst()
    {
        QFETCH(int, origin);
        QFETCH(QString, saveAs);
        QFETCH(bool, asks);
        auto f = Make();
        QDir().mkpath(f->ImportPath());
        AddControls(*f, 1);
        f->Settings()->CurrentAppName->setText("Pump");
        // Pump is saved and then exported to PUMP.ADF for the imported origin. Tank is then saved
        // with two controls, which leaves the design saved as Tank before the switch changes its
        // origin.
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        QCOMPARE(ExportApp(f->Library(), "Pump", f->ImportPath()), f->ImportPath() + "/PUMP.ADF");
        f->Flows().ClearCurrentApp();
        AddControls(*f, 2);
        f->Settings()->CurrentAppName->setText("Tank");
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        switch (Origin(origin)) {
        case NewDesign: f->Flows().ClearCurrentApp(); break;
        case LoadedTank: f->Flows().SettingsLoadAppFromLibrary("Tank"); break;
        case SavedAsTank: break;
        case ImportedPump: f->Flows().ImportListBoxItemClick(f->ImportPath() + "/PUMP.ADF"); break;
        // Deleting asks for confirmation; answering Yes removes Tank from the library while the
        // design stays open.
        case DeletedTank:
            f->Flows().SettingsDeleteAppFromLibrary("Tank");
            FDialogs.answer(QMessageBox::Yes);
            break;
        default: break;
        }
        // Every origin step must finish with no question still waiting, or the answers given below
        // would go to the wrong one.
        QVERIFY(FDialogs.pending.isEmpty());
        // Three more controls make the saved count differ from every earlier save of Tank or Pump.
        AddControls(*f, 3); // the design being saved
        const int controls = ControlCount(*f);
        FDialogs.messages.clear();
        f->Settings()->CurrentAppName->setText(saveAs);
        // The library text before the save, used to show that answering No writes nothing.
        const QString before = f->Library().text();
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        // The number of controls stored under saveAs, or -1 when that APP cannot be loaded.
        auto savedControls = [&] {
            TCollectingSink sink;
            return f->Library().LoadAppFromLibrary(saveAs, sink).isEmpty() ? int(sink.controls.size()) : -1;
        };
        if (asks) {
            QCOMPARE(FDialogs.pending.size(), 1);
            QCOMPARE(FDialogs.pending[0].text,
                     "An APP named '" + saveAs + "' is already in the library.\n\r\n\rReplace it?");
            QCOMPARE(FDialogs.pending[0].buttons, QMessageBox::Yes | QMessageBox::No);
            QCOMPARE(FDialogs.pending[0].defaultButton, QMessageBox::No);
            FDialogs.answer(QMessageBox::No);
            QCOMPARE(f->Library().text(), before); // the other APP is untouched
            QVERIFY(FDialogs.messages.isEmpty());
            QVERIFY(f->State().AppModified);
            // After No, the same Save asks again; only Yes replaces the other APP.
            QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
            QCOMPARE(FDialogs.pending.size(), 1);
            FDialogs.answer(QMessageBox::Yes);
        }
        QVERIFY(FDialogs.pending.isEmpty());
        QVERIFY(FDialogs.messages.isEmpty());
        QCOMPARE(f->findChild<TStatusNote*>("StatusNote")->text(),
                 TLibraryFlows::SavedNote(saveAs));
        QCOMPARE(savedControls(), controls);
        QVERIFY(!f->State().AppModified);
        // Exactly one entry has that name, so replacing an APP does not duplicate it.
        QCOMPARE(f->Library().AppNames().count(saveAs), 1);
        // Now it is the design's own APP: saving again asks nothing.
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        QVERIFY(FDialogs.pending.isEmpty());
    }

    void newAsksWhileModified_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("No") << int(QMessageBox::No) << false;
        QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
    }
    // With the work unsaved, New asks with No as the default. No keeps the controls, name and
    // settings. Yes restores the defaults of colour 0xFFF0F0FF, grid 10 and interval 0.4, and
    // closes the settings page.
    void newAsksWhileModified()
    {
        QFETCH(int, answer);
        QFETCH(bool, cleared);
        auto f = Make();
        AddControls(*f, 2);
        f->Settings()->CurrentAppName->setText("Pump");
        f->SetDesktopColor(0xFF112233);
        f->Settings()->GridSize->setValue(25);
        f->Settings()->UpdateInterval->setValue(2.5);
        f->SettingsButtonClick();
        QTest::mouseClick(f->Settings()->NewAppButton, Qt::LeftButton);
        QCOMPARE(FDialogs.pending.size(), 1);
        QCOMPARE(FDialogs.pending[0].text, QString("Current APP not yet Saved!\n\r\n\rContinue ?"));
        QCOMPARE(FDialogs.pending[0].defaultButton, QMessageBox::No);
        QCOMPARE(ControlCount(*f), 2); // nothing happens before the answer
        FDialogs.answer(QMessageBox::StandardButton(answer));
        QCOMPARE(ControlCount(*f), cleared ? 0 : 2);
        QCOMPARE(f->Settings()->CurrentAppName->text(), cleared ? QString() : QString("Pump"));
        QCOMPARE(f->DesktopColor(), cleared ? 0xFFF0F0FFu : 0xFF112233u);
        QCOMPARE(f->Settings()->GridSize->value(), cleared ? 10 : 25);
        QCOMPARE(f->Settings()->UpdateInterval->value(), cleared ? 0.4 : 2.5);
        QCOMPARE(f->SettingsPage()->isOpen(), !cleared);
    }

    // A design that was just saved has nothing to lose, so New clears it at once with no question
    // and closes the page.
    void newWithoutChangesClearsAtOnce()
    {
        auto f = Make();
        AddControls(*f, 1);
        f->Settings()->CurrentAppName->setText("Tank");
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        f->SettingsButtonClick();
        QTest::mouseClick(f->Settings()->NewAppButton, Qt::LeftButton);
        QVERIFY(FDialogs.pending.isEmpty());
        QCOMPARE(f->Settings()->CurrentAppName->text(), QString());
        QVERIFY(!f->SettingsPage()->isOpen());
    }

    // Whatever Save stores is unsaved work once changed, so New asks before discarding it;
    // what Save does not store, and a change that changes nothing, asks nothing.
    void changesThatSaveStoresAreProtected_data()
    {
        QTest::addColumn<int>("change");
        QTest::addColumn<bool>("asks");
        QTest::newRow("delete a control") << int(DeleteControl) << true;
        QTest::newRow("Edit Options, Done untouched") << int(EditOptionsUnchanged) << false;
        QTest::newRow("Edit Options, text changed") << int(EditOptionsText) << true;
        QTest::newRow("desktop colour, Done") << int(DesktopColourDone) << true;
        QTest::newRow("desktop colour, Back") << int(DesktopColourBack) << false;
        QTest::newRow("settings, Done untouched") << int(SettingsDoneUnchanged) << false;
        QTest::newRow("orientation") << int(Orientation) << true;
        QTest::newRow("target device") << int(TargetDevice) << true;
        QTest::newRow("same target device") << int(SameTargetDevice) << false;
        QTest::newRow("readback interval") << int(ReadbackInterval) << true;
        QTest::newRow("grid size (not saved with an APP)") << int(GridSize) << false;
    }
    void changesThatSaveStoresAreProtected()
    {
        QFETCH(int, change);
        QFETCH(bool, asks);
        auto f = Make();
        AddControls(*f, 2);
        // A target is chosen before the save, so choosing the same one again later changes
        // nothing.
        emit f->Devices()->targetChosen("0004A3123456", "VEXLO1");
        f->Settings()->CurrentAppName->setText("Tank");
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        QVERIFY(!f->State().AppModified);
        const QString first = f->DesignControlList().first()->objectName();
        TDesigner& designer = f->Designer();
        switch (Change(change)) {
        case DeleteControl:
        case EditOptionsUnchanged:
        case EditOptionsText:
            // The Edit Options cases first select the first control and build its options, as the
            // drawer would.
            designer.Editor().SelectControl(first);
            designer.EditOptions()->BuildEditOptions();
            if (change == DeleteControl) {
                designer.DeleteComponentButtonClick();
                QCOMPARE(ControlCount(*f), 1);
                break;
            }
            if (change == EditOptionsText)
                designer.EditOptions()->TextOption("Text")->setText("Changed");
            // Done with nothing edited must not mark a change.
            designer.EditOptionsDoneButtonClick();
            break;
        case DesktopColourDone:
        case DesktopColourBack:
            f->SettingsButtonClick();
            f->DesktopColorBox()->SetColour(0xFF102030);
            // Back leaves the settings page without Done, so the picked colour is dropped.
            if (change == DesktopColourBack) QVERIFY(f->BackKey());
            else QTest::mouseClick(f->Settings()->SettingsDoneButton, Qt::LeftButton);
            break;
        case SettingsDoneUnchanged:
            f->SettingsButtonClick();
            QTest::mouseClick(f->Settings()->SettingsDoneButton, Qt::LeftButton);
            break;
        // Orientation, target and readback interval are stored with the APP; grid size is not, so
        // it alone among these leaves AppModified off.
        case Orientation: f->Settings()->DesktopOrientation->setCurrentIndex(2); break;
        case TargetDevice: emit f->Devices()->targetChosen("0004A3ABCDEF", "VEXLO2"); break;
        case SameTargetDevice: emit f->Devices()->targetChosen("0004A3123456", "VEXLO1"); break;
        case ReadbackInterval: f->Settings()->UpdateInterval->setValue(1.5); break;
        case GridSize: f->Settings()->GridSize->setValue(25); break;
        }
        QCOMPARE(f->State().AppModified, asks);
        f->SettingsButtonClick();
        QTest::mouseClick(f->Settings()->NewAppButton, Qt::LeftButton);
        QCOMPARE(FDialogs.pending.size(), asks ? 1 : 0);
        if (asks) {
            QCOMPARE(FDialogs.pending[0].text, QString("Current APP not yet Saved!\n\r\n\rContinue ?"));
            QCOMPARE(FDialogs.pending[0].defaultButton, QMessageBox::No);
            FDialogs.answer(QMessageBox::No);
            // Answering No keeps the design, including its name.
            QCOMPARE(f->Settings()->CurrentAppName->text(), QString("Tank")); // kept
        } else {
            QCOMPARE(f->Settings()->CurrentAppName->text(), QString());
        }
    }

    // Filling the fields for a new or a loaded APP is no change of the user's.
    void newAndLoadLeaveNoChange()
    {
        auto f = Make();
        QDir().mkpath(f->ImportPath());
        AddControls(*f, 1);
        emit f->Devices()->targetChosen("0004A3123456", "VEXLO1");
        // Orientation, interval, colour and target are all set before saving, so loading has each
        // of them to fill back in.
        f->Settings()->DesktopOrientation->setCurrentIndex(1);
        f->Settings()->UpdateInterval->setValue(2.5);
        f->SetDesktopColor(0xFF405060);
        f->Settings()->CurrentAppName->setText("Tank");
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        f->Flows().ClearCurrentApp();
        QVERIFY(FDialogs.pending.isEmpty());
        QVERIFY(!f->State().AppModified);
        // Loading fills in the fields, the interval of 2.5 among them, without counting as a
        // change made by the user.
        f->Flows().SettingsLoadAppFromLibrary("Tank");
        QVERIFY(FDialogs.pending.isEmpty());
        QCOMPARE(f->Settings()->UpdateInterval->value(), 2.5);
        QVERIFY(!f->State().AppModified);
        // Clearing for a new APP likewise leaves the flag off.
        f->Flows().ClearCurrentApp();
        QVERIFY(!f->State().AppModified);
    }

    void loadAsksWithItsOwnTextAndLoads()
    {
        auto f = Make();
        AddControls(*f, 2);
        f->Settings()->CurrentAppName->setText("Tank");
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        AddControls(*f, 1); // unsaved again, 3 controls
        f->Settings()->CurrentAppName->setText("Other");
        ChooseInLibrary(*f, f->Settings()->LoadAppButton, "Tank");
        QTRY_COMPARE(FDialogs.pending.size(), 1);
        // Load has its own wording, without the word Current. Yes replaces the three unsaved
        // controls with the two saved ones and clears AppModified.
        QCOMPARE(FDialogs.pending[0].text, QString("APP not yet Saved!\n\r\n\rContinue ?"));
        FDialogs.answer(QMessageBox::Yes);
        QCOMPARE(ControlCount(*f), 2);
        QCOMPARE(f->Settings()->CurrentAppName->text(), QString("Tank"));
        QVERIFY(!f->State().AppModified);
    }

    void deleteOfTheOpenAppKeepsTheDesign()
    {
        auto f = Make();
        AddControls(*f, 1);
        f->Settings()->CurrentAppName->setText("Tank");
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        AddControls(*f, 1);
        FDialogs.messages.clear();
        ChooseInLibrary(*f, f->Settings()->DeleteAppButton, "Tank");
        // Delete asks for confirmation with Cancel as the default. The open design keeps both of
        // its controls and stays modified, and no message follows.
        QTRY_COMPARE(FDialogs.pending.size(), 1);
        QCOMPARE(FDialogs.pending[0].text, QString("Delete 'Tank'\n\r\n\rAre you sure ?"));
        QCOMPARE(FDialogs.pending[0].defaultButton, QMessageBox::Cancel);
        FDialogs.answer(QMessageBox::Yes);
        QVERIFY(f->Library().AppNames().isEmpty());
        QCOMPARE(ControlCount(*f), 2);
        QVERIFY(f->State().AppModified);
        QVERIFY(FDialogs.messages.isEmpty());
    }

    // Once the open design's APP is deleted from the library the design is saved nowhere:
    // New asks before discarding it. Deleting another APP changes nothing for the design.
    void deletingTheOpenAppLeavesUnsavedWork_data()
    {
        QTest::addColumn<int>("origin");
        QTest::addColumn<QString>("deleted");
        QTest::addColumn<bool>("asks");
        QTest::newRow("loaded, deleted") << int(LoadedTank) << "Tank" << true;
        QTest::newRow("saved, deleted") << int(SavedAsTank) << "Tank" << true;
        QTest::newRow("restored after a restart, deleted") << int(Restarted) << "Tank" << true;
        QTest::newRow("loaded, another APP deleted") << int(LoadedTank) << "Pump" << false;
        QTest::newRow("restored, another APP deleted") << int(Restarted) << "Pump" << false;
        QTest::newRow("new, an APP deleted") << int(NewDesign) << "Tank" << false;
    }
    // Pump is saved first with no controls, so deleting Pump tests an APP other than the open one.
    void deletingTheOpenAppLeavesUnsavedWork()
    {
        QFETCH(int, origin);
        QFETCH(QString, deleted);
        QFETCH(bool, asks);
        auto f = Make();
        f->Settings()->CurrentAppName->setText("Pump");
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        f->Flows().ClearCurrentApp();
        AddControls(*f, 2);
        f->Settings()->CurrentAppName->setText("Tank");
        // Tank is saved with two controls, which makes it the design's own APP in the saved
        // origin.
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        switch (Origin(origin)) {
        case NewDesign: f->Flows().ClearCurrentApp(); break;
        case LoadedTank: f->Flows().SettingsLoadAppFromLibrary("Tank"); break;
        case Restarted: // the workspace comes back named Tank, unchanged, its origin unknown
            // The old form is closed so that its workspace is written, and destroyed before Make
            // replaces the fake network it uses.
            f->close();
            f.reset();
            f = Make();
            // The restored form reports no open APP name, yet the data row expects deleting Tank
            // to leave its work unsaved.
            QCOMPARE(f->Flows().OpenAppName(), QString());
            break;
        default: break;
        }
        QVERIFY(FDialogs.pending.isEmpty());
        QVERIFY(!f->State().AppModified);
        const int controls = ControlCount(*f);
        FDialogs.messages.clear();
        f->Flows().SettingsDeleteAppFromLibrary(deleted);
        FDialogs.answer(QMessageBox::Yes);
        QVERIFY(!f->Library().AppNames().contains(deleted));
        QVERIFY(FDialogs.messages.isEmpty());
        QCOMPARE(ControlCount(*f), controls); // the open design is not touched
        QCOMPARE(f->State().AppModified, asks);
        // New asks exactly when the deletion has left the work unsaved.
        QTest::mouseClick(f->Settings()->NewAppButton, Qt::LeftButton);
        QCOMPARE(FDialogs.pending.size(), asks ? 1 : 0);
        if (!asks) return;
        QCOMPARE(FDialogs.pending[0].text, QString("Current APP not yet Saved!\n\r\n\rContinue ?"));
        FDialogs.answer(QMessageBox::No);
        QCOMPARE(ControlCount(*f), controls);
        // Saved again under its name, it is in the library once more, without a question.
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        QVERIFY(FDialogs.pending.isEmpty());
        QVERIFY(f->Library().AppNames().contains("Tank"));
        QVERIFY(!f->State().AppModified);
    }

    void librarySelectorListsSorted()
    {
        auto f = Make();
        for (const QString& name : {QStringLiteral("Zeta"), QStringLiteral("Alpha")}) {
            f->Settings()->CurrentAppName->setText(name);
            QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        }
        // AppNames keeps the order of saving, Zeta first; the drawer below sorts the names.
        QCOMPARE(f->Library().AppNames(), (QStringList{"Zeta", "Alpha"}));
        QTest::mouseClick(f->Settings()->LoadAppButton, Qt::LeftButton);
        QListWidget* list = f->LibraryList()->LibraryListBox;
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QString("Alpha"));
        QCOMPARE(list->item(1)->text(), QString("Zeta"));
        // Cancel does nothing, whatever the last library button was.
        QTest::mouseClick(f->LibraryList()->CancelButton, Qt::LeftButton);
        QVERIFY(!f->LibraryList()->isOpen());
        QVERIFY(FDialogs.pending.isEmpty());
    }

    void exportThenImportComesBackModified()
    {
        auto f = Make();
        QDir().mkpath(f->ImportPath());
        AddControls(*f, 2);
        f->Settings()->CurrentAppName->setText("Tank Demo");
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        FDialogs.messages.clear();
        ChooseInLibrary(*f, f->Settings()->ExportAppButton, "Tank Demo");
        // The exported file is named after the APP in capitals with .ADF added, and placed in the
        // import folder.
        const QString adf = f->ImportPath() + "/TANK DEMO.ADF";
        QTRY_VERIFY(QFile::exists(adf));
        QCOMPARE(FDialogs.messages.size(), 1);
        QVERIFY(FDialogs.messages[0].startsWith("APP Design  : Tank Demo\n\r\n\rExported to : "));

        f->ImportSelector()->open();
        QListWidget* list = f->ImportSelector()->findChild<QListWidget*>();
        QVERIFY(list);
        QCOMPARE(list->count(), 1);
        QCOMPARE(list->item(0)->text(), QString("TANK DEMO"));
        // The import goes through the flow with the file path. The design arrives with the file's
        // name and controls but counts as unsaved work, and the settings page closes.
        f->Flows().ImportListBoxItemClick(adf);
        QVERIFY(FDialogs.pending.isEmpty()); // saved: nothing to lose
        QCOMPARE(f->Settings()->CurrentAppName->text(), QString("Tank Demo"));
        QCOMPARE(ControlCount(*f), 2);
        QVERIFY(f->State().AppModified);
        QVERIFY(!f->SettingsPage()->isOpen());
    }

    void desktopColourTakesEffectOnDoneOnly()
    {
        auto f = Make();
        // The colour in force before any edit, kept to compare against after Back.
        const TAlphaColor before = f->DesktopColor();
        f->SettingsButtonClick();
        f->DesktopColorBox()->SetColour(0xFFFF0000);
        QVERIFY(f->BackKey()); // leaves the page without Done
        QCOMPARE(f->DesktopColor(), before);
        f->SettingsButtonClick();
        // Reopening the page shows the colour in force, with its alpha byte set to full.
        QCOMPARE(f->DesktopColorBox()->Colour(), before | 0xFF000000u);
        f->DesktopColorBox()->SetColour(0xFFFF0000);
        QTest::mouseClick(f->Settings()->SettingsDoneButton, Qt::LeftButton);
        QCOMPARE(f->DesktopColor(), 0xFFFF0000u);
        QVERIFY(!f->SettingsPage()->isOpen());
    }

    // The first form is closed and destroyed inside its own scope, before the second Make replaces
    // the network and reads the workspace back.
    void restartBringsBackTheUnsavedWorkspace()
    {
        {
            auto f = Make();
            AddControls(*f, 2);
            f->Settings()->CurrentAppName->setText("Never Saved");
            f->SetDesktopColor(0xFF204060);
            f->close();
            // Closing writes the workspace file Panelforge.data to the state store.
            QVERIFY(QFile::exists(f->StateStore().filePath("Panelforge.data")));
        }
        auto f = Make();
        QCOMPARE(ControlCount(*f), 2);
        QCOMPARE(f->Settings()->CurrentAppName->text(), QString("Never Saved"));
        QCOMPARE(f->DesktopColor(), 0xFF204060u);
        // The restored work is still unsaved, so New asks before discarding it.
        QVERIFY(f->State().AppModified);
        QTest::mouseClick(f->Settings()->NewAppButton, Qt::LeftButton);
        QCOMPARE(FDialogs.pending.size(), 1);
    }

    void windowSavedOnAGoneScreenComesBackOnScreen()
    {
        {
            auto f = Make();
            // Far away from any screen; the next form must come back where a screen lies under a
            // point just inside its top-left corner.
            f->move(-5000, -4000);
            f->close();
        }
        auto f = Make();
        QVERIFY(QGuiApplication::screenAt(f->pos() + QPoint(20, 10)));
    }

    // Save, by its button or by Ctrl+S, on a disk that fails: the failure and its reason are
    // shown, never that it was saved; the library is byte-identical and the work unsaved.
    void saveThatCannotBeWrittenSaysSo_data()
    {
        QTest::addColumn<bool>("byKey");
        QTest::addColumn<int>("where");
        QTest::addColumn<int>("error");
        // Each fault is tried through both the button and the Save action, giving six rows.
        for (bool byKey : {false, true}) {
            const char* how = byKey ? "Ctrl+S" : "button";
            QTest::addRow("%s, disk full", how) << byKey << int(TWriteFault::AtByte) << ENOSPC;
            QTest::addRow("%s, I/O error at flush", how) << byKey << int(TWriteFault::Flush) << EIO;
            QTest::addRow("%s, no permission at rename", how) << byKey << int(TWriteFault::Rename) << EACCES;
        }
    }
    void saveThatCannotBeWrittenSaysSo()
    {
        QFETCH(bool, byKey);
        QFETCH(int, where);
        QFETCH(int, error);
        auto f = Make();
        AddControls(*f, 2);
        f->Settings()->CurrentAppName->setText("Tank");
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        // The library bytes after the good first save, kept for comparison after the failure.
        const QByteArray before = fileBytes(f->Library().path());
        AddControls(*f, 1);
        FDialogs.messages.clear();
        {
            // While this scope lives, a write to PanelforgeDB.xml fails at the given point with
            // the given errno; hits counts how often the fault fired, which must be exactly once.
            const TWriteFaultScope fault({TWriteFault::TWhere(where), 64, error, "PanelforgeDB.xml"});
            if (byKey)
                f->Designer().Actions().Save->trigger();
            else
                QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
            QCOMPARE(fault.hits(), 1);
        }
        QCOMPARE(FDialogs.messages.size(), 1);
        const QString& shown = FDialogs.messages.first();
        // The message names the APP, says it was not saved, and carries the system's text for the
        // error.
        QVERIFY2(shown.startsWith("APP Design  : Tank\n\r\n\rNot saved: "), qPrintable(shown));
        QVERIFY2(shown.contains(qt_error_string(error)), qPrintable(shown));
        QVERIFY(!shown.contains("Saved to Library"));
        auto* note = f->findChild<TStatusNote*>("StatusNote");
        QVERIFY(note && !note->isVisible()); // the first save's line goes: this one failed
        // The failed write left the library file byte for byte as the first save wrote it.
        QCOMPARE(fileBytes(f->Library().path()), before);
        QVERIFY(f->State().AppModified);
        // Once the disk is back, the same Save goes through.
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        // With the scope gone the same Save succeeds: still only one message, the status line is
        // back, and AppModified is cleared.
        QCOMPARE(FDialogs.messages.size(), 1);
        QVERIFY(note->isVisible());
        QCOMPARE(note->text(), TLibraryFlows::SavedNote("Tank"));
        QVERIFY(!f->State().AppModified);
    }

    // An APP another program put in the library while the window was open survives the
    // window's Save and Delete, and shows in its lists.
    void anotherProgramsChangeIsKept()
    {
        auto f = Make();
        AddControls(*f, 1);
        f->Settings()->CurrentAppName->setText("Tank");
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        // "panelforge --import zeta.ADF" meanwhile: another library object on the same file.
        TLibrary other(f->Library().folder());
        // A second TLibrary on the same folder stands in for the other program, writing the file
        // without the form's knowledge.
        other.SaveAppToLibrary("Zeta", TDesignSettings{}, {Rec(otLED, 5)});
        // The window's Save must keep Zeta, which the window never loaded itself; a fresh TLibrary
        // reads the file to check this.
        QTest::mouseClick(f->Settings()->SaveAppButton, Qt::LeftButton);
        QCOMPARE(TLibrary(f->Library().folder()).AppNames(), (QStringList{"Zeta", "Tank"}));
        other.SaveAppToLibrary("Omega", TDesignSettings{}, {});
        // Omega, added after that Save, already shows in the drawer's list of three.
        QTest::mouseClick(f->Settings()->LoadAppButton, Qt::LeftButton);
        QCOMPARE(f->LibraryList()->LibraryListBox->count(), 3);
        f->LibraryList()->close();
        QTest::mouseClick(f->Settings()->DeleteAppButton, Qt::LeftButton);
        // The delete drawer lists Tank once, even though two library objects have written the
        // file.
        const auto items = f->LibraryList()->LibraryListBox->findItems("Tank", Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        f->LibraryList()->LibraryListBoxItemClick(items.first());
        QTRY_COMPARE(FDialogs.pending.size(), 1);
        QVERIFY(FDialogs.answer(QMessageBox::Yes));
        // Deleting Tank through the window keeps both APPs the other object wrote.
        QCOMPARE(TLibrary(f->Library().folder()).AppNames(), (QStringList{"Zeta", "Omega"}));
    }

    // Two "panelforge --import" runs and the window's Save at the same moment, round after
    // round: every APP is in the library afterwards. CI runs 25 rounds; PANELFORGE_RACE_ROUNDS
    // sets more (100 rounds take about 3 minutes in the sanitised build).
    void importsAndWindowSavesAtOnceLoseNothing()
    {
        // A value that is not a number reads as 0 rounds.
        const int rounds = qEnvironmentVariableIsSet("PANELFORGE_RACE_ROUNDS")
                               ? qEnvironmentVariableIntValue("PANELFORGE_RACE_ROUNDS")
                               : 25;
        // The program must already be built and executable, found through the same build-tree
        // variable as the other runs.
        const QString program = qEnvironmentVariable("PANELFORGE_BUILD_DIR") + "/src/app/panelforge";
        QVERIFY(QFileInfo(program).isExecutable());
        auto f = Make();
        AddControls(*f, 1);
        // HOME and XDG_DATA_HOME point each import run at the same data folder as the window. Leak
        // checks are turned off so a sanitised build does not fail a run over leaks.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", FHome->path());
        env.insert("XDG_DATA_HOME", FHome->path() + "/data"); // the window's data folder
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        const QString adfFolder = FHome->path() + "/adf";
        // The .ADF files go to their own folder and the scratch library to another, both away from
        // the shared data folder.
        QDir().mkpath(adfFolder);
        QDir().mkpath(FHome->path() + "/scratch");
        QStringList expected;
        int windowSaves = 0;
        for (int round = 0; round < rounds; ++round) {
            // Two imports start each round without waiting, so they and the window compete for the
            // library file.
            QProcess imports[2];
            for (int i = 0; i < 2; ++i) {
                const QString name = QStringLiteral("Import %1-%2").arg(round).arg(i);
                // A scratch library in its own folder only produces the APP's text for the .ADF
                // file; it never touches the shared library.
                TLibrary scratch(FHome->path() + "/scratch");
                scratch.SaveAppToLibrary(name, TDesignSettings{}, {Rec(otButton, 10)});
                const QString adf = adfFolder + u'/' + name + ".ADF";
                // The file gets the library's byte encoding of that one element.
                writeBytes(adf, EncodeLibraryBytes(scratch.AppElementText(name)));
                expected << name;
                imports[i].setProcessEnvironment(env);
                imports[i].start(program, {"--import", adf});
            }
            // The window saves while the imports run, a new name each time.
            int k = 0;
            // The window saves at least once and at most eight times per round, stopping early
            // once both imports have ended.
            do {
                const QString name = QStringLiteral("Window %1-%2").arg(round).arg(k);
                f->Settings()->CurrentAppName->setText(name);
                f->Flows().SaveAppButtonClick();
                // Each window save must report success while the imports are writing the same
                // file.
                QCOMPARE(f->findChild<TStatusNote*>("StatusNote")->text(), TLibraryFlows::SavedNote(name));
                expected << name;
                ++windowSaves;
                // A 2 ms pause lets the event loop run between saves.
                QTest::qWait(2);
            } while (++k < 8 && (imports[0].state() != QProcess::NotRunning
                                 || imports[1].state() != QProcess::NotRunning));
            for (QProcess& p : imports) {
                // A run still going gets up to 60 s to finish; any crash or non-zero status fails
                // the test with that run's standard error.
                if (p.state() != QProcess::NotRunning) QVERIFY(p.waitForFinished(60000));
                QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
            }
        }
        // A fresh TLibrary reads what is on disk, not the window's copy.
        const QStringList present = TLibrary(f->Library().folder()).AppNames();
        int lost = 0;
        for (const QString& name : expected) lost += present.contains(name) ? 0 : 1;
        qInfo("rounds %d, imports %d, window saves %d, APPs lost %d", rounds, 2 * rounds,
              windowSaves, lost);
        QCOMPARE(lost, 0);
        // Equal sizes rule out extra or doubled names as well as lost ones.
        QCOMPARE(present.size(), expected.size());
    }

    void startUpRemovesWhatInterruptedSavesLeft()
    {
        const QString data = FHome->path() + "/data/Kestrune";
        QDir().mkpath(data);
        // Only these two leftovers must be gone after start-up; the four kept names, similar as
        // two of them look, must remain.
        const QStringList leftovers{"PanelforgeDB.xml.saving-aBcDeF",
                                    "~Panelforge_Panelforge.data.saving-QwErTy"};
        const QStringList kept{"PanelforgeDB.xml.bak", "PanelforgeDB.xml.backup",
                               "~Panelforge_Panelforge.data.saving-1234ab", "notes.txt"};
        for (const QString& name : leftovers + kept) {
            QFile f(data + u'/' + name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Left by an earlier run: older than this one.
            QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                                  QFileDevice::FileModificationTime));
        }
        // Start-up alone, through Make, must tidy the data folder.
        auto f = Make();
        for (const QString& name : leftovers) QVERIFY2(!QFile::exists(data + u'/' + name), qPrintable(name));
        for (const QString& name : kept) QVERIFY2(QFile::exists(data + u'/' + name), qPrintable(name));
    }

    void standAloneRunKeepsItsOwnStateAndReadsNone()
    {
        {
            // A design-mode run first leaves behind a workspace with one control.
            auto f = Make();
            AddControls(*f, 1);
            f->close();
        }
        // With an APP name the form starts stand-alone; Tank is not in the empty library, so one
        // message says so.
        auto f = Make(QStringLiteral("Tank"));
        QCOMPARE(FDialogs.messages, QStringList{"Tank not found !"});
        QCOMPARE(ControlCount(*f), 0); // the design-mode workspace is not read
        f->close();
        // Closing writes a state file of its own, whose name carries the APP, separate from the
        // design-mode one.
        QVERIFY(QFile::exists(FHome->path() + "/data/Kestrune/~Panelforge_Panelforge-Tank.data"));
    }
};

// QTEST_MAIN creates a full application, which the widgets need.
QTEST_MAIN(TestLibraryFlows)
#include "tst_libraryflows.moc"
