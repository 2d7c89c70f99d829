#pragma once
// What the settings page's library buttons and the two selectors set in motion: saving,
// starting a new APP, loading, exporting, deleting, importing and making launchers, with the
// confirmations that protect unsaved work.

#include "library/LibraryFormat.h"

#include <QObject>
#include <QString>
#include <functional>

class TMainForm;

// Applies what the library reader hands over to the open design as it goes, so whatever
// came before a bad value stays applied.
class TMainFormSink : public TAppSink
{
public:
    explicit TMainFormSink(TMainForm& form) : FForm(form) {}
    void setAppName(const QString& name) override;
    void applySetting(TSettingKey key, const TDesignSettings& values) override;
    void addControl(const TControlRec& rec) override;

private:
    TMainForm& FForm;
};

class TLibraryFlows : public QObject
{
    Q_OBJECT
public:
    explicit TLibraryFlows(TMainForm& form);

    // The name of the button that last opened the library selector.
    QString LibraryAction;

    // While the design has unsaved changes, asks first: Save saves it (asking for a name when
    // it has none) and then goes on, Yes goes on without saving, No stays.
    void ConfirmDiscardChanges(const QString& message, std::function<void()> action);
    void SaveAppButtonClick();
    // Saves under the page's name, asking for one when it is empty; then, once the design is
    // in the library, runs then.
    void SaveThen(std::function<void()> then);
    void ClearCurrentApp();
    void OpenLibrarySelectorFor(const QString& buttonName);
    void LibraryListBoxItemChosen(const QString& name);
    void SettingsLoadAppFromLibrary(const QString& name);
    void SettingsDeleteAppFromLibrary(const QString& name);
    void OpenAppFromLibrary(const QString& name);
    void ExportApp(const QString& name);
    void CreateAppShortcut(const QString& name);
    void ImportListBoxItemClick(const QString& path);
    void ImportApp(const QString& path);

    static QString NotSavedText(const QString& first);
    static QString ReplaceQuestion(const QString& name);
    // What Save tells when the library could not be written (why: the system's reason).
    static QString NotSavedMessage(const QString& name, const QString& why);
    // The status line after a save.
    static QString SavedNote(const QString& name);
    // What Create Shortcut tells once the launcher is written, as Export tells its file.
    static QString ShortcutMessage(const QString& name, const QString& path);

    // The library APP the open design was loaded from, last saved as or imported as: saving
    // under that name replaces it without a question. Empty for a new APP, after its APP was
    // deleted, and after a restart (the workspace does not say where the design came from).
    QString OpenAppName() const { return FOpenAppName; }

private:
    void SaveNamed(const QString& name, std::function<void()> then);
    // False when the library could not be written (the user has been told why).
    bool SaveApp(const QString& name);
    void DeleteApp(const QString& name);

    TMainForm& FForm;
    QString FOpenAppName;
};
