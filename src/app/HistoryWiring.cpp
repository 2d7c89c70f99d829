/*
 * Sets up history recording for a window: it reads the saved settings, builds the writer and the
 * recorder that feeds it from the play runtime, and starts the writer. The History drawer is built
 * only when first needed by FPage.Make, which passes it the APP name, captions and notice text
 * kept here, so changes made before the drawer exists are not lost. Writer state changes and
 * set-aside files reach a label at the foot of the window, the runtime's note and the drawer if it
 * is built. designChanged runs once at construction and again on each play start to refresh the
 * APP name and captions.
 */
#include "app/HistoryWiring.h"

#include "app/HistoryPage.h"
#include "designer/Dialogs.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryWriter.h"
#include "play/PlayRuntime.h"

#include <QCheckBox>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QSettings>
#include <QShortcut>

namespace {
// The program-wide settings store, read at construction and written by setRecording.
QSettings ProgramSettings() { return QSettings(QStringLiteral("Kestrune"), QStringLiteral("Panelforge")); }
} // namespace

THistoryWiring::THistoryWiring(QWidget& window, TPlayRuntime& runtime, const QString& dataFolder,
                               IDialogs& dialogs)
    : QObject(&window), FWindow(window), FRuntime(runtime), FDialogs(dialogs), FDataFolder(dataFolder)
{
    FSettings = THistorySettings::read(ProgramSettings());
    QString serverError;
    THistoryWriterOptions options = FSettings.writerOptions(dataFolder, &serverError);
    FWriter = std::make_unique<THistoryWriter>(options);
    FRecorder = std::make_unique<THistoryRecorder>(runtime, *FWriter);
    FRecorder->setStation(FSettings.stationTag());
    // Recording stays off when the settings turn it off or when the database setting gave an
    // error.
    FRecorder->setEnabled(FSettings.Record && serverError.isEmpty());
    FWriter->start();

    // The drawer is built on first open (start-up builds only what the first frame shows).
    FPage.Make = [this, server = options.Server, file = options.File] {
        auto* page = new THistoryPage(&FWindow);
        page->setStoreOpener([server, file](THistoryStore& s) {
            if (server) return s.openServer(*server, true);
            // A history file that does not exist yet gives no store rather than being opened.
            return QFileInfo::exists(file) && s.openFile(file, true);
        });
        page->setApp(FAppName, FCaptions);
        page->setNotice(FNoticeText);
        return page;
    };

    FNotice = new QLabel(&window);
    FNotice->setObjectName(QStringLiteral("HistoryNotice"));
    FNotice->setStyleSheet(QStringLiteral("background: #fff3cd; color: #5c4400; border: 1px solid #d9b64a; padding: 3px;"));
    FNotice->setWordWrap(true);
    FNotice->hide();
    // Watches the window's resizes so that a visible notice stays at the bottom left.
    window.installEventFilter(this);

    connect(FWriter.get(), &THistoryWriter::stateChanged, this, &THistoryWiring::showState);
    connect(FWriter.get(), &THistoryWriter::fileSetAside, this, [this](const QString& f, const QString& aside) {
        const QString text = QStringLiteral("The history file %1 was damaged. It was set aside as %2 and a new one "
                                            "was started.")
                                 .arg(QFileInfo(f).fileName(), QFileInfo(aside).fileName());
        FRuntime.note(text);
        FNoticeText = text;
        if (THistoryPage* page = FPage.built()) page->setNotice(text);
        FDialogs.showMessage(text);
    });
    // A database setting error shows at start-up as a Paused notice.
    if (!serverError.isEmpty())
        showState(THistoryWriter::Paused, QStringLiteral("History not recorded: History/Database: %1").arg(serverError));

    connect(&runtime, &TPlayRuntime::playStarted, this, &THistoryWiring::designChanged);
    designChanged();

    auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), &window);
    // The same key opens the drawer when it is closed and closes it when it is open.
    connect(key, &QShortcut::activated, this, [this] { FPage.isOpen() ? FPage.close() : FPage->open(); });
}

void THistoryWiring::AddSwitchTo(QWidget* panel)
{
    // Without a layout nothing is added and FSwitch stays null, which setRecording allows for.
    if (!panel->layout()) return;
    FSwitch = new QCheckBox(QStringLiteral("Record history"), panel);
    FSwitch->setObjectName(QStringLiteral("RecordHistory"));
    FSwitch->setToolTip(QStringLiteral("Keep every value played, for the History drawer and --history"));
    FSwitch->setChecked(FSettings.Record);
    panel->layout()->addWidget(FSwitch);
    connect(FSwitch, &QCheckBox::toggled, this, &THistoryWiring::setRecording);
    auto* button = new QPushButton(QStringLiteral("History"), panel);
    button->setObjectName(QStringLiteral("HistoryButton"));
    button->setToolTip(QStringLiteral("Trends of the values played (Ctrl+H)"));
    button->setMinimumHeight(34);
    panel->layout()->addWidget(button);
    connect(button, &QPushButton::clicked, this, [this] { FPage->open(); });
}

THistoryWiring::~THistoryWiring()
{
    // The recorder goes before the writer it hands batches to.
    FRecorder.reset();
    FWriter.reset();
}

void THistoryWiring::setRecording(bool on)
{
    FSettings.Record = on;
    QSettings s = ProgramSettings();
    s.setValue(QStringLiteral("History/Record"), on);
    FRecorder->setEnabled(on);
    // Setting the switch only when it differs keeps its toggled signal from calling back here in a
    // loop.
    if (FSwitch && FSwitch->isChecked() != on) FSwitch->setChecked(on);
}

void THistoryWiring::designChanged()
{
    FCaptions.clear();
    for (const TPlayControl& c : FRuntime.controls())
        if (c.bound()) FCaptions.append({c.VarRef, c.Rec.Text});
    FAppName = FRuntime.appName();
    if (THistoryPage* page = FPage.built()) page->setApp(FAppName, FCaptions);
}

void THistoryWiring::showState(int state, const QString& text)
{
    // Only Paused and Buffering show text; any other state clears the notice.
    const bool trouble = state == THistoryWriter::Paused || state == THistoryWriter::Buffering;
    const QString shown = trouble ? text : QString();
    // An unchanged state returns early, so repeated signals do not repeat the runtime note.
    if (FNotice->text() == shown && FNotice->isVisible() == trouble) return;
    FNotice->setText(shown);
    FNotice->setVisible(trouble);
    FNoticeText = shown;
    if (THistoryPage* page = FPage.built()) page->setNotice(shown);
    if (trouble) {
        FRuntime.note(text);
        placeNotice();
        FNotice->raise();
    } else {
        FRuntime.note(QStringLiteral("History recording"));
    }
}

void THistoryWiring::placeNotice()
{
    // Width is the window minus 16, capped at 420 and at least 100: a 300-wide window gives 284,
    // and an 80-wide one gives 100.
    const int w = std::min(FWindow.width() - 16, 420);
    FNotice->setFixedWidth(std::max(100, w));
    FNotice->adjustSize();
    // Placed 8 px from the left and bottom edges, using the height that adjustSize gave for the
    // wrapped text.
    FNotice->move(8, FWindow.height() - FNotice->height() - 8);
}

bool THistoryWiring::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FWindow && event->type() == QEvent::Resize && FNotice->isVisible()) placeNotice();
    return QObject::eventFilter(watched, event);
}
