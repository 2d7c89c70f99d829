#include "app/Application.h"

#include "app/AboutPage.h"
#include "app/AfterFirstPaint.h"
#include "app/AppIcon.h"
#include "app/CommandLine.h"
#include "app/HistoryCommand.h"
#include "app/ErrorReport.h"
#include "app/FirstRun.h"
#include "app/PlatformWarmUp.h"
#include "app/MainForm.h"
#include "app/ServeCommand.h"
#include "app/TrafficLogWriter.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"
#include "designer/Dialogs.h"
#include "library/AppFiles.h"
#include "library/DemoLibrary.h"
#include "library/PreloadedApp.h"
#include "core/WindowState.h"

#include <QDesktopServices>
#include <QFile>
#include <QFontDatabase>
#include <QGraphicsView>
#include <QSocketNotifier>
#include <QUrl>

#include <functional>
#include <memory>
#include <future>
#include <thread>

#include <cstdio>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {
int g_signalPipe[2] = {-1, -1};

#ifdef Q_OS_UNIX
void OnQuitSignal(int)
{
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(g_signalPipe[1], &b, 1);
}
#endif

void DrainQuitSignal()
{
#ifdef Q_OS_UNIX
    char b;
    [[maybe_unused]] const auto n = ::read(g_signalPipe[0], &b, 1);
#endif
}

QSocketNotifier* InstallQuitSignals()
{
#ifdef Q_OS_UNIX
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalPipe) != 0) return nullptr;
    struct sigaction sa = {};
    sa.sa_handler = OnQuitSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    return new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, qApp);
#else
    return nullptr;
#endif
}

// Loading the fonts' configuration is the largest single step before the first frame. The
// system's part needs no application object, so it starts first and runs beside the
// application's construction (which mostly waits on the display); Qt's font database, which
// needs the application, is filled next, beside the building of the window, which shapes no
// text until its header. QFontDatabase locks itself, so text shaped earlier waits for it.
//
// The played APP is read on the same thread, after the fonts: with one thread beside it, the
// main thread keeps a core of its own (on two cores, a second thread started here took it
// from the main thread for up to 4 ms), and both are done long before the application is.
struct TFontWarmUp
{
    // Before the application object; `then` runs on the thread after the fonts' configuration.
    explicit TFontWarmUp(std::function<void()> then)
        : System([this, then = std::move(then)] {
              LoadSystemFontConfiguration();
              Loaded.set_value();
              if (then) then();
          })
    {
    }
    ~TFontWarmUp()
    {
        if (System.joinable()) System.join();
    }
    std::promise<void> Loaded;
    std::shared_future<void> Done = Loaded.get_future().share();
    std::thread System;
};
// Once the application object exists, and gone before it is. The header's wordmark, the
// first text the window draws, is drawn here too.
struct TFontDatabaseWarmUp
{
    explicit TFontDatabaseWarmUp(TFontWarmUp& system)
        : Thread([this, &system] {
              system.Done.wait(); // one load, not two racing
              QFontDatabase::families();
              Wordmark.set_value(PanelforgeWordmarkImage(HeaderWordmarkHeight, Qt::white));
          })
    {
    }
    ~TFontDatabaseWarmUp() { Thread.join(); }
    std::promise<QImage> Wordmark;
    std::thread Thread;
};
// The same for the session bus, which the window's first widget text waits for.
struct TSessionBusWarmUp
{
    std::thread Thread{[] { ConnectSessionBus(); }};
    ~TSessionBusWarmUp() { Thread.join(); }
};
} // namespace

int RunPanelforge(int argc, char** argv)
{
    // The command line is read before any application object exists: help, version, a wrong
    // option and the library options must work where no display is.
    GuardStandardStreams();
    QStringList args;
    for (int i = 0; i < argc; ++i) args << QString::fromLocal8Bit(argv[i]);
    if (IsServeCommand(args)) return RunServe(argc, argv, args); // no display: ServeCommand.h
    if (IsHistoryCommand(args)) {
        QCoreApplication app(argc, argv);
        return RunHistoryCommand(args, QString(), stdout, stderr);
    }
    const TCommandLine commandLine = ParseCommandLine(args);
    if (commandLine.Action != TCommandLine::Window) {
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("Panelforge"));
        QCoreApplication::setApplicationVersion(QStringLiteral(PANELFORGE_VERSION));
        return RunCommandLineVerb(commandLine, QCoreApplication::applicationFilePath(), stdout, stderr);
    }

    // The APP played stand-alone is read from the library beside the building of the
    // application (its data folder needs no application object), after the fonts.
    std::packaged_task<TPreloadedApp()> preload;
    std::shared_future<TPreloadedApp> preloaded;
    if (!commandLine.AppParam.isEmpty()) {
        preload = std::packaged_task<TPreloadedApp()>(
            [folder = DataFolder(), app = commandLine.AppParam] { return PreloadApp(folder, app); });
        preloaded = preload.get_future().share();
    }
    TFontWarmUp fonts([&preload] {
        if (preload.valid()) preload();
    });
    PanelforgeApplication app(argc, argv);
    TFontDatabaseWarmUp fontDatabase(fonts);
    const TSessionBusWarmUp sessionBus;
    QApplication::setApplicationName(QLatin1String(WindowClassName)); // also the X11 window class
    QApplication::setApplicationVersion(QStringLiteral(PANELFORGE_VERSION));
    // The icon (set after the first frame: its eight pictures are read then) and the desktop
    // id tie the window to the installed desktop entry (Wayland matches windows to entries by
    // the id, X11 by the window class, which is the name).
    QGuiApplication::setDesktopFileName(QLatin1String(DesktopAppId));
    SetShellOpenHandler([](const QString& target) {
        QDesktopServices::openUrl(QUrl::fromUserInput(target));
    });
    bool librarySeeded = false;
    if (commandLine.SeedDemo) RunGuarded([&librarySeeded] { librarySeeded = SeedDemoLibrary(); });

    // The traffic log is opened before anything is sent, so it holds the first datagram too.
    QFile trafficLog;
    if (!commandLine.TrafficLog.isEmpty()) {
        const QString error = OpenTrafficLogFile(trafficLog, commandLine.TrafficLog);
        if (!error.isEmpty()) {
            std::fprintf(stderr, "panelforge: cannot write the traffic log %s: %s\n",
                         qPrintable(commandLine.TrafficLog), qPrintable(error));
            return 1;
        }
    }

    // Discovery starts before the window and ends after it; so does the link socket.
    VexloComms comms;
    TUdpLinkTransport linkSocket;

    TMainForm::Options options;
    options.AppParam = commandLine.AppParam;
    options.Comms = &comms;
    options.LinkTransport = &linkSocket;
    if (trafficLog.isOpen()) options.TrafficLog = &trafficLog;
    options.HeaderWordmark = [wordmark = fontDatabase.Wordmark.get_future().share()] { return wordmark.get(); };
    if (preloaded.valid()) options.PreloadedApp = [preloaded] { return &preloaded.get(); };
    TMainForm form(options);
    RunGuarded([&] { OpenDemoOnFirstRun(form, librarySeeded); });
    MessageBoxDialogs reportDialogs(&form);
    PanelforgeApplication::setReportDialogs(&reportDialogs);
    AfterFirstPaint(form.DesktopView()->viewport(), [] { QApplication::setWindowIcon(PanelforgeIcon()); });
    form.show();
    // A terminate or interrupt signal closes the window like the user would, so the workspace
    // is kept.
    QSocketNotifier* quitNotifier = InstallQuitSignals();
    if (quitNotifier)
        QObject::connect(quitNotifier, &QSocketNotifier::activated, &form, [&form] {
            DrainQuitSignal();
            form.close();
        });
    const int rc = app.exec();
    PanelforgeApplication::setReportDialogs(nullptr);
    linkSocket.close();
    return rc;
}
