// The real discovery module against vexlo-sim on the virtual LAN: three units on three
// addresses answer a broadcast and fill the table in order; a silenced unit is marked on the
// tenth silent cycle and cleared by its next answer. The simulator's answers to a
// hand-built request and message are checked on the wire and in its log.

#include "comms/DiscoveryDatagram.h"
#include "comms/LinkFrame.h"
#include "comms/QtHostQuery.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QNetworkProxy>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>
#include <QUdpSocket>

#include <functional>

namespace {
constexpr int WaitMs = 5000; // guard against a hang only; figures are printed, not asserted
}

class TestDiscoveryLan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void hostAddressIsTheVeth();
    void hostQueryAsQtSawIt();
    void hostReportsItsChanges();
    void newMacSeenAtOnce();
    void tableFillsInOrder();
    void silencedUnitMarkedThenCleared();
    void unitsReachedDirectlyPastAProxy();
    void simAnswersHandBuiltRequest();
    void simAnswersHandBuiltMessage();
    void simDelaysAndDrops();

private:
    bool Control(const QString& command);
    // Runs "ip args" on the host side.
    static bool Ip(const QStringList& args);
    // Reads the simulator's JSON lines until one satisfies the predicate.
    std::optional<QJsonObject> WaitForLine(const std::function<bool(const QJsonObject&)>& match);
    void RunCycle(VexloComms& comms, const QStringList& answering);

    QProcess FSim;
    QByteArray FBuffer;
    QStringList FAddrs;
    QString FHostAddr;
};

void TestDiscoveryLan::initTestCase()
{
    if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1") QSKIP("needs the private virtual LAN (scripts/isolated-lan)");
    FHostAddr = qEnvironmentVariable("PANELFORGE_LAN_HOST_ADDR");
    FAddrs = qEnvironmentVariable("PANELFORGE_LAN_UNIT_ADDRS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY2(FAddrs.size() >= 3, "the virtual LAN needs three unit addresses");
    const QString sim = qEnvironmentVariable("PANELFORGE_BUILD_DIR") + QStringLiteral("/tools/vexlo-sim/vexlo-sim");
    QVERIFY2(QFileInfo(sim).isExecutable(), qPrintable(sim));

    // Serials chosen so the table order differs from the address order.
    const QStringList exec = qEnvironmentVariable("PANELFORGE_LAN_EXEC").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList args = exec.mid(1);
    args << sim << QStringLiteral("--log") << QStringLiteral("-")
         << QStringLiteral("--unit") << FAddrs[0] + QStringLiteral(",dev=5,serial=2,name=FIRST")
         << QStringLiteral("--unit") << FAddrs[1] + QStringLiteral(",dev=1,serial=9,name=SECOND")
         << QStringLiteral("--unit") << FAddrs[2] + QStringLiteral(",dev=5,serial=1,name=THIRD");
    FSim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    FSim.start(exec.first(), args);
    QVERIFY(FSim.waitForStarted());
    QVERIFY(WaitForLine([](const QJsonObject& o) { return o.value("event") == "ready"; }));
}

void TestDiscoveryLan::cleanupTestCase()
{
    if (FSim.state() == QProcess::NotRunning) return;
    FSim.write("quit\n");
    if (!FSim.waitForFinished(5000)) {
        FSim.kill();
        FSim.waitForFinished();
    }
}

std::optional<QJsonObject> TestDiscoveryLan::WaitForLine(const std::function<bool(const QJsonObject&)>& match)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        qsizetype nl;
        while ((nl = FBuffer.indexOf('\n')) >= 0) {
            const QJsonObject o = QJsonDocument::fromJson(FBuffer.left(nl)).object();
            FBuffer.remove(0, nl + 1);
            if (match(o)) return o;
        }
        // Output may already sit in the process buffer (read while a QTRY loop ran events).
        const QByteArray more = FSim.readAllStandardOutput();
        if (!more.isEmpty()) {
            FBuffer += more;
            continue;
        }
        if (t.elapsed() > WaitMs || !FSim.waitForReadyRead(int(WaitMs - t.elapsed()))) return std::nullopt;
    }
}

bool TestDiscoveryLan::Control(const QString& command)
{
    FSim.write(command.toLatin1() + '\n');
    const auto ack = WaitForLine([&](const QJsonObject& o) {
        return o.value("event") == "control" && o.value("command") == command;
    });
    return ack && ack->value("ok").toBool();
}

// One discovery cycle (odd tick: request and ageing; even tick: nothing), then waits until
// every answering unit's reply has been taken (its silence count back to 0).
void TestDiscoveryLan::RunCycle(VexloComms& comms, const QStringList& answering)
{
    comms.Timer1Timer();
    QCOMPARE(comms.DiscoveryTicks() % 2, quint64(1));
    auto allIn = [&] {
        for (int i = 0; i < comms.GetUnitCount(); ++i) {
            const TVexloUnitInfo u = comms.GetUnitInfo(i);
            if (answering.contains(u.IPAddr) && u.TicksFromLast != 0) return false;
        }
        return true;
    };
    QTRY_VERIFY_WITH_TIMEOUT(allIn(), WaitMs);
    comms.Timer1Timer();
}

void TestDiscoveryLan::hostAddressIsTheVeth()
{
    SystemHostNetwork host;
    QCOMPARE(LocalIPFromQuery(host.QueryAdapters()), FHostAddr);
    const QString mac = LocalMACFromQuery(host.QueryAdapters());
    QCOMPARE(mac, QNetworkInterface::interfaceFromName(QStringLiteral("pfa")).hardwareAddress().toUpper());
    QVERIFY2(QRegularExpression(QStringLiteral("^([0-9A-F]{2}:){5}[0-9A-F]{2}$")).match(mac).hasMatch(), qPrintable(mac));
}

namespace {

// A query as text, one adapter a line, to compare whole.
QStringList QueryLines(const THostQuery& q)
{
    QStringList out{q.Ok ? QStringLiteral("ok") : QStringLiteral("failed")};
    for (const THostAdapter& a : q.Adapters)
        out << a.Name + u' ' + a.MACAddr + u' ' + a.IPv4Addrs.join(u',');
    return out;
}

} // namespace

// The adapters and addresses read from the system are those Qt's interface query gave: the
// same interfaces in the same order, with the same hardware and IPv4 addresses, also beside a
// second adapter with two addresses (one under a label) and one that is up with none.
void TestDiscoveryLan::hostQueryAsQtSawIt()
{
    const auto removePair = qScopeGuard([] { Ip({QStringLiteral("link"), QStringLiteral("del"), QStringLiteral("pfy0")}); });
    const QList<QStringList> setup{
        {"link", "add", "pfy0", "type", "veth", "peer", "name", "pfy1"},
        {"addr", "add", "10.232.0.1/24", "dev", "pfy0"},
        {"addr", "add", "10.232.0.7/24", "dev", "pfy0", "label", "pfy0:b"},
        {"link", "set", "pfy0", "up"},
        {"link", "set", "pfy1", "up"},
    };
    for (const QStringList& args : setup)
        QVERIFY2(Ip(args), qPrintable(args.join(u' ')));

    SystemHostNetwork host;
    const QStringList expected{QStringLiteral("ok"),
                               QStringLiteral("pfa ") + QNetworkInterface::interfaceFromName(QStringLiteral("pfa")).hardwareAddress()
                                   + u' ' + FHostAddr,
                               QStringLiteral("pfy0 ") + QNetworkInterface::interfaceFromName(QStringLiteral("pfy0")).hardwareAddress()
                                   + QStringLiteral(" 10.232.0.1,10.232.0.7")};
    // The pair is running once both ends are up, a moment after.
    QTRY_COMPARE_WITH_TIMEOUT(QueryLines(QueryAdaptersThroughQt()), expected, WaitMs);
    QCOMPARE(QueryLines(host.QueryAdapters()), expected);
    QCOMPARE(host.AddressList(), AddressListThroughQt());
    QVERIFY(host.AddressList().contains(QStringLiteral("10.232.0.7")));
    QCOMPARE(LocalIPFromQuery(host.QueryAdapters()), FHostAddr);

    // Down, the second adapter leaves both lists.
    QVERIFY(Ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("pfy0"), QStringLiteral("down")}));
    QCOMPARE(QueryLines(host.QueryAdapters()), expected.mid(0, 2));
    QCOMPARE(QueryLines(host.QueryAdapters()), QueryLines(QueryAdaptersThroughQt()));
    QCOMPARE(host.AddressList(), AddressListThroughQt());
    QVERIFY(!host.AddressList().contains(QStringLiteral("10.232.0.1")));
}

bool TestDiscoveryLan::Ip(const QStringList& args)
{
    QProcess ip;
    ip.start(QStringLiteral("ip"), args);
    return ip.waitForFinished(WaitMs) && ip.exitStatus() == QProcess::NormalExit && ip.exitCode() == 0;
}

// The address monitor is told of changes instead of asking every 500 ms: an address coming and
// going and a link changing each reach it, and the address list it then reads shows the change.
void TestDiscoveryLan::hostReportsItsChanges()
{
    SystemHostNetwork host;
    int reports = 0;
    QVERIFY(host.WatchChanges([&reports] { ++reports; }));
    const QString extra = QStringLiteral("10.231.0.77");
    struct TStep
    {
        QStringList Args;
        bool ExtraListed;
    };
    const TStep steps[] = {
        {{QStringLiteral("addr"), QStringLiteral("add"), extra + QStringLiteral("/24"), QStringLiteral("dev"), QStringLiteral("pfa")}, true},
        {{QStringLiteral("addr"), QStringLiteral("del"), extra + QStringLiteral("/24"), QStringLiteral("dev"), QStringLiteral("pfa")}, false},
        {{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("pfa"), QStringLiteral("mtu"), QStringLiteral("1400")}, false},
        {{QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("pfa"), QStringLiteral("mtu"), QStringLiteral("1500")}, false},
    };
    for (const TStep& step : steps) {
        QCoreApplication::processEvents();
        reports = 0;
        QVERIFY2(Ip(step.Args), qPrintable(step.Args.join(u' ')));
        QTRY_VERIFY2_WITH_TIMEOUT(reports > 0, qPrintable(step.Args.join(u' ')), 2000);
        QCOMPARE(host.AddressList().contains(extra), step.ExtraListed);
    }
}

// Messages carry the host's MAC, kept between queries; a new one is used from the moment the
// system reports it, not after the copy grows old.
void TestDiscoveryLan::newMacSeenAtOnce()
{
    VexloComms comms(std::make_unique<SystemHostNetwork>(), std::make_unique<UdpDiscoveryTransport>(),
                     VexloComms::TimerMode::Running);
    const QString before = comms.GetLocalMACAddr();
    QCOMPARE(before, QNetworkInterface::interfaceFromName(QStringLiteral("pfa")).hardwareAddress().toUpper());
    const QString other = before == QStringLiteral("02:11:22:33:44:55") ? QStringLiteral("02:11:22:33:44:56")
                                                                        : QStringLiteral("02:11:22:33:44:55");
    auto setMac = [](const QString& mac) {
        return Ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("pfa"), QStringLiteral("address"), mac});
    };
    QVERIFY(setMac(other));
    QTRY_COMPARE_WITH_TIMEOUT(comms.GetLocalMACAddr(), other, 1000); // the unwatched copy lived 2 s
    QVERIFY(setMac(before));
    QTRY_COMPARE_WITH_TIMEOUT(comms.GetLocalMACAddr(), before, 1000);
    QCOMPARE(comms.LocalIPAddr(), FHostAddr);
}

void TestDiscoveryLan::tableFillsInOrder()
{
    VexloComms comms(std::make_unique<SystemHostNetwork>(), std::make_unique<UdpDiscoveryTransport>(),
                     VexloComms::TimerMode::Manual);
    QCOMPARE(comms.LocalIPAddr(), FHostAddr);
    int changes = 0;
    comms.OnUnitListChange = [&](QObject*) { ++changes; };

    QElapsedTimer t;
    t.start();
    QVERIFY(comms.SendDiscoveryRequest());
    QTRY_COMPARE_WITH_TIMEOUT(comms.GetUnitCount(), 3, WaitMs);
    qInfo("three units in the table %lld ms after the request", qint64(t.elapsed()));
    QCOMPARE(changes, 3);

    const QStringList serials{"01-00000009", "05-00000001", "05-00000002"};
    const QStringList names{"SECOND", "THIRD", "FIRST"};
    const QStringList addrs{FAddrs[1], FAddrs[2], FAddrs[0]};
    for (int i = 0; i < 3; ++i) {
        const TVexloUnitInfo u = comms.GetUnitInfo(i);
        QCOMPARE(u.FullSerial, serials[i]);
        QCOMPARE(u.NetBiosName, names[i]);
        QCOMPARE(u.IPAddr, addrs[i]);
        QVERIFY(u.CommsGood);
        QCOMPARE(comms.GetUnitIPAddr(serials[i]), addrs[i]);
    }
    // The simulator saw the request as the five bytes from the host's address.
    const auto seen = WaitForLine([&](const QJsonObject& o) {
        return o.value("dir") == "in" && o.value("kind") == "discovery-request";
    });
    QVERIFY(seen);
    QCOMPARE(seen->value("host").toString(), FHostAddr);
    QCOMPARE(seen->value("to").toString(), QStringLiteral("255.255.255.255:30303"));
}

// A proxy, set for the program or found in the system's configuration, is for reaching the
// internet: units on the LAN are found and spoken to directly.
void TestDiscoveryLan::unitsReachedDirectlyPastAProxy()
{
    // Nothing listens there: a socket that went through the proxy could neither bind nor send.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::Socks5Proxy, QStringLiteral("127.0.0.1"), 9));
    const auto restore = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy()); });

    VexloComms comms(std::make_unique<SystemHostNetwork>(), std::make_unique<UdpDiscoveryTransport>(),
                     VexloComms::TimerMode::Manual);
    QVERIFY(comms.SendDiscoveryRequest());
    QTRY_COMPARE_WITH_TIMEOUT(comms.GetUnitCount(), 3, WaitMs);

    TUdpLinkTransport link;
    QByteArray received;
    link.setReceiver([&](const QByteArray& d, TIpv4Address, quint16) { received = d; });
    QVERIFY(link.bind(FHostAddr));
    QUdpSocket peer;
    peer.setProxy(QNetworkProxy::NoProxy);
    QVERIFY(peer.bind(QHostAddress(FHostAddr), 0));
    QVERIFY(link.send("ping", FHostAddr, peer.localPort()));
    QTRY_VERIFY_WITH_TIMEOUT(peer.hasPendingDatagrams(), WaitMs);
    QCOMPARE(peer.receiveDatagram().data(), QByteArray("ping"));
    peer.writeDatagram("pong", QHostAddress(FHostAddr), link.localPort());
    QTRY_COMPARE_WITH_TIMEOUT(received, QByteArray("pong"), WaitMs);
}

void TestDiscoveryLan::silencedUnitMarkedThenCleared()
{
    VexloComms comms(std::make_unique<SystemHostNetwork>(), std::make_unique<UdpDiscoveryTransport>(),
                     VexloComms::TimerMode::Manual);
    QVERIFY(comms.SendDiscoveryRequest());
    QTRY_COMPARE_WITH_TIMEOUT(comms.GetUnitCount(), 3, WaitMs);
    comms.EnableDiscovery();

    int changes = 0;
    comms.OnUnitListChange = [&](QObject*) { ++changes; };
    QVERIFY(Control(QStringLiteral("silence ") + FAddrs[2]));
    const QStringList live{FAddrs[0], FAddrs[1]};
    for (int cycle = 1; cycle <= 9; ++cycle) RunCycle(comms, live);
    QCOMPARE(changes, 0);
    QVERIFY(comms.GetUnitInfo(1).CommsGood);
    QCOMPARE(comms.GetUnitInfo(1).TicksFromLast, quint16(9));

    RunCycle(comms, live);
    QCOMPARE(changes, 1);
    QCOMPARE(comms.GetUnitInfo(1).IPAddr, FAddrs[2]);
    QVERIFY(!comms.GetUnitInfo(1).CommsGood);
    QVERIFY(comms.GetUnitInfo(0).CommsGood);
    QVERIFY(comms.GetUnitInfo(2).CommsGood);

    QVERIFY(Control(QStringLiteral("resume ") + FAddrs[2]));
    RunCycle(comms, FAddrs.mid(0, 3));
    QCOMPARE(changes, 2);
    QVERIFY(comms.GetUnitInfo(1).CommsGood);
    QCOMPARE(comms.GetUnitCount(), 3);
}

void TestDiscoveryLan::simAnswersHandBuiltRequest()
{
    QUdpSocket s;
    QVERIFY(s.bind(QHostAddress(FHostAddr), 0));
    // Sent straight to one unit rather than broadcast: only that unit answers.
    const QByteArray request("\x7f\x0a\xe7\x00\x01", 5);
    QCOMPARE(s.writeDatagram(request, QHostAddress(FAddrs[1]), DiscoveryPort), qint64(5));
    QTRY_VERIFY_WITH_TIMEOUT(s.hasPendingDatagrams(), WaitMs);
    const QNetworkDatagram d = s.receiveDatagram();
    QCOMPARE(d.senderAddress().toString(), FAddrs[1]);
    QCOMPARE(d.senderPort(), int(DiscoveryPort));
    QCOMPARE(d.data().size(), DiscoveryReplySize);
    QVERIFY(IsDiscoveryReply(d.data(), quint16(d.senderPort())));
    QCOMPARE(DecodeDiscoveryReply(d.data())->FullSerial, QStringLiteral("01-00000009"));
    QVERIFY(!s.hasPendingDatagrams());
}

void TestDiscoveryLan::simAnswersHandBuiltMessage()
{
    QUdpSocket s;
    QVERIFY(s.bind(QHostAddress(FHostAddr), 0));
    auto exchange = [&](const QByteArray& payload) -> QByteArray {
        QByteArray body = "0A:0B:0C:0D:0E:0F00001F" + QByteArray(15, '-') + payload;
        int sum = 0;
        for (char c : body) sum += quint8(c);
        body += QByteArray::number(sum, 16).toUpper().rightJustified(4, '0');
        if (s.writeDatagram(body, QHostAddress(FAddrs[0]), LinkPort) != body.size()) return {};
        if (!QTest::qWaitFor([&] { return s.hasPendingDatagrams(); }, WaitMs)) return {};
        const QNetworkDatagram d = s.receiveDatagram();
        if (d.senderAddress().toString() != FAddrs[0] || d.senderPort() != LinkPort) return {};
        return d.data();
    };

    const QByteArray answer = exchange("000104U3=7000202U3");
    const auto reply = ParseLinkReply(answer);
    QVERIFY2(reply, answer.constData());
    QCOMPARE(reply->MsgNum, 0x1F);
    QCOMPARE(reply->Payload, QByteArray("00010170002017"));
    const auto logged = WaitForLine([](const QJsonObject& o) {
        return o.value("dir") == "in" && o.value("kind") == "message";
    });
    QVERIFY(logged);
    QCOMPARE(logged->value("msgNum").toInt(), 0x1F);
    QCOMPARE(logged->value("records").toArray().size(), 2);

    QVERIFY(Control(QStringLiteral("corrupt on ") + FAddrs[0]));
    const QByteArray corrupt = exchange("000202U3");
    QVERIFY(!corrupt.isEmpty());
    QVERIFY(!ParseLinkReply(corrupt));
    QVERIFY(Control(QStringLiteral("corrupt off ") + FAddrs[0]));
}

void TestDiscoveryLan::simDelaysAndDrops()
{
    QUdpSocket s;
    QVERIFY(s.bind(QHostAddress(FHostAddr), 0));
    const QByteArray request("\x7f\x0a\xe7\x00\x01", 5);
    // Lines about this socket only: requests from it, answers to it.
    const QString me = QStringLiteral("%1:%2").arg(FHostAddr).arg(s.localPort());
    auto logged = [&](const char* dir) {
        return WaitForLine([&](const QJsonObject& o) {
            return o.value("dir") == dir && o.value("unit") == FAddrs[1]
                && o.value(QLatin1String(dir) == QLatin1String("in") ? "from" : "to") == me;
        });
    };

    // A delayed answer still comes, and the simulator's own clock shows the wait.
    QVERIFY(Control(QStringLiteral("delay 300 ") + FAddrs[1]));
    QCOMPARE(s.writeDatagram(request, QHostAddress(FAddrs[1]), DiscoveryPort), qint64(5));
    const auto in = logged("in");
    const auto out = logged("out");
    QVERIFY(in && out);
    const qint64 waited = QDateTime::fromString(in->value("time").toString(), Qt::ISODateWithMs)
                              .msecsTo(QDateTime::fromString(out->value("time").toString(), Qt::ISODateWithMs));
    qInfo("answer sent %lld ms after the request", waited);
    QVERIFY2(waited >= 290, qPrintable(QString::number(waited)));
    QTRY_VERIFY_WITH_TIMEOUT(s.hasPendingDatagrams(), WaitMs);
    QCOMPARE(s.receiveDatagram().data().size(), DiscoveryReplySize);
    QVERIFY(Control(QStringLiteral("delay 0 ") + FAddrs[1]));

    // With every datagram dropped the simulator reports the drop instead of answering.
    QVERIFY(Control(QStringLiteral("drop 1 ") + FAddrs[1]));
    QCOMPARE(s.writeDatagram(request, QHostAddress(FAddrs[1]), DiscoveryPort), qint64(5));
    QVERIFY(WaitForLine([&](const QJsonObject& o) {
        return o.value("event") == "fault" && o.value("fault") == "dropped" && o.value("unit") == FAddrs[1];
    }));
    QVERIFY(Control(QStringLiteral("drop 0 ") + FAddrs[1]));
    QVERIFY(!s.hasPendingDatagrams());
}

QTEST_GUILESS_MAIN(TestDiscoveryLan)
#include "tst_discovery_lan.moc"
