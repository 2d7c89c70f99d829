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
    int skipsPerReply = 0; // records the handler reports it could not convert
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
            return skipsPerReply;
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
    void reply(qint32 num, const QByteArray& payload = {}, const QString& from = Unit)
    {
        link->receiveDatagram(BuildLinkFrame(u"00:11:22:33:44:55", num, QByteArrayView(payload)),
                              TIpv4Address::fromString(from));
    }
    // The target answers the message in flight, as a unit does.
    void answer(const QByteArray& payload = {}) { reply(link->queue().front().MsgNum, payload); }
    quint64 ignored(TReplyIgnored why) const { return link->counters().ignored(why); }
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
    void replyIgnored_data();
    void replyIgnored();
    void forgedFloodChangesNothing();
    void skippedValuesStillAcknowledge();
    void replyWithNothingInFlight();
    void oneReadbackWaitsAtATime();
    void refusedWritesAreCounted();
    void sendWritesAtOnce_data();
    void sendWritesAtOnce();
    void readbackInSeveralParts();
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
        rig.answer();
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
    rig.answer();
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
    rig.answer();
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
        << QByteArray("02:1A:BC:00:7F:E3000000---------------002D04U3=109c3") << true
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
    rig.link->receiveDatagram(datagram, TIpv4Address::fromString(Unit));
    QCOMPARE(rig.link->queue().count(), accepted ? 2 : 3);
    QCOMPARE(rig.link->commsLoss(), !accepted);
    QCOMPARE(rig.applied.size(), accepted ? 1 : 0);
    if (accepted) {
        QCOMPARE(rig.applied[0].second, appliedPayload);
        QCOMPARE(rig.sendTicks("second").size(), 1);
    }
}

// Only the target's answer to the message in flight counts: frames from other hosts and
// answers with another number are dropped, counted by reason, and change nothing.
void TestTargetLink::replyIgnored_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("from");
    QTest::addColumn<int>("reason");
    QTest::addColumn<quint16>("port");

    const auto frame = [](qint32 n, const QByteArray& p) {
        return BuildLinkFrame(u"00:11:22:33:44:55", n, QByteArrayView(p));
    };
    QByteArray badSum = frame(0, "0028011");
    badSum[badSum.size() - 1] = badSum.back() == '0' ? '1' : '0';
    QByteArray badNum = frame(0, "0028011").chopped(LinkChecksumLength);
    badNum[20] = 'x';
    badNum += LinkChecksumText(LinkByteSum(badNum)); // a right sum over a wrong number
    QTest::newRow("too short") << frame(0, {}).left(41) << Unit << int(TReplyIgnored::TooShort) << LinkPort;
    QTest::newRow("bad checksum") << badSum << Unit << int(TReplyIgnored::BadChecksum) << LinkPort;
    QTest::newRow("number not hex") << badNum << Unit << int(TReplyIgnored::BadNumber) << LinkPort;
    QTest::newRow("forged, another LAN host")
        << frame(0, "0028011") << QStringLiteral("10.231.0.9") << int(TReplyIgnored::NotFromTarget) << LinkPort;
    QTest::newRow("forged, highest number")
        << frame(0xFFFFFF, "00280400046FORGED") << Unit << int(TReplyIgnored::UnexpectedNumber) << LinkPort;
    QTest::newRow("stale, an earlier message") << frame(0, "0028011") << Unit << int(TReplyIgnored::UnexpectedNumber) << LinkPort;
    // The number of the message in flight, from the unit's address but not from its port.
    QTest::newRow("forged, unit's address, other port")
        << frame(1, "0028011") << Unit << int(TReplyIgnored::NotFromTarget) << quint16(40000);
    QTest::newRow("ahead, a later message") << frame(2, "0028011") << Unit << int(TReplyIgnored::UnexpectedNumber) << LinkPort;
}

void TestTargetLink::replyIgnored()
{
    QFETCH(QByteArray, datagram);
    QFETCH(QString, from);
    QFETCH(int, reason);
    QFETCH(quint16, port);
    Rig rig;
    rig.play();
    rig.link->queueMessage("zero", true);
    rig.tick();
    rig.answer(); // number 0 done
    rig.link->queueMessage("one", true);
    rig.tick(180 + 1); // panel up, so a wrongly taken reply would show as the panel going
    QVERIFY(rig.link->commsLoss());
    const int queued = rig.link->queue().count();
    const int sent = rig.transport.sent.size();
    rig.link->receiveDatagram(datagram, TIpv4Address::fromString(from), port);
    QCOMPARE(rig.link->queue().count(), queued);
    QVERIFY(rig.link->commsLoss());
    QCOMPARE(rig.applied.size(), 1); // only the answer to number 0
    QCOMPARE(rig.transport.sent.size(), sent);
    for (int r = 0; r < ReplyIgnoredKinds; ++r)
        QCOMPARE(rig.ignored(TReplyIgnored(r)), quint64(r == reason ? 1 : 0));
    // The real answer still goes through afterwards.
    rig.answer();
    QVERIFY(!rig.link->commsLoss());
    QCOMPARE(rig.applied.size(), 2);
}

// A flood of well-formed frames from another host neither acknowledges nor holds back the
// target's own answers.
void TestTargetLink::forgedFloodChangesNothing()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("w", true);
    rig.tick();
    for (int n = 0; n < 2000; ++n)
        rig.reply(n % 3 == 0 ? 0 : 0xFFFFFF - n, "00280400046FORGED", QStringLiteral("10.231.0.66"));
    QVERIFY(rig.applied.isEmpty());
    QCOMPARE(rig.link->queue().count(), 1);
    QCOMPARE(rig.ignored(TReplyIgnored::NotFromTarget), quint64(2000));
    rig.answer("0028011");
    QVERIFY(rig.link->queue().isEmpty());
    QCOMPARE(rig.applied.size(), 1);
    QCOMPARE(rig.applied[0].second, QByteArray("0028011"));
}

void TestTargetLink::skippedValuesStillAcknowledge()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("first", true);
    rig.link->queueMessage("second", true);
    rig.tick();
    rig.skipsPerReply = 1;
    rig.answer("0028011");
    QCOMPARE(rig.applied.size(), 1);
    QCOMPARE(rig.link->queue().count(), 1);
    QCOMPARE(rig.sendTicks("second"), QList<int>{1}); // the next one leaves at once
    QCOMPARE(rig.link->counters().SkippedRecords, quint64(1));
    rig.tick(30);
    QCOMPARE(rig.sendTicks("first").size(), 1); // never resent
}

// A late or duplicated answer finds nothing in flight: it is dropped, values and all, and the
// ring stays consistent.
void TestTargetLink::replyWithNothingInFlight()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("a", true);
    rig.tick();
    rig.answer();
    QVERIFY(rig.link->queue().isEmpty());
    const quint8 r = rig.link->queue().readIndex();
    rig.reply(0, "0028011"); // the same answer again (the unit answered a resend too)
    QCOMPARE(rig.applied.size(), 1);
    QCOMPARE(rig.ignored(TReplyIgnored::UnexpectedNumber), quint64(1));
    QCOMPARE(rig.link->queue().readIndex(), r);
    QCOMPARE(rig.link->queue().writeIndex(), r);
    QCOMPARE(rig.link->queueMessage("b", true), 1);
    QCOMPARE(rig.link->queue().count(), 1);
    rig.tick();
    QCOMPARE(rig.sendTicks("b").size(), 1);
}

// A unit slower than the readback interval: requests do not pile up in the ring, and every
// write the user makes is queued and sent, in order.
void TestTargetLink::oneReadbackWaitsAtATime()
{
    Rig rig;
    rig.link->setUpdateInterval(0.4);
    rig.play("R");
    QList<QByteArray> writes;
    int lastAnswer = 0;
    for (int t = 0; t < 3000; ++t) { // one minute
        rig.tick();
        if (t % 50 == 7) {
            writes.append("W" + QByteArray::number(writes.size()));
            rig.link->queueMessage(QString::fromLatin1(writes.last()), true);
        }
        // Answers 500 ms after the message in flight was first sent.
        if (!rig.link->queue().isEmpty() && rig.ticks - lastAnswer >= 25
            && rig.link->queue().front().TimerCnt > 0) {
            rig.answer();
            lastAnswer = rig.ticks;
        }
        int readbacks = 0;
        for (int i = 0, q = rig.link->queue().readIndex(); i < rig.link->queue().count(); ++i, q = (q + 1) % 50)
            readbacks += rig.link->queue().slot(q).Priority ? 0 : 1;
        QVERIFY2(readbacks <= 1, qPrintable(QString::number(t)));
    }
    QVERIFY(rig.link->counters().ReadbacksHeldBack > 0);
    QCOMPARE(rig.link->counters().WritesRefused, quint64(0));
    QList<QByteArray> order;
    for (const Sent& s : rig.transport.sent)
        if (payloadOf(s.datagram).startsWith('W') && (order.isEmpty() || order.last() != payloadOf(s.datagram)))
            order.append(payloadOf(s.datagram));
    QCOMPARE(order, writes.mid(0, order.size()));
    QVERIFY(order.size() >= writes.size() - 1); // the last may still be waiting
}

void TestTargetLink::refusedWritesAreCounted()
{
    Rig rig;
    QList<quint64> announced;
    QObject::connect(rig.link.get(), &TTargetLink::writeRefused, [&](quint64 n) { announced.append(n); });
    rig.play();
    for (int i = 0; i < 49; ++i)
        rig.link->queueMessage("w", true);
    QCOMPARE(rig.link->queueMessage("readback", false), 0); // a refused readback is not a lost write
    QCOMPARE(rig.link->queueMessage("lost", true), 0);
    QCOMPARE(rig.link->queueMessage("lost", true), 0);
    QCOMPARE(announced, (QList<quint64>{1, 2}));
    QCOMPARE(rig.link->counters().WritesRefused, quint64(2));
    rig.link->startPlay(QString()); // counted per play
    QCOMPARE(rig.link->counters().WritesRefused, quint64(0));
}

void TestTargetLink::sendWritesAtOnce_data()
{
    QTest::addColumn<bool>("atOnce");
    QTest::newRow("on the next tick (default)") << false;
    QTest::newRow("at once") << true;
}

// With the preference on, a write queued while nothing is in flight leaves inside the call;
// stop-and-wait, resends and readbacks are unchanged.
void TestTargetLink::sendWritesAtOnce()
{
    QFETCH(bool, atOnce);
    Rig rig;
    rig.link->setSendWritesAtOnce(atOnce);
    rig.play("R");
    rig.tick(10); // linked; the first readback goes out on tick 10
    QCOMPARE(rig.sendTicks("R"), QList<int>{10});
    rig.link->queueMessage("waits", true); // the readback is in flight
    QVERIFY(rig.sendTicks("waits").isEmpty());
    rig.answer();
    QCOMPARE(rig.sendTicks("waits"), QList<int>{10});
    rig.answer();
    rig.link->queueMessage("w", true);
    QCOMPARE(rig.sendTicks("w"), atOnce ? QList<int>{10} : QList<int>{});
    rig.tick();
    QCOMPARE(rig.sendTicks("w"), atOnce ? QList<int>{10} : QList<int>{11});
    rig.tick(30);
    QCOMPARE(rig.sendTicks("w").size(), 2); // resent 600 ms after its first send
}

// A request cut in parts: all parts are queued at each interval, in order, and none while a
// part of the last one still waits.
void TestTargetLink::readbackInSeveralParts()
{
    Rig rig;
    rig.link->setUpdateInterval(0.4);
    rig.link->startPlay(QStringList{"A", "B", "C"});
    QCOMPARE(rig.link->readbackRequest(), QString("ABC"));
    rig.tick(10);
    QCOMPARE(rig.link->queue().count(), 3);
    rig.tick(100); // the unit is silent: nothing more is queued
    QCOMPARE(rig.link->queue().count(), 3);
    QVERIFY(rig.link->counters().ReadbacksHeldBack > 0);
    for (int i = 0; i < 3; ++i)
        rig.answer();
    rig.tick(20);
    QCOMPARE(rig.link->queue().count(), 3);
    const int r = rig.link->queue().readIndex();
    for (int i = 0; i < 3; ++i)
        QCOMPARE(payloadOf(rig.link->queue().slot((r + i) % TLinkQueue::Slots).Msg), QByteArray(1, "ABC"[i]));
}

void TestTargetLink::replyOutsidePlayAcknowledgesOnly()
{
    Rig rig;
    rig.play();
    rig.link->queueMessage("a", true);
    rig.tick();
    rig.link->stopPlay();
    rig.answer("0028011");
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
            rig.answer();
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
    rig.answer();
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
