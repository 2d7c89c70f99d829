#pragma once
// TMainForm: the one window of the program. A composition root: it owns the header bar and
// toolbar, the desktop scene, the link timer, the communications-loss panel and the drawers,
// holds the current-APP state, and wires the pieces together. The work behind the buttons
// lives in the classes it wires.

#include "core/AppState.h"
#include "core/DesignModel.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class Drawer;
class IDialogs;
class QFrame;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QPushButton;
class QToolButton;
class TLibrarySelector;
class TSettingsPage;

class TMainForm : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString AppParam;            // first command-line argument; stand-alone mode when set
        IDialogs* Dialogs = nullptr; // null: real message boxes
    };

    // What "Exit APP" confirmed does last: tell the application to end (tests observe it).
    std::function<void()> OnTerminate;

    explicit TMainForm(const Options& options, QWidget* parent = nullptr);
    ~TMainForm() override;

    // --- state -------------------------------------------------------------------------
    TAppState& State() { return FState; }
    const TAppState& State() const { return FState; }
    QString AppParam() const { return FAppParam; }
    bool StandAlone() const { return !FAppParam.isEmpty(); }
    IDialogs& Dialogs() const { return *FDialogs; }

    // --- parts (for wiring and tests) ---------------------------------------------------
    QWidget* MainformHeaderPanel() const { return FHeader; }
    QLabel* KestruneLogo() const { return FLogo; }
    QPushButton* AddButton() const { return FAddButton; }
    QToolButton* PlayModeOptionsButton() const { return FPlayModeOptionsButton; }
    QPushButton* DoneButton() const { return FDoneButton; }
    QPushButton* TestButton() const { return FTestButton; }
    QPushButton* SettingsButton() const { return FSettingsButton; }
    QFrame* CommsLossIndicator() const { return FCommsLossIndicator; }
    QGraphicsView* DesktopView() const { return FView; }
    QGraphicsScene* Scene() const { return FScene; }
    QTimer& Timer1() { return FTimer1; }

    Drawer* AddOptions() const { return FAddOptions; }
    Drawer* EditOptions() const { return FEditOptions; }
    Drawer* ColourSelector() const { return FColourSelector; }
    Drawer* SettingsPage() const { return FSettingsPage; }
    Drawer* LibrarySelector() const { return FLibrarySelector; }
    Drawer* ImportSelector() const { return FImportSelector; }
    Drawer* TargetDeviceSelector() const { return FTargetDeviceSelector; }
    Drawer* DeviceInfoPage() const { return FDeviceInfoPage; }
    Drawer* AboutPage() const { return FAboutPage; }
    TSettingsPage* Settings() const { return FSettings; }
    TLibrarySelector* Library() const { return FLibrary; }

    // --- handlers -----------------------------------------------------------------------
    void AddButtonClick();
    void TestButtonClick();
    void DoneButtonClick();
    void SettingsButtonClick();
    void PlayModeOptionsButtonClick();
    void ExitApplicationButtonClick();
    void FormResize();
    // The hardware Back key: closes the top drawer. Returns true when it consumed the key.
    bool BackKey();
    void AppEvent(Qt::ApplicationState state);

    void InitializeSettings();
    void StartPlay();
    void SetCommsLoss(bool state);

    // Drawers that may close the top one on Back, in the order they are tried.
    QList<Drawer*> BackKeyOrder() const;

    // Recomputes the toolbar and settings-page groups from the current mode.
    void UpdateModeVisibility();

signals:
    void windowClosing();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildHeader();
    void BuildDesktop();
    void BuildCommsLossIndicator();
    void BuildDrawers();
    void FormCreate();
    void PlaceCommsLossIndicator();
    void LeaveTestMode();
    void SetPlayLook();

    QString FAppParam;
    TAppState FState;
    std::unique_ptr<IDialogs> FOwnDialogs;
    IDialogs* FDialogs = nullptr;
    bool FMovingControl = false;

    QWidget* FHeader = nullptr;
    QLabel* FLogo = nullptr;
    QPushButton* FAddButton = nullptr;
    QToolButton* FPlayModeOptionsButton = nullptr;
    QPushButton* FDoneButton = nullptr;
    QPushButton* FTestButton = nullptr;
    QPushButton* FSettingsButton = nullptr;
    QFrame* FCommsLossIndicator = nullptr;
    QGraphicsView* FView = nullptr;
    QGraphicsScene* FScene = nullptr;
    QTimer FTimer1;

    Drawer* FAddOptions = nullptr;
    Drawer* FEditOptions = nullptr;
    Drawer* FColourSelector = nullptr;
    Drawer* FSettingsPage = nullptr;
    Drawer* FLibrarySelector = nullptr;
    Drawer* FImportSelector = nullptr;
    Drawer* FTargetDeviceSelector = nullptr;
    Drawer* FDeviceInfoPage = nullptr;
    Drawer* FAboutPage = nullptr;
    TSettingsPage* FSettings = nullptr;
    TLibrarySelector* FLibrary = nullptr;
};
