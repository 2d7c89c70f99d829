/*
 * Turns the program's arguments into a TCommandLine and runs the requests that need no window. A
 * TParser holds every option, including Qt's own window options, which are hidden from help.
 * ParseCommandLine checks which options go together. RunCommandLineVerb prints help, the version
 * or a usage error, or runs one library command and hands its output to finish, which writes it
 * and turns a failed write into a failed exit. GuardStandardStreams runs before any file is
 * opened, since RunPanelforge calls it first.
 */
#include "app/CommandLine.h"

#include "comms/DiscoveryDatagram.h"
#include "comms/LinkFrame.h"
#include "core/WindowState.h"
#include "library/AppFiles.h"
#include "library/Library.h"
#include "library/LibraryCommands.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Qt's own window options: QApplication takes them out of argv later, but the command line is
// read before it exists, so they are known here too (and not shown in the help).
struct TQtOption
{
    // The option's name as the parser knows it, without dashes.
    const char* name;
    // True when the option consumes the following argument, as -platform xcb does; false for flags
    // such as -reverse.
    bool takesValue;
};
// Registered on the parser but hidden, so these options are accepted instead of failing as
// unknown, while QApplication still finds them in argv.
constexpr TQtOption QtWindowOptions[] = {
    {"platform", true},        {"platformpluginpath", true},
    {"platformtheme", true},   {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true},
    {"qwindowicon", true},     {"icon", true},
    {"qwindowtitle", true},    {"title", true},
    {"display", true},         {"style", true},
    {"stylesheet", true},      {"session", true},
    {"reverse", false},        {"widgetcount", false},
};

// Building one registers every option; ParseCommandLine and CommandLineHelpText each make their
// own, so parsing and help share one option list.
struct TParser
{
    QCommandLineParser parser;
    // Three names, so -h, --help and -? all ask for help.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                            QStringLiteral("Print this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Print the version and exit.")};
    QCommandLineOption list{QStringLiteral("list"),
                            QStringLiteral("Print the names of the library's APPs, one a line.")};
    QCommandLineOption exportApp{
        QStringLiteral("export"),
        QStringLiteral("Export the APP NAME as an .ADF file: to FILE (a folder, or \"-\" for "
                       "standard output) or else to the Downloads folder."),
        QStringLiteral("NAME")};
    QCommandLineOption importApp{
        QStringLiteral("import"),
        QStringLiteral("Import the APP of an .ADF file into the library under its own name; "
                       "a name the library holds is refused without --replace."),
        QStringLiteral("FILE")};
    // A plain flag; ParseCommandLine refuses it unless --import is the verb.
    QCommandLineOption replace{QStringLiteral("replace"),
                               QStringLiteral("With --import: replace an APP of the same name.")};
    QCommandLineOption makeLauncher{
        QStringLiteral("make-launcher"),
        QStringLiteral("Put a launcher on the Desktop that plays the APP NAME, as "
                       "Create Shortcut does."),
        QStringLiteral("NAME")};
    QCommandLineOption check{
        QStringLiteral("check"),
        QStringLiteral("Read a library or .ADF file and report its first problem with "
                       "its line."),
        QStringLiteral("FILE")};
    // Accepted only when the window opens, which ParseCommandLine checks.
    QCommandLineOption seedDemo{
        QStringLiteral("seed-demo-library"),
        QStringLiteral("Before the window opens, create a library holding the demo APP "
                       "when there is no library yet, and open that APP ready to play.")};
    // May be given once and only for the window, and an empty value is refused.
    QCommandLineOption trafficLog{
        QStringLiteral("traffic-log"),
        QStringLiteral("Write every datagram sent and received to FILE, one JSON object per line "
                       "(t, dir, peer, port, len, hex, kind, msg, records, ignored), flushed per "
                       "line. In design and stand-alone mode."),
        QStringLiteral("FILE")};
    // The hidden Qt options as registered, in the order of QtWindowOptions.
    QList<QCommandLineOption> qtOptions;

    TParser()
    {
        parser.setApplicationDescription(QStringLiteral(
            "Designs and plays control-panel APPs for Vexlo controllers.\n"
            "Without arguments it opens the designer; with the name of a library APP\n"
            "it plays that APP (stand-alone mode). The library options (--list,\n"
            "--export, --import, --make-launcher, --check) need no display and no\n"
            "network."));
        // "-platform xcb" must read as Qt's option, not as the letters p, l, a, ...
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions(
            {help, version, list, exportApp, importApp, replace, makeLauncher, check, seedDemo,
             trafficLog});
        for (const TQtOption& q : QtWindowOptions) {
            QCommandLineOption o(QString::fromLatin1(q.name));
            // A value name makes the parser consume the next argument, so in "-platform xcb" the
            // word xcb is not left over as a positional argument counted against the APP.
            if (q.takesValue) o.setValueName(QStringLiteral("value"));
            o.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(o);
            qtOptions << o;
        }
        // ParseCommandLine accepts at most one positional argument, and only for the window or
        // --export.
        parser.addPositionalArgument(
            QStringLiteral("app"),
            QStringLiteral("Name of a library APP to play in stand-alone mode; "
                           "with --export, the FILE to write."),
            QStringLiteral("[app | FILE]"));
    }
};

// The user's folders as help shows them: under the home folder as "~", so that a manual page
// made on one machine reads right on another.
QString shown(const QString& path)
{
    const QString home = QDir::homePath();
    // A home of "/" is left out, since every absolute path would then turn into "~". The "/" after
    // home keeps /home/u2 from matching a home of /home/u, while /home/u/.local/x becomes
    // ~/.local/x.
    if (!home.isEmpty() && home != u"/" && (path == home || path.startsWith(home + u'/')))
        return u'~' + path.mid(home.size());
    // Paths outside home keep their full form, with the platform's separators.
    return QDir::toNativeSeparators(path);
}

QString filesAndPortsText(const QString& executable)
{
    const QString data = shown(DataFolder());
    // completeBaseName drops only the last suffix, and the workspace file names are built from
    // what is left.
    const QString exeBase = QFileInfo(executable).completeBaseName();
    // The first arg call fills %1 to %5. Each later arg call fills the lowest marker left, so
    // DiscoveryPort goes to every %6 and LinkPort to every %7.
    return QStringLiteral(
               "Files:\n"
               "  %1/%2\n"
               "      The library of APPs (UTF-16 XML). One that cannot be read is never\n"
               "      overwritten: it is kept beside as PanelforgeDB.unreadable-<time>.xml.\n"
               "  %1/~%3_Panelforge.data\n"
               "      The design-mode workspace: the open design and the window's place.\n"
               "  %1/~%3_Panelforge-<APP>.data\n"
               "      The window's place for each APP played stand-alone.\n"
               "  %4/<APP>.ADF\n"
               "      Exported APPs; Import lists the .ADF files found here.\n"
               "  %5/<APP>.desktop\n"
               "      Launchers made by Create Shortcut and --make-launcher.\n"
               "\n"
               "Network (UDP, IPv4, on the first adapter that is up and not loopback):\n"
               "  %6  Discovery: requests broadcast to 255.255.255.255:%6, answers from units'\n"
               "         port %6.\n"
               "  %7  Messages to the chosen unit's port %7, answers back to a port the system\n"
               "         chooses.\n"
               "  Nothing is sent while only the library options run.\n"
               "\n"
               "Commands of their own (no display needed):\n"
               "  --serve APP [--port N] [--bind ADDR] [--cert FILE --key FILE] [--new-links]\n"
               "      Plays APP and serves it to browsers on the LAN; prints the operator and\n"
               "      the viewer link, and ends on SIGINT or SIGTERM.\n"
               "  --history APP [--from T] [--to T] [--vars U3,W7] [--format csv|jsonl]\n"
               "      Writes the recorded values of APP to standard output (no network).\n"
               "\n"
               "Exit status:\n"
               "  0  done (the window closed, or the option did its work)\n"
               "  1  the option failed: the message says why, and no file was changed\n"
               "  2  wrong command line\n")
        .arg(data, QLatin1String(LibraryFileName), exeBase, shown(DownloadFolder()),
             shown(DesktopFolder()))
        .arg(DiscoveryPort)
        .arg(LinkPort);
}

QString usageText(TParser& p, const QString& executable)
{
    // Qt names the program by the path it was started with; the help names it by its name.
    QString text = p.parser.helpText();
    // The help names the program by the path it was started with, taken from the application
    // object, so one must already exist.
    const QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty()) {
        const qsizetype at = text.indexOf(args.constFirst());
        // Only the first occurrence is replaced, for example /usr/bin/panelforge with panelforge.
        if (at >= 0) text.replace(at, args.constFirst().size(), QFileInfo(executable).fileName());
    }
    return text;
}

// Writes and flushes; 0 when all reached the stream, else the system's error number. A
// closed descriptor is also tried (close of a duplicate), as some file systems report a
// failed write only then.
int write(FILE* f, const QByteArray& bytes)
{
    // Cleared so that a failure that sets no error number can be recognised and reported as EIO.
    errno = 0;
    if (!bytes.isEmpty() && fwrite(bytes.constData(), 1, size_t(bytes.size()), f) != size_t(bytes.size()))
        return errno ? errno : EIO;
    // Buffered bytes can fail only here; ferror also catches an earlier failed write on this
    // stream.
    if (fflush(f) != 0 || ferror(f)) return errno ? errno : EIO;
    // Closing a duplicate leaves the stream itself open for later writes while still surfacing
    // errors the file system holds back until close.
    const int copy = ::dup(fileno(f));
    if (copy < 0) return errno;
    // An interrupted close is not counted as a failure.
    if (::close(copy) != 0 && errno != EINTR) return errno;
    return 0;
}

// The exit status once the output is written: a verb whose output could not be written failed,
// with one line on standard error.
// Every line of a failure names the program first, as Unix tools do, so it reads apart from
// the output of whatever else wrote to the same terminal or log.
QString PrefixedLines(const QString& program, const QString& text)
{
    const QString prefix = program + QStringLiteral(": ");
    // For "bad\nworse\n" from panelforge, the split gives bad, worse and an empty last part. That
    // part is dropped and the break added back, giving "panelforge: bad\npanelforge: worse\n".
    QStringList lines = text.split(u'\n');
    const bool endsWithBreak = !lines.isEmpty() && lines.last().isEmpty();
    if (endsWithBreak) lines.removeLast();
    for (QString& line : lines)
        if (!line.startsWith(prefix)) line.prepend(prefix);
    return lines.join(u'\n') + (endsWithBreak ? QStringLiteral("\n") : QString());
}

int finish(FILE* out, FILE* err, const QByteArray& bytes, const QString& errText, int status,
           const QString& executable)
{
    // The output goes first, then the command's own message, then, if the output failed, one line
    // about that.
    const int outError = write(out, bytes);
    // Whether the error stream itself was written is not checked; there is nowhere left to report
    // it.
    if (!errText.isEmpty()) write(err, PrefixedLines(QFileInfo(executable).fileName(), errText).toUtf8());
    if (!outError) return status;
    write(err, (QFileInfo(executable).fileName()
                + QStringLiteral(": standard output could not be written: ")
                + qt_error_string(outError) + u'\n')
                   .toUtf8());
    // Only a success turns into ExitFailed; a status that already reports failure, such as
    // ExitUsage, is kept.
    return status == ExitOk ? ExitFailed : status;
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& args)
{
    TParser p;
    TCommandLine cl;
    // A malformed command line, such as an unknown option or a missing value, becomes a usage
    // error carrying Qt's message.
    if (!p.parser.parse(args)) {
        cl.Action = TCommandLine::Usage;
        cl.Error = p.parser.errorText();
        return cl;
    }
    // Help is checked before version, and both before the verbs, so "--help --list" prints help
    // and nothing else is checked.
    if (p.parser.isSet(p.help)) {
        cl.Action = TCommandLine::Help;
        return cl;
    }
    if (p.parser.isSet(p.version)) {
        cl.Action = TCommandLine::Version;
        return cl;
    }
    // Sets the usage error and returns a copy of cl, ready to be returned from ParseCommandLine.
    auto usage = [&cl](const QString& error) {
        cl.Action = TCommandLine::Usage;
        cl.Error = error;
        return cl;
    };

    const QStringList positional = p.parser.positionalArguments();
    // cl.Action stays Window unless a verb is set. With several set, it ends as the last one in
    // this list, but that case is refused below.
    const std::pair<const QCommandLineOption*, TCommandLine::TAction> verbs[] = {
        {&p.list, TCommandLine::List},        {&p.exportApp, TCommandLine::Export},
        {&p.importApp, TCommandLine::Import}, {&p.makeLauncher, TCommandLine::MakeLauncher},
        {&p.check, TCommandLine::Check},
    };
    int verbCount = 0;
    for (const auto& [option, action] : verbs) {
        if (!p.parser.isSet(*option)) continue;
        ++verbCount;
        cl.Action = action;
        // values() holds one entry for each time the option appeared, so "--export A --export B"
        // is refused here.
        if (p.parser.values(*option).size() > 1)
            return usage(QStringLiteral("--%1 given twice.").arg(option->names().constFirst()));
    }
    if (verbCount > 1)
        return usage(QStringLiteral("Give one of --list, --export, --import, --make-launcher and "
                                    "--check at a time."));
    // These checks come after the loop because they depend on which verb cl.Action ended with.
    if (p.parser.isSet(p.replace) && cl.Action != TCommandLine::Import)
        return usage(QStringLiteral("--replace goes with --import."));
    if (p.parser.isSet(p.seedDemo) && cl.Action != TCommandLine::Window)
        return usage(QStringLiteral("--seed-demo-library goes with opening the window only."));
    if (p.parser.isSet(p.trafficLog) && cl.Action != TCommandLine::Window)
        return usage(QStringLiteral("--traffic-log goes with opening the window only."));
    if (p.parser.values(p.trafficLog).size() > 1)
        return usage(QStringLiteral("--traffic-log given twice."));

    // Only the window, for the APP to play, and --export, for its target, take a positional
    // argument.
    const int allowedPositional =
        cl.Action == TCommandLine::Window || cl.Action == TCommandLine::Export ? 1 : 0;
    // With "--list foo" the limit is 0, and "foo", at index 0, is the first extra argument named
    // in the message.
    if (positional.size() > allowedPositional)
        return usage(
            QStringLiteral("Unexpected argument '%1'.").arg(positional.at(allowedPositional)));

    switch (cl.Action) {
    case TCommandLine::Window:
        // value(0) is empty when no APP was named, which opens design mode.
        cl.AppParam = positional.value(0);
        cl.SeedDemo = p.parser.isSet(p.seedDemo);
        cl.TrafficLog = p.parser.value(p.trafficLog);
        // "--traffic-log=" counts as set but has an empty value, and is refused here rather than
        // opening a file with no name.
        if (p.parser.isSet(p.trafficLog) && cl.TrafficLog.isEmpty())
            return usage(QStringLiteral("--traffic-log needs a file."));
        break;
    case TCommandLine::Export:
        cl.Name = p.parser.value(p.exportApp);
        // An absent FILE leaves File empty, and the export then goes to the Downloads folder, as
        // the option's help says.
        cl.File = positional.value(0);
        if (cl.Name.isEmpty()) return usage(QStringLiteral("--export needs an APP name."));
        break;
    case TCommandLine::MakeLauncher:
        cl.Name = p.parser.value(p.makeLauncher);
        if (cl.Name.isEmpty()) return usage(QStringLiteral("--make-launcher needs an APP name."));
        break;
    case TCommandLine::Import:
        cl.File = p.parser.value(p.importApp);
        cl.Replace = p.parser.isSet(p.replace);
        if (cl.File.isEmpty()) return usage(QStringLiteral("--import needs a file."));
        break;
    case TCommandLine::Check:
        cl.File = p.parser.value(p.check);
        if (cl.File.isEmpty()) return usage(QStringLiteral("--check needs a file."));
        break;
    default:
        break;
    }
    return cl;
}

QString CommandLineHelpText(const QString& executable)
{
    // A parser of its own; only its option list and help text are used.
    TParser p;
    return usageText(p, executable) + u'\n' + filesAndPortsText(executable);
}

int RunCommandLineVerb(const TCommandLine& cl, const QString& executable, FILE* out, FILE* err)
{
    TCommandOutcome outcome;
    const TCommandPlaces places{QString(), QString(), QString(), executable};
    switch (cl.Action) {
    case TCommandLine::Window:
        // The window is not handled here, so asking for it returns the usage status.
        return ExitUsage; // not a verb
    case TCommandLine::Help:
        return finish(out, err, CommandLineHelpText(executable).toUtf8(), {}, ExitOk, executable);
    case TCommandLine::Version:
        return finish(
            out, err,
            QStringLiteral("Panelforge %1\n").arg(QCoreApplication::applicationVersion()).toUtf8(),
            {}, ExitOk, executable);
    case TCommandLine::Usage: {
        // What is wrong and where to read more; the whole help only when asked for.
        const QString program = QFileInfo(executable).fileName();
        // Written straight to err rather than through finish, since a usage error has no output.
        // For example: "panelforge: --replace goes with --import." followed by the --help hint.
        write(err, (program + QStringLiteral(": ") + cl.Error + QStringLiteral("\nTry '") + program
                    + QStringLiteral(" --help' for more information.\n"))
                       .toUtf8());
        return ExitUsage;
    }
    case TCommandLine::List:
        outcome = ListAppsCommand(places);
        break;
    case TCommandLine::Export:
        outcome = ExportAppCommand(places, cl.Name, cl.File);
        break;
    case TCommandLine::Import:
        outcome = ImportAppCommand(places, cl.File, cl.Replace);
        break;
    case TCommandLine::MakeLauncher:
        outcome = MakeLauncherCommand(places, cl.Name);
        break;
    case TCommandLine::Check:
        // --check reads only the named file and is given none of the places.
        outcome = CheckFileCommand(cl.File);
        break;
    }
    // Each verb's outcome carries its output, error text and status; finish writes them and may
    // change the status to ExitFailed.
    return finish(out, err, outcome.out, outcome.err, outcome.exitCode, executable);
}

void GuardStandardStreams()
{
    // A descriptor of 0, 1 or 2 that is closed would go to the next file opened, and output
    // meant for the terminal would land in it. /dev/null opened for reading takes the place:
    // reads see nothing, and writes fail (and are reported) instead of going anywhere.
    for (int fd = 0; fd <= 2; ++fd) {
        // A descriptor that is open, or whose check fails for any reason other than EBADF, is left
        // alone.
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free descriptor, and the loop has already handled every lower one,
        // so n is normally fd itself and needs no move.
        const int n = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        // Otherwise the /dev/null descriptor is copied onto fd and the extra descriptor is closed.
        if (n >= 0 && n != fd) {
            ::dup2(n, fd);
            ::close(n);
        }
    }
}
