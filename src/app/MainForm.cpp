#include "app/MainForm.h"

#include "app/ErrorReport.h"
#include "app/LibrarySelector.h"
#include "app/SettingsPage.h"
#include "designer/Dialogs.h"
#include "designer/Drawer.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
constexpr int LogoWidth = 205;
constexpr int DoneWidth = 65;
constexpr int DesignedWidth = 436;
constexpr int StartHeight = 560;

QPushButton* ToolbarButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setFixedHeight(40);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}
} // namespace

TMainForm::TMainForm(const Options& options, QWidget* parent)
    : QWidget(parent), FAppParam(options.AppParam)
{
    if (options.Dialogs) {
        FDialogs = options.Dialogs;
    } else {
        FOwnDialogs = std::make_unique<MessageBoxDialogs>(this);
        FDialogs = FOwnDialogs.get();
    }
    setWindowTitle(QStringLiteral("Panelforge"));
    resize(DesignedWidth, 700);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    BuildHeader();
    column->addWidget(FHeader);
    BuildDesktop();
    column->addWidget(FView, 1);
    BuildCommsLossIndicator();
    BuildDrawers();

    OnTerminate = [] { QApplication::quit(); };
    FTimer1.setInterval(20);
    FTimer1.setTimerType(Qt::PreciseTimer);

    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildHeader()
{
    FHeader = new QWidget(this);
    FHeader->setObjectName(QStringLiteral("MainformHeaderPanel"));
    FHeader->setFixedHeight(HeaderHeight);
    FHeader->setAttribute(Qt::WA_StyledBackground, true);
    FHeader->setStyleSheet(QStringLiteral(
        "#MainformHeaderPanel { background: #2f3640; }"
        "#MainformHeaderPanel QPushButton { color: white; font-size: 13pt; font-weight: bold;"
        "  padding: 0 10px; border: none; }"
        "#MainformHeaderPanel QPushButton:hover { background: #3d4652; }"
        "#MainformHeaderPanel QToolButton { border: none; color: white; }"
        "#KestruneLogo { color: white; font-size: 20pt; font-weight: bold; }"));
    auto* row = new QHBoxLayout(FHeader);
    row->setContentsMargins(4, 0, 4, 0);
    row->setSpacing(2);

    FLogo = new QLabel(QStringLiteral("Panelforge"), FHeader);
    FLogo->setObjectName(QStringLiteral("KestruneLogo"));
    FLogo->setFixedWidth(LogoWidth);
    FLogo->setTextFormat(Qt::PlainText);
    row->addWidget(FLogo);

    FAddButton = ToolbarButton(QStringLiteral("ADD"), QStringLiteral("AddButton"), FHeader);
    row->addWidget(FAddButton);
    row->addStretch(1);

    FPlayModeOptionsButton = new QToolButton(FHeader);
    FPlayModeOptionsButton->setObjectName(QStringLiteral("PlayModeOptionsButton"));
    FPlayModeOptionsButton->setFixedSize(48, 48);
    FPlayModeOptionsButton->setText(QStringLiteral("\u22EE")); // a "details" glyph
    FPlayModeOptionsButton->setStyleSheet(QStringLiteral("font-size: 22pt;"));
    FPlayModeOptionsButton->setToolTip(QStringLiteral("Options"));
    row->addWidget(FPlayModeOptionsButton);

    FDoneButton = ToolbarButton(QStringLiteral("DONE"), QStringLiteral("DoneButton"), FHeader);
    FDoneButton->setFixedWidth(DoneWidth);
    row->addWidget(FDoneButton);
    FTestButton = ToolbarButton(QStringLiteral("Test"), QStringLiteral("TestButton"), FHeader);
    row->addWidget(FTestButton);
    FSettingsButton =
        ToolbarButton(QStringLiteral("Settings"), QStringLiteral("SettingsButton"), FHeader);
    row->addWidget(FSettingsButton);

    auto guarded = [](auto fn) { return [fn] { RunGuarded(fn); }; };
    connect(FAddButton, &QPushButton::clicked, this, guarded([this] { AddButtonClick(); }));
    connect(FTestButton, &QPushButton::clicked, this, guarded([this] { TestButtonClick(); }));
    connect(FDoneButton, &QPushButton::clicked, this, guarded([this] { DoneButtonClick(); }));
    connect(FSettingsButton, &QPushButton::clicked, this,
            guarded([this] { SettingsButtonClick(); }));
    connect(FPlayModeOptionsButton, &QToolButton::clicked, this,
            guarded([this] { PlayModeOptionsButtonClick(); }));
}

void TMainForm::BuildDesktop()
{
    FScene = new QGraphicsScene(this);
    FView = new QGraphicsView(FScene, this);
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
    FCommsLossIndicator = new QFrame(this);
    FCommsLossIndicator->setObjectName(QStringLiteral("CommsLossIndicator"));
    FCommsLossIndicator->setFixedSize(257, 81);
    FCommsLossIndicator->setStyleSheet(QStringLiteral(
        "#CommsLossIndicator { background: white; border: 3px solid red; }"
        "#CommsLossIndicator QLabel { color: black; border: none; }"));
    auto* lines = new QVBoxLayout(FCommsLossIndicator);
    auto* l1 = new QLabel(QStringLiteral("COMMUNICATIONS ERROR !"), FCommsLossIndicator);
    auto* l2 = new QLabel(QStringLiteral("Attempting to re-connect."), FCommsLossIndicator);
    QFont f = l1->font();
    f.setBold(true);
    f.setPointSize(12);
    l1->setFont(f);
    for (QLabel* l : {l1, l2}) {
        l->setAlignment(Qt::AlignCenter);
        l->setTextFormat(Qt::PlainText);
        lines->addWidget(l);
    }
    FCommsLossIndicator->hide();
}

void TMainForm::BuildDrawers()
{
    FAddOptions = new Drawer(QStringLiteral("ADD a Control"), 217, Drawer::LeftSide, this);
    FEditOptions = new Drawer(QStringLiteral("Edit Options"), 320, Drawer::RightSide, this);
    FColourSelector = new Drawer(QStringLiteral("Colour Selector"), 320, Drawer::RightSide, this);
    FSettings = new TSettingsPage(this);
    FSettingsPage = FSettings;
    FLibrary = new TLibrarySelector(this);
    FLibrarySelector = FLibrary;
    FImportSelector = new Drawer(QStringLiteral("APP File Import"), 250, Drawer::RightSide, this);
    FTargetDeviceSelector =
        new Drawer(QStringLiteral("Target Device"), 360, Drawer::RightSide, this);
    FDeviceInfoPage =
        new Drawer(QStringLiteral("Device Information"), 250, Drawer::RightSide, this);
    FAboutPage = new Drawer(QStringLiteral("Panelforge"), 433, Drawer::LeftSide, this);

    connect(FSettings->ExitApplicationButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { ExitApplicationButtonClick(); }); });
}

// Start-up, in the documented order; steps that are platform facilities Qt does not have
// (tablet pen flags, on-screen keyboard type, full-screen icon) are left out.
void TMainForm::FormCreate()
{
    FCommsLossIndicator->hide();
    resize(width(), StartHeight);
    InitializeSettings();
    FState.DesignMode = true;
    FPlayModeOptionsButton->hide();
    if (StandAlone()) FState.DesignMode = false;
    UpdateModeVisibility();
    if (StandAlone()) StartPlay();
    FormResize();
}

void TMainForm::InitializeSettings()
{
    FState.AppModified = false;
    FState.DesignMode = true;
    FState.ControlNameCounter = 0;
    FState.GridSize = NewAppGridSize;
    FDoneButton->hide();
    FPlayModeOptionsButton->hide();
    FState.SelectedName.clear();
    FState.SelectedControl = nullptr;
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
    FSettings->ShowGroupsFor(standAlone);
}

void TMainForm::AddButtonClick() { FAddOptions->open(); }

void TMainForm::TestButtonClick()
{
    FState.TestMode = true;
    UpdateModeVisibility();
    StartPlay();
}

void TMainForm::DoneButtonClick()
{
    if (FState.TestMode) {
        LeaveTestMode();
        return;
    }
    FMovingControl = false;
    UpdateModeVisibility();
}

void TMainForm::LeaveTestMode()
{
    FTimer1.stop();
    FState.TestMode = false;
    SetCommsLoss(false);
    UpdateModeVisibility();
}

void TMainForm::SettingsButtonClick() { FSettingsPage->open(); }

void TMainForm::PlayModeOptionsButtonClick() { FSettingsPage->open(); }

void TMainForm::ExitApplicationButtonClick()
{
    FDialogs->confirm(QStringLiteral("Exit Panelforge?"), QMessageBox::Ok | QMessageBox::Cancel,
                      QMessageBox::Cancel, [this](QMessageBox::StandardButton answer) {
                          if (answer != QMessageBox::Ok) return;
                          if (OnTerminate) OnTerminate();
                      });
}

void TMainForm::StartPlay()
{
    FAddButton->hide();
    FSettingsButton->hide();
    FTestButton->hide();
    FLogo->show();
    if (StandAlone() || FState.TestMode) FTimer1.start();
}

void TMainForm::SetCommsLoss(bool state)
{
    if (state == FCommsLossIndicator->isVisible()) return;
    FCommsLossIndicator->setVisible(state);
    if (state) FCommsLossIndicator->raise();
}

void TMainForm::FormResize()
{
    const int minWidth = LogoWidth + DoneWidth + 10;
    if (width() < minWidth) resize(minWidth, height());
    FState.DesktopCentreX = width() / 2;
    FState.DesktopCentreY = height() / 2;
    PlaceCommsLossIndicator();
}

void TMainForm::PlaceCommsLossIndicator()
{
    FCommsLossIndicator->move(FState.DesktopCentreX - FCommsLossIndicator->width() / 2,
                              FState.DesktopCentreY - FCommsLossIndicator->height() / 2);
}

QList<Drawer*> TMainForm::BackKeyOrder() const
{
    return {FLibrarySelector, FImportSelector, FColourSelector, FAddOptions,
            FDeviceInfoPage,  FEditOptions,    FSettingsPage};
}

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
    Q_UNUSED(state);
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
    QWidget::closeEvent(event);
}
