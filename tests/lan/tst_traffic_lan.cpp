// The traffic log of a played APP against vexlo-sim on the virtual LAN holds exactly the bytes
// the simulator's own log shows: every message and resend the program sent, every reply it
// got, every discovery request and reply, in the same order, for a session with writes,
// readbacks and a silence of the unit long enough to bring up the loss panel.

#include "app/MainForm.h"
#include "comms/DiscoveryDatagram.h"
#include "comms/LinkFrame.h"
#include "comms/PayloadRecord.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"
#include "common/RecordingDialogs.h"
#include "designer/Drawer.h"
#include "library/Library.h"

#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include "tst_link_lan_sim.h"

#include <functional>
#include <memory>

namespace {
constexpr int MaxTicks = 3000; // hang guard only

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
    void tick();
    bool tickUntil(const std::function<bool()>& done);

    QTemporaryDir FHome;
    RecordingDialogs FDialogs;
    LanSim FSim;
    QString FUnitAddr;
    QString FLogPath;
    QFile FLog;
    std::unique_ptr<VexloComms> FComms;
    std::unique_ptr<TUdpLinkTransport> FTransport;
    std::unique_ptr<TMainForm> FForm;
    int FTicks = 0;
};

void TestTrafficLan::initTestCase()
{
    if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1")
        QSKIP("needs the private virtual LAN (scripts/isolated-lan)");
    QVERIFY(FHome.isValid());
    qputenv("HOME", FHome.path().toUtf8());
    qputenv("XDG_DATA_HOME", (FHome.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (FHome.path() + "/config").toUtf8());
    QLocale::setDefault(QLocale::c());
    Drawer::setSlideMilliseconds(0);
    FUnitAddr = qEnvironmentVariable("PANELFORGE_LAN_UNIT_ADDRS").section(QLatin1Char(' '), 0, 0);
    QVERIFY(!FUnitAddr.isEmpty());
    QVERIFY2(FSim.start(FUnitAddr + QStringLiteral(",dev=5,serial=7,name=WIRE")), "vexlo-sim did not start");

    const QString dataFolder = FHome.path() + "/data/Kestrune";
    QVERIFY(QDir().mkpath(dataFolder));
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
    {
        TLibrary library(dataFolder);
        library.OpenLibrary();
        library.SaveAppToLibrary(QStringLiteral("Wire"), settings, {button, box});
    }

    FLogPath = FHome.path() + "/traffic.jsonl";
    FLog.setFileName(FLogPath);
    QVERIFY(FLog.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    FComms = std::make_unique<VexloComms>(std::make_unique<SystemHostNetwork>(),
                                          std::make_unique<UdpDiscoveryTransport>(),
                                          VexloComms::TimerMode::Manual);
    FTransport = std::make_unique<TUdpLinkTransport>();
    TMainForm::Options o;
    o.AppParam = QStringLiteral("Wire");
    o.Dialogs = &FDialogs;
    o.Comms = FComms.get();
    o.LinkTransport = FTransport.get();
    o.DataFolder = dataFolder;
    o.ImportPath = FHome.path() + "/Downloads";
    o.DesktopFolder = FHome.path() + "/Desktop";
    o.TrafficLog = &FLog;
    FForm = std::make_unique<TMainForm>(o);
    FForm->show();
    FForm->Timer1().stop(); // the test ticks the window's handler itself
    QVERIFY(tickUntil([this] { return FForm->Link().linkState() == TTargetLink::lsLinked; }));
}

void TestTrafficLan::cleanupTestCase()
{
    FForm.reset();
    FTransport.reset();
    FComms.reset();
    FSim.stop();
}

void TestTrafficLan::tick()
{
    ++FTicks;
    FForm->Timer1Timer();
    if (FTicks % 25 == 0)
        FComms->Timer1Timer();
    QTest::qWait(1);
}

bool TestTrafficLan::tickUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < MaxTicks; ++i) {
        if (done())
            return true;
        tick();
    }
    return done();
}

void TestTrafficLan::logHoldsTheBytesTheUnitSaw()
{
    auto turn = [this] { tick(); };
    // Message 0 (the first of the run) reads as "not queued": let the first readback take it.
    QVERIFY(tickUntil([this] { return FForm->Link().nextMsgNum() > 1; }));
    // Writes, with readbacks going on around them.
    for (const char* command : {"U3=1", "U3=0", "U3=1"}) {
        const int before = FSim.receivedRecords(0).size();
        QVERIFY(FForm->Link().queueMessage(EncodePayloadRecord(0, QString::fromLatin1(command)), true) > 0);
        QVERIFY(tickUntil([&] { return FSim.receivedRecords(0).size() > before; }));
    }
    QVERIFY(FSim.control(QStringLiteral("set %1 S9 on the wire").arg(FUnitAddr), turn));
    QVERIFY(tickUntil([&] { return FSim.receivedRecords(1).size() >= 3; }));
    // A silence long enough for resends and the loss panel, then the unit answers again.
    QVERIFY(FSim.control(QStringLiteral("silence %1").arg(FUnitAddr), turn));
    QVERIFY(tickUntil([&] { return FForm->CommsLossIndicator()->isVisible(); }));
    QVERIFY(FSim.control(QStringLiteral("resume %1").arg(FUnitAddr), turn));
    QVERIFY(tickUntil([&] { return !FForm->CommsLossIndicator()->isVisible(); }));
    for (int i = 0; i < 50; ++i)
        tick();

    // Stop sending, let what is on the way arrive, then compare.
    const QString host = FForm->Link().lanIPAddr();
    const QString link = QStringLiteral("%1:%2").arg(host).arg(FTransport->localPort());
    const QString unitLink = QStringLiteral("%1:%2").arg(FUnitAddr).arg(LinkPort);
    const QString unitDisc = QStringLiteral("%1:%2").arg(FUnitAddr).arg(DiscoveryPort);
    QList<QJsonObject> mine;
    QString disc;
    auto lists = [&] {
        mine = ReadLines(FLogPath);
        for (const QJsonObject& o : std::as_const(mine))
            if (o.value("kind") == "discovery-request")
                disc = QStringLiteral("%1:%2").arg(host).arg(o.value("port").toInt());
        return QList<QStringList>{
            Hex(mine, [&](const QJsonObject& o) { return o.value("dir") == "tx" && o.value("peer") == unitLink; }),
            Hex(FSim.Log, [&](const QJsonObject& o) { return o.value("dir") == "in" && o.value("from") == link && o.value("to") == unitLink; }),
            Hex(mine, [&](const QJsonObject& o) { return o.value("dir") == "rx" && o.value("peer") == unitLink; }),
            Hex(FSim.Log, [&](const QJsonObject& o) { return o.value("dir") == "out" && o.value("from") == unitLink && o.value("to") == link; }),
            Hex(mine, [&](const QJsonObject& o) { return o.value("kind") == "discovery-request"; }),
            Hex(FSim.Log, [&](const QJsonObject& o) { return o.value("dir") == "in" && o.value("from") == disc; }),
            Hex(mine, [&](const QJsonObject& o) { return o.value("dir") == "rx" && o.value("peer") == unitDisc; }),
            Hex(FSim.Log, [&](const QJsonObject& o) { return o.value("dir") == "out" && o.value("from") == unitDisc && o.value("to") == disc; }),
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
