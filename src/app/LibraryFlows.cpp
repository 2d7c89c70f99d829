#include "app/LibraryFlows.h"

#include "app/ErrorReport.h"
#include "app/ImportSelector.h"
#include "app/LibrarySelector.h"
#include "app/MainForm.h"
#include "app/SettingsFields.h"
#include "app/SettingsPage.h"
#include "app/StatusNote.h"
#include "core/DesignModel.h"
#include "designer/DesignUndo.h"
#include "designer/Designer.h"
#include "designer/Dialogs.h"
#include "library/AppFiles.h"
#include "library/Library.h"

#include <QDir>
#include <QFileInfo>
#include <QLabel>

void TMainFormSink::setAppName(const QString& name) { FForm.Fields().SetAppName(name); }

void TMainFormSink::applySetting(TSettingKey key, const TDesignSettings& values)
{
    FForm.ApplySetting(key, values);
}

void TMainFormSink::addControl(const TControlRec& rec) { FForm.CreateControl(rec); }

TLibraryFlows::TLibraryFlows(TMainForm& form) : QObject(&form), FForm(form)
{
    // Every setting that Save stores is work the questions protect; loading, importing, a new
    // APP and the restored workspace set the flag themselves once their fields are filled. The
    // grid size is not stored with an APP, and the window's place and size follow the window
    // manager and the screen as much as the user: neither counts.
    // Each is a step of the design's history, which sets the flag when the APP differs from
    // the one saved; consecutive changes of one setting make one step. The grid size is a
    // step too, though never unsaved work.
    TSettingsFields* fields = &form.Fields();
    TDesignUndo& undo = form.Designer().Undo();
    auto step = [&undo](const QString& text, int merge) { return [&undo, text, merge] { undo.Commit(text, merge); }; };
    connect(fields, &TSettingsFields::desktopOrientationChanged, this,
            step(QStringLiteral("Orientation"), TDesignUndo::mOrientation));
    connect(fields, &TSettingsFields::targetSerialChanged, this,
            step(QStringLiteral("Target Device"), TDesignUndo::mTarget));
    connect(fields, &TSettingsFields::targetNetbiosChanged, this,
            step(QStringLiteral("Target Device"), TDesignUndo::mTarget));
    connect(fields, &TSettingsFields::updateIntervalChanged, this,
            step(QStringLiteral("Readback Interval"), TDesignUndo::mInterval));
    connect(fields, &TSettingsFields::gridSizeChanged, this, [this, &undo](int grid) {
        FForm.State().GridSize = grid; // before the step looks at it
        undo.Commit(QStringLiteral("Grid Size"), TDesignUndo::mGrid);
    });
}

QString TLibraryFlows::NotSavedText(const QString& first)
{
    return first + QStringLiteral("\n\r\n\rContinue ?");
}

void TLibraryFlows::ConfirmDiscardChanges(const QString& message, std::function<void()> action)
{
    if (!FForm.State().AppModified) {
        action();
        return;
    }
    FForm.Dialogs().confirm(message, QMessageBox::Save | QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::No, [this, action](QMessageBox::StandardButton answer) {
                                if (answer == QMessageBox::Yes) action();
                                if (answer == QMessageBox::Save)
                                    RunGuarded([&] { SaveThen(action); });
                            });
}

QString TLibraryFlows::ShortcutMessage(const QString& name, const QString& path)
{
    return QStringLiteral("APP Design  : ") + name + QStringLiteral("\n\r\n\rShortcut written to : \n\r")
        + QDir::toNativeSeparators(path);
}

QString TLibraryFlows::NotSavedMessage(const QString& name, const QString& why)
{
    return QStringLiteral("APP Design  : ") + name + QStringLiteral("\n\r\n\rNot saved: ") + why
        + QStringLiteral("\n\r\n\rThe library was not changed.");
}

QString TLibraryFlows::SavedNote(const QString& name)
{
    return QStringLiteral("APP Design  : ") + name + QStringLiteral(" saved to the library");
}

QString TLibraryFlows::ReplaceQuestion(const QString& name)
{
    return QStringLiteral("An APP named '") + name
        + QStringLiteral("' is already in the library.\n\r\n\rReplace it?");
}

void TLibraryFlows::SaveAppButtonClick()
{
    SaveThen({});
}

void TLibraryFlows::SaveThen(std::function<void()> then)
{
    const QString name = FForm.Fields().AppName();
    if (!name.isEmpty()) {
        SaveNamed(name, std::move(then));
        return;
    }
    // No name yet: asked for here rather than refused, and checked as the page's name is.
    FForm.Dialogs().askText(
        QStringLiteral("Save APP"), QStringLiteral("Name of the APP in the library:"), QString(),
        [](const QString& typed) {
            return typed.isEmpty() ? QStringLiteral("Please enter an APP name!") : QString();
        },
        [this, then](const QString& typed) { RunGuarded([&] { SaveNamed(typed, then); }); });
}

void TLibraryFlows::SaveNamed(const QString& name, std::function<void()> then)
{
    // Another APP of that name is a design the user did not open here: replacing it needs a yes.
    if (name != FOpenAppName && FForm.Library().AppNames().contains(name)) {
        FForm.Dialogs().confirm(ReplaceQuestion(name), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No,
                                [this, name, then](QMessageBox::StandardButton answer) {
                                    if (answer != QMessageBox::Yes) return;
                                    RunGuarded([&] {
                                        if (SaveApp(name) && then) then();
                                    });
                                });
        return;
    }
    // What was to follow the save (leaving the design) waits for a save that happened.
    if (SaveApp(name) && then) then();
}

bool TLibraryFlows::SaveApp(const QString& name)
{
    try {
        FForm.Library().SaveAppToLibrary(name, FForm.CurrentSettings(), FForm.CaptureDesignControls());
    } catch (const TLibraryError& e) {
        // The design stays unsaved and open; the library file is as it was.
        HideStatusNote(FForm); // a line from an earlier save must not seem to speak of this one
        FForm.Dialogs().showMessage(NotSavedMessage(name, e.message()));
        return false;
    }
    // A name typed into the dialog is the APP's now.
    FForm.Fields().SetAppName(name);
    FForm.State().AppModified = false;
    FForm.Designer().Undo().MarkSaved();
    FOpenAppName = name;
    // The title's marker goes; a line says where the design went, and goes by itself.
    ShowStatusNote(FForm, SavedNote(name));
    return true;
}

void TLibraryFlows::ClearCurrentApp()
{
    ConfirmDiscardChanges(NotSavedText(QStringLiteral("Current APP not yet Saved!")), [this] {
        TDesignUndo::THold freshHistory(FForm.Designer().Undo());
        FOpenAppName.clear();
        FForm.InitializeSettings();
        FForm.RemoveAllControls();
        FForm.SettingsPage()->close();
    });
}

void TLibraryFlows::OpenLibrarySelectorFor(const QString& buttonName)
{
    LibraryAction = buttonName;
    // Export (Ctrl+E included) says what the chosen name is for.
    const bool exporting = buttonName == QLatin1String(TSettingsPage::ExportAppButtonName);
    FForm.LibrarySelector()->titleLabel()->setText(exporting ? QStringLiteral("Export APP")
                                                             : QStringLiteral("APP Library"));
    FForm.LibrarySelector()->open();
}

void TLibraryFlows::LibraryListBoxItemChosen(const QString& name)
{
    if (LibraryAction == QLatin1String("LoadAppButton")) {
        SettingsLoadAppFromLibrary(name);
    } else if (LibraryAction == QLatin1String("ExportAppButton")) {
        FForm.CloseDrawersForLibraryAction();
        ExportApp(name);
    } else if (LibraryAction == QLatin1String("DeleteAppButton")) {
        SettingsDeleteAppFromLibrary(name);
    } else if (LibraryAction == QLatin1String("CreateShortcutButton")) {
        CreateAppShortcut(name);
    }
}

void TLibraryFlows::SettingsLoadAppFromLibrary(const QString& name)
{
    ConfirmDiscardChanges(NotSavedText(QStringLiteral("APP not yet Saved!")),
                          [this, name] { OpenAppFromLibrary(name); });
}

void TLibraryFlows::SettingsDeleteAppFromLibrary(const QString& name)
{
    FForm.Dialogs().confirm(QStringLiteral("Delete '") + name +
                                QStringLiteral("'\n\r\n\rAre you sure ?"),
                            QMessageBox::Yes | QMessageBox::Cancel, QMessageBox::Cancel,
                            [this, name](QMessageBox::StandardButton answer) {
                                if (answer == QMessageBox::Yes) DeleteApp(name);
                            });
}

void TLibraryFlows::DeleteApp(const QString& name)
{
    try {
        FForm.Library().RemoveAppFromLibrary(name);
    } catch (const TLibraryError& e) {
        FForm.Dialogs().showMessage(QStringLiteral("APP Design  : ") + name
                                    + QStringLiteral("\n\r\n\rNot deleted: ") + e.message());
        return;
    }
    // The open design's APP is gone from the library: the design is saved nowhere now. After a
    // restart its origin is unknown, and its name says which APP it is.
    const bool open = FOpenAppName.isEmpty() ? name == FForm.Fields().AppName()
                                             : name == FOpenAppName;
    if (!open) return;
    FOpenAppName.clear();
    FForm.Designer().Undo().ForgetClean(); // unsaved work from here on, whatever is undone
}

void TLibraryFlows::OpenAppFromLibrary(const QString& name)
{
    TDesignUndo::THold freshHistory(FForm.Designer().Undo());
    FForm.CloseDrawersForLibraryAction();
    FOpenAppName.clear();
    FForm.InitializeSettings();
    FForm.RemoveAllControls();
    FForm.LoadApp(name);
    // Found means read in full: a value that does not convert throws out of LoadApp.
    if (FForm.Library().AppNames().contains(name)) FOpenAppName = name;
    FForm.SelectNone();
}

void TLibraryFlows::ExportApp(const QString& name)
{
    const QString path = ::ExportApp(FForm.Library(), name, FForm.ExportPath());
    if (path.isEmpty()) return;
    const QString folder = QFileInfo(path).absolutePath();
    FForm.Dialogs().showResult(QStringLiteral("Export APP"), ExportMessage(name, path),
                               QStringLiteral("Open Folder"), [folder] { ShellOpen(folder); });
}

void TLibraryFlows::CreateAppShortcut(const QString& name)
{
    // Failures are silent, as for the platform's own shortcuts; a launcher made says where.
    const QString path = ::CreateAppShortcut(name, FForm.ExecutablePath(), FForm.DesktopFolder());
    if (path.isEmpty()) return;
    FForm.Dialogs().showMessage(ShortcutMessage(name, path));
}

void TLibraryFlows::ImportListBoxItemClick(const QString& path)
{
    FForm.SettingsPage()->close();
    FForm.ImportSelector()->close();
    ConfirmDiscardChanges(NotSavedText(QStringLiteral("Current APP not yet Saved!")), [this, path] {
        TDesignUndo::THold freshHistory(FForm.Designer().Undo());
        FOpenAppName.clear();
        FForm.InitializeSettings();
        FForm.RemoveAllControls();
        ImportApp(path);
    });
}

void TLibraryFlows::ImportApp(const QString& path)
{
    TDesignUndo::THold freshHistory(FForm.Designer().Undo()); // no saved state: AppModified
    TMainFormSink sink(FForm);
    if (!::ImportApp(path, sink)) return;
    FForm.State().AppModified = true;
    FOpenAppName = FForm.Fields().AppName();
    FForm.ReturnToPlainDesignMode();
}
