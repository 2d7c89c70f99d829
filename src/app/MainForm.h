#pragma once
// TMainForm: the one window of the program. A composition root: it owns the header bar and
// toolbar, the desktop scene, the link timer, the communications-loss panel and the drawers,
// holds the current-APP state, and wires the pieces together. The work behind the buttons
// lives in the classes it wires.

#include "core/AppState.h"
#include "core/DesignModel.h"
#include "designer/Drawer.h"
#include "play/PlayRuntime.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

class IDialogs;
class QFrame;
class QGraphicsScene;
class QImage;
class QGraphicsWidget;
class QGraphicsView;
class QLabel;
class QPushButton;
class QToolButton;
enum class TSettingKey;
class TAboutPage;
class TColourBox;
class TDesigner;
class TDeviceInfoPage;
class TImportSelector;
class TLibrary;
class TLibraryFlows;
class TLinkTransport;
class TPlayBinding;
class TPlayRuntime;
class THistoryWiring;
class TTargetDeviceSelector;
class TTargetLink;
class TShareDrawer;
class TTrafficMonitor;
class TTrafficPage;
class QIODevice;
class TWindowStateStore;
class VexloComms;
class TLibrarySelector;
class TSettingsFields;
struct TPreloadedApp;
class TSettingsPage;

class TMainForm : public QWidget
{
    Q_OBJECT
public:
    struct Options
    {
        QString AppParam;            // first command-line argument; stand-alone mode when set
        IDialogs* Dialogs = nullptr; // null: real message boxes
        // The discovery module and the link socket live outside the window (created before
        // it, freed after it); tests hand in ones without a network.
        VexloComms* Comms = nullptr;
        TLinkTransport* LinkTransport = nullptr;
        QString DataFolder;      // library and window state; default: data folder + Kestrune
        QString ImportPath;      // .ADF files; default: the Downloads folder
        QString DesktopFolder;   // launchers; default: the Desktop folder
        QString ExecutablePath;  // what launchers run; default: this program
        QString ExecutableBaseName; // names the window-state file; default: this program's
        QIODevice* TrafficLog = nullptr; // open for writing: every datagram, one JSON line each
        // The header's wordmark, drawn elsewhere while the window is built; null: drawn here.
        std::function<QImage()> HeaderWordmark;
        // The stand-alone APP read from the library while the window is built (PreloadedApp.h);
        // taken when the library still holds what it was read from. Null: read here.
        std::function<const TPreloadedApp*()> PreloadedApp;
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
    // The loss panel, its guidance and the lost-writes notice are built the first time one is
    // needed (these build them too).
    QFrame* CommsLossIndicator()
    {
        BuildCommsLossIndicator();
        return FCommsLossIndicator;
    }
    // Under the loss panel while it shows: which unit is looked for, where, and what to check.
    QLabel* CommsLossGuidance()
    {
        BuildCommsLossIndicator();
        return FCommsLossGuidance;
    }
    QString CommsLossGuidanceText() const;
    // Shown while playing once a value write could not be queued (it is lost).
    QLabel* WritesLostNotice()
    {
        BuildCommsLossIndicator();
        return FWritesLostNotice;
    }
    QGraphicsView* DesktopView() const { return FView; }
    QGraphicsScene* Scene() const { return FScene; }
    // The link's 20 ms timer (the play runtime's).
    QTimer& Timer1() { return FRuntime->timer(); }

    // The drawers, each built the first time it is needed; these accessors build it.
    Drawer* AddOptions() const;
    Drawer* EditOptions() const;
    Drawer* ColourSelector() const;
    Drawer* SettingsPage() const;
    Drawer* LibrarySelector() const;
    Drawer* ImportSelector() const;
    Drawer* TargetDeviceSelector() const;
    Drawer* DeviceInfoPage() const;
    Drawer* AboutPage() const;
    // The wire: what was sent and received, with the Traffic drawer over it (Ctrl+T, the
    // settings page's "Traffic" button).
    TTrafficMonitor& Traffic() const { return *FTraffic; }
    TTrafficPage* TrafficPage() const { return FTrafficPage.get(); }
    QPushButton* TrafficButton() const
    {
        FSettingsPage.get(); // the button is built with the page
        return FTrafficButton;
    }
    TSettingsPage* Settings() const { return FSettingsPage.get(); }
    // What the settings page shows, held whether or not the page is built.
    TSettingsFields& Fields() const { return *FFields; }
    TLibrarySelector* LibraryList() const { return FLibraryList.get(); }
    TImportSelector* Import() const { return FImport.get(); }
    TTargetDeviceSelector* Devices() const { return FDevices.get(); }
    TDeviceInfoPage* DeviceInfo() const { return FDeviceInfo.get(); }
    TAboutPage* About() const { return FAbout.get(); }
    VexloComms& Comms() const { return *FComms; }
    TTargetLink& Link() const { return *FLink; }
    TPlayBinding& Binding() const { return *FBinding; }
    // The play runtime: the link, the readback and every value; this window is one view.
    TPlayRuntime& Runtime() const { return *FRuntime; }
    // "Share with browsers" (ShareDrawer.h).
    TShareDrawer* ShareDrawer() const { return FShareDrawer.get(); }
    THistoryWiring& History() const { return *FHistory; }
    TLibrary& Library() const { return *FLibraryFile; }
    QString ImportPath() const { return FImportPath; }
    QString ExportPath() const { return FImportPath; }
    QString DesktopFolder() const { return FDesktopFolder; }
    QString ExecutablePath() const { return FExecutablePath; }
    QString WindowStateBlock() const { return FStateBlock; }
    TWindowStateStore& StateStore() const { return *FStateStore; }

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
    void ShowCommsLoss(bool shown);
    void UpdateTargetIPAddrDeviceDisplay();
    void IPAddressChange();
    void VexloCommsListChange();
    void TargetDeviceCombinedPanelClick();
    void SettingsDoneButtonClick();
    void AboutButtonClick();
    void Timer1Timer();

    // --- the open design (the designer does the work) ------------------------------------
    QList<QGraphicsWidget*> DesignControlList() const;
    void CreateControl(const TControlRec& rec);
    QList<TControlRec> CaptureDesignControls() const;
    void RemoveAllControls();
    void ResetControlsForMode();
    void SelectNone();
    void EndMoveResize();
    TAlphaColor DesktopColor() const;
    void SetDesktopColor(TAlphaColor colour);
    void ShowDesktopColorInBox();
    void ApplyDesktopColorFromBox();
    void SetDesktopLost(bool lost);
    TColourBox* DesktopColorBox() const;
    TDesigner& Designer() const { return *FDesigner; }

    // --- design settings as the library and the window state carry them ----------------
    TDesignSettings CurrentSettings() const;
    void ApplySetting(TSettingKey key, const TDesignSettings& values);

    // --- library and workspace ----------------------------------------------------------
    // Loads an APP of the library into the open design; shows what the library says.
    void LoadApp(const QString& name);
    void SaveWindowState();
    void RestoreWindowState();
    void KeepOnScreen();
    void CloseDrawersForLibraryAction();
    // After an import: play stops and the toolbar is that of plain design mode.
    void ReturnToPlainDesignMode();
    TLibraryFlows& Flows() const { return *FFlows; }

    // Drawers that may close the top one on Back, in the order they are tried; null for one
    // never built (it cannot be open).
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
    // The header buttons' texts, given last in the constructor.
    void LabelHeader();
    void BuildDesktop();
    // Builds the loss panel, its guidance and the lost-writes notice, once: they show only
    // when the link is lost or a write was refused, so a start does without them.
    void BuildCommsLossIndicator();
    void BuildDrawers();
    void BuildTrafficDrawer();
    TSettingsPage* BuildSettingsPage();
    void FormCreate();
    void PlaceCommsLossIndicator();
    void RaiseOpenDrawers();
    void ShowWritesLost(quint64 total);
    void LeaveTestMode();
    void WireComms();
    void WireDesigner();
    void WireSettingsFields();

    QString FAppParam;
    std::function<const TPreloadedApp*()> FPreloadedApp; // taken by the first LoadApp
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
    QLabel* FCommsLossGuidance = nullptr;
    QString FLastTargetAddr; // the target's address when it was last known
    bool FGuidanceRefreshQueued = false;
    QLabel* FWritesLostNotice = nullptr;
    QGraphicsView* FView = nullptr;
    QGraphicsScene* FScene = nullptr;

    TSettingsFields* FFields = nullptr;
    TLazyDrawer<TSettingsPage> FSettingsPage;
    TLazyDrawer<TLibrarySelector> FLibraryList;
    TLazyDrawer<TImportSelector> FImport;
    TLazyDrawer<TTargetDeviceSelector> FDevices;
    TLazyDrawer<TDeviceInfoPage> FDeviceInfo;
    TLazyDrawer<TAboutPage> FAbout;
    TTrafficMonitor* FTraffic = nullptr;
    TLazyDrawer<TTrafficPage> FTrafficPage;
    QPushButton* FTrafficButton = nullptr;

    VexloComms* FComms = nullptr;
    TLinkTransport* FLinkTransport = nullptr;
    TPlayRuntime* FRuntime = nullptr;
    TLazyDrawer<TShareDrawer> FShareDrawer;
    THistoryWiring* FHistory = nullptr;
    TTargetLink* FLink = nullptr; // the runtime's
    std::unique_ptr<TPlayBinding> FBinding;
    std::unique_ptr<TLibrary> FLibraryFile;
    std::unique_ptr<TWindowStateStore> FStateStore;
    QString FDataFolder;
    QString FImportPath;
    QString FDesktopFolder;
    QString FExecutablePath;
    QString FStateBlock;
    TLibraryFlows* FFlows = nullptr;
    TDesigner* FDesigner = nullptr;
    TColourBox* FDesktopColorBox = nullptr;
};
