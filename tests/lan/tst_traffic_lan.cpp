// The traffic log of a played APP against vexlo-sim on the virtual LAN holds exactly the bytes
// the simulator's own log shows: every message and resend the program sent, every reply it
// got, every discovery request and reply, in the same order, for a session with writes,
// readbacks and a silence of the unit long enough to bring up the loss panel.

#include "comms/DiscoveryDatagram.h"
#include "comms/LinkFrame.h"
#include "comms/PayloadRecord.h"

#include <QFile>
#include <QFrame>

#include "LanWindow.h"

namespace {

QList<QJsonObject> ReadLines(const QString& path)
{
    QFile f(path);
    QList<QJsonObject> out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (!line.isEmpty())
            out.append(QJsonDocument::fromJson(line).object());
    return out;
}

QStringList Hex(const QList<QJsonObject>& lines, const std::function<bool(const QJsonObject&)>& take)
{
    QStringList out;
    for (const QJsonObject& o : lines)
        if (take(o))
            out.append(o.value("hex").toString());
    return out;
}
} // namespace

class TestTrafficLan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void logHoldsTheBytesTheUnitSaw();

private:
    void tick() { FLan.Tick(); }
    bool tickUntil(const std::function<bool()>& done) { return FLan.TickUntil(done); }

    TLanWindow FLan;
    QString FLogPath;
    QFile FLog;
};

void TestTrafficLan::initTestCase()
{
    if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1")
        QSKIP("needs the private virtual LAN (scripts/isolated-lan)");
    QVERIFY2(FLan.Start(QStringLiteral("dev=5,serial=7,name=WIRE")), "vexlo-sim did not start");

    TDesignSettings settings;
    settings.TargetSerial = QStringLiteral("05-00000007");
    settings.TargetNetBios = QStringLiteral("WIRE");
    settings.UpdateInterval = 0.4;
    TControlRec button;
    InitControlRec(button);
    button.CompType = otButton;
    button.width = 80;
    button.height = 60;
    button.VarID = 'U';
    button.VarNum = 3;
    button.VarIndex = 255;
    TControlRec box = button;
    box.CompType = otTextBox;
    box.X = 120;
    box.VarID = 'S';
    box.VarNum = 9;
    QVERIFY(FLan.SaveApp(QStringLiteral("Wire"), settings, {button, box}));

    FLogPath = FLan.Home.path() + "/traffic.jsonl";
    FLog.setFileName(FLogPath);
    QVERIFY(FLog.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    FLan.Open(QStringLiteral("Wire"), &FLog);
    FLan.Form->show();
    FLan.Form->Timer1().stop(); // the test ticks the window's handler itself
    QVERIFY(tickUntil([this] { return FLan.Form->Link().linkState() == TTargetLink::lsLinked; }));
}

void TestTrafficLan::cleanupTestCase() { FLan.Close(); }

void TestTrafficLan::logHoldsTheBytesTheUnitSaw()
{
    auto turn = [this] { tick(); };
    // Message 0 (the first of the run) reads as "not queued": let the first readback take it.
    QVERIFY(tickUntil([this] { return FLan.Form->Link().nextMsgNum() > 1; }));
    // Writes, with readbacks going on around them.
    for (const char* command : {"U3=1", "U3=0", "U3=1"}) {
        const int before = FLan.Sim.receivedRecords(0).size();
        QVERIFY(FLan.Form->Link().queueMessage(EncodePayloadRecord(0, QString::fromLatin1(command)), true) > 0);
        QVERIFY(tickUntil([&] { return FLan.Sim.receivedRecords(0).size() > before; }));
    }
    QVERIFY(FLan.Sim.control(QStringLiteral("set %1 S9 on the wire").arg(FLan.UnitAddr), turn));
    QVERIFY(tickUntil([&] { return FLan.Sim.receivedRecords(1).size() >= 3; }));
    // A silence long enough for resends and the loss panel, then the unit answers again.
    QVERIFY(FLan.Sim.control(QStringLiteral("silence %1").arg(FLan.UnitAddr), turn));
    QVERIFY(tickUntil([&] { return FLan.Form->CommsLossIndicator()->isVisible(); }));
    QVERIFY(FLan.Sim.control(QStringLiteral("resume %1").arg(FLan.UnitAddr), turn));
    QVERIFY(tickUntil([&] { return !FLan.Form->CommsLossIndicator()->isVisible(); }));
    for (int i = 0; i < 50; ++i)
        tick();

    // Stop sending, let what is on the way arrive, then compare.
    const QString host = FLan.Form->Link().lanIPAddr();
    const QString link = QStringLiteral("%1:%2").arg(host).arg(FLan.Transport->localPort());
    const QString unitLink = QStringLiteral("%1:%2").arg(FLan.UnitAddr).arg(LinkPort);
    const QString unitDisc = QStringLiteral("%1:%2").arg(FLan.UnitAddr).arg(DiscoveryPort);
    QList<QJsonObject> mine;
    QString disc;
    auto lists = [&] {
        mine = ReadLines(FLogPath);
        for (const QJsonObject& o : std::as_const(mine))
            if (o.value("kind") == "discovery-request")
                disc = QStringLiteral("%1:%2").arg(host).arg(o.value("port").toInt());
        return QList<QStringList>{
            Hex(mine, [&](const QJsonObject& o) { return o.value("dir") == "tx" && o.value("peer") == unitLink; }),
            Hex(FLan.Sim.Log, [&](const QJsonObject& o) { return o.value("dir") == "in" && o.value("from") == link && o.value("to") == unitLink; }),
            Hex(mine, [&](const QJsonObject& o) { return o.value("dir") == "rx" && o.value("peer") == unitLink; }),
            Hex(FLan.Sim.Log, [&](const QJsonObject& o) { return o.value("dir") == "out" && o.value("from") == unitLink && o.value("to") == link; }),
            Hex(mine, [&](const QJsonObject& o) { return o.value("kind") == "discovery-request"; }),
            Hex(FLan.Sim.Log, [&](const QJsonObject& o) { return o.value("dir") == "in" && o.value("from") == disc; }),
            Hex(mine, [&](const QJsonObject& o) { return o.value("dir") == "rx" && o.value("peer") == unitDisc; }),
            Hex(FLan.Sim.Log, [&](const QJsonObject& o) { return o.value("dir") == "out" && o.value("from") == unitDisc && o.value("to") == disc; }),
        };
    };
    QList<QStringList> l;
    for (int i = 0; i < 200; ++i) { // until both sides have logged what is on the way
        QTest::qWait(10);
        l = lists();
        if (l[0] == l[1] && l[2] == l[3] && l[4] == l[5] && l[6] == l[7])
            break;
    }
    QCOMPARE(l[0], l[1]); // messages and resends, as the unit got them
    QCOMPARE(l[2], l[3]); // replies, as the unit sent them
    QCOMPARE(l[4], l[5]); // discovery requests
    QCOMPARE(l[6], l[7]); // discovery replies
    QVERIFY(!l[4].isEmpty() && !l[6].isEmpty());

    // The session had what it was meant to have, and the log says so by kind.
    auto count = [&](const char* kind) {
        return std::count_if(mine.begin(), mine.end(), [&](const QJsonObject& o) { return o.value("kind") == kind; });
    };
    QVERIFY(count("message") >= 6);
    QVERIFY(count("resend") >= TTargetLink::PanelRetry);
    QVERIFY(count("reply") >= 6);
    int writes = 0, readbacks = 0;
    for (const QJsonObject& o : std::as_const(mine)) {
        if (o.value("kind") != "message")
            continue;
        const QString first = o.value("records").toArray().at(0).toObject().value("text").toString();
        writes += first.contains(u'=') ? 1 : 0;
        readbacks += o.value("readback").toBool() ? 1 : 0;
    }
    QCOMPARE(writes, 3);
    QVERIFY(readbacks >= 3);
    // Every line is complete: len matches the bytes.
    for (const QJsonObject& o : std::as_const(mine))
        QCOMPARE(QByteArray::fromHex(o.value("hex").toString().toLatin1()).size(), o.value("len").toInt());
}

QTEST_MAIN(TestTrafficLan)
#include "tst_traffic_lan.moc"
