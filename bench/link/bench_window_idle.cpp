// CPU share of the real program, its window on an Xvfb display, playing a stand-alone APP of
// bound controls at 0.4 s against vexlo-sim on the virtual LAN: with the values still
// (the simulator without --demo) and with every value moving (--demo). Counted over all the
// program's threads. Run inside scripts/isolated-lan (see README.md).
//
//   bench_window_idle [seconds=30] [controls=50] [still|moving|both]

#include "WindowRig.h"

#include <QFileInfo>

namespace {

// Lan says how to start a process on the LAN side of the virtual LAN: exec is a command prefix
// whose first word is the program, and unit is one unit address handed to the simulator.
struct Lan
{
    QStringList exec;
    QString unit;
};

std::unique_ptr<QProcess> StartSimulator(const Lan& lan, bool moving, const QString& log)
{
    QStringList args = {bench::BuildDir() + QStringLiteral("/tools/vexlo-sim/vexlo-sim"), QStringLiteral("--no-control"),
                        QStringLiteral("--unit"), lan.unit + QStringLiteral(",dev=5,serial=7"), QStringLiteral("--log"), log};
    if (moving)
        args << QStringLiteral("--demo");
    auto p = std::make_unique<QProcess>();
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(lan.exec.first(), lan.exec.mid(1) + args);
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Reads the simulator's output until it prints "ready", giving up once 10 s have passed or no
    // more output arrives; without "ready" the whole benchmark exits with status 1.
    while (!out.contains("ready") && t.elapsed() < 10000 && p->waitForReadyRead(10000))
        out += p->readAllStandardOutput();
    if (!out.contains("ready")) {
        std::fprintf(stderr, "bench_window_idle: vexlo-sim did not start\n");
        std::exit(1);
    }
    return p;
}

// Counts newline characters in the simulator's log, or 0 if the file can't be opened; Run takes
// the difference of two counts to get the datagrams logged during the sample.
int LogLines(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? int(f.readAll().count('\n')) : 0;
}

// Saves the APP, starts the simulator, then the program, and waits for the first painted frame
// before sampling, so the figures leave out start-up and exclude the window's first paint.
void Run(const Lan& lan, const bench::Display& display, int seconds, int controls, bool moving)
{
    bench::Home home;
    const QString appName = QStringLiteral("Idle%1").arg(controls);
    home.saveApp(appName, controls, QStringLiteral("05-00000007"));
    const QString log = home.dir.path() + QStringLiteral("/sim.log");
    auto sim = StartSimulator(lan, moving, log);

    QProcess program;
    program.setProcessEnvironment(bench::WindowEnvironment(home, display, true));
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(bench::BuildDir() + QStringLiteral("/src/app/panelforge"), {appName});
    if (bench::ReadFirstFrame(program) <= 0) {
        std::fprintf(stderr, "bench_window_idle: the window never painted\n");
        std::exit(1);
    }
    // The sample starts only after this settling time, so linking and the first readbacks don't
    // count towards CPU.
    QThread::msleep(3000); // linked, first readbacks
    const int lines0 = LogLines(log);
    const double cpu0 = bench::ProcessCpuSeconds(program.processId());
    const double t0 = bench::MonotonicSeconds();
    QThread::msleep(unsigned(seconds) * 1000);
    const double cpu = bench::ProcessCpuSeconds(program.processId()) - cpu0;
    const double wall = bench::MonotonicSeconds() - t0;
    const int lines = LogLines(log) - lines0;
    // The share is 100 * cpu / wall, so 0.09 s of CPU over 30 s is 0.3 %, the goal for still
    // values.
    std::printf("window playing %d controls at 0.4 s, values %s, %.1f s: CPU %.3f s = %.3f %% of a core "
                "(goal < %.1f %%); %d datagrams logged by the unit; load %s\n",
                controls, moving ? "moving" : "still", wall, cpu, 100 * cpu / wall, moving ? 0.5 : 0.3, lines,
                qPrintable(bench::LoadAverage()));
    std::fflush(stdout);
    bench::Stop(program);
    bench::Stop(*sim);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    bench::RequireIsolatedLan("bench_window_idle");
    Lan lan;
    // Splits on spaces and drops empty parts, so the command prefix can't hold an argument with a
    // space.
    lan.exec = qEnvironmentVariable("PANELFORGE_LAN_EXEC").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    lan.unit = qEnvironmentVariable("PANELFORGE_LAN_UNIT_ADDRS").section(QLatin1Char(' '), 0, 0);
    const QStringList args = app.arguments().mid(1);
    const int seconds = args.value(0, QStringLiteral("30")).toInt();
    const int controls = args.value(1, QStringLiteral("50")).toInt();
    // "moving" runs only the moving case and "still" only the still one; "both" or any other word
    // runs still first, then moving.
    const QString which = args.value(2, QStringLiteral("both"));
    bench::Display display;
    if (which != QLatin1String("moving"))
        Run(lan, display, seconds, controls, false);
    if (which != QLatin1String("still"))
        Run(lan, display, seconds, controls, true);
    return 0;
}
