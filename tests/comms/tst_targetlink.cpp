// The target link driven tick by tick against a recording transport: queueing and the
// ring, stop and wait, resend timing, the loss panel, the fall-back to discovery, the
// readback countdown and reply validation.

#include "comms/LinkFrame.h"
#include "comms/TargetLink.h"

#include <QMap>
#include <QRandomGenerator>
#include <QTest>
#include <memory>

namespace {

const QString Mac = QStringLiteral("02:1A:BC:00:7F:E3");
const QString Host = QStringLiteral("10.231.0.1");
const QString Unit = QStringLiteral("10.231.0.2");
const QString Serial = QStringLiteral("VX-0001-A");

struct Sent
{
    int tick;
    QByteArray datagram;
    QString addr;
    quint16 port;
};

class RecordingTransport : public TLinkTransport
{
public:
    bool bind(const QString& localAddr) override
    {
        binds.append(localAddr);
        active = bindWorks;
        return active;
    }
    bool isActive() const override { return active; }
    bool send(const QByteArray& datagram, const QString& addr, quint16 port) override
    {
        if (!sendWorks)
            return false;
        sent.append({*clock, datagram, addr, port});
        return true;
    }

    const int* clock = nullptr;
    bool active = false;
    bool bindWorks = true;
    bool sendWorks = true;
    QStringList binds;
    QList<Sent> sent;
};

// One link with a fake host, a fake unit table (emptied when discovery restarts, as the
// discovery module does) and counters of what it asked the window and discovery to do.
struct Rig
{
    RecordingTransport transport;
    QString lan = Host;
    QMap<QString, QString> units{{Serial, Unit}};
    int ticks = 0;
    int restarts = 0, enables = 0, disables = 0, wraps = 0;
    QList<bool> panel;       // every change of the loss panel
    QList<bool> display;     // every display update: address known?
    QStringList lanMessages;
    QList<QPair<qint32, QByteArray>> applied;
    bool applyWorks = true;
    std::unique_ptr<TTargetLink> link;

    Rig()
    {
        transport.clock = &ticks;
        TLinkEnvironment env;
        env.LocalIPAddr = [this] { return lan; };
        env.LocalMACAddr = [] { return Mac; };
        env.UnitIPAddr = [this](const QString& s) { return units.value(s); };
        link = std::make_unique<TTargetLink>(transport, env);
        QObject::connect(link.get(), &TTargetLink::restartDiscovery, [this] { ++restarts; units.clear(); });
        QObject::connect(link.get(), &TTargetLink::enableDiscovery, [this] { ++enables; });
        QObject::connect(link.get(), &TTargetLink::disableDiscovery, [this] { ++disables; });
        QObject::connect(link.get(), &TTargetLink::msgNumbersWrapped, [this] { ++wraps; });
        QObject::connect(link.get(), &TTargetLink::commsLossChanged, [this](bool b) { panel.append(b); });
        QObject::connect(link.get(), &TTargetLink::targetDisplayChanged, [this](bool b) { display.append(b); });
        QObject::connect(link.get(), &TTargetLink::lanConnectionMissing, [this](const QString& m) { lanMessages.append(m); });
        link->setReplyHandler([this](qint32 n, const QByteArray& p) {
            applied.append({n, p});
            return applyWorks;
        });
        link->setTargetSerial(Serial);
        link->setUpdateInterval(3600); // readbacks out of the way unless a test wants them
    }

    // Play started with the target in the table: bound, address known, state 1.
    void play(const QString& request = QString()) { link->startPlay(request); }
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i) {
            ++ticks;
            link->tick();
        }
    }
    // The tick numbers at which datagrams carrying this payload went out.
    QList<int> sendTicks(const QByteArray& payload) const
    {
        QList<int> out;
        for (const Sent& s : transport.sent)
            if (s.datagram.mid(LinkHeaderLength, s.datagram.size() - LinkMinFrameLength) == payload)
                out.append(s.tick);
        return out;
    }
    void reply(qint32 num, const QByteArray& payload = {})
    {
        link->receiveDatagram(BuildLinkFrame(u"00:11:22:33:44:55", num, QByteArrayView(payload)));
    }
};

QByteArray payloadOf(const QByteArray& frame)
{
    return frame.mid(LinkHeaderLength, frame.size() - LinkMinFrameLength);
}

} // namespace

class TestTargetLink : public QObject
{
    Q_OBJECT

private slots:
    void idleTicksPredictNothing_data();
    void idleTicksPredictNothing();
    void queueBuildsFrame();
    void queueRefuses_data();
    void queueRefuses();
    void ringFullAt49();
    void stopAndWait();
    void resendEvery30Ticks();
    void panelAtSixthResend();
    void fallBackAtTwelfthExpiry();
    void silentAfterFallBackShowsPanelAgain();
    void freshSendFailureRetriesNextTick();
    void replyValidation_data();
    void replyValidation();
    void failedValueKeepsMessageInFlight();
    void replyWithNothingInFlight();
    void replyOutsidePlayAcknowledgesOnly();
    void readbackPeriod_data();
    void readbackPeriod();
    void countdownStandsStillWhilePanelShows();
    void searchingShowsPanelUntilFound();
    void noLanStaysUnbound();
    void ipAddressChange_data();
    void ipAddressChange();
    void numbersWrapPastSixDigits();
};

void TestTargetLink::queueBuildsFrame()
{
    Rig rig;
    rig.play();
    QCOMPARE(rig.link->queueMessage(QString(), false), 0); // the very first number is 0
    QCOMPARE(rig.link->queueMessage("002D04U3=1", true), 1);
    const TQueueMsg& first = rig.link->queue().slot(0);
    QCOMPARE(first.Msg, BuildLinkFrame(Mac, 0, u""));
    QCOMPARE(first.Msg.size(), 42);
    QCOMPARE(first.Priority, false);
    const TQueueMsg& second = rig.link->queue().slot(1);
    QCOMPARE(second.Msg, BuildLinkFrame(Mac, 1, u"002D04U3=1"));
    QCOMPARE(second.MsgNum, 1);
    QCOMPARE(second.Priority, true);
    QCOMPARE(second.TimerCnt, quint8(0));
    QVERIFY(rig.transport.sent.isEmpty()); // queueing never sends
}

void TestTargetLink::queueRefuses_data()
{
    QTest::addColumn<bool>("targetKnown");
    QTest::addColumn<bool>("socketActive");
    QTest::newRow("no target address") << false << true;
    QTest::newRow("link socket inactive") << true << false;
}

void TestTargetLink::queueRefuses()
{
    QFETCH(bool, targetKnown);
    QFETCH(bool, socketActive);
    Rig rig;
    if (!targetKnown)
        rig.units.clear();
    rig.transport.bindWorks = socketActive;
    rig.play();
    rig.link->queueMessage("x", true); // would be number 0 anyway: use the next one
    QCOMPARE(rig.link->queueMessage("002D04U3=1", true), 0);
    QVERIFY(rig.link->queue().isEmpty());
    QCOMPARE(rig.link->nextMsgNum(), 0);
}

void TestTargetLink::ringFullAt49()
{
    Rig rig;
    rig.play();
    for (int i = 0; i < 49; ++i)
        QCOMPARE(rig.link->queueMessage("r", true), i);
    QVERIFY(rig.link->queue().isFull());
    QCOMPARE(rig.link->queue().count(), 49);
    const quint8 w = rig.link->queue().writeIndex();
    QCOMPARE(rig.link->queueMessage("lost", true), 0);
    QCOMPARE(rig.link->queue().count(), 49);
    QCOMPARE(rig.link->queue().writeIndex(), w);
    QCOMPARE(rig.link->nextMsgNum(), 49);
    // Draining and refilling goes round the ring.
    rig.tick();
    for (int i = 0; i < 49; ++i)
        rig.reply(100 + i);
    QVERIFY(rig.link->queue().isEmpty());
    QCOMPARE(rig.link->queueMessage("again", true), 49);
    QCOMPARE(rig.link->queue().count(), 1);
}

void TestTargetLink::stopAndWait()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("first", true);
    rig.link->queueMessage("second", true);
    rig.tick();
    QCOMPARE(rig.sendTicks("first"), QList<int>{1});
    rig.tick(29);
    QVERIFY(rig.sendTicks("second").isEmpty());
    QCOMPARE(rig.transport.sent.size(), 1);
    rig.reply(5);
    // The reply sends the next one at once, to the target's link port.
    QCOMPARE(rig.sendTicks("second"), QList<int>{30});
    QCOMPARE(rig.transport.sent.last().addr, Unit);
    QCOMPARE(rig.transport.sent.last().port, quint16(30302));
    QCOMPARE(rig.link->queue().front().TimerCnt, quint8(30));
    rig.tick(29);
    QCOMPARE(rig.transport.sent.size(), 2); // and it is not sent again by the next ticks
}

void TestTargetLink::resendEvery30Ticks()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("m", true);
    rig.tick(1 + 5 * 30);
    QCOMPARE(rig.sendTicks("m"), (QList<int>{1, 31, 61, 91, 121, 151}));
    QCOMPARE(rig.link->queue().front().RetryCnt, quint8(5));
}

void TestTargetLink::panelAtSixthResend()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("m", true);
    rig.tick(180);
    QVERIFY(!rig.link->commsLoss());
    rig.tick(); // tick 181: sixth resend, 3.6 s after the first send
    QVERIFY(rig.link->commsLoss());
    QCOMPARE(rig.panel, QList<bool>{true});
    QCOMPARE(rig.sendTicks("m").size(), 7);
    // A reply hides it again.
    rig.reply(1);
    QVERIFY(!rig.link->commsLoss());
}

void TestTargetLink::fallBackAtTwelfthExpiry()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("m", true);
    rig.tick(360);
    QCOMPARE(rig.link->linkState(), int(TTargetLink::lsLinked));
    const int restartsBefore = rig.restarts;
    rig.tick(); // tick 361: twelfth expiry, about 7.2 s
    QCOMPARE(rig.link->linkState(), int(TTargetLink::lsSearching));
    QVERIFY(rig.link->targetIPAddr().isEmpty());
    QCOMPARE(rig.restarts, restartsBefore + 1);
    QCOMPARE(rig.sendTicks("m").size(), 12); // no send at the fall-back itself
    rig.tick(100);
    QCOMPARE(rig.sendTicks("m").size(), 12); // nor while searching
    QCOMPARE(rig.display.last(), false);     // the target's fields are greyed
    QVERIFY(rig.link->commsLoss());
    // The unit answers discovery again: linked, panel gone, discovery off.
    const int disablesBefore = rig.disables;
    rig.units[Serial] = Unit;
    rig.tick(5);
    QCOMPARE(rig.link->linkState(), int(TTargetLink::lsLinked));
    QVERIFY(!rig.link->commsLoss());
    QCOMPARE(rig.disables, disablesBefore + 1);
    QCOMPARE(rig.display.last(), true);
    rig.tick(30);
    QCOMPARE(rig.sendTicks("m").size(), 13); // carries on, 600 ms after the fall-back
}

// After the fall-back the message in flight counts its resends afresh, so a target that is
// found again but stays silent brings the panel back after six more resends.
void TestTargetLink::silentAfterFallBackShowsPanelAgain()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("m", true);
    rig.tick(361);
    rig.units[Serial] = Unit;
    rig.tick(4); // step at tick 365 finds it again
    QVERIFY(!rig.link->commsLoss());
    QCOMPARE(rig.link->queue().front().RetryCnt, quint8(0));
    int resends = 0;
    while (!rig.link->commsLoss() && rig.ticks < 2000) {
        const int before = rig.transport.sent.size();
        rig.tick();
        resends += rig.transport.sent.size() - before;
    }
    QCOMPARE(resends, 6);
}

void TestTargetLink::freshSendFailureRetriesNextTick()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("m", true);
    rig.transport.sendWorks = false;
    rig.tick();
    QVERIFY(rig.link->commsLoss());
    QCOMPARE(rig.link->queue().front().TimerCnt, quint8(0));
    rig.transport.sendWorks = true;
    rig.tick();
    QVERIFY(!rig.link->commsLoss());
    QCOMPARE(rig.sendTicks("m"), QList<int>{2});
    QCOMPARE(rig.link->queue().front().TimerCnt, quint8(30));
}

void TestTargetLink::replyValidation_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QByteArray>("appliedPayload");

    const QByteArray min = "00:00:00:00:00:00000000---------------0725";
    QTest::newRow("41 bytes ignored") << min.left(41) << false << QByteArray();
    QTest::newRow("42 bytes, empty payload") << min << true << QByteArray();
    QTest::newRow("lower-case checksum")
        << QByteArray("02:1A:BC:00:7F:E300002A---------------002D04U3=109d6") << true
        << QByteArray("002D04U3=1");
    QTest::newRow("wrong checksum") << QByteArray("00:00:00:00:00:00000000---------------0726")
                                    << false << QByteArray();
    QTest::newRow("number not hex") << QByteArray("00:00:00:00:00:0000000G---------------0736")
                                    << false << QByteArray();
}

void TestTargetLink::replyValidation()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, accepted);
    QFETCH(QByteArray, appliedPayload);
    Rig rig;
    rig.play();
    rig.link->queueMessage("first", true);
    rig.link->queueMessage("second", true);
    rig.tick(180 + 1); // panel up, so acceptance shows as the panel going
    QVERIFY(rig.link->commsLoss());
    QCOMPARE(rig.link->queue().count(), 3); // with the first readback request behind
    rig.link->receiveDatagram(datagram);
    QCOMPARE(rig.link->queue().count(), accepted ? 2 : 3);
    QCOMPARE(rig.link->commsLoss(), !accepted);
    QCOMPARE(rig.applied.size(), accepted ? 1 : 0);
    if (accepted) {
        QCOMPARE(rig.applied[0].second, appliedPayload);
        QCOMPARE(rig.sendTicks("second").size(), 1);
    }
}

void TestTargetLink::failedValueKeepsMessageInFlight()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("first", true);
    rig.link->queueMessage("second", true);
    rig.tick();
    rig.applyWorks = false;
    rig.reply(9, "0028011");
    QCOMPARE(rig.applied.size(), 1);
    QCOMPARE(rig.link->queue().count(), 2);
    QVERIFY(rig.sendTicks("second").isEmpty());
    rig.tick(30);
    QCOMPARE(rig.sendTicks("first").size(), 2); // retried as if no reply had come
}

void TestTargetLink::replyWithNothingInFlight()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("a", true);
    rig.tick();
    rig.reply(1);
    QVERIFY(rig.link->queue().isEmpty());
    const quint8 r = rig.link->queue().readIndex();
    rig.reply(2, "0028011"); // late or duplicate reply: values still applied
    QCOMPARE(rig.applied.size(), 2);
    QCOMPARE(rig.link->queue().readIndex(), r);
    QCOMPARE(rig.link->queue().writeIndex(), r);
    QVERIFY(rig.link->queue().isEmpty());
    QCOMPARE(rig.link->queueMessage("b", true), 1);
    QCOMPARE(rig.link->queue().count(), 1);
    rig.tick();
    QCOMPARE(rig.sendTicks("b").size(), 1);
}

void TestTargetLink::replyOutsidePlayAcknowledgesOnly()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("a", true);
    rig.tick();
    rig.link->stopPlay();
    rig.reply(3, "0028011");
    QVERIFY(rig.applied.isEmpty());
    QVERIFY(rig.link->queue().isEmpty());
}

void TestTargetLink::readbackPeriod_data()
{
    QTest::addColumn<double>("interval");
    QTest::addColumn<int>("steps");
    QTest::newRow("2.5 s") << 2.5 << 25;
    QTest::newRow("0.4 s") << 0.4 << 4;
    QTest::newRow("0.25 s, tie to even") << 0.25 << 2;
    QTest::newRow("0.75 s, tie to even") << 0.75 << 8;
}

void TestTargetLink::readbackPeriod()
{
    QFETCH(double, interval);
    QFETCH(int, steps);
    Rig rig;
    rig.link->setUpdateInterval(interval);
    rig.play("002804I1.0002902S2");
    // A unit that answers every message before the next tick.
    for (int i = 0; i < 600; ++i) {
        const int before = rig.transport.sent.size();
        rig.tick();
        if (rig.transport.sent.size() > before)
            rig.reply(rig.link->nextMsgNum());
    }
    const QList<int> at = rig.sendTicks("002804I1.0002902S2");
    QVERIFY(at.size() > 3);
    QCOMPARE(at.first(), 10); // first linked step queues at once; sent on that tick
    for (int i = 1; i < at.size(); ++i)
        QCOMPARE(at[i] - at[i - 1], steps * 5);
}

void TestTargetLink::countdownStandsStillWhilePanelShows()
{
    Rig rig;
    rig.link->setUpdateInterval(2.5);
    rig.play("R");
    rig.tick(10); // linked at 5, first request at 10
    rig.reply(1);
    rig.tick(5 * 7);
    QCOMPARE(rig.link->readbackCountdown(), 25 - 7);
    rig.link->setCommsLoss(true);
    rig.tick(5 * 40);
    QCOMPARE(rig.link->readbackCountdown(), 25 - 7);
    QCOMPARE(rig.sendTicks("R").size(), 1);
    rig.link->setCommsLoss(false);
    rig.tick(5 * 17);
    QCOMPARE(rig.sendTicks("R").size(), 1);
    rig.tick(5);
    QCOMPARE(rig.sendTicks("R").size(), 2);
}

void TestTargetLink::searchingShowsPanelUntilFound()
{
    Rig rig;
    rig.units.clear();
    rig.play();
    QCOMPARE(rig.link->linkState(), int(TTargetLink::lsSearching));
    rig.tick(5);
    QVERIFY(rig.link->commsLoss());
    QCOMPARE(rig.link->linkState(), int(TTargetLink::lsSearching));
    rig.units[Serial] = Unit;
    rig.tick(5);
    QVERIFY(!rig.link->commsLoss());
    QCOMPARE(rig.link->linkState(), int(TTargetLink::lsLinked));
    QCOMPARE(rig.link->targetIPAddr(), Unit);
}

void TestTargetLink::noLanStaysUnbound()
{
    Rig rig;
    rig.lan = "unknown";
    rig.link->checkLANConnection();
    QCOMPARE(rig.lanMessages, QStringList{TTargetLink::NoLanMessage});
    QVERIFY(TTargetLink::NoLanMessage.contains("found !\n\r\n\rPlease check"));
    rig.tick(50);
    QCOMPARE(rig.link->linkState(), int(TTargetLink::lsUnbound));
    QVERIFY(rig.transport.binds.isEmpty());
    rig.lan = Host;
    rig.link->checkLANConnection();
    QCOMPARE(rig.lanMessages.size(), 1);
    rig.tick(5);
    QCOMPARE(rig.link->linkState(), int(TTargetLink::lsSearching));
    QCOMPARE(rig.transport.binds, QStringList{Host});
    QCOMPARE(rig.restarts, 1);
    QCOMPARE(rig.enables, 1);
}

void TestTargetLink::ipAddressChange_data()
{
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("bindWorks");
    QTest::addColumn<int>("binds");
    QTest::addColumn<bool>("panel");
    QTest::addColumn<int>("enables");
    QTest::newRow("playing, rebinds") << true << true << 1 << false << 1;
    QTest::newRow("playing, bind fails") << true << false << 1 << true << 0;
    QTest::newRow("designing, no rebind") << false << true << 0 << false << 0;
}

void TestTargetLink::ipAddressChange()
{
    QFETCH(bool, playing);
    QFETCH(bool, bindWorks);
    QFETCH(int, binds);
    QFETCH(bool, panel);
    QFETCH(int, enables);
    Rig rig;
    rig.transport.bindWorks = bindWorks;
    rig.lan = "10.231.0.9";
    rig.link->ipAddressChange(playing);
    QCOMPARE(rig.link->lanIPAddr(), QString("10.231.0.9"));
    QCOMPARE(rig.restarts, 1);
    QCOMPARE(rig.transport.binds.size(), binds);
    if (binds)
        QCOMPARE(rig.transport.binds.first(), QString("10.231.0.9"));
    QCOMPARE(rig.link->commsLoss(), panel);
    QCOMPARE(rig.enables, enables);
}

void TestTargetLink::numbersWrapPastSixDigits()
{
    Rig rig;
    rig.play();
    rig.link->setNextMsgNum(0xFFFFFE);
    QCOMPARE(rig.link->queueMessage("a", true), 0xFFFFFE);
    QCOMPARE(rig.wraps, 0);
    QCOMPARE(rig.link->queueMessage("b", true), 0xFFFFFF);
    QCOMPARE(rig.wraps, 1);
    QCOMPARE(rig.link->queueMessage("c", true), 1);
    const QByteArray frame = rig.link->queue().slot(2).Msg;
    QCOMPARE(frame.mid(17, 6), QByteArray("000001"));
    QCOMPARE(payloadOf(frame), QByteArray("c"));
}

// The ticks the link calls idle may be skipped by the timer and run later in a burst: in
// them nothing may be sent, signalled or change state. Random play, checked at every step.
void TestTargetLink::idleTicksPredictNothing_data()
{
    QTest::addColumn<quint32>("seed");
    QTest::addColumn<double>("interval");
    QTest::newRow("answering unit, 0.4 s") << 1u << 0.4;
    QTest::newRow("answering unit, 2.5 s") << 2u << 2.5;
    QTest::newRow("unit falls silent") << 3u << 0.4;
    QTest::newRow("unit comes and goes") << 4u << 1.0;
}

void TestTargetLink::idleTicksPredictNothing()
{
    QFETCH(quint32, seed);
    QFETCH(double, interval);
    Rig rig;
    QRandomGenerator random(seed);
    rig.link->setUpdateInterval(interval);
    rig.play(QStringLiteral("000001I1"));
    auto events = [&] {
        return QList<qsizetype>{rig.transport.sent.size(), rig.panel.size(), rig.display.size(),
                                rig.restarts, rig.enables, rig.disables, rig.link->linkState()};
    };
    int checkedIdle = 0;
    for (int step = 0; step < 400; ++step) {
        const int idle = rig.link->idleTicks();
        QVERIFY(idle >= 0);
        const auto before = events();
        rig.tick(idle);
        QVERIFY2(events() == before, qPrintable(QStringLiteral("step %1, %2 idle ticks").arg(step).arg(idle)));
        checkedIdle += idle;
        rig.tick(); // the tick that may act
        // What the outside world does between ticks.
        const int roll = int(random.bounded(10));
        if (roll < 3) {
            rig.link->queueMessage(QStringLiteral("0001") + QString::number(roll), true);
        } else if (roll < 7 && !rig.link->queue().isEmpty() && seed != 3) {
            rig.reply(rig.link->queue().front().MsgNum);
        } else if (roll == 7 && seed == 4) {
            if (rig.units.isEmpty()) rig.units.insert(Serial, Unit);
            else rig.units.clear();
        }
    }
    QVERIFY(checkedIdle > 400); // the check did skip ticks
}

QTEST_GUILESS_MAIN(TestTargetLink)
#include "tst_targetlink.moc"
