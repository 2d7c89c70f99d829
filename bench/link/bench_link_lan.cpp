// Link benchmarks on the virtual LAN (run inside scripts/isolated-lan; see README.md).
//
//   bench_link_lan roundtrip [rounds=5] [trips=20000]
//       stop-and-wait round trips per second of the target link against vexlo-sim, against
//       a raw ping-pong of plain UDP sockets with udp_echo, in the same run; median of rounds
//   bench_link_lan latency [presses=250]
//       press-to-datagram time of a bound push button pressed with mouse events while
//       Timer1 ticks every 20 ms; median and 99th percentile, with writes sent on the next
//       tick (the default) and at once
//   bench_link_lan idle [seconds=30] [controls=50] [hidden]
//       CPU share of a played APP of that many bound controls at 0.4 s against vexlo-sim
//       --demo, drawn in a view (not shown with "hidden"), Timer1 and discovery running
//
// The simulator and udp_echo are found beside the build (PANELFORGE_BUILD_DIR, or the
// directory two levels above this binary) and started on the LAN side.

#include "app/PlayBinding.h"
#include "comms/LinkFrame.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"
#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The only serial the rigs resolve to an address.
const QString UnitSerial = QStringLiteral("05-00000007");

// Where the LAN side is reached, all read from the isolated-lan environment.
struct Lan
{
    QStringList exec;
    QString host;
    QString unit;
    QString unit2;
    QString buildDir;
};

Lan ReadLan()
{
    Lan lan;
    if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1") {
        std::fprintf(stderr, "bench_link_lan: run inside scripts/isolated-lan\n");
        std::exit(3);
    }
    // The command prefix that runs a program on the LAN side, split on spaces.
    lan.exec = qEnvironmentVariable("PANELFORGE_LAN_EXEC").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    lan.host = qEnvironmentVariable("PANELFORGE_LAN_HOST_ADDR");
    lan.unit = qEnvironmentVariable("PANELFORGE_LAN_UNIT_ADDRS").section(QLatin1Char(' '), 0, 0);
    // The second address of the list; section gives an empty string when there is none.
    lan.unit2 = qEnvironmentVariable("PANELFORGE_LAN_UNIT_ADDRS").section(QLatin1Char(' '), 1, 1);
    lan.buildDir = qEnvironmentVariable("PANELFORGE_BUILD_DIR");
    if (lan.buildDir.isEmpty())
        lan.buildDir = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../..")).absolutePath();
    return lan;
}

// Starts a program on the LAN side and waits until it prints a line containing `ready`.
std::unique_ptr<QProcess> StartOnLan(const Lan& lan, const QStringList& command)
{
    auto p = std::make_unique<QProcess>();
    // Standard error passes through, while standard output is kept so the "ready" line can be
    // read.
    p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p->start(lan.exec.first(), lan.exec.mid(1) + command);
    QByteArray out;
    QElapsedTimer t;
    t.start();
    // Stops at "ready", after 10 s, or when waitForReadyRead fails because of a timeout or an
    // exited process.
    while (!out.contains("ready") && t.elapsed() < 10000 && p->waitForReadyRead(10000))
        out += p->readAllStandardOutput();
    if (!out.contains("ready")) {
        std::fprintf(stderr, "bench_link_lan: %s did not start\n", qPrintable(command.join(' ')));
        std::exit(1);
    }
    return p;
}

// Terminates, allows 3 s, then kills; the reset makes a second call do nothing.
void Stop(std::unique_ptr<QProcess>& p)
{
    if (!p)
        return;
    p->terminate();
    if (!p->waitForFinished(3000)) {
        p->kill();
        p->waitForFinished();
    }
    p.reset();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    // For an even count this takes the upper middle value: for four values it takes index 2.
    return v.empty() ? 0 : v[v.size() / 2];
}

double Percentile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return 0;
    // Nearest rank with rounding: 250 values at q = 0.99 give 0.99 × 249 + 0.5 = 247.01, so index
    // 247; min keeps q = 1 in range.
    const size_t i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
    return v[i];
}

// A played link to the unit at `unitAddr` (found without discovery: the table lookup just
// answers the address), linked when this returns.
struct LinkRig
{
    // Declared first, so it is built before the link and destroyed after it.
    TUdpLinkTransport transport;
    std::unique_ptr<TTargetLink> link;
    std::unique_ptr<TPlayBinding> binding;

    LinkRig(const Lan& lan, const QString& unitAddr, double interval)
    {
        TLinkEnvironment env;
        env.LocalIPAddr = [h = lan.host] { return h; };
        env.LocalMACAddr = [] { return QStringLiteral("02:1A:BC:00:7F:E3"); };
        // Any serial other than UnitSerial resolves to an empty address.
        env.UnitIPAddr = [unitAddr](const QString& s) { return s == UnitSerial ? unitAddr : QString(); };
        link = std::make_unique<TTargetLink>(transport, env);
        // Binding and link call each other through lambdas that capture `this`, so a LinkRig must
        // stay where it was built and must not be copied or moved.
        binding = std::make_unique<TPlayBinding>(
            [this](const QString& p, bool prio) { return link->queueMessage(p, prio); });
        link->setReplyHandler([this](qint32 n, const QByteArray& p) { return binding->ApplyReadback(n, p); });
        link->setTargetSerial(UnitSerial);
        link->setUpdateInterval(interval);
        link->checkLANConnection();
    }
    void play(const QList<QGraphicsWidget*>& controls)
    {
        binding->SetControls(controls);
        link->startPlay(binding->PrepareRunMode());
        // Five ticks right away, before any timer is running.
        for (int i = 0; i < 5; ++i)
            link->tick();
    }
};

// Timer1 as the window drives it: a precise 20 ms timer paced by TLinkPacer, or, with
// PANELFORGE_BENCH_PLAIN_TIMER1=1, a plain repeating timer that wakes on every tick (for
// comparison).
struct Timer1
{
    QTimer timer;
    std::unique_ptr<TLinkPacer> pacer;

    explicit Timer1(TTargetLink& link)
    {
        // Precise timing keeps the 20 ms ticks from being coarsened.
        timer.setTimerType(Qt::PreciseTimer);
        if (qEnvironmentVariable("PANELFORGE_BENCH_PLAIN_TIMER1") == QLatin1String("1")) {
            // The plain path ticks on every timeout and leaves the pacer null.
            QObject::connect(&timer, &QTimer::timeout, [&link] { link.tick(); });
            timer.start(TLinkPacer::TickMs);
            return;
        }
        pacer = std::make_unique<TLinkPacer>(link, timer, [&link] { link.tick(); });
        // Every timeout goes to the pacer, which decides whether to tick.
        QObject::connect(&timer, &QTimer::timeout, [this] { pacer->fired(); });
        pacer->start();
    }
};

// ---- roundtrip -------------------------------------------------------------------------

double RawRoundTrips(const Lan& lan, quint16 port, int trips)
{
    // Bound to the host address and connected to the unit, so send and recv need no addresses and
    // only the peer's datagrams arrive.
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in me{}, to{};
    me.sin_family = to.sin_family = AF_INET;
    inet_pton(AF_INET, qPrintable(lan.host), &me.sin_addr);
    inet_pton(AF_INET, qPrintable(lan.unit), &to.sin_addr);
    to.sin_port = htons(port);
    timeval guard{1, 0};
    // A lost datagram costs at most one second and is counted instead of blocking the loop.
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
    if (bind(fd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0
        || ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        std::perror("raw socket");
        std::exit(1);
    }
    // A datagram the size of a button write.
    const QByteArray msg = BuildLinkFrame(u"02:1A:BC:00:7F:E3", 1, u"002D04U3=1");
    char buf[2048];
    int lost = 0;
    const auto t0 = Clock::now();
    for (int i = 0; i < trips; ++i) {
        send(fd, msg.constData(), size_t(msg.size()), 0);
        if (recv(fd, buf, sizeof buf, 0) < 0)
            ++lost;
    }
    // Lost trips count in the rate: 20000 trips in 0.8 s give 25000/s.
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    close(fd);
    if (lost)
        std::fprintf(stderr, "raw: %d lost\n", lost);
    return trips / s;
}

double LinkRoundTrips(const Lan& lan, const QString& unitAddr, int trips)
{
    // An update interval of an hour, far longer than a run.
    LinkRig rig(lan, unitAddr, 3600);
    rig.play({});
    int acked = 0, queued = 0;
    const QString payload = QStringLiteral("002D04U3=1");
    // Stops at `trips`; a message the link refuses is not counted and is retried on the next
    // reply.
    auto queueOne = [&] {
        if (queued < trips && rig.link->queueMessage(payload, true))
            ++queued;
    };
    // Replaces the rig's handler, so replies are only counted here and are not applied to a
    // binding.
    rig.link->setReplyHandler([&](qint32, const QByteArray&) {
        ++acked;
        queueOne(); // keep a few waiting, so each reply sends the next at once
        if (acked >= trips)
            QCoreApplication::exit(0);
        return 0;
    });
    Timer1 timer1(*rig.link);
    // Eight are queued up front, so a message is always waiting when a reply arrives.
    for (int i = 0; i < 8; ++i)
        queueOne();
    // The guard ends the loop with status 1, and the rate is still taken from the replies counted
    // so far.
    QTimer::singleShot(60000, [] { QCoreApplication::exit(1); }); // hang guard
    const auto t0 = Clock::now();
    rig.link->tick(); // the first send; every later one is driven by a reply
    const int rc = QCoreApplication::exec();
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    if (rc != 0)
        std::fprintf(stderr, "link: stalled after %d replies\n", acked);
    // For example, 20000 replies in 2.5 s give 8000/s.
    return acked / s;
}

int RoundTrip(const Lan& lan, int rounds, int trips)
{
    // Raw sockets are echoed on the unit's address, port 40000.
    auto echo = StartOnLan(lan, {lan.buildDir + QStringLiteral("/bench/link/udp_echo"), lan.unit, QStringLiteral("40000")});
    // A valid frame echoed back is a valid reply: the link against udp_echo on the link port
    // shows the link's own cost apart from the simulator's.
    auto mirror = StartOnLan(lan, {lan.buildDir + QStringLiteral("/bench/link/udp_echo"), lan.unit2, QStringLiteral("30302")});
    auto sim = StartOnLan(lan, {lan.buildDir + QStringLiteral("/tools/vexlo-sim/vexlo-sim"), QStringLiteral("--no-control"),
                                QStringLiteral("--unit"), lan.unit + QStringLiteral(",dev=5,serial=7")});
    std::vector<double> raw, link, echoLink, ratio, echoRatio;
    // Each round runs raw, then link against the simulator, then link against the echo, and each
    // ratio uses that round's own raw figure.
    for (int r = 0; r < rounds; ++r) {
        raw.push_back(RawRoundTrips(lan, 40000, trips));
        link.push_back(LinkRoundTrips(lan, lan.unit, trips));
        echoLink.push_back(LinkRoundTrips(lan, lan.unit2, trips));
        ratio.push_back(link.back() / raw.back());
        echoRatio.push_back(echoLink.back() / raw.back());
        std::printf("round %d: raw %.0f/s  link-sim %.0f/s (%.2f)  link-echo %.0f/s (%.2f)\n", r + 1, raw.back(),
                    link.back(), ratio.back(), echoLink.back(), echoRatio.back());
    }
    std::printf("median: raw %.0f round trips/s; link against vexlo-sim %.0f/s, ratio %.2f (goal >= 0.50); "
                "link against udp_echo %.0f/s, ratio %.2f\n",
                Median(raw), Median(link), Median(ratio), Median(echoLink), Median(echoRatio));
    // On a shared machine a round is often slowed by other work; the best round of each
    // column is the least disturbed figure.
    const double bestRaw = *std::max_element(raw.begin(), raw.end());
    const double bestLink = *std::max_element(link.begin(), link.end());
    const double bestEcho = *std::max_element(echoLink.begin(), echoLink.end());
    std::printf("best: raw %.0f/s; link against vexlo-sim %.0f/s, ratio %.2f; link against udp_echo %.0f/s, ratio %.2f\n",
                bestRaw, bestLink, bestLink / bestRaw, bestEcho, bestEcho / bestRaw);
    Stop(mirror);
    Stop(sim);
    Stop(echo);
    return 0;
}

// ---- latency ---------------------------------------------------------------------------

// A unit in a thread of this process: takes every message, notes when each button press
// ("=1") arrived, and answers at once.
class EchoUnit
{
public:
    explicit EchoUnit(const QString& addr)
    {
        // The unit listens on the link port of the given address.
        FFd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in me{};
        me.sin_family = AF_INET;
        me.sin_port = htons(LinkPort);
        inet_pton(AF_INET, qPrintable(addr), &me.sin_addr);
        // The 100 ms receive timeout makes run() check FStop at least that often, so the
        // destructor waits about that long at most.
        timeval poll{0, 100000};
        setsockopt(FFd, SOL_SOCKET, SO_RCVTIMEO, &poll, sizeof poll);
        if (bind(FFd, reinterpret_cast<sockaddr*>(&me), sizeof me) != 0) {
            std::perror("unit socket");
            std::exit(1);
        }
        // The thread starts only after the socket is bound.
        FThread = std::thread([this] { run(); });
    }
    ~EchoUnit()
    {
        FStop = true;
        // Joined before the close, so the thread never reads a closed descriptor.
        FThread.join();
        close(FFd);
    }
    // Returns a copy taken under the lock, while the thread may still be adding.
    std::vector<Clock::time_point> presses()
    {
        std::lock_guard<std::mutex> lock(FMutex);
        return FPresses;
    }

private:
    void run()
    {
        char buf[2048];
        while (!FStop) {
            sockaddr_in from{};
            socklen_t len = sizeof from;
            const ssize_t n = recvfrom(FFd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&from), &len);
            if (n < 0)
                continue;
            // Arrival time is taken before parsing, so parsing is not part of the measured
            // latency.
            const auto at = Clock::now();
            const auto m = ParseLinkReply(QByteArrayView(buf, n));
            if (!m)
                continue;
            // Only payloads ending in "U3=1" count as presses, which matches the button the test
            // binds.
            if (m->Payload.endsWith("U3=1")) {
                std::lock_guard<std::mutex> lock(FMutex);
                FPresses.push_back(at);
            }
            // Each parsed message is answered with its own MsgNum, presses or not.
            const QByteArray reply = BuildLinkFrame(u"02:00:00:00:00:01", m->MsgNum, QByteArrayView("002D010"));
            sendto(FFd, reply.constData(), size_t(reply.size()), 0, reinterpret_cast<sockaddr*>(&from), len);
        }
    }

    int FFd = -1;
    std::atomic<bool> FStop{false};
    std::thread FThread;
    std::mutex FMutex;
    std::vector<Clock::time_point> FPresses;
};

void Mouse(QGraphicsScene& scene, QGraphicsWidget* item, QEvent::Type type)
{
    QGraphicsSceneMouseEvent ev(type);
    // The event lands 5 px inside the item, in both item and scene coordinates.
    ev.setPos(QPointF(5, 5));
    ev.setScenePos(item->mapToScene(QPointF(5, 5)));
    ev.setButton(Qt::LeftButton);
    // The left button is held on press and released on release.
    ev.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
    // Delivered straight to the item, so no view is needed.
    scene.sendEvent(item, &ev);
}

int Latency(const Lan& lan, int presses, bool atOnce)
{
    // The unit runs on this host's address, and the rig gets the same address, so the link's
    // datagrams reach this in-process unit.
    EchoUnit unit(lan.host); // the target is this host's own address
    LinkRig rig(lan, lan.host, 0.4);
    rig.link->setSendWritesAtOnce(atOnce);
    QGraphicsScene scene;
    auto* button = new TFMXButton;
    button->SetVarID('U');
    button->SetVarNum(3);
    button->SetVarIndex(255);
    // Button changes go to the binding, which queues the write.
    button->OnChanged = [&](TFMXControl* s, bool st) { rig.binding->MyFMXButtonOnChanged(s, st); };
    scene.addItem(button);
    rig.play({button});

    Timer1 timer1(*rig.link);
    std::vector<Clock::time_point> pressedAt;
    // A fixed seed gives both runs the same press timing.
    QRandomGenerator rng(12122026);
    std::function<void()> next = [&] {
        if (int(pressedAt.size()) == presses) {
            // After the last press, 500 ms more lets the final datagrams arrive before the loop
            // ends.
            QTimer::singleShot(500, [] { QCoreApplication::exit(0); });
            return;
        }
        pressedAt.push_back(Clock::now());
        Mouse(scene, button, QEvent::GraphicsSceneMousePress);
        // Holds 40 to 79 ms, then waits 60 to 149 ms before the next press.
        QTimer::singleShot(40 + int(rng.bounded(40)), [&] {
            Mouse(scene, button, QEvent::GraphicsSceneMouseRelease);
            QTimer::singleShot(60 + int(rng.bounded(90)), next);
        });
    };
    QTimer::singleShot(300, next);
    QCoreApplication::exec();

    const auto arrived = unit.presses();
    // Presses are paired with arrivals by position, which only holds when the counts match.
    if (arrived.size() != pressedAt.size()) {
        std::fprintf(stderr, "latency: %zu presses, %zu datagrams\n", pressedAt.size(), arrived.size());
        return 1;
    }
    std::vector<double> ms;
    for (size_t i = 0; i < arrived.size(); ++i)
        ms.push_back(std::chrono::duration<double, std::milli>(arrived[i] - pressedAt[i]).count());
    std::printf("press-to-datagram (%s) over %zu presses: median %.2f ms, p99 %.2f ms, min %.2f ms, max %.2f ms "
                "(goal %s)\n",
                atOnce ? "writes at once" : "on the next tick", ms.size(),  Median(ms), Percentile(ms, 0.99), *std::min_element(ms.begin(), ms.end()),
                *std::max_element(ms.begin(), ms.end()), atOnce ? "median <= 1, p99 <= 5" : "median <= 11, p99 <= 21");
    return 0;
}

// ---- idle ------------------------------------------------------------------------------

double CpuSeconds()
{
    // Process-wide user plus system time, as in the history benchmark.
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

int Idle(const Lan& lan, int seconds, int count, bool drawn)
{
    auto sim = StartOnLan(lan, {lan.buildDir + QStringLiteral("/tools/vexlo-sim/vexlo-sim"), QStringLiteral("--demo"),
                                QStringLiteral("--no-control"), QStringLiteral("--unit"),
                                lan.unit + QStringLiteral(",dev=5,serial=7")});
    VexloComms comms; // real host network, sockets and timers, as in the program
    TUdpLinkTransport transport;
    TLinkEnvironment env;
    env.LocalIPAddr = [&] { return comms.GetLocalIPAddr(); };
    env.LocalMACAddr = [&] { return comms.GetLocalMACAddr(); };
    env.UnitIPAddr = [&](const QString& s) { return comms.GetUnitIPAddr(s); };
    TTargetLink link(transport, env);
    TPlayBinding binding([&](const QString& p, bool prio) { return link.queueMessage(p, prio); });
    int replies = 0, failed = 0;
    // A reply with any skipped values counts once in `failed`.
    link.setReplyHandler([&](qint32 n, const QByteArray& p) {
        ++replies;
        const int skipped = binding.ApplyReadback(n, p);
        failed += skipped > 0 ? 1 : 0;
        return skipped;
    });
    // The link's discovery requests go to the real comms object.
    QObject::connect(&link, &TTargetLink::restartDiscovery, [&] { comms.RestartDiscovery(); });
    QObject::connect(&link, &TTargetLink::enableDiscovery, [&] { comms.EnableDiscovery(); });
    QObject::connect(&link, &TTargetLink::disableDiscovery, [&] { comms.DisableDiscovery(); });

    // An APP of `count` controls bound to the animated demo variables.
    QGraphicsScene scene(0, 0, 480, 800);
    QList<QGraphicsWidget*> design;
    for (int i = 0; i < count; ++i) {
        TFMXControl* c = nullptr;
        char id = 'C';
        switch (i % 6) {
        // Every case sets its own id, so the initial 'C' is never used.
        case 0: c = new TFMXLED; id = 'I'; static_cast<TFMXLED*>(c)->SetVarIndex(255); break;
        case 1: c = new TFMXTextBox; id = 'S'; break;
        case 2: c = new TFMXLinearGauge; id = 'W'; break;
        case 3: c = new TFMXGraph; id = 'F'; break;
        case 4: c = new TFMXTextBox; id = 'C'; break;
        default: c = new TFMXToggleButton; id = 'I'; static_cast<TFMXToggleButton*>(c)->SetVarIndex(255); break;
        }
        c->SetVarID(quint8(id));
        c->SetVarNum(1);
        // Five controls per row, 92 px apart: 50 controls make 10 rows, and the last starts at y =
        // 712, inside the 800 px scene.
        c->SetBounds(float(10 + (i % 5) * 92), float(10 + (i / 5) * 78), 84, 70);
        scene.addItem(c);
        design.append(c);
    }
    QGraphicsView view(&scene);
    view.resize(480, 800);
    // When hidden, the scene still updates but nothing is drawn.
    if (drawn)
        view.show();

    link.checkLANConnection();
    comms.RestartDiscovery();
    comms.EnableDiscovery();
    link.setTargetSerial(UnitSerial);
    link.setUpdateInterval(0.4);
    binding.SetControls(design);
    link.startPlay(binding.PrepareRunMode());
    // Timer1 starts last, after play has begun.
    Timer1 timer1(link);

    // Settle (linked, first readbacks), then measure.
    QTimer::singleShot(2000, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // The next message number before and after gives the number of messages sent during the
    // measured span.
    const int before = int(link.nextMsgNum());
    const int repliesBefore = replies;
    const double cpu0 = CpuSeconds();
    const auto t0 = Clock::now();
    QTimer::singleShot(seconds * 1000, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    // For example, 0.15 s of CPU over 30 s is 0.5 % of a core.
    const double cpu = CpuSeconds() - cpu0;
    std::printf("idle play of %d controls%s at 0.4 s for %.1f s: %d messages, %d replies (%d not applicable), "
                "CPU %.3f s = %.2f %% of a core (goal < 1 %%); link state %d, panel %s\n",
                count, drawn ? "" : " (not drawn)", wall, int(link.nextMsgNum()) - before, replies - repliesBefore, failed, cpu, 100 * cpu / wall,
                link.linkState(), link.commsLoss() ? "shown" : "hidden");
    Stop(sim);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // QApplication because the idle mode can show a view.
    QApplication app(argc, argv);
    const Lan lan = ReadLan();
    const QStringList args = app.arguments().mid(1);
    const QString mode = args.value(0);
    // A word that is not a number gives 0.
    auto arg = [&](int i, int fallback) { return args.size() > i ? args[i].toInt() : fallback; };
    if (mode == QLatin1String("roundtrip"))
        return RoundTrip(lan, arg(1, 5), arg(2, 20000));
    if (mode == QLatin1String("latency"))
        return Latency(lan, arg(1, 250), false) | Latency(lan, arg(1, 250), true);
    if (mode == QLatin1String("idle"))
        return Idle(lan, arg(1, 30), arg(2, 50), args.value(3) != QLatin1String("hidden"));
    std::fprintf(stderr, "usage: bench_link_lan roundtrip|latency|idle [args]\n");
    return 2;
}
