#pragma once
// The "Settings" drawer: the design settings, the target device, the readback interval, the
// current APP's name and the library buttons. It shows the window's TSettingsFields and writes
// back what the user edits, and reports clicks; the main window and the library flows decide
// what the clicks do.

#include "designer/Drawer.h"

class QComboBox;
class QCheckBox;
class QDoubleSpinBox;
class QFrame;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TSettingsFields;

class TSettingsPage : public Drawer
{
    Q_OBJECT
public:
    TSettingsPage(TSettingsFields& fields, QWidget* parent);

    // The library buttons' names, which tell the library flows what a chosen APP is for.
    static constexpr const char* LoadAppButtonName = "LoadAppButton";
    static constexpr const char* ExportAppButtonName = "ExportAppButton";

    QPushButton* SettingsDoneButton = nullptr;
    // Groups, shown or hidden by mode.
    QFrame* DesignPanel = nullptr;
    QFrame* CommunicationsPanel = nullptr;
    QFrame* CurrentAppPanel = nullptr;
    QFrame* AppLibraryPanel = nullptr;
    QFrame* AboutPanel = nullptr;
    QFrame* ExitApplicationPanel = nullptr;

    QSpinBox* GridSize = nullptr;
    QWidget* DesktopColorBoxFrame = nullptr; // the grey frame the colour box sits in
    QComboBox* DesktopOrientation = nullptr;
    QFrame* TargetDevicePanel = nullptr;
    QLineEdit* TargetDeviceSerialNumber = nullptr;
    QLineEdit* TargetDeviceNetbiosName = nullptr;
    QDoubleSpinBox* UpdateInterval = nullptr;
    // A program preference, not part of the APP (kept in the program's settings file).
    QCheckBox* SendWritesAtOnce = nullptr;
    QLineEdit* CurrentAppName = nullptr;
    QPushButton* SaveAppButton = nullptr;
    QPushButton* CreateShortcutButton = nullptr;
    QPushButton* LoadAppButton = nullptr;
    QPushButton* ExportAppButton = nullptr;
    QPushButton* ImportAppButton = nullptr;
    QPushButton* NewAppButton = nullptr;
    QPushButton* DeleteAppButton = nullptr;
    QPushButton* AboutButton = nullptr;
    QPushButton* ExitApplicationButton = nullptr;

    // Places the desktop colour box (owned by the designer) into its frame.
    void SetDesktopColorBox(QWidget* box);

signals:
    void targetDevicePanelClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow(TSettingsFields& fields);
    // Stand-alone mode shows only Communications, About and Exit APP.
    void ShowGroupsFor(bool standAlone);
};
