#include "app/LibraryFlows.h"

#include "app/ErrorReport.h"
#include "app/ImportSelector.h"
#include "app/LibrarySelector.h"
#include "app/MainForm.h"
#include "app/SettingsPage.h"
#include "designer/DesignUndo.h"
#include "designer/Designer.h"
#include "designer/Dialogs.h"
#include "library/AppFiles.h"
#include "library/Library.h"

#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

void TMainFormSink::setAppName(const QString& name) { FForm.Settings()->CurrentAppName->setText(name); }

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
    TSettingsPage* page = form.Settings();
    TDesignUndo& undo = form.Designer().Undo();
    auto step = [&undo](const QString& text, int merge) { return [&undo, text, merge] { undo.Commit(text, merge); }; };
    connect(page->DesktopOrientation, &QComboBox::currentIndexChanged, this,
            step(QStringLiteral("Orientation"), TDesignUndo::mOrientation));
    connect(page->TargetDeviceSerialNumber, &QLineEdit::textChanged, this,
            step(QStringLiteral("Target Device"), TDesignUndo::mTarget));
    connect(page->TargetDeviceNetbiosName, &QLineEdit::textChanged, this,
            step(QStringLiteral("Target Device"), TDesignUndo::mTarget));
    connect(page->UpdateInterval, &QDoubleSpinBox::valueChanged, this,
            step(QStringLiteral("Readback Interval"), TDesignUndo::mInterval));
    connect(page->GridSize, &QSpinBox::valueChanged, this, [this, &undo](int grid) {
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
    FForm.Dialogs().confirm(message, QMessageBox::Yes | QMessageBox::No, QMessageBox::No,
                            [action](QMessageBox::StandardButton answer) {
                                if (answer == QMessageBox::Yes) action();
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

QString TLibraryFlows::ReplaceQuestion(const QString& name)
{
    return QStringLiteral("An APP named '") + name
        + QStringLiteral("' is already in the library.\n\r\n\rReplace it?");
}

void TLibraryFlows::SaveAppButtonClick()
{
    QLineEdit* nameBox = FForm.Settings()->CurrentAppName;
    const QString name = nameBox->text();
    if (name.isEmpty()) {
        FForm.Dialogs().showMessage(QStringLiteral("Please enter an APP name!"));
        nameBox->setFocus();
        return;
    }
    // Another APP of that name is a design the user did not open here: replacing it needs a yes.
    if (name != FOpenAppName && FForm.Library().AppNames().contains(name)) {
        FForm.Dialogs().confirm(ReplaceQuestion(name), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::No, [this, name](QMessageBox::StandardButton answer) {
                                    if (answer == QMessageBox::Yes)
                                        RunGuarded([this, name] { SaveApp(name); });
                                });
        return;
    }
    SaveApp(name);
}

void TLibraryFlows::SaveApp(const QString& name)
{
    try {
        FForm.Library().SaveAppToLibrary(name, FForm.CurrentSettings(), FForm.CaptureDesignControls());
    } catch (const TLibraryError& e) {
        // The design stays unsaved and open; the library file is as it was.
        FForm.Dialogs().showMessage(NotSavedMessage(name, e.message()));
        return;
    }
    FForm.State().AppModified = false;
    FForm.Designer().Undo().MarkSaved();
    FOpenAppName = name;
    FForm.Dialogs().showMessage(QStringLiteral("APP Design  : ") + name +
                                QStringLiteral("\n\r\n\rSaved to Library"));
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
    const bool open = FOpenAppName.isEmpty() ? name == FForm.Settings()->CurrentAppName->text()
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
    FForm.Dialogs().showMessage(ExportMessage(name, path));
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
    FOpenAppName = FForm.Settings()->CurrentAppName->text();
    FForm.ReturnToPlainDesignMode();
}
