// The target link and the value messages over real sockets on the virtual LAN, against
// vexlo-sim: a bound push button pressed with mouse events puts U3=1 and U3=0 on the wire;
// variables set in the simulator reach an LED, a text box, a gauge and a graph with the
// next readback; a silenced unit brings up the loss panel, which goes when it answers.
// The link is ticked by the test (one tick per event-loop turn), so timing is in ticks.

#include "app/PlayBinding.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"
#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"
#include "controls/TextLabel.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLocale>
#include <QTest>

#include "tst_link_lan_sim.h"

#include <functional>
#include <memory>

namespace {
// A guard against a hang only: a tick is one short event-loop turn, so this is far more
// than any step here needs.
constexpr int MaxTicks = 3000;
const QString UnitSerial = QStringLiteral("05-00000007");
} // namespace

class TestLinkLan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pushButtonWritesOnTheWire();
    void readbackReachesControls();
    void silencedUnitShowsPanelUntilItAnswers();
    void bigDesignGetsEveryValue();

private:
    // One 20 ms tick of the link (and a discovery tick every 25), then a short turn of the
    // event loop so datagrams are delivered.
    void tick();
    bool tickUntil(const std::function<bool()>& done, int maxTicks = MaxTicks);
    bool control(const QString& command) { return FSim.control(command, [this] { tick(); }); }
    void press(QGraphicsWidget* item, QEvent::Type type);

    LanSim FSim;
    QString FUnitAddr;
    std::unique_ptr<VexloComms> FComms;
    std::unique_ptr<TUdpLinkTransport> FTransport;
    std::unique_ptr<TTargetLink> FLink;
    std::unique_ptr<TPlayBinding> FBinding;
    QGraphicsScene FScene;
    TFMXButton* FButton = nullptr;
    TFMXLED* FLED = nullptr;
    TFMXTextBox* FBox = nullptr;
    TFMXLinearGauge* FGauge = nullptr;
    TFMXGraph* FGraph = nullptr;
    int FTicks = 0;
};

void TestLinkLan::initTestCase()
{
    if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1")
        QSKIP("needs the private virtual LAN (scripts/isolated-lan)");
    QLocale::setDefault(QLocale::c());
    FUnitAddr = qEnvironmentVariable("PANELFORGE_LAN_UNIT_ADDRS").section(QLatin1Char(' '), 0, 0);
    QVERIFY(!FUnitAddr.isEmpty());
    QVERIFY2(FSim.start(FUnitAddr + QStringLiteral(",dev=5,serial=7,name=LINKTEST")), "vexlo-sim did not start");

    FComms = std::make_unique<VexloComms>(std::make_unique<SystemHostNetwork>(),
                                          std::make_unique<UdpDiscoveryTransport>(),
                                          VexloComms::TimerMode::Manual);
    FTransport = std::make_unique<TUdpLinkTransport>();
    TLinkEnvironment env;
    env.LocalIPAddr = [this] { return FComms->GetLocalIPAddr(); };
    env.LocalMACAddr = [this] { return FComms->GetLocalMACAddr(); };
    env.UnitIPAddr = [this](const QString& serial) { return FComms->GetUnitIPAddr(serial); };
    FLink = std::make_unique<TTargetLink>(*FTransport, env);
    FBinding = std::make_unique<TPlayBinding>(
        [this](const QString& payload, bool priority) { return FLink->queueMessage(payload, priority); });
    FLink->setReplyHandler([this](qint32 n, const QByteArray& p) { return FBinding->ApplyReadback(n, p); });
    connect(FLink.get(), &TTargetLink::restartDiscovery, this, [this] { FComms->RestartDiscovery(); });
    connect(FLink.get(), &TTargetLink::enableDiscovery, this, [this] { FComms->EnableDiscovery(); });
    connect(FLink.get(), &TTargetLink::disableDiscovery, this, [this] { FComms->DisableDiscovery(); });

    // The design: 45 labels, then the button at index 45 (2D) and the displays.
    QList<QGraphicsWidget*> design;
    for (int i = 0; i < 45; ++i)
        design.append(new TTextLabel);
    auto bind = [&](TFMXControl* c, char id, int num) {
        c->SetVarID(quint8(id));
        c->SetVarNum(quint8(num));
        design.append(c);
    };
    bind(FButton = new TFMXButton, 'U', 3);
    FButton->SetVarIndex(255);
    bind(FLED = new TFMXLED, 'U', 10);
    FLED->SetVarIndex(255);
    bind(FBox = new TFMXTextBox, 'S', 9);
    bind(FGauge = new TFMXLinearGauge, 'W', 9);
    bind(FGraph = new TFMXGraph, 'F', 9);
    FButton->OnChanged = [this](TFMXControl* s, bool st) { FBinding->MyFMXButtonOnChanged(s, st); };
    for (QGraphicsWidget* w : design)
        FScene.addItem(w);
    FBinding->SetControls(design);

    FLink->checkLANConnection();
    QCOMPARE(FLink->lanIPAddr(), qEnvironmentVariable("PANELFORGE_LAN_HOST_ADDR"));
    FComms->RestartDiscovery();
    FComms->EnableDiscovery();
    FLink->setTargetSerial(UnitSerial);
    FLink->setUpdateInterval(0.4);
    FLink->startPlay(FBinding->PrepareRunMode());
    QCOMPARE(FLink->readbackRequest(), QString("002D02U3002E03U10002F02S9003002W9003102F9"));
    QVERIFY(tickUntil([this] { return FLink->linkState() == TTargetLink::lsLinked; }));
    QCOMPARE(FLink->targetIPAddr(), FUnitAddr);
}

void TestLinkLan::cleanupTestCase()
{
    FLink.reset();
    FTransport.reset();
    FComms.reset();
    FSim.stop();
}

void TestLinkLan::tick()
{
    ++FTicks;
    FLink->tick();
    if (FTicks % 25 == 0)
        FComms->Timer1Timer();
    QTest::qWait(1);
}

bool TestLinkLan::tickUntil(const std::function<bool()>& done, int maxTicks)
{
    for (int i = 0; i < maxTicks; ++i) {
        if (done())
            return true;
        tick();
    }
    return done();
}

void TestLinkLan::press(QGraphicsWidget* item, QEvent::Type type)
{
    QGraphicsSceneMouseEvent ev(type);
    ev.setPos(QPointF(5, 5));
    ev.setScenePos(item->mapToScene(QPointF(5, 5)));
    ev.setButton(Qt::LeftButton);
    ev.setButtons(type == QEvent::GraphicsSceneMousePress ? Qt::LeftButton : Qt::NoButton);
    FScene.sendEvent(item, &ev);
}

void TestLinkLan::pushButtonWritesOnTheWire()
{
    press(FButton, QEvent::GraphicsSceneMousePress);
    QVERIFY(FButton->BeingUsed() && FButton->State());
    QVERIFY(tickUntil([this] { return FSim.receivedRecords(45).contains("U3=1"); }));
    press(FButton, QEvent::GraphicsSceneMouseRelease);
    QVERIFY(tickUntil([this] { return FSim.receivedRecords(45).contains("U3=0"); }));
    const QStringList writes = FSim.receivedRecords(45).filter(QStringLiteral("="));
    QCOMPARE(writes.first(), QString("U3=1"));
    QCOMPARE(writes.last(), QString("U3=0"));
    QVERIFY(tickUntil([this] { return FLink->queue().isEmpty(); }));
    QVERIFY(!FLink->commsLoss());
}

void TestLinkLan::readbackReachesControls()
{
    QVERIFY(control(QStringLiteral("set %1 U10 3").arg(FUnitAddr)));
    QVERIFY(control(QStringLiteral("set %1 S9 hello there").arg(FUnitAddr)));
    QVERIFY(control(QStringLiteral("set %1 W9 42.5").arg(FUnitAddr)));
    QVERIFY(control(QStringLiteral("set %1 F9 ABC").arg(FUnitAddr)));
    QVERIFY(tickUntil([this] {
        return FLED->State() && FBox->Text() == "hello there" && FGauge->Value() == 42.5f
            && FGraph->Point(2) == quint16('C');
    }));
    QCOMPARE(FGraph->Point(0), quint16('A'));
    QCOMPARE(FGraph->Point(3), TFMXGraph::NoPoint);
    QVERIFY(control(QStringLiteral("set %1 U10 0").arg(FUnitAddr)));
    QVERIFY(tickUntil([this] { return !FLED->State(); }));
}

void TestLinkLan::silencedUnitShowsPanelUntilItAnswers()
{
    QVERIFY(!FLink->commsLoss());
    QVERIFY(control(QStringLiteral("silence %1").arg(FUnitAddr)));
    const int from = FTicks;
    QVERIFY(tickUntil([this] { return FLink->commsLoss(); }));
    // The next readback goes out within 4 steps; the sixth resend follows 180 ticks later.
    QVERIFY2(FTicks - from <= 20 + 1 + 180, qPrintable(QString::number(FTicks - from)));
    QVERIFY(control(QStringLiteral("resume %1").arg(FUnitAddr)));
    QVERIFY(tickUntil([this] { return !FLink->commsLoss() && FLink->linkState() == TTargetLink::lsLinked; }));
    // And values flow again.
    QVERIFY(control(QStringLiteral("set %1 S9 back").arg(FUnitAddr)));
    QVERIFY(tickUntil([this] { return FBox->Text() == "back"; }));
}

// 2000 graphs and 500 text boxes: one reply to all of them would pass the largest UDP
// payload, so the request goes in parts, and every control still gets its value.
void TestLinkLan::bigDesignGetsEveryValue()
{
    const auto series = [](int n) { return QString(127, QLatin1Char('A')) + QChar(u'a' + n % 26); };
    for (int n = 0; n < 200; ++n)
        QVERIFY(control(QStringLiteral("set %1 F%2 %3").arg(FUnitAddr).arg(n).arg(series(n))));
    for (int n = 0; n < 100; ++n)
        QVERIFY(control(QStringLiteral("set %1 S%2 box %2").arg(FUnitAddr).arg(n)));
    QList<QGraphicsWidget*> design;
    QList<TFMXGraph*> graphs;
    QList<TFMXTextBox*> boxes;
    for (int i = 0; i < 2500; ++i) {
        TFMXControl* c = nullptr;
        if (i < 2000) {
            graphs.append(new TFMXGraph);
            c = graphs.last();
            c->SetVarID('F');
            c->SetVarNum(quint8(i % 200));
        } else {
            boxes.append(new TFMXTextBox);
            c = boxes.last();
            c->SetVarID('S');
            c->SetVarNum(quint8(i % 100));
        }
        FScene.addItem(c);
        design.append(c);
    }
    FBinding->SetControls(design);
    FBinding->PrepareRunMode();
    QVERIFY(FBinding->ReadbackRequests().size() > 1);
    FLink->startPlay(FBinding->ReadbackRequests());
    const auto allSet = [&] {
        for (int i = 0; i < graphs.size(); ++i)
            if (graphs[i]->Point(127) != series(i % 200).back().unicode())
                return false;
        for (int i = 0; i < boxes.size(); ++i)
            if (boxes[i]->Text() != QStringLiteral("box %1").arg((2000 + i) % 100))
                return false;
        return true;
    };
    QVERIFY(tickUntil(allSet));
    QCOMPARE(FLink->counters().SkippedRecords, quint64(0));
}

QTEST_MAIN(TestLinkLan)
#include "tst_link_lan.moc"
