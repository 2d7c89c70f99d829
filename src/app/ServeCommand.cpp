/*
 * Runs the headless serve mode. It parses the options, then starts a QCoreApplication whose SIGINT
 * and SIGTERM arrive through a signalfd and quit the loop. Next it loads the named APP from the
 * library into a collecting sink, builds the comms, link transport and play runtime, and starts a
 * share service for browsers. After printing the service's two links, it runs the event loop until
 * a quit signal, then stops the runtime and then the share service. Each failure before the loop
 * writes one line to stderr and returns a non-zero status.
 */
#include "app/ServeCommand.h"

#include "app/CommandLine.h"
#include "app/ShareModule.h"
#include "comms/HostNetwork.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"
#include "library/DemoLibrary.h"
#include "library/Library.h"
#include "library/LibraryFormat.h"
#include "play/PlayRuntime.h"
#include "play/ShareService.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <sys/signalfd.h>
#include <unistd.h>

namespace {

struct TServeOptions
{
    QString App;
    quint16 Port = TShareService::DefaultPort;
    QString Bind; // empty: the adapter the link uses
    bool NewLinks = false;
    bool SeedDemo = false;
    QString Cert, Key; // both or neither: HTTPS
};

// Starts at 1 to skip the program name. Each flag is matched exactly, a repeated flag keeps its
// last value, and an unknown argument fails the whole parse.
std::optional<TServeOptions> ParseServe(const QStringList& args, QString& error)
{
    TServeOptions o;
    bool haveApp = false;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        // Steps i past the value it returns, so the value is never read as a flag. A flag given
        // last, with no value, sets error.
        auto value = [&](const char* name) -> std::optional<QString> {
            if (i + 1 >= args.size()) {
                error = QStringLiteral("%1 needs a value").arg(QLatin1String(name));
                return std::nullopt;
            }
            return args[++i];
        };
        if (a == QLatin1String("--serve")) {
            const auto v = value("--serve");
            if (!v) return std::nullopt;
            o.App = *v;
            haveApp = true;
        } else if (a == QLatin1String("--port")) {
            const auto v = value("--port");
            if (!v) return std::nullopt;
            bool ok = false;
            const uint port = v->toUInt(&ok);
            // For example, "--port 0", "--port 70000" and "--port x" are refused, while "--port
            // 8080" is stored.
            if (!ok || port == 0 || port > 65535) {
                error = QStringLiteral("--port: \"%1\" is not a port (1..65535)").arg(*v);
                return std::nullopt;
            }
            o.Port = quint16(port);
        } else if (a == QLatin1String("--bind")) {
            const auto v = value("--bind");
            if (!v) return std::nullopt;
            o.Bind = *v;
        } else if (a == QLatin1String("--new-links")) {
            o.NewLinks = true;
        } else if (a == QLatin1String("--cert") || a == QLatin1String("--key")) {
            const auto v = value(a == QLatin1String("--cert") ? "--cert" : "--key");
            if (!v) return std::nullopt;
            (a == QLatin1String("--cert") ? o.Cert : o.Key) = *v;
        } else if (a == QLatin1String("--seed-demo-library")) {
            o.SeedDemo = true;
        } else {
            error = QStringLiteral("--serve does not take \"%1\"").arg(a);
            return std::nullopt;
        }
    }
    // "--serve" followed by an empty name is refused like a missing one.
    if (!haveApp || o.App.isEmpty()) {
        error = QStringLiteral("--serve needs an APP name");
        return std::nullopt;
    }
    // Exactly one of the two is an error; both or neither passes.
    if (o.Cert.isEmpty() != o.Key.isEmpty()) {
        error = QStringLiteral("--cert and --key go together");
        return std::nullopt;
    }
    return o;
}

// SIGINT and SIGTERM arrive as readable data on a descriptor the event loop watches.
QSocketNotifier* WatchQuitSignals(QObject* parent)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    // The signals are blocked so they reach only the signalfd, not their default handlers.
    if (sigprocmask(SIG_BLOCK, &set, nullptr) != 0) return nullptr;
    const int fd = signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    if (fd < 0) return nullptr;
    auto* n = new QSocketNotifier(fd, QSocketNotifier::Read, parent);
    QObject::connect(n, &QSocketNotifier::activated, parent, [fd] {
        signalfd_siginfo info;
        // The descriptor is non-blocking, so every queued record is read until none is left, then
        // the loop is told to quit.
        while (::read(fd, &info, sizeof info) == sizeof info) {
        }
        QCoreApplication::quit();
    });
    return n;
}

void Line(FILE* f, const QString& text)
{
    // Each line is flushed at once, so a process reading a pipe sees the links and messages as
    // they are written.
    std::fprintf(f, "%s\n", qPrintable(text));
    std::fflush(f);
}

} // namespace

// Matches --serve anywhere on the command line.
bool IsServeCommand(const QStringList& args) { return args.contains(QLatin1String("--serve")); }

int RunServe(int argc, char** argv, const QStringList& args)
{
    QString error;
    const auto options = ParseServe(args, error);
    if (!options) {
        Line(stderr, QStringLiteral("panelforge: ") + error);
        return ExitUsage;
    }
    // Signals are blocked before any thread exists, so none of them takes the default action.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Panelforge"));
    WatchQuitSignals(&app);

    TCollectingSink design;
    try {
        // Seeding runs before the read, so a library made here is the one that is read.
        if (options->SeedDemo) SeedDemoLibrary();
        TLibrary library;
        if (!library.ReadLibrary()) {
            Line(stderr, QStringLiteral("panelforge: no library at %1").arg(library.path()));
            return 1;
        }
        // A non-empty message from the load means the APP could not be loaded.
        if (!library.LoadAppFromLibrary(options->App, design).isEmpty()) {
            Line(stderr, QStringLiteral("panelforge: \"%1\" is not an APP of the library").arg(options->App));
            return 1;
        }
    } catch (const std::exception& e) {
        Line(stderr, QStringLiteral("panelforge: cannot read the library: %1").arg(QString::fromLocal8Bit(e.what())));
        return 1;
    }

    // Declared before the runtime, so these outlive it and are destroyed after it.
    VexloComms comms;
    TUdpLinkTransport linkSocket;
    TPlayRuntime runtime(comms, linkSocket);
    QObject::connect(&runtime, &TPlayRuntime::noted, &app, [](const QString& text) { Line(stderr, QStringLiteral("panelforge: ") + text); });
    QObject::connect(&runtime, &TPlayRuntime::commsLossChanged, &app, [](bool lost) {
        Line(stderr, lost ? QStringLiteral("panelforge: the unit does not answer") : QStringLiteral("panelforge: the unit answers again"));
    });

    QSettings settings(QStringLiteral("Kestrune"), QStringLiteral("Panelforge"));
    // Ended before the runtime it views.
    const std::unique_ptr<TShareService> share(NewShareService(runtime, &settings, nullptr, &error));
    if (!share) {
        Line(stderr, QStringLiteral("panelforge: ") + error);
        return 1;
    }

    // The address the links name: the one given, or the adapter the link to the unit uses.
    const QString hostAddress = LocalIPFromQuery(SystemHostNetwork().QueryAdapters());
    QString bind = options->Bind;
    QString linkHost;
    // With no --bind, the host's address is used, and failing that there is nothing to serve on.
    if (bind.isEmpty()) {
        bind = hostAddress;
        if (share->bindKind(bind) == TShareService::TBind::Invalid) {
            Line(stderr, QStringLiteral("panelforge: no network adapter with an IPv4 address to serve on"));
            return 1;
        }
    } else if (const TShareService::TBind kind = share->bindKind(bind); kind == TShareService::TBind::Invalid) {
        Line(stderr, QStringLiteral("panelforge: --bind: \"%1\" is not an IP address").arg(options->Bind));
        return 1;
    } else if (kind == TShareService::TBind::Every) {
        linkHost = hostAddress;
    }

    // Renewing happens before TLS and start, so the links printed below are the new ones.
    if (options->NewLinks) share->renewLinks();
    if (!options->Cert.isEmpty() && !share->setTls(options->Cert, options->Key, &error)) {
        Line(stderr, QStringLiteral("panelforge: ") + error);
        return 1;
    }
    // The client limit comes from the saved settings, with the service's default when it is unset.
    const int maxClients = settings.value(TShareService::MaxClientsKey, TShareService::DefaultMaxClients).toInt();
    if (!share->start(bind, options->Port, maxClients, linkHost, &error)) {
        Line(stderr, QStringLiteral("panelforge: ") + error);
        return 1;
    }
    // As the window does at start: discovery runs, the link knows the host's address and
    // follows it when it changes, and the program setting for writes applies.
    comms.OnIPAddressChange = [&runtime](QObject*, const QString&) { runtime.link().ipAddressChange(runtime.isPlaying()); };
    QObject::connect(&runtime.link(), &TTargetLink::lanConnectionMissing, &app,
                     [](const QString& message) { Line(stderr, QStringLiteral("panelforge: ") + message.simplified()); });
    comms.RestartDiscovery();
    runtime.link().checkLANConnection();
    runtime.setSendWritesAtOnce(settings.value(QStringLiteral("Link/SendWritesAtOnce"), false).toBool());
    // If the loaded design carries no name, the name given on the command line is used.
    runtime.setDesign(design.appName.isEmpty() ? options->App : design.appName, design.settings, design.controls);
    runtime.setTargetSerial(design.settings.TargetSerial);
    runtime.setUpdateInterval(design.settings.UpdateInterval);
    runtime.start();

    Line(stdout, QStringLiteral("operator: ") + share->link(TWebRole::Operator).toString());
    Line(stdout, QStringLiteral("viewer: ") + share->link(TWebRole::Viewer).toString());

    // exec returns once a quit signal is handled; the runtime stops before the share service.
    const int status = app.exec();
    runtime.stop();
    share->stop();
    return status;
}
