// vexlo-sim: plays one or more Vexlo units on the network it runs in, for demos without
// hardware and for tests that want to see the wire.

#include "SimServer.h"
#include "SimUnit.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdio>

namespace {

QString Description()
{
    QString demo;
    // Each entry of DemoVariables becomes one indented "Name  Meaning" line of the help text; the
    // names and meanings are plain C strings, hence QLatin1String.
    for (const TDemoVariable& v : DemoVariables) demo += QStringLiteral("  %1  %2\n").arg(QLatin1String(v.Name), QLatin1String(v.Meaning));
    return QStringLiteral(
               "Simulated Vexlo units. Each unit answers discovery requests (port 30303) with its\n"
               "102-byte description and messages on ADDR:30302: a record \"NAME=VALUE\" sets a\n"
               "variable, a record \"NAME\" asks for it; every record is answered with the same\n"
               "control index and the variable's current value. Variables never set read \"0\".\n"
               "\n"
               "--unit ADDR[,key=value...] adds a unit on an address of this machine. Keys: dev,\n"
               "serial (1001, or 01-00001001 as Panelforge shows it), name (up to 16\n"
               "characters), mac (AA:BB:CC:DD:EE:FF), boot, copro, main (firmware versions),\n"
               "wifi, conn (1 Ethernet, 2 WiFi), http, exp=TYPE:SERIAL (repeatable, one\n"
               "expansion device per slot). Example:\n"
               "  vexlo-sim --demo --unit 10.231.0.2,serial=1234,name=PUMPHOUSE --log -\n"
               "\n"
               "Demo variables (--demo):\n")
        + demo + QStringLiteral("\n") + SimCluster::Help()
        + QStringLiteral("\nThe log (--log FILE, \"-\" for standard output) holds one JSON line per datagram\n"
                         "received or sent, and the ready/control/fault events, which also go to standard\n"
                         "output.");
}

} // namespace

// Reads the command line into a SimCluster with the same starting faults on every unit, opens the
// optional log, then hands both to SimServer and runs the event loop; command-line mistakes end
// with status 2, start failures with status 1.
int main(int argc, char** argv)
{
    // The plain Unix event loop wakes up for a datagram at less cost than the glib one, and
    // the simulator uses nothing that needs glib.
    if (!qEnvironmentVariableIsSet("QT_NO_GLIB")) qputenv("QT_NO_GLIB", "1");
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("vexlo-sim"));
    // PANELFORGE_VERSION has to come from the build as a string literal; --version prints it.
    QCoreApplication::setApplicationVersion(QStringLiteral(PANELFORGE_VERSION));

    QCommandLineParser p;
    p.setApplicationDescription(Description());
    p.addHelpOption();
    p.addVersionOption();
    const QCommandLineOption unitOpt(QStringLiteral("unit"), QStringLiteral("Add a unit (repeatable)."),
                                     QStringLiteral("ADDR[,key=value...]"));
    const QCommandLineOption demoOpt(QStringLiteral("demo"), QStringLiteral("Animate the demo variables."));
    const QCommandLineOption logOpt(QStringLiteral("log"), QStringLiteral("Write the JSON log here (\"-\": stdout)."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption silentOpt(QStringLiteral("silent"), QStringLiteral("Start silent (answer nothing)."));
    const QCommandLineOption dropOpt(QStringLiteral("drop-rate"), QStringLiteral("Ignore this share (0..1) of received datagrams."),
                                     QStringLiteral("RATE"), QStringLiteral("0"));
    const QCommandLineOption delayOpt(QStringLiteral("delay"), QStringLiteral("Send every answer this late."),
                                      QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption corruptOpt(QStringLiteral("corrupt-checksums"), QStringLiteral("Give message answers a wrong checksum."));
    const QCommandLineOption seedOpt(QStringLiteral("seed"), QStringLiteral("Seed of the drop decisions."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption noControlOpt(QStringLiteral("no-control"), QStringLiteral("Do not read control commands from standard input."));
    p.addOptions({unitOpt, demoOpt, logOpt, silentOpt, dropOpt, delayOpt, corruptOpt, seedOpt, noControlOpt});
    // A wrong command line says what is wrong and where to read more, with status 2; a
    // failure to start says why, with status 1; every line names the program.
    auto fail = [](const QString& text) {
        fprintf(stderr, "vexlo-sim: %s\nTry 'vexlo-sim --help' for more information.\n", qPrintable(text));
        return 2;
    };
    // parse() instead of process() keeps Qt from exiting on its own, so an unknown option or a
    // missing value goes through fail and ends with status 2.
    if (!p.parse(app.arguments())) return fail(p.errorText());
    // showHelp and showVersion end the process themselves, so nothing below runs after them.
    if (p.isSet(QStringLiteral("help"))) p.showHelp(0);
    if (p.isSet(QStringLiteral("version"))) p.showVersion();
    const QStringList specs = p.values(unitOpt);
    if (specs.isEmpty()) return fail(QStringLiteral("give at least one --unit ADDR (see --help)"));
    bool ok = false;
    const double drop = p.value(dropOpt).toDouble(&ok);
    if (!ok || drop < 0 || drop > 1) return fail(QStringLiteral("--drop-rate must be 0..1"));
    const int delay = p.value(delayOpt).toInt(&ok);
    if (!ok || delay < 0 || delay > 60000) return fail(QStringLiteral("--delay must be 0..60000"));
    // toUInt clears ok on negative text and on values beyond quint32.
    const quint32 seed = p.value(seedOpt).toUInt(&ok);
    if (!ok) return fail(QStringLiteral("--seed must be a whole number"));

    SimCluster cluster;
    // The position i goes to ParseUnitSpec so that unset fields get defaults that differ from unit
    // to unit.
    for (int i = 0; i < specs.size(); ++i) {
        QString error;
        const auto config = ParseUnitSpec(specs[i], i, &error);
        if (!config) return fail(error);
        // Find only searches the units added so far, so a second spec with an address already
        // taken is refused before it is added.
        if (cluster.Find(config->Address)) return fail(QStringLiteral("two units on %1").arg(config->Address));
        // Each unit gets its own drop seed, the --seed value plus its position: with --seed 1 the
        // third unit (i = 2) uses seed 3, so units drop independently but the same way on every
        // run.
        SimUnit unit(*config, seed + quint32(i));
        // Every unit starts with the same faults from the command line; the runtime control
        // commands can change them for single units later.
        unit.Faults.Silent = p.isSet(silentOpt);
        unit.Faults.DropRate = drop;
        unit.Faults.DelayMs = delay;
        unit.Faults.CorruptChecksums = p.isSet(corruptOpt);
        // Faults are set before the unit is appended, because the list holds its own copy.
        cluster.Units << unit;
    }

    // Without --log the file stays closed and the server gets nullptr in place of a log.
    QFile log;
    if (p.isSet(logOpt)) {
        const QString path = p.value(logOpt);
        bool opened = false;
        // "-" wraps the process's standard output; any other path is opened for appending, so
        // lines from earlier runs are kept.
        if (path == QLatin1String("-")) {
            opened = log.open(stdout, QIODevice::WriteOnly);
        } else {
            log.setFileName(path);
            opened = log.open(QIODevice::WriteOnly | QIODevice::Append);
        }
        if (!opened) {
            fprintf(stderr, "vexlo-sim: cannot open log %s: %s\n", qPrintable(path), qPrintable(log.errorString()));
            return 1;
        }
    }

    // log.isOpen() is true only when --log was given and opening succeeded.
    SimServer server(cluster, log.isOpen() ? &log : nullptr);
    QString error;
    // A failure to start prints the reason without the --help hint and ends with status 1.
    if (!server.Start(&error)) {
        fprintf(stderr, "vexlo-sim: %s\n", qPrintable(error));
        return 1;
    }
    // The demo clock and the control input are only set up once Start has succeeded.
    if (p.isSet(demoOpt)) server.StartDemoClock();
    if (!p.isSet(noControlOpt)) server.ListenForControl();
    // Runs until the application quits; its exit code becomes the program's status.
    return app.exec();
}
