// Traffic view and log benchmarks (see README.md).
//
//   bench_traffic log [datagrams=100000] [file=/tmp/bench_traffic.jsonl]
//       CPU time per datagram of the traffic monitor: ring only, ring and JSON log (written
//       and flushed per line), and ring, log and the view's model taking the rows in; given as
//       the share of a core that 10 000 datagrams a second would cost. No network.
//   bench_traffic idle [seconds=20] untapped|closed|open
//       inside scripts/isolated-lan: the main window playing a 12-control APP at 0.4 s against
//       vexlo-sim --demo (stand-alone mode, real discovery and link socket); CPU share with no
//       tap installed (as before the traffic view), with the tap and the view closed, and with
//       the view open.

#include "app/MainForm.h"
#include "app/TrafficMonitor.h"
#include "app/TrafficPage.h"
#include "comms/LinkFrame.h"
#include "comms/PayloadRecord.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"
#include "designer/Dialogs.h"
#include "designer/Drawer.h"
#include "library/Library.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <cstdio>
#include <memory>

namespace {

// Measures what the traffic monitor costs in CPU, in two ways picked by the first argument. In log
// mode, 64 prebuilt request and reply pairs are fed through a TTrafficMonitor with the ring only,
// then with a JSON log file, then also with a TTrafficModel that syncs. In idle mode, the
// simulator is started through the LAN wrapper, a 12-control APP is saved to a library in a
// temporary home, and the main window plays it for a set time. Both modes time with CpuSeconds,
// which adds user and system time of the whole process, so all its threads count.
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// A readback of ten controls and its reply, as a 10-control APP puts them on the wire.
std::pair<TTrafficEvent, TTrafficEvent> Pair(qint32 num)
{
    QString request, reply;
    for (int i = 0; i < 10; ++i) {
        request += EncodePayloadRecord(i, QStringLiteral("U%1").arg(i));
        reply += EncodePayloadRecord(i, QString::number(num % 100 + i));
    }
    TTrafficEvent tx;
    tx.Dir = TTrafficDir::Tx;
    tx.Kind = TTrafficKind::Message;
    tx.Bytes = BuildLinkFrame(u"02:1A:BC:00:7F:E3", num, QStringView(request));
    tx.Peer = TIpv4Address::fromString(QStringLiteral("10.231.0.2"));
    tx.PeerPort = LinkPort;
    tx.LocalPort = 40000;
    tx.MsgNum = num;
    tx.Readback = true;
    // rx starts as a copy of tx so peer, ports, MsgNum and Readback match; only direction, kind
    // and frame bytes differ.
    TTrafficEvent rx = tx;
    rx.Dir = TTrafficDir::Rx;
    rx.Kind = TTrafficKind::Reply;
    rx.Bytes = BuildLinkFrame(u"00:04:A3:11:22:33", num, QStringView(reply));
    return {tx, rx};
}

int Log(int datagrams, const QString& path)
{
    std::vector<std::pair<TTrafficEvent, TTrafficEvent>> pairs;
    // Frames are built before timing starts and reused in turn, so building them is never counted.
    for (int i = 0; i < 64; ++i)
        pairs.push_back(Pair(i));
    auto lookup = [](int index) {
        return TTrafficControl{QStringLiteral("PanelforgeID%1").arg(index + 1), QStringLiteral("LED"),
                               QStringLiteral("U%1").arg(index), 4};
    };
    // Mode 0 is the ring alone, mode 1 adds the log file, and mode 2 also has the model take rows
    // in.
    for (int mode = 0; mode < 3; ++mode) {
        TTrafficMonitor monitor;
        monitor.setControlLookup(lookup);
        QFile file(path);
        if (mode >= 1) {
            // Truncate empties the file for each mode, so the size printed counts only that mode's
            // lines.
            file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered);
            monitor.openLog(&file);
        }
        TTrafficModel model(monitor);
        const double cpu0 = CpuSeconds();
        // Each pass feeds one request and its reply, so a count of 100000 gives 50000 passes.
        for (int i = 0; i < datagrams / 2; ++i) {
            const auto& p = pairs[size_t(i) % pairs.size()];
            monitor.datagram(p.first);
            monitor.datagram(p.second);
            // The view takes rows in every 500 ms: at 10 000/s, every 5000 datagrams.
            if (mode == 2 && i % 2500 == 2499)
                model.sync();
        }
        const double cpu = CpuSeconds() - cpu0;
        // For example, 2 us per datagram is 2e-6 * 10000 * 100 = 2 % of a core.
        const double perDatagram = cpu / datagrams;
        static const char* const Names[] = {"ring only", "ring + JSON log", "ring + log + view model"};
        std::printf("%-24s %d datagrams: %.2f us each = %.1f %% of a core at 10 000/s (%lld bytes logged)\n",
                    Names[mode], datagrams, perDatagram * 1e6, perDatagram * 10000 * 100,
                    mode >= 1 ? qint64(file.size()) : 0LL);
    }
    return 0;
}

int Idle(int seconds, const QString& mode)
{
    // Exits with 3 outside the isolated network; main uses 2 for bad usage.
    if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1") {
        std::fprintf(stderr, "bench_traffic idle: run inside scripts/isolated-lan\n");
        return 3;
    }
    // The wrapper command and its arguments go in front of the simulator's own command line; only
    // the first unit address is used.
    const QStringList exec = qEnvironmentVariable("PANELFORGE_LAN_EXEC").split(u' ', Qt::SkipEmptyParts);
    const QString unit = qEnvironmentVariable("PANELFORGE_LAN_UNIT_ADDRS").section(u' ', 0, 0);
    QString buildDir = qEnvironmentVariable("PANELFORGE_BUILD_DIR");
    if (buildDir.isEmpty())
        buildDir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
    QProcess sim;
    sim.start(exec.first(), exec.mid(1) + QStringList{buildDir + QStringLiteral("/tools/vexlo-sim/vexlo-sim"),
                                                      QStringLiteral("--demo"), QStringLiteral("--no-control"),
                                                      QStringLiteral("--unit"), unit + QStringLiteral(",dev=5,serial=7")});
    QByteArray out;
    // Each wait lasts at most 10 s, and the run goes on even if "ready" never appears.
    while (!out.contains("ready") && sim.waitForReadyRead(10000))
        out += sim.readAllStandardOutput();

    QTemporaryDir home;
    // Home and config point into the temporary folder, so settings and the library stay out of the
    // user's.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    Drawer::setSlideMilliseconds(0);
    const QString data = home.path() + "/data";
    QDir().mkpath(data);
    {
        TDesignSettings settings;
        settings.TargetSerial = QStringLiteral("05-00000007");
        settings.UpdateInterval = 0.4;
        QList<TControlRec> controls;
        const quint8 kinds[] = {otLED, otTextBox, otLinearGauge, otGraph};
        const char ids[] = {'I', 'S', 'W', 'F'};
        // Four kinds repeat on a grid four wide and three high; for example, i = 5 is a text box
        // at X 110, Y 100.
        for (int i = 0; i < 12; ++i) {
            TControlRec r;
            InitControlRec(r);
            r.CompType = kinds[i % 4];
            r.X = float(10 + (i % 4) * 100);
            r.Y = float(10 + (i / 4) * 90);
            r.width = 90;
            r.height = 80;
            r.VarID = quint8(ids[i % 4]);
            r.VarNum = 1;
            r.VarIndex = 255;
            controls << r;
        }
        TLibrary library(data);
        library.OpenLibrary();
        library.SaveAppToLibrary(QStringLiteral("Idle"), settings, controls);
    }
    VexloComms comms;
    TUdpLinkTransport transport;
    MessageBoxDialogs dialogs(nullptr);
    TMainForm::Options o;
    o.AppParam = QStringLiteral("Idle");
    o.Dialogs = &dialogs;
    o.Comms = &comms;
    o.LinkTransport = &transport;
    o.DataFolder = data;
    o.ImportPath = home.path();
    o.DesktopFolder = home.path();
    TMainForm form(o);
    form.resize(700, 600);
    form.show();
    // Closed mode keeps both taps installed with the page shut, untapped removes them from link
    // and comms, and open shows the page.
    if (mode == QLatin1String("untapped")) {
        form.Link().setTrafficTap(nullptr);
        comms.SetTrafficTap(nullptr);
    } else if (mode == QLatin1String("open")) {
        form.TrafficPage()->open();
    }
    // A first 2 s run lets start-up settle; message number and CPU are read only after it.
    QTimer::singleShot(2000, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    const qint32 before = form.Link().nextMsgNum();
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // The CPU share is CPU time over wall time; for example, 0.5 s over 20 s gives 2.5 %.
    const double w = double(wall.nsecsElapsed()) / 1e9;
    const double cpu = CpuSeconds() - cpu0;
    std::printf("idle play, 12 controls at 0.4 s, traffic %s, %.1f s: %d messages, %llu rows kept, CPU %.3f s = "
                "%.2f %% of a core; link state %d, panel %s\n",
                qPrintable(mode), w, int(form.Link().nextMsgNum() - before),
                (unsigned long long)form.Traffic().size(), cpu, 100 * cpu / w, form.Link().linkState(),
                form.Link().commsLoss() ? "shown" : "hidden");
    sim.terminate();
    sim.waitForFinished(3000);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A QApplication is made in both modes because idle shows widgets.
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    // Log defaults to 100000 datagrams, and idle defaults to 20 s with the view closed.
    if (mode == QLatin1String("log"))
        return Log(args.size() > 1 ? args[1].toInt() : 100000,
                   args.value(2, QStringLiteral("/tmp/bench_traffic.jsonl")));
    if (mode == QLatin1String("idle"))
        return Idle(args.size() > 1 ? args[1].toInt() : 20, args.value(2, QStringLiteral("closed")));
    std::fprintf(stderr, "usage: bench_traffic log [datagrams] [file] | idle [seconds] untapped|closed|open\n");
    return 2;
}
