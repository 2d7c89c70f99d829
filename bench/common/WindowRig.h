#pragma once
// What the benchmarks of the real window share: a data folder holding a library with one
// APP of many bound controls, an Xvfb display, and starting the program on it with its
// first-frame probe (PANELFORGE_BENCH_FIRST_FRAME, see src/app/main.cpp). Everything runs
// inside scripts/isolated-lan: the program starts discovery at once.

#include "core/DesignModel.h"
#include "library/Library.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <unistd.h>

namespace bench {

inline double MonotonicSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

inline void RequireIsolatedLan(const char* tool)
{
    if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1") {
        std::fprintf(stderr, "%s: run inside scripts/isolated-lan\n", tool);
        std::exit(3);
    }
}

inline QString BuildDir()
{
    const QString dir = qEnvironmentVariable("PANELFORGE_BUILD_DIR");
    return dir.isEmpty() ? QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath()
                         : dir;
}

// `count` controls bound to the simulator's demo variables, five to a row of 84 x 70 boxes:
// LEDs (I1), text boxes (S1 and C1), linear gauges (W1), graphs (F1) and toggle buttons (I1),
// the mix of the link benchmark's idle APP.
inline QList<TControlRec> BoundControls(int count)
{
    QList<TControlRec> controls;
    for (int i = 0; i < count; ++i) {
        TControlRec r;
        r.X = float(10 + (i % 5) * 84);
        r.Y = float(10 + (i / 5) * 78);
        r.width = 78;
        r.height = 70;
        r.VarNum = 1;
        switch (i % 6) {
        case 0: r.CompType = otLED; r.VarID = 'I'; break;
        case 1: r.CompType = otTextBox; r.VarID = 'S'; break;
        case 2: r.CompType = otLinearGauge; r.VarID = 'W'; r.MaximumValue = 100; break;
        case 3: r.CompType = otGraph; r.VarID = 'F'; r.Points = 128; r.FreqX = 16; r.FreqY = 32; break;
        case 4: r.CompType = otTextBox; r.VarID = 'C'; break;
        default: r.CompType = otToggleButton; r.VarID = 'I'; r.Text = QStringLiteral("T"); break;
        }
        controls << r;
    }
    return controls;
}

// A home of its own: library, settings and workspace of the program under test.
struct Home
{
    QTemporaryDir dir;
    QString data() const { return dir.path() + QStringLiteral("/data"); }
    QString config() const { return dir.path() + QStringLiteral("/config"); }

    void saveApp(const QString& name, int controls, const QString& targetSerial)
    {
        TLibrary library(data() + QStringLiteral("/Kestrune"));
        QDir().mkpath(library.folder());
        library.CreateEmptyLibrary();
        TDesignSettings settings;
        settings.AppHeight = 10 + (controls + 4) / 5 * 78;
        settings.TargetSerial = targetSerial;
        settings.UpdateInterval = 0.4;
        library.SaveAppToLibrary(name, settings, BoundControls(controls));
    }
};

// An Xvfb display of its own (no TCP), gone with the object.
struct Display
{
    std::unique_ptr<QProcess> server;
    QString name;

    Display()
    {
        for (int n = 90 + int(getpid() % 100); n < 400; ++n) {
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            name = QStringLiteral(":%1").arg(n);
            break;
        }
        server = std::make_unique<QProcess>();
        server->setProcessChannelMode(QProcess::ForwardedChannels);
        server->start(QStringLiteral("Xvfb"), {name, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1280x1024x24")});
        QElapsedTimer t;
        t.start();
        const QString socket = QStringLiteral("/tmp/.X11-unix/X") + name.mid(1);
        while (!QFile::exists(socket) && t.elapsed() < 10000)
            QThread::msleep(20);
        if (!QFile::exists(socket)) {
            std::fprintf(stderr, "Xvfb did not start\n");
            std::exit(1);
        }
        QThread::msleep(200);
    }
    ~Display()
    {
        server->terminate();
        server->waitForFinished(3000);
    }
};

// The environment a program on the display runs in; `probe` asks for the first-frame line.
inline QProcessEnvironment WindowEnvironment(const Home& home, const Display& display, bool probe)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display.name);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.data());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.config());
    if (probe)
        env.insert(QStringLiteral("PANELFORGE_BENCH_FIRST_FRAME"), QStringLiteral("1"));
    return env;
}

// Reads the probe's "first-frame <monotonic seconds>" line; 0 when none came.
inline double ReadFirstFrame(QProcess& p, int timeoutMs = 20000)
{
    QByteArray out;
    QElapsedTimer t;
    t.start();
    while (!out.contains('\n') && t.elapsed() < timeoutMs && p.waitForReadyRead(timeoutMs))
        out += p.readAllStandardOutput();
    const int at = out.indexOf("first-frame ");
    if (at < 0)
        return 0;
    return out.mid(at + 12, out.indexOf('\n', at) - at - 12).trimmed().toDouble();
}

inline void Stop(QProcess& p)
{
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
    }
}

// CPU seconds of a process over all its threads: the time each thread spent on a CPU, in
// nanoseconds (/proc/PID/task/TID/schedstat), summed. Threads that ended are left out, so
// read it while the program runs.
inline double ProcessCpuSeconds(qint64 pid)
{
    double ns = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks.filePath(tid + QStringLiteral("/schedstat")));
        if (f.open(QIODevice::ReadOnly))
            ns += f.readAll().split(' ').value(0).toDouble();
    }
    return ns / 1e9;
}

inline QString LoadAverage()
{
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

} // namespace bench
