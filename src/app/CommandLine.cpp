#include "app/CommandLine.h"

#include "comms/DiscoveryDatagram.h"
#include "comms/LinkFrame.h"
#include "core/WindowState.h"
#include "library/AppFiles.h"
#include "library/Library.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace {

// Qt's own window options: QApplication takes them out of argv later, but the command line is
// read before it exists, so they are known here too (and not shown in the help).
struct TQtOption
{
    const char* name;
    bool takesValue;
};
constexpr TQtOption QtWindowOptions[] = {
    {"platform", true},   {"platformpluginpath", true}, {"platformtheme", true},
    {"plugin", true},     {"qwindowgeometry", true},    {"geometry", true},
    {"qwindowicon", true}, {"icon", true},              {"qwindowtitle", true},
    {"title", true},      {"display", true},            {"style", true},
    {"stylesheet", true}, {"session", true},            {"reverse", false},
    {"widgetcount", false},
};

struct TParser
{
    QCommandLineParser parser;
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help"), QStringLiteral("?")},
                            QStringLiteral("Print this help and exit.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               QStringLiteral("Print the version and exit.")};
    QCommandLineOption seedDemo{QStringLiteral("seed-demo-library"),
                                QStringLiteral("Before the window opens, create a library holding the demo APP "
                                               "when there is no library yet.")};
    QList<QCommandLineOption> qtOptions;

    TParser()
    {
        parser.setApplicationDescription(
            QStringLiteral("Designs and plays control-panel APPs for Vexlo controllers.\n"
                           "Without arguments it opens the designer; with the name of a library APP\n"
                           "it plays that APP (stand-alone mode)."));
        // "-platform xcb" must read as Qt's option, not as the letters p, l, a, ...
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.addOptions({help, version, seedDemo});
        for (const TQtOption& q : QtWindowOptions) {
            QCommandLineOption o(QString::fromLatin1(q.name));
            if (q.takesValue) o.setValueName(QStringLiteral("value"));
            o.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(o);
            qtOptions << o;
        }
        parser.addPositionalArgument(QStringLiteral("app"),
                                     QStringLiteral("Name of a library APP to play in stand-alone mode."),
                                     QStringLiteral("[app]"));
    }
};

// The user's folders as help shows them: under the home folder as "~", so that a manual page
// made on one machine reads right on another.
QString shown(const QString& path)
{
    const QString home = QDir::homePath();
    if (!home.isEmpty() && home != u"/" && (path == home || path.startsWith(home + u'/')))
        return u'~' + path.mid(home.size());
    return QDir::toNativeSeparators(path);
}

QString filesAndPortsText(const QString& executable)
{
    const QString data = shown(DataFolder());
    const QString exeBase = QFileInfo(executable).completeBaseName();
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
               "      Launchers made by Create Shortcut.\n"
               "\n"
               "Network (UDP, IPv4, on the first adapter that is up and not loopback):\n"
               "  %6  Discovery: requests broadcast to 255.255.255.255:%6, answers from units'\n"
               "         port %6.\n"
               "  %7  Messages to the chosen unit's port %7, answers back to a port the system\n"
               "         chooses.\n"
               "\n"
               "Exit status:\n"
               "  0  done\n"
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
    const QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty()) {
        const qsizetype at = text.indexOf(args.constFirst());
        if (at >= 0) text.replace(at, args.constFirst().size(), QFileInfo(executable).fileName());
    }
    return text;
}

void write(FILE* f, const QByteArray& bytes)
{
    if (!bytes.isEmpty()) fwrite(bytes.constData(), 1, size_t(bytes.size()), f);
    fflush(f);
}

} // namespace

TCommandLine ParseCommandLine(const QStringList& args)
{
    TParser p;
    TCommandLine cl;
    if (!p.parser.parse(args)) {
        cl.Action = TCommandLine::Usage;
        cl.Error = p.parser.errorText();
        return cl;
    }
    if (p.parser.isSet(p.help)) {
        cl.Action = TCommandLine::Help;
        return cl;
    }
    if (p.parser.isSet(p.version)) {
        cl.Action = TCommandLine::Version;
        return cl;
    }
    auto usage = [&cl](const QString& error) {
        cl.Action = TCommandLine::Usage;
        cl.Error = error;
        return cl;
    };

    const QStringList positional = p.parser.positionalArguments();
    if (positional.size() > 1) return usage(QStringLiteral("Unexpected argument '%1'.").arg(positional.at(1)));
    cl.AppParam = positional.value(0);
    cl.SeedDemo = p.parser.isSet(p.seedDemo);
    return cl;
}

QString CommandLineHelpText(const QString& executable)
{
    TParser p;
    return usageText(p, executable) + u'\n' + filesAndPortsText(executable);
}

int RunCommandLineVerb(const TCommandLine& cl, const QString& executable, FILE* out, FILE* err)
{
    switch (cl.Action) {
    case TCommandLine::Window: return ExitUsage; // not a verb
    case TCommandLine::Help:
        write(out, CommandLineHelpText(executable).toUtf8());
        return 0;
    case TCommandLine::Version:
        write(out, QStringLiteral("Panelforge %1\n").arg(QCoreApplication::applicationVersion()).toUtf8());
        return 0;
    case TCommandLine::Usage: {
        TParser p;
        write(err, (QFileInfo(executable).fileName() + QStringLiteral(": ") + cl.Error + QStringLiteral("\n\n")
                    + usageText(p, executable))
                       .toUtf8());
        return ExitUsage;
    }
    default: return ExitUsage;
    }
}
