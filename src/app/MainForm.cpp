#include "app/MainForm.h"

#include "app/AboutPage.h"
#include "app/AppIcon.h"
#include "app/DeviceInfoPage.h"
#include "app/ErrorReport.h"
#include "app/ImportSelector.h"
#include "app/LibraryFlows.h"
#include "app/PlayBinding.h"
#include "app/HistoryWiring.h"
#include "play/PlayRuntime.h"
#include "app/TargetDeviceSelector.h"
#include "app/TrafficMonitor.h"
#include "app/TrafficPage.h"
#include "app/WindowTitle.h"
#include "controls/FMXControl.h"
#include "designer/ControlFactory.h"
#include "designer/AddOptionsDrawer.h"
#include "designer/ColourBox.h"
#include "designer/ColourSelectorDrawer.h"
#include "designer/Designer.h"
#include "designer/DesktopView.h"
#include "designer/DesignClipboard.h"
#include "designer/DesignUndo.h"
#include "designer/Desktop.h"
#include "designer/EditOptionsDrawer.h"
#include "designer/EditorActions.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"
#include "core/WindowState.h"
#include "library/AppFiles.h"
#include "library/Library.h"
#include "library/PreloadedApp.h"
#include "library/LibraryFormat.h"
#include "app/LibrarySelector.h"
#include "app/SettingsFields.h"
#include "app/SettingsPage.h"
#include "app/ShareDrawer.h"
#include "designer/Dialogs.h"
#include "designer/Drawer.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int LogoWidth = 205;
constexpr int DoneWidth = 65;
constexpr int DesignedWidth = 436;
constexpr int StartHeight = 560;
const QString ProgramOrganisation = QStringLiteral("Kestrune");
const QString ProgramName = QStringLiteral("Panelforge");
const QString SendWritesAtOnceKey = QStringLiteral("Link/SendWritesAtOnce");

QList<TVexloUnitInfo> DiscoveredUnits(VexloComms& comms)
{
    QList<TVexloUnitInfo> units;
    for (int i = 0; i < comms.GetUnitCount(); ++i) units << comms.GetUnitInfo(i);
    return units;
}

// The header's colour, in both the style sheet of design mode and the palette of stand-alone play.
constexpr QRgb HeaderColour = 0x2f3640;

// The play-mode options button: its icon alone, with no frame or panel when hovered, pressed or
// focused, as the header's style sheet drew it; the same without one (stand-alone).
class TIconOnlyButton final : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        const QRect at = QStyle::alignedRect(layoutDirection(), Qt::AlignCenter, iconSize(), rect());
        icon().paint(&painter, at, Qt::AlignCenter, isEnabled() ? QIcon::Normal : QIcon::Disabled);
    }
};

// Its text comes later (TMainForm::LabelHeader).
QPushButton* ToolbarButton(const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setFixedHeight(40);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
} // namespace

TMainForm::TMainForm(const Options& options, QWidget* parent)
    : QWidget(parent), FAppParam(options.AppParam), FPreloadedApp(options.PreloadedApp), FComms(options.Comms),
      FLinkTransport(options.LinkTransport)
{
    Q_ASSERT(FComms && FLinkTransport);
    FDataFolder = options.DataFolder.isEmpty() ? DataFolder() : options.DataFolder;
    FImportPath = options.ImportPath.isEmpty() ? DownloadFolder() : options.ImportPath;
    FDesktopFolder = options.DesktopFolder.isEmpty() ? ::DesktopFolder() : options.DesktopFolder;
    FExecutablePath = options.ExecutablePath.isEmpty() ? QCoreApplication::applicationFilePath()
                                                       : options.ExecutablePath;
    const QString exeBase = options.ExecutableBaseName.isEmpty()
                                ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName()
                                : options.ExecutableBaseName;
    FLibraryFile = std::make_unique<TLibrary>(FDataFolder);
    FStateStore = std::make_unique<TWindowStateStore>(FDataFolder, exeBase);
    // A save cut short by a kill leaves its temporary file; no later write would remove it.
    // Nothing is written before this point, so what is older than now is not this session's.
    RemoveInterruptedWrites(FDataFolder, exeBase, QDateTime::currentDateTime());
    if (options.Dialogs) {
        FDialogs = options.Dialogs;
    } else {
        FOwnDialogs = std::make_unique<MessageBoxDialogs>(this);
        FDialogs = FOwnDialogs.get();
    }
    resize(DesignedWidth, 700);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildHeader();
    column->addWidget(FHeader);
    BuildDesktop();
    column->addWidget(FView, 1);
    BuildDrawers();
    if (options.TrafficLog) FTraffic->openLog(options.TrafficLog);

    OnTerminate = [] { QApplication::quit(); };

    FormCreate();
    LabelHeader();
    // Late: the first text this window shapes, so the font database's first load runs beside
    // the rest of start-up (Application.cpp starts it).
    if (options.HeaderWordmark) KeepPanelforgeWordmark(HeaderWordmarkHeight, Qt::white, options.HeaderWordmark());
    FLogo->setPixmap(PanelforgeWordmark(HeaderWordmarkHeight, Qt::white));
}

TMainForm::~TMainForm()
{
    // Discovery outlives the window: it must stop telling the window's monitor.
    if (FComms) FComms->SetTrafficTap(nullptr);
}

void TMainForm::BuildHeader()
{
    FHeader = new QWidget(this);
    FHeader->setObjectName(QStringLiteral("MainformHeaderPanel"));
    FHeader->setFixedHeight(HeaderHeight);
    // The window's width belongs to the APP: the toolbar squeezes into it rather than widening
    // the window when a mode shows other buttons (showing one activates the layout at once).
    FHeader->setMinimumWidth(LogoWidth + DoneWidth + 10);
    if (StandAlone()) {
        // Played stand-alone, the header only ever shows the wordmark and the options button:
        // its colour comes from the palette, and no style sheet is parsed and matched at start.
        QPalette colours = FHeader->palette();
        colours.setColor(QPalette::Window, QColor(HeaderColour));
        FHeader->setPalette(colours);
        FHeader->setAutoFillBackground(true);
    } else {
        FHeader->setAttribute(Qt::WA_StyledBackground, true);
        FHeader->setStyleSheet(QStringLiteral(
            "#MainformHeaderPanel { background: %1; }"
            "#MainformHeaderPanel QPushButton { color: white; font-size: 13pt; font-weight: bold;"
            "  padding: 0 10px; border: none; }"
            "#MainformHeaderPanel QPushButton:hover { background: #3d4652; }"
            "#KestruneLogo { color: white; font-size: 20pt; font-weight: bold; }")
                                   .arg(QColor(HeaderColour).name()));
    }
    auto* row = new QHBoxLayout(FHeader);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);

    FLogo = new QLabel(FHeader);
    FLogo->setObjectName(QStringLiteral("KestruneLogo"));
    FLogo->setFixedWidth(LogoWidth);
    row->addWidget(FLogo); // its wordmark comes last in the constructor

    FAddButton = ToolbarButton(QStringLiteral("AddButton"), FHeader);
    row->addWidget(FAddButton);
    row->addStretch(1);

    FPlayModeOptionsButton = new TIconOnlyButton(FHeader);
    FPlayModeOptionsButton->setObjectName(QStringLiteral("PlayModeOptionsButton"));
    FPlayModeOptionsButton->setFixedSize(48, 48);
    FPlayModeOptionsButton->setIconSize(QSize(28, 28));
    FPlayModeOptionsButton->setIcon(DetailsIcon(Qt::white));
    row->addWidget(FPlayModeOptionsButton);

    FDoneButton = ToolbarButton(QStringLiteral("DoneButton"), FHeader);
    FDoneButton->setFixedWidth(DoneWidth);
    if (!StandAlone()) FDoneButton->setStyleSheet(QStringLiteral("padding: 0;"));
    row->addWidget(FDoneButton);
    FTestButton = ToolbarButton(QStringLiteral("TestButton"), FHeader);
    row->addWidget(FTestButton);
    FSettingsButton = ToolbarButton(QStringLiteral("SettingsButton"), FHeader);
    row->addWidget(FSettingsButton);

    const auto key = [](const QKeySequence& k) { return k.toString(QKeySequence::NativeText); };
    FAddButton->setToolTip(QStringLiteral("Add a control to the desktop"));
    FDoneButton->setToolTip(QStringLiteral("Finish moving the control (%1), or stop testing (%2)")
                                .arg(key(Qt::Key_Escape), key(Qt::Key_F5)));
    FTestButton->setToolTip(QStringLiteral("Try the APP with the target device (%1)").arg(key(Qt::Key_F5)));
    FSettingsButton->setToolTip(QStringLiteral("Settings, the APP library and the target device; save (%1)")
                                    .arg(key(QKeySequence(QKeySequence::Save))));
    FPlayModeOptionsButton->setToolTip(QStringLiteral("Options: the target device, About and Exit APP"));
    auto guarded = [](auto fn) { return [fn] { RunGuarded(fn); }; };
    connect(FAddButton, &QPushButton::clicked, this, guarded([this] { AddButtonClick(); }));
    connect(FTestButton, &QPushButton::clicked, this, guarded([this] { TestButtonClick(); }));
    connect(FDoneButton, &QPushButton::clicked, this, guarded([this] { DoneButtonClick(); }));
    connect(FSettingsButton, &QPushButton::clicked, this,
            guarded([this] { SettingsButtonClick(); }));
    connect(FPlayModeOptionsButton, &QToolButton::clicked, this,
            guarded([this] { PlayModeOptionsButtonClick(); }));
}

// A widget's first text makes Qt's accessibility connect to the session bus and wait for it,
// which a warm-up thread meanwhile does (Application.cpp): the header is labelled once the
// window is built.
void TMainForm::LabelHeader()
{
    FAddButton->setText(QStringLiteral("ADD"));
    FPlayModeOptionsButton->setAccessibleName(QStringLiteral("Options"));
    FDoneButton->setText(QStringLiteral("DONE"));
    FTestButton->setText(QStringLiteral("Test"));
    FSettingsButton->setText(QStringLiteral("Settings"));
}

void TMainForm::BuildDesktop()
{
    FDesigner = new TDesigner(FState, this);
    FScene = new QGraphicsScene(this);
    FScene->addItem(FDesigner->Desktop());
    FView = new TDesktopView(FScene, FDesigner->Desktop(), this);
    FView->setObjectName(QStringLiteral("DesktopView"));
    FView->setFrameShape(QFrame::NoFrame);
    FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    FView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    FView->setRenderHint(QPainter::Antialiasing, true);
    FView->setRenderHint(QPainter::TextAntialiasing, true);
    FView->setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
}

void TMainForm::BuildCommsLossIndicator()
{
    if (FCommsLossIndicator) return;
    FCommsLossIndicator = new QFrame(this);
    FCommsLossIndicator->setObjectName(QStringLiteral("CommsLossIndicator"));
    FCommsLossIndicator->setFixedSize(257, 81);
    FCommsLossIndicator->setStyleSheet(QStringLiteral(
        "#CommsLossIndicator { background: white; border: 3px solid red; }"
        "#CommsLossIndicator QLabel { color: black; border: none; }"));
    auto* lines = new QVBoxLayout(FCommsLossIndicator);
    lines->setContentsMargins(4, 6, 4, 6);
    auto* l1 = new QLabel(QStringLiteral("COMMUNICATIONS ERROR !"), FCommsLossIndicator);
    auto* l2 = new QLabel(QStringLiteral("Attempting to re-connect."), FCommsLossIndicator);
    QFont f = l1->font();
    f.setBold(true);
    f.setPointSize(11);
    l1->setFont(f);
    for (QLabel* l : {l1, l2}) {
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
        lines->addWidget(l);
    }
    FCommsLossIndicator->hide();

    FCommsLossGuidance = new QLabel(this);
    FCommsLossGuidance->setObjectName(QStringLiteral("CommsLossGuidance"));
    FCommsLossGuidance->setTextFormat(Qt::PlainText);
    FCommsLossGuidance->setWordWrap(true);
    // One box with the caption above it: the same width, fill, border and text colour.
    FCommsLossGuidance->setFixedWidth(FCommsLossIndicator->width());
    FCommsLossGuidance->setStyleSheet(QStringLiteral(
        "#CommsLossGuidance { background: white; color: black; border: 3px solid red;"
        "  border-top: none; padding: 4px 7px 6px 7px; }"));
    FCommsLossGuidance->hide();

    FWritesLostNotice = new QLabel(this);
    FWritesLostNotice->setObjectName(QStringLiteral("WritesLostNotice"));
    FWritesLostNotice->setTextFormat(Qt::PlainText);
    FWritesLostNotice->setStyleSheet(QStringLiteral(
        "#WritesLostNotice { background: white; color: black; border: 2px solid red; padding: 3px; }"));
    FWritesLostNotice->hide();
    PlaceCommsLossIndicator();
}

// Every drawer is built on first use (TLazyDrawer); each Make builds and wires one. The
// window keeps what the settings page shows in its fields.
void TMainForm::BuildDrawers()
{
    FFields = new TSettingsFields(this);
    FSettingsPage.Make = [this] { return BuildSettingsPage(); };
    FLibraryList.Make = [this] {
        auto* d = new TLibrarySelector(this);
        d->AppNames = [this] { return FLibraryFile->AppNames(); };
        d->WatchFile(FLibraryFile->path());
        connect(d, &TLibrarySelector::appChosen, this, [this](const QString& name) {
            RunGuarded([this, name] { FFlows->LibraryListBoxItemChosen(name); });
        });
        return d;
    };
    FImport.Make = [this] {
        auto* d = new TImportSelector(this);
        d->SetImportPath(FImportPath);
        connect(d, &TImportSelector::importFileChosen, this, [this](const QString& path) {
            RunGuarded([this, path] { FFlows->ImportListBoxItemClick(path); });
        });
        return d;
    };
    FDeviceInfo.Make = [this] { return new TDeviceInfoPage(this); };
    FDevices.Make = [this] {
        auto* d = new TTargetDeviceSelector(this);
        d->AttachInformationPage(FDeviceInfo.get());
        d->TargetSerial = [this] { return FFields->TargetSerial(); };
        d->TargetName = [this] { return FFields->TargetNetbios(); };
        d->LocalNetwork = [this] {
            const QString adapter = FComms->GetLocalAdapterName();
            return (adapter.isEmpty() ? QString() : adapter + u' ') + FComms->GetLocalIPAddr();
        };
        connect(d, &TTargetDeviceSelector::targetChosen, this,
                [this](const QString& serial, const QString& netbios) {
                    FFields->SetTargetSerial(serial);
                    FFields->SetTargetNetbios(netbios);
                });
        connect(d, &TTargetDeviceSelector::updateTargetDisplayRequested, this,
                [this] { RunGuarded([this] { UpdateTargetIPAddrDeviceDisplay(); }); });
        connect(d, &TTargetDeviceSelector::refreshRequested, this,
                [this] { RunGuarded([this] { FComms->RestartDiscovery(); }); });
        d->VexloCommsListChange(DiscoveredUnits(*FComms)); // the units found so far
        return d;
    };
    FAbout.Make = [this] {
        auto* d = new TAboutPage(this);
        d->SetVersionText(GetAppVersion(QStringLiteral(PANELFORGE_VERSION)));
        return d;
    };
    BuildTrafficDrawer();

    // It holds the desktop colour the design shows; the settings page shows it when built.
    FDesktopColorBox = new TColourBox(this, NewAppDesktopColor);
    FDesktopColorBox->setObjectName(QStringLiteral("DesktopColorBox"));
    FDesktopColorBox->hide();
    connect(FDesktopColorBox, &TColourBox::clicked, this,
            [this](TColourBox* box) { FDesigner->ColourSelector()->OpenFor(box); });
}

void TMainForm::BuildTrafficDrawer()
{
    FTraffic = new TTrafficMonitor(this);
    FTrafficPage.Make = [this] {
        auto* page = new TTrafficPage(*FTraffic, this);
        page->QueueDepth = [this] { return FLink ? FLink->queue().count() : 0; };
        return page;
    };
    auto* trafficKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_T), this);
    connect(trafficKey, &QShortcut::activated, this,
            [this] { FTrafficPage.isOpen() ? FTrafficPage.close() : FTrafficPage->open(); });
}

void TMainForm::WireDesigner()
{
    // A refused paste says why through the window's dialogs (tests read them there).
    FDesigner->ShowMessage = [this](const QString& text) { FDialogs->showMessage(text); };
    TControlHooks& hooks = FDesigner->Factory().Hooks;
    hooks.ButtonChanged = [this](TFMXControl* c, bool s) { FBinding->MyFMXButtonOnChanged(c, s); };
    hooks.ToggleButtonChanged = [this](TFMXControl* c, bool s) {
        FBinding->MyFMXToggleButtonOnChanged(c, s);
    };
    hooks.TrackBarValueChanging = [this](TFMXControl* c, float v) {
        FBinding->MyFMXTrackBarOnValueChanging(c, v);
    };
    hooks.TrackBarValueChanged = [this](TFMXControl* c, float v) {
        FBinding->MyFMXTrackBarOnValueChanged(c, v);
    };
    connect(&FDesigner->Editor(), &TDesktopEditor::moveResizeStarted, this, [this] {
        FMovingControl = true;
        UpdateModeVisibility();
    });
    connect(&FDesigner->Editor(), &TDesktopEditor::moveResizeEnded, this, [this] {
        FMovingControl = false;
        UpdateModeVisibility();
    });

    // Editing around the desktop: the history keeps the settings the window holds.
    FDesigner->AttachView(FView);
    TDesignUndo& undo = FDesigner->Undo();
    undo.CaptureSettings = [this] { return CurrentSettings(); };
    undo.ApplySettings = [this](const TDesignSettings& s, int grid) {
        for (TSettingKey key : {TSettingKey::DesktopColor, TSettingKey::TargetSerial, TSettingKey::TargetNetBios,
                                TSettingKey::UpdateInterval, TSettingKey::DesktopOrientation})
            ApplySetting(key, s);
        FFields->SetGridSize(grid);
    };
    // Controls travel on the clipboard in the library's own Control XML.
    FDesigner->Clipboard().Codec = {&WriteControlsText, &ReadControlsText};
    FDesigner->AnyDrawerOpen = [this] {
        const QList<Drawer*> drawers = BackKeyOrder();
        return std::any_of(drawers.begin(), drawers.end(), [](Drawer* d) { return d && d->isOpen(); });
    };
    TEditorActions& keys = FDesigner->Actions();
    auto key = [this](QAction* a, auto fn) {
        connect(a, &QAction::triggered, this, [fn] { RunGuarded(fn); });
    };
    key(keys.Save, [this] { FFlows->SaveAppButtonClick(); });
    key(keys.New, [this] { FFlows->ClearCurrentApp(); });
    key(keys.Open, [this] { FFlows->OpenLibrarySelectorFor(QLatin1String(TSettingsPage::LoadAppButtonName)); });
    key(keys.Export, [this] { FFlows->OpenLibrarySelectorFor(QLatin1String(TSettingsPage::ExportAppButtonName)); });
    key(keys.Test, [this] {
        if (FState.TestMode) DoneButtonClick();
        else if (!FMovingControl) TestButtonClick();
    });
    FollowWindowTitle(*this);
}

void TMainForm::WireSettingsFields()
{
    connect(FFields, &TSettingsFields::updateIntervalChanged, this, [this](double v) { FLink->setUpdateInterval(v); });
    // A preference of the program, kept where a deployment can preset it
    // (~/.config/Kestrune/Panelforge.conf).
    FFields->SetSendWritesAtOnce(
        QSettings(ProgramOrganisation, ProgramName).value(SendWritesAtOnceKey, false).toBool());
    FLink->setSendWritesAtOnce(FFields->SendWritesAtOnce());
    connect(FFields, &TSettingsFields::sendWritesAtOnceChanged, this, [this](bool on) {
        FLink->setSendWritesAtOnce(on);
        QSettings(ProgramOrganisation, ProgramName).setValue(SendWritesAtOnceKey, on);
    });

    FFlows = new TLibraryFlows(*this);
    connect(FFields, &TSettingsFields::gridSizeChanged, this, [this](int g) { FState.GridSize = g; });
    connect(FFields, &TSettingsFields::targetSerialChanged, this, [this](const QString& serial) {
        FRuntime->setTargetSerial(serial);
        FLastTargetAddr.clear(); // another unit, whose address is not known yet
    });
}

// The page with its buttons wired, and the rows of the drawers that sit in its Communications
// group (which every mode shows): Traffic, History, Share.
TSettingsPage* TMainForm::BuildSettingsPage()
{
    auto* page = new TSettingsPage(*FFields, this);
    page->SetDesktopColorBox(FDesktopColorBox);
    auto click = [this](QPushButton* b, auto fn) {
        connect(b, &QPushButton::clicked, this, [fn] { RunGuarded(fn); });
    };
    click(page->SettingsDoneButton, [this] { SettingsDoneButtonClick(); });
    click(page->ExitApplicationButton, [this] { ExitApplicationButtonClick(); });
    click(page->AboutButton, [this] { AboutButtonClick(); });
    click(page->ImportAppButton, [this] { FImport->open(); });
    connect(page, &TSettingsPage::targetDevicePanelClicked, this, [this] {
        RunGuarded([this] { TargetDeviceCombinedPanelClick(); });
    });
    for (QPushButton* b : {page->LoadAppButton, page->ExportAppButton, page->DeleteAppButton,
                           page->CreateShortcutButton})
        connect(b, &QPushButton::clicked, this, [this, b] {
            RunGuarded([this, b] { FFlows->OpenLibrarySelectorFor(b->objectName()); });
        });
    click(page->SaveAppButton, [this] { FFlows->SaveAppButtonClick(); });
    click(page->NewAppButton, [this] { FFlows->ClearCurrentApp(); });

    QWidget* panel = page->CommunicationsPanel;
    FTrafficButton = new QPushButton(QStringLiteral("Traffic"), panel);
    FTrafficButton->setObjectName(QStringLiteral("TrafficButton"));
    FTrafficButton->setToolTip(QStringLiteral("What was sent to the units and what they answered (Ctrl+T)"));
    FTrafficButton->setMinimumHeight(34);
    panel->layout()->addWidget(FTrafficButton);
    connect(FTrafficButton, &QPushButton::clicked, this, [this] { FTrafficPage->open(); });
    if (FHistory) FHistory->AddSwitchTo(panel);
    TShareDrawer::AddOpenButtonTo(panel, this, FShareDrawer);
    return page;
}

void TMainForm::WireComms()
{
    TLinkEnvironment env;
    env.LocalIPAddr = [this] { return FComms->GetLocalIPAddr(); };
    env.LocalMACAddr = [this] { return FComms->GetLocalMACAddr(); };
    env.UnitIPAddr = [this](const QString& serial) { return FComms->GetUnitIPAddr(serial); };
    // The runtime owns the link, the readback and the values; this desktop is one of its views.
    FRuntime = new TPlayRuntime(*FComms, *FLinkTransport, this);
    FLink = &FRuntime->link();
    FLink->setTrafficTap(FTraffic);
    FComms->SetTrafficTap(FTraffic);
    FBinding = std::make_unique<TPlayBinding>(*FRuntime);
    connect(FRuntime, &TPlayRuntime::noted, FTraffic, &TTrafficMonitor::note);
    connect(FRuntime, &TPlayRuntime::failed, this, [](const QString& message) { ReportError(message); });
    // The history records this runtime; its switch, button and drawer live in THistoryWiring.
    FHistory = new THistoryWiring(*this, *FRuntime, FDataFolder, *FDialogs);
    // Records name controls by their index in the played design.
    FTraffic->setControlLookup([this](int index) {
        TTrafficControl c;
        const auto& controls = FBinding->Controls();
        QGraphicsWidget* item = index < controls.size() ? controls.at(index).data() : nullptr;
        if (!item) return c;
        c.Name = item->objectName();
        c.Type = TControlFactory::KindOf(item);
        c.Kind = CompTypeName(c.Type);
        if (auto* control = qobject_cast<TFMXControl*>(item)) c.VarRef = control->VarRef();
        return c;
    });
    connect(FLink, &TTargetLink::commsLossChanged, this,
            [this](bool shown) { ShowCommsLoss(shown); });
    connect(FLink, &TTargetLink::targetDisplayChanged, this, [this](bool) {
        if (!FLink->targetIPAddr().isEmpty()) FLastTargetAddr = FLink->targetIPAddr();
        FFields->SetTargetAddress(FLink->targetIPAddr());
    });
    connect(FLink, &TTargetLink::lanConnectionMissing, this,
            [this](const QString& text) { FDialogs->showMessage(text); });
    // Answers that arrive while the panel shows can change what it tells to check.
    connect(FLink, &TTargetLink::replyIgnored, this, [this] {
        if (!FCommsLossGuidance || !FCommsLossGuidance->isVisible() || FGuidanceRefreshQueued) return;
        FGuidanceRefreshQueued = true;
        QTimer::singleShot(0, this, [this] {
            FGuidanceRefreshQueued = false;
            if (!FCommsLossGuidance->isVisible()) return;
            FCommsLossGuidance->setText(CommsLossGuidanceText());
            FCommsLossGuidance->adjustSize();
            PlaceCommsLossIndicator();
        });
    });
    connect(FLink, &TTargetLink::writeRefused, this, [this](quint64 total) { ShowWritesLost(total); });
}

void TMainForm::Timer1Timer() { FLink->tick(); }

// Start-up, in the documented order; steps that are platform facilities Qt does not have
// (tablet pen flags, on-screen keyboard type, full-screen icon) are left out.
void TMainForm::FormCreate()
{
    resize(width(), StartHeight);
    WireComms();
    WireSettingsFields();
    WireDesigner();
    // Start-up fills the design field by field: its history starts with the result.
    TDesignUndo::THold freshHistory(FDesigner->Undo());

    InitializeSettings();
    // Start-up's read of the library serves while the file is still the one it read.
    const TPreloadedApp* ahead = FPreloadedApp ? FPreloadedApp() : nullptr;
    const QString libraryNote = ahead ? FLibraryFile->OpenLibrary(ahead->Library) : FLibraryFile->OpenLibrary();
    if (!libraryNote.isEmpty()) FDialogs->showMessage(libraryNote);

    FComms->OnUnitListChange = [this](QObject*) { RunGuarded([this] { VexloCommsListChange(); }); };
    FComms->OnIPAddressChange = [this](QObject*, const QString&) {
        RunGuarded([this] { IPAddressChange(); });
    };
    FComms->RestartDiscovery();
    FLink->checkLANConnection();

    connect(qApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState s) { RunGuarded([this, s] { AppEvent(s); }); });

    QDir().mkpath(FDataFolder);

    FState.DesignMode = true;
    FPlayModeOptionsButton->hide();
    FStateBlock = WindowStateBlockName(FAppParam);
    if (StandAlone()) {
        LoadApp(FAppParam);
        FState.DesignMode = false;
    } else {
        RestoreWindowState();
    }

    SelectNone();
    UpdateTargetIPAddrDeviceDisplay();
    ResetControlsForMode();
    UpdateModeVisibility();
    if (StandAlone()) StartPlay();
    TShareDrawer::AttachTo(*this, FShareDrawer); // browsers: a view of the runtime of its own
    FormResize();
}

void TMainForm::InitializeSettings()
{
    FLink->clearTargetIPAddr();
    FState.DesignMode = true;
    FState.ControlNameCounter = 0;
    if (TTargetDeviceSelector* devices = FDevices.built()) devices->InitializeSelection();
    FFields->SetTargetSerial(QString());
    FFields->SetTargetNetbios(QString());
    FState.GridSize = NewAppGridSize;
    FFields->SetGridSize(NewAppGridSize);
    SetDesktopColor(NewAppDesktopColor);
    FDoneButton->hide();
    FPlayModeOptionsButton->hide();
    FFields->SetAppName(QString());
    FFields->SetUpdateInterval(NewAppUpdateInterval);
    FComms->SendDiscoveryRequest();
    FState.SelectedName.clear();
    FState.SelectedControl = nullptr;
    FState.AppModified = false; // last: setting the fields above counts as a change
}

void TMainForm::UpdateModeVisibility()
{
    const bool standAlone = !FState.DesignMode;
    const bool test = FState.TestMode;
    const bool design = !standAlone && !test && !FMovingControl;
    FAddButton->setVisible(design);
    FTestButton->setVisible(design);
    FSettingsButton->setVisible(design);
    FDoneButton->setVisible(!standAlone && (test || FMovingControl));
    FLogo->setVisible(standAlone || test);
    FPlayModeOptionsButton->setVisible(standAlone);
    FFields->SetStandAlone(standAlone);
}

void TMainForm::AddButtonClick() { FDesigner->AddOptions()->open(); }

void TMainForm::TestButtonClick()
{
    FState.TestMode = true;
    ResetControlsForMode();
    UpdateModeVisibility();
    StartPlay();
}

void TMainForm::DoneButtonClick()
{
    if (FState.TestMode) {
        LeaveTestMode();
        return;
    }
    EndMoveResize();
}

// Back to design: the link socket stays bound and the queue keeps its contents.
void TMainForm::LeaveTestMode()
{
    FState.TestMode = false;
    FBinding->StopPlay(); // the runtime stops Timer1 and the link
    SetCommsLoss(false);
    if (FWritesLostNotice) FWritesLostNotice->hide();
    SetDesktopLost(false);
    ResetControlsForMode();
    UpdateModeVisibility();
}

void TMainForm::ReturnToPlainDesignMode()
{
    LeaveTestMode();
    UpdateTargetIPAddrDeviceDisplay();
    SelectNone();
}

void TMainForm::CloseDrawersForLibraryAction()
{
    FLibraryList.close();
    FImport.close();
    FSettingsPage.close();
    FDesigner->AddOptionsHolder().close();
    FDesigner->EditOptionsHolder().close();
}


void TMainForm::SettingsButtonClick()
{
    FComms->EnableDiscovery();
    UpdateTargetIPAddrDeviceDisplay();
    ShowDesktopColorInBox();
    FSettingsPage->open();
}

void TMainForm::PlayModeOptionsButtonClick() { FSettingsPage->open(); }

void TMainForm::SettingsDoneButtonClick()
{
    FSettingsPage.close();
    FComms->DisableDiscovery();
    if (!FState.DesignMode) return;
    ApplyDesktopColorFromBox();
    update();
}

void TMainForm::AboutButtonClick() { FAbout->OpenAtWidth(qRound(double(FView->width()))); }

void TMainForm::ExitApplicationButtonClick()
{
    FDialogs->confirm(QStringLiteral("Exit Panelforge?"), QMessageBox::Ok | QMessageBox::Cancel,
                      QMessageBox::Cancel, [this](QMessageBox::StandardButton answer) {
                          if (answer != QMessageBox::Ok) return;
                          RemoveAllControls();
                          if (OnTerminate) OnTerminate();
                      });
}

void TMainForm::StartPlay()
{
    FAddButton->hide();
    FSettingsButton->hide();
    FTestButton->hide();
    FLogo->show();
    if (!StandAlone() && !FState.TestMode) return;
    FBinding->SetControls(DesignControlList());
    if (FWritesLostNotice) FWritesLostNotice->hide();
    FTraffic->restart(); // times and counters from here
    FRuntime->setUpdateInterval(FFields->UpdateInterval());
    // Starts the runtime: the link finds the target and Timer1's grid starts now.
    FBinding->PrepareRunMode(FFields->AppName(), CurrentSettings());
}

// The link holds the loss state; the panel follows it through commsLossChanged.
void TMainForm::SetCommsLoss(bool state) { FLink->setCommsLoss(state); }

// A write the link could not queue never reaches the unit: say so, and how many, until
// play stops, so a value on the desktop is not taken for one the unit has.
void TMainForm::ShowWritesLost(quint64 total)
{
    BuildCommsLossIndicator();
    FWritesLostNotice->setText(QStringLiteral("%1 value(s) not sent to the unit").arg(total));
    FWritesLostNotice->adjustSize();
    PlaceCommsLossIndicator();
    FWritesLostNotice->show();
    FWritesLostNotice->raise();
}

void TMainForm::ShowCommsLoss(bool shown)
{
    if (!shown && !FCommsLossIndicator) {
        SetDesktopLost(false);
        return;
    }
    BuildCommsLossIndicator();
    FCommsLossIndicator->setVisible(shown);
    if (shown) {
        FCommsLossGuidance->setText(CommsLossGuidanceText());
        FCommsLossGuidance->adjustSize();
        PlaceCommsLossIndicator();
        FCommsLossIndicator->raise();
        FCommsLossGuidance->raise();
        RaiseOpenDrawers(); // a drawer the user opened stays readable above the panel
    }
    FCommsLossGuidance->setVisible(shown);
    SetDesktopLost(shown);
}

QString TMainForm::CommsLossGuidanceText() const
{
    const QString serial = FFields->TargetSerial();
    const QString looking =
        serial.isEmpty() ? QStringLiteral("Looking for: no target device selected")
                         : QStringLiteral("Looking for: Sn %1 \"%2\"")
                               .arg(serial, FFields->TargetNetbios());
    const QString last = FLastTargetAddr.isEmpty() ? QStringLiteral("not found since the program started")
                                                   : FLastTargetAddr;
    const QString adapter = FComms->GetLocalAdapterName();
    return looking + QStringLiteral("\nLast address: ") + last + QStringLiteral("\nThis computer: ")
        + (adapter.isEmpty() ? QString() : adapter + u' ') + FLink->lanIPAddr()
        + QStringLiteral("\n") + FRuntime->lossGuidance();
}

// The fields follow the link's answer through targetDisplayChanged; the link's target serial
// follows the serial field as it changes.
void TMainForm::UpdateTargetIPAddrDeviceDisplay() { FLink->updateTargetIPAddrDeviceDisplay(); }

// The host address changed: the device list starts again and, while playing, the link
// socket moves to the new address (stand-alone mode included).
void TMainForm::IPAddressChange()
{
    if (TTargetDeviceSelector* devices = FDevices.built()) devices->VexloCommsListChange({});
    else UpdateTargetIPAddrDeviceDisplay(); // what the list's change asks for
    FLink->ipAddressChange(FState.Playing());
}

void TMainForm::TargetDeviceCombinedPanelClick()
{
    UpdateTargetIPAddrDeviceDisplay();
    FDevices->open();
}

void TMainForm::VexloCommsListChange()
{
    // A selector not built yet takes the table when it is.
    if (TTargetDeviceSelector* devices = FDevices.built()) devices->VexloCommsListChange(DiscoveredUnits(*FComms));
    else UpdateTargetIPAddrDeviceDisplay(); // what the list's change asks for
}

void TMainForm::FormResize()
{
    const int minWidth = LogoWidth + DoneWidth + 10;
    if (width() < minWidth) resize(minWidth, height());
    FState.DesktopCentreX = width() / 2;
    FState.DesktopCentreY = height() / 2;
    FDesigner->FitDesktop(); // the view's size, or the design's where it reaches further
    PlaceCommsLossIndicator();
}

void TMainForm::PlaceCommsLossIndicator()
{
    if (!FCommsLossIndicator) return;
    FCommsLossIndicator->move(FState.DesktopCentreX - FCommsLossIndicator->width() / 2,
                              FState.DesktopCentreY - FCommsLossIndicator->height() / 2);
    FCommsLossGuidance->move(FState.DesktopCentreX - FCommsLossGuidance->width() / 2,
                             FCommsLossIndicator->geometry().bottom() + 1);
    FWritesLostNotice->move(FState.DesktopCentreX - FWritesLostNotice->width() / 2,
                            height() - FWritesLostNotice->height() - 8);
}

void TMainForm::RaiseOpenDrawers()
{
    for (Drawer* d : findChildren<Drawer*>(Qt::FindDirectChildrenOnly))
        if (d->isOpen()) d->raise();
}

QList<Drawer*> TMainForm::BackKeyOrder() const
{
    return {FLibraryList.built(), FImport.built(), FDesigner->ColourSelectorHolder().built(),
            FDesigner->AddOptionsHolder().built(), FDeviceInfo.built(), FDesigner->EditOptionsHolder().built(),
            FSettingsPage.built()};
}

Drawer* TMainForm::AddOptions() const { return FDesigner->AddOptions(); }
Drawer* TMainForm::EditOptions() const { return FDesigner->EditOptions(); }
Drawer* TMainForm::ColourSelector() const { return FDesigner->ColourSelector(); }
Drawer* TMainForm::SettingsPage() const { return FSettingsPage.get(); }
Drawer* TMainForm::LibrarySelector() const { return FLibraryList.get(); }
Drawer* TMainForm::ImportSelector() const { return FImport.get(); }
Drawer* TMainForm::TargetDeviceSelector() const { return FDevices.get(); }
Drawer* TMainForm::DeviceInfoPage() const { return FDeviceInfo.get(); }
Drawer* TMainForm::AboutPage() const { return FAbout.get(); }

bool TMainForm::BackKey()
{
    for (Drawer* d : BackKeyOrder()) {
        if (d && d->isOpen()) {
            d->close();
            return true;
        }
    }
    return false;
}

void TMainForm::AppEvent(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive) FComms->EnableDiscovery();
    update();
}

void TMainForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RunGuarded([this] { FormResize(); });
}

void TMainForm::keyReleaseEvent(QKeyEvent* event)
{
    // Qt's Back key is the hardware key of phones; Escape is its desktop counterpart.
    if ((event->key() == Qt::Key_Back || event->key() == Qt::Key_Escape) && BackKey()) {
        event->accept();
        return;
    }
    QWidget::keyReleaseEvent(event);
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    emit windowClosing();
    RunGuarded([this] { SaveWindowState(); });
    QWidget::closeEvent(event);
}

// --- the open design -------------------------------------------------------------------

QList<QGraphicsWidget*> TMainForm::DesignControlList() const { return FDesigner->DesignControlList(); }

void TMainForm::CreateControl(const TControlRec& rec) { FDesigner->Factory().CreateControl(rec); }

QList<TControlRec> TMainForm::CaptureDesignControls() const
{
    return FDesigner->CaptureDesignControls();
}

void TMainForm::RemoveAllControls() { FDesigner->Factory().RemoveAllControls(); }

void TMainForm::ResetControlsForMode() { FDesigner->Factory().ResetControlsForMode(); }

void TMainForm::SelectNone() { FDesigner->Editor().SelectControl(QString()); }

void TMainForm::EndMoveResize() { FDesigner->Editor().EndMoveResize(); }

TAlphaColor TMainForm::DesktopColor() const { return FDesigner->Desktop()->FillColor(); }

void TMainForm::SetDesktopColor(TAlphaColor colour)
{
    FDesigner->Desktop()->SetFillColor(colour);
    FDesktopColorBox->SetColour(colour);
}

// The box shows the desktop's colour made opaque; the desktop takes it only on Done.
void TMainForm::ShowDesktopColorInBox() { FDesktopColorBox->SetColour(DesktopColor() | 0xFF000000u); }

void TMainForm::ApplyDesktopColorFromBox()
{
    if (FDesktopColorBox->Colour() == DesktopColor()) return;
    FDesigner->Desktop()->SetFillColor(FDesktopColorBox->Colour());
    FState.AppModified = true; // saved with the APP
}

void TMainForm::SetDesktopLost(bool lost)
{
    FDesigner->Desktop()->setOpacity(lost ? 0.2 : 1.0);
    FDesigner->Desktop()->setEnabled(!lost);
}

TColourBox* TMainForm::DesktopColorBox() const { return FDesktopColorBox; }
