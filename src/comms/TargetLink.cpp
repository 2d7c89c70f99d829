#include "comms/TargetLink.h"

#include "comms/LinkFrame.h"
#include "core/DesignModel.h"

#include "comms/UdpSocket.h"

#include <QTimer>

const QString TTargetLink::NoLanMessage = QStringLiteral(
    "No Local Area Network (LAN) connection found !\n\r\n\rPlease check your Wifi/Ethernet status.");

TTargetLink::TTargetLink(TLinkTransport& transport, TLinkEnvironment env, QObject* parent)
    : QObject(parent), FTransport(transport), FEnv(std::move(env))
{
    FTransport.setReceiver(
        [this](const QByteArray& datagram, TIpv4Address from, quint16 fromPort) {
            receiveDatagram(datagram, from, fromPort);
        });
    FLANIPAddr = FEnv.LocalIPAddr ? FEnv.LocalIPAddr() : QString::fromLatin1(UnknownAddr);
}

qint32 TTargetLink::queueMessage(const QString& payload, bool priority)
{
    emit aboutToChange();
    if (FTargetIPAddr.isEmpty() || !FTransport.isActive() || FQueue.isFull()) {
        if (priority)
            emit writeRefused(++FCounters.WritesRefused);
        return 0;
    }
    const qint32 n = FNextMsgNum;
    // Past FFFFFF the header would need a seventh digit; numbering starts again at 1 (0
    // reads as "nothing queued") and the controls forget their numbers.
    if (FNextMsgNum >= LinkMaxMsgNum) {
        FNextMsgNum = 1;
        emit msgNumbersWrapped();
    } else {
        ++FNextMsgNum;
    }
    TQueueMsg msg;
    const QString mac = FEnv.LocalMACAddr ? FEnv.LocalMACAddr() : QString();
    msg.Msg = BuildLinkFrame(mac, n, QStringView(payload));
    msg.MsgNum = n;
    msg.Priority = priority;
    FQueue.push(msg);
    if (FSendWritesAtOnce && priority && FQueue.count() == 1)
        sendFresh(FQueue.front());
    return n;
}

void TTargetLink::setCommsLoss(bool state)
{
    emit aboutToChange();
    if (state == FCommsLoss)
        return;
    FCommsLoss = state;
    emit commsLossChanged(state);
}

void TTargetLink::updateTargetIPAddrDeviceDisplay()
{
    emit aboutToChange();
    setTargetAddr(FEnv.UnitIPAddr ? FEnv.UnitIPAddr(FTargetSerial) : QString());
    emit targetDisplayChanged(!FTargetIPAddr.isEmpty());
}

bool TTargetLink::bindLinkSocket()
{
    emit aboutToChange();
    if (!FTransport.bind(FLANIPAddr))
        return false;
    FLinkState = lsSearching;
    return true;
}

void TTargetLink::checkLANConnection()
{
    emit aboutToChange();
    FLANIPAddr = FEnv.LocalIPAddr ? FEnv.LocalIPAddr() : QString::fromLatin1(UnknownAddr);
    if (FLANIPAddr == QLatin1String(UnknownAddr))
        emit lanConnectionMissing(NoLanMessage);
}

void TTargetLink::ipAddressChange(bool playing)
{
    emit aboutToChange();
    checkLANConnection();
    emit restartDiscovery();
    if (!playing)
        return;
    bindLinkSocket();
    if (FTransport.isActive()) {
        setCommsLoss(false);
        emit enableDiscovery();
    } else {
        setCommsLoss(true);
    }
}

void TTargetLink::startPlay(const QStringList& readbackRequests)
{
    emit aboutToChange();
    FReadbackRequests = readbackRequests.isEmpty() ? QStringList{QString()} : readbackRequests;
    updateTargetIPAddrDeviceDisplay();
    bindLinkSocket();
    FQueue.clear();
    FReadbackCountdown = 1;
    FCounters = {};
    FPlaying = true;
}

void TTargetLink::stopPlay()
{
    emit aboutToChange();
    FPlaying = false;
    setCommsLoss(false);
}

void TTargetLink::tick()
{
    if (++FSubTick >= TicksPerStep) {
        FSubTick = 0;
        stepStateMachine();
    }
    stepQueue();
}

int TTargetLink::idleTicks() const
{
    constexpr int Cap = 50; // one second
    // The coming tick (1 = the next) that may act.
    int next = Cap + 1;
    const int toStep = TicksPerStep - FSubTick;
    if (FLinkState != lsLinked)
        next = toStep; // every step of these states may act
    else if (!FCommsLoss) // linked: only the step whose countdown runs out acts
        next = toStep + TicksPerStep * (qMax(FReadbackCountdown, 1) - 1);
    if (!FQueue.isEmpty() && !FTargetIPAddr.isEmpty()) {
        const int timer = FQueue.front().TimerCnt; // 0: not sent yet, goes on the next tick
        next = qMin(next, timer == 0 ? 1 : timer);
    }
    return qMin(next, Cap + 1) - 1;
}

void TTargetLink::stepStateMachine()
{
    switch (FLinkState) {
    case lsUnbound:
        if (FLANIPAddr != QLatin1String(UnknownAddr) && bindLinkSocket()) {
            emit restartDiscovery();
            emit enableDiscovery();
            setTargetAddr(QString());
        }
        break;
    case lsSearching:
        updateTargetIPAddrDeviceDisplay();
        if (!FTargetIPAddr.isEmpty()) {
            FLinkState = lsLinked;
            emit disableDiscovery();
            FReadbackCountdown = 1;
            setCommsLoss(false);
        } else {
            setCommsLoss(true);
        }
        break;
    case lsLinked:
        // While the panel shows, the countdown stands still.
        if (FCommsLoss)
            break;
        if (--FReadbackCountdown <= 0) {
            // At least one step, so a tiny interval cannot stall the countdown below 0.
            FReadbackCountdown = qMax(1, RoundHalfEvenToInt(FUpdateInterval * 10));
            // One readback waiting is enough: a slow unit must not fill the ring with
            // requests and crowd out the user's writes. The next one is due next interval.
            if (FQueue.holdsReadback())
                ++FCounters.ReadbacksHeldBack;
            else
                for (const QString& part : std::as_const(FReadbackRequests))
                    queueMessage(part, false);
        }
        break;
    }
}

void TTargetLink::stepQueue()
{
    if (FQueue.isEmpty() || FTargetIPAddr.isEmpty())
        return;
    TQueueMsg& m = FQueue.front();
    if (m.TimerCnt > 0) {
        if (--m.TimerCnt > 0)
            return;
        m.TimerCnt = ResendTicks;
        ++m.RetryCnt;
        if (m.RetryCnt == PanelRetry)
            setCommsLoss(true);
        else if (m.RetryCnt == FallBackRetry)
            fallBackToDiscovery();
        if (!FTargetIPAddr.isEmpty() && !sendToTarget(m.Msg))
            setCommsLoss(true);
        return;
    }
    sendFresh(m);
}

// The first send of the message in flight.
void TTargetLink::sendFresh(TQueueMsg& m)
{
    setCommsLoss(false);
    if (sendToTarget(m.Msg)) {
        m.RetryCnt = 0;
        m.TimerCnt = ResendTicks;
    } else {
        setCommsLoss(true); // the counters stay 0: the next tick tries again
    }
}

void TTargetLink::fallBackToDiscovery()
{
    FLinkState = lsSearching;
    emit restartDiscovery();
    emit enableDiscovery();
    setTargetAddr(QString());
    // The message in flight starts counting again, so a target that is found but still
    // silent brings the panel back after six more resends, not after the count wraps.
    if (!FQueue.isEmpty())
        FQueue.front().RetryCnt = 0;
}

bool TTargetLink::sendToTarget(const QByteArray& datagram)
{
    if (FTargetIPAddr.isEmpty())
        return false;
    const bool sent = FTransport.send(datagram, FTargetIPAddr, LinkPort);
    if (FTap) {
        // Every send is of the message in flight; one whose resend timer already runs has
        // been sent before.
        TTrafficEvent e;
        e.Dir = TTrafficDir::Tx;
        e.Bytes = datagram;
        e.Peer = FTargetAddr;
        e.PeerPort = LinkPort;
        e.LocalPort = FTransport.localPort();
        e.SendFailed = !sent;
        if (const auto num = ParseHexField(QByteArrayView(datagram).sliced(LinkMsgNumOffset, LinkMsgNumLength)))
            e.MsgNum = qint32(*num);
        if (!FQueue.isEmpty() && FQueue.front().Msg.constData() == datagram.constData()) {
            e.Kind = FQueue.front().TimerCnt != 0 ? TTrafficKind::Resend : TTrafficKind::Message;
            e.Readback = !FQueue.front().Priority;
        }
        FTap->datagram(e);
    }
    return sent;
}

void TTargetLink::setTargetAddr(const QString& addr)
{
    if (addr == FTargetIPAddr)
        return;
    FTargetIPAddr = addr;
    FTargetAddr = TIpv4Address::fromString(addr);
}

void TTargetLink::receiveDatagram(const QByteArray& datagram, TIpv4Address from,
                                  quint16 fromPort)
{
    auto tap = [&](TTrafficKind kind, TReplyIgnored why, qint32 num, bool readback, int skipped) {
        TTrafficEvent e;
        e.Dir = TTrafficDir::Rx;
        e.Kind = kind;
        static_assert(int(TTrafficIgnored::TooShort) == int(TReplyIgnored::TooShort) + 1
                      && int(TTrafficIgnored::UnexpectedNumber) == int(TReplyIgnored::UnexpectedNumber) + 1);
        e.Ignored = kind == TTrafficKind::Ignored ? TTrafficIgnored(int(why) + 1) : TTrafficIgnored::None;
        e.Bytes = datagram;
        e.Peer = from;
        e.PeerPort = fromPort;
        e.LocalPort = FTransport.localPort();
        e.MsgNum = num;
        e.Readback = readback;
        e.Skipped = skipped;
        FTap->datagram(e);
    };
    TLinkFrameFault fault{};
    const auto reply = ParseLinkReply(datagram, &fault);
    if (!reply) {
        static_assert(int(TLinkFrameFault::BadNumber) == int(TReplyIgnored::BadNumber));
        ++FCounters.Ignored[int(fault)];
        emit replyIgnored();
        if (FTap)
            tap(TTrafficKind::Ignored, TReplyIgnored(fault), -1, false, 0);
        return;
    }
    // The unit answers from the port the message went to; another port at the unit's address
    // is another program (or a forger), not the unit.
    if (FTargetAddr.isNull() || FTargetAddr != from || fromPort != LinkPort) {
        ++FCounters.Ignored[int(TReplyIgnored::NotFromTarget)];
        emit replyIgnored();
        if (FTap)
            tap(TTrafficKind::Ignored, TReplyIgnored::NotFromTarget, reply->MsgNum, false, 0);
        return;
    }
    // The unit answers with the number of the message it got: anything else answers no
    // message in flight (an answer to a resend already taken, or to nothing at all).
    if (FQueue.isEmpty() || reply->MsgNum != (FQueue.front().MsgNum & LinkMaxMsgNum)) {
        ++FCounters.Ignored[int(TReplyIgnored::UnexpectedNumber)];
        emit replyIgnored();
        if (FTap)
            tap(TTrafficKind::Ignored, TReplyIgnored::UnexpectedNumber, reply->MsgNum, false, 0);
        return;
    }
    emit aboutToChange();
    setCommsLoss(false);
    // Values that cannot be converted are skipped by the handler; the reply still answers
    // the message, or one such value would stall the link for good.
    int skipped = 0;
    if (FPlaying && FReplyHandler)
        skipped = qMax(0, FReplyHandler(reply->MsgNum, reply->Payload));
    FCounters.SkippedRecords += quint64(skipped);
    // Told before the next message goes out, so the answer comes before what it releases.
    if (FTap)
        tap(TTrafficKind::Reply, TReplyIgnored{}, reply->MsgNum, !FQueue.front().Priority, skipped);
    FQueue.pop();
    if (FQueue.isEmpty())
        return;
    TQueueMsg& m = FQueue.front();
    if (sendToTarget(m.Msg)) {
        m.RetryCnt = 0;
        m.TimerCnt = ResendTicks;
    }
}

// ---------------------------------------------------------------------------------------

TLinkPacer::TLinkPacer(TTargetLink& link, QTimer& timer, std::function<void()> tick, QObject* parent)
    : QObject(parent), FLink(link), FTimer(timer), FTick(std::move(tick))
{
    connect(&FLink, &TTargetLink::aboutToChange, this, &TLinkPacer::linkAboutToChange);
    FClock.start();
}

void TLinkPacer::start()
{
    FClock.start();
    FLastGrid = 0;
    FTimer.setTimerType(Qt::PreciseTimer);
    arm(1);
}

qint64 TLinkPacer::gridNow() const
{
    return FClock.nsecsElapsed() / (qint64(TickMs) * 1000000);
}

void TLinkPacer::arm(qint64 gridTick)
{
    FNextGrid = gridTick;
    // Timers count whole milliseconds: rounded to the nearest, the tick lands within half a
    // millisecond of its slot either way (the ticks it runs are counted, not timed).
    const qint64 ns = FNextGrid * TickMs * 1000000 - FClock.nsecsElapsed();
    FTimer.start(int(qMax<qint64>(0, (ns + 500000) / 1000000)));
}

void TLinkPacer::fired()
{
    // The ticks skipped since the last run were idle; they run now, then the one due.
    const qint64 due = qMax<qint64>(1, FNextGrid - FLastGrid);
    FInTicks = true;
    for (qint64 i = 0; i < due; ++i)
        FTick();
    FInTicks = false;
    FLastGrid = qMax(FNextGrid, gridNow());
    if (FTimer.isActive()) // not stopped by the tick
        arm(FLastGrid + 1 + FLink.idleTicks());
}

void TLinkPacer::linkAboutToChange()
{
    if (FInTicks || !FTimer.isActive())
        return;
    // The grid ticks already passed were idle under the state they saw: run them before
    // the change, so no count sees it early.
    const qint64 passed = qMin(gridNow(), FNextGrid - 1);
    FInTicks = true;
    for (; FLastGrid < passed; ++FLastGrid)
        FTick();
    FInTicks = false;
    if (FLastGrid + 1 < FNextGrid)
        arm(FLastGrid + 1);
}

TUdpLinkTransport::TUdpLinkTransport(QObject* parent) : QObject(parent) {}

TUdpLinkTransport::~TUdpLinkTransport()
{
    FSocket.reset(); // not inside one of its own signals here
}

bool TUdpLinkTransport::bind(const QString& localAddr)
{
    close();
    const TIpv4Address addr = TIpv4Address::fromString(localAddr);
    if (addr.isNull())
        return false;
    // A unit on the LAN is spoken to directly: the socket is the system's own and knows of
    // no proxy.
    FSocket = std::make_unique<TUdpSocket>();
    connect(FSocket.get(), &TUdpSocket::readyRead, this, &TUdpLinkTransport::readPending);
    if (!FSocket->bind(addr, 0)) {
        FSocket.reset();
        return false;
    }
    return true;
}

bool TUdpLinkTransport::isActive() const
{
    return FSocket && FSocket->isBound();
}

bool TUdpLinkTransport::send(const QByteArray& datagram, const QString& addr, quint16 port)
{
    if (!isActive())
        return false;
    // The target rarely changes: parse its address once, not on every send.
    if (addr != FSendAddrText) {
        FSendAddrText = addr;
        FSendAddr = TIpv4Address::fromString(addr);
    }
    if (FSendAddr.isNull())
        return false;
    return FSocket->writeDatagram(datagram, FSendAddr, port);
}

quint16 TUdpLinkTransport::localPort() const
{
    return FSocket ? FSocket->localPort() : 0;
}

void TUdpLinkTransport::close()
{
    if (!FSocket)
        return;
    // May run from inside the socket's own readyRead (a receiver that rebinds), so the
    // object goes away later, after it has returned.
    FSocket->disconnect(this);
    FSocket->close();
    FSocket.release()->deleteLater();
}

void TUdpLinkTransport::readPending()
{
    // The receiver may rebind (and so destroy) the socket; read each datagram afresh.
    while (FSocket) {
        const auto d = FSocket->receiveDatagram();
        if (!d)
            break;
        if (FReceiver)
            FReceiver(d->Data, d->From, d->FromPort);
    }
}
