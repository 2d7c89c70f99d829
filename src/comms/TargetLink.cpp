#include "comms/TargetLink.h"

#include "comms/LinkFrame.h"
#include "core/DesignModel.h"

#include <QHostAddress>
#include <QUdpSocket>

const QString TTargetLink::NoLanMessage = QStringLiteral(
    "No Local Area Network (LAN) connection found !\n\r\n\rPlease check your Wifi/Ethernet status.");

TTargetLink::TTargetLink(TLinkTransport& transport, TLinkEnvironment env, QObject* parent)
    : QObject(parent), FTransport(transport), FEnv(std::move(env))
{
    FTransport.setReceiver([this](const QByteArray& datagram) { receiveDatagram(datagram); });
    FLANIPAddr = FEnv.LocalIPAddr ? FEnv.LocalIPAddr() : QString::fromLatin1(UnknownAddr);
}

qint32 TTargetLink::queueMessage(const QString& payload, bool priority)
{
    if (FTargetIPAddr.isEmpty() || !FTransport.isActive() || FQueue.isFull())
        return 0;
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
    return n;
}

void TTargetLink::setCommsLoss(bool state)
{
    if (state == FCommsLoss)
        return;
    FCommsLoss = state;
    emit commsLossChanged(state);
}

void TTargetLink::updateTargetIPAddrDeviceDisplay()
{
    FTargetIPAddr = FEnv.UnitIPAddr ? FEnv.UnitIPAddr(FTargetSerial) : QString();
    emit targetDisplayChanged(!FTargetIPAddr.isEmpty());
}

bool TTargetLink::bindLinkSocket()
{
    if (!FTransport.bind(FLANIPAddr))
        return false;
    FLinkState = lsSearching;
    return true;
}

void TTargetLink::checkLANConnection()
{
    FLANIPAddr = FEnv.LocalIPAddr ? FEnv.LocalIPAddr() : QString::fromLatin1(UnknownAddr);
    if (FLANIPAddr == QLatin1String(UnknownAddr))
        emit lanConnectionMissing(NoLanMessage);
}

void TTargetLink::ipAddressChange(bool playing)
{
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

void TTargetLink::startPlay(const QString& readbackRequest)
{
    FReadbackRequest = readbackRequest;
    updateTargetIPAddrDeviceDisplay();
    bindLinkSocket();
    FQueue.clear();
    FReadbackCountdown = 1;
    FPlaying = true;
}

void TTargetLink::stopPlay()
{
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

void TTargetLink::stepStateMachine()
{
    switch (FLinkState) {
    case lsUnbound:
        if (FLANIPAddr != QLatin1String(UnknownAddr) && bindLinkSocket()) {
            emit restartDiscovery();
            emit enableDiscovery();
            FTargetIPAddr.clear();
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
            queueMessage(FReadbackRequest, false);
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
    setCommsLoss(false);
    if (sendToTarget(m.Msg)) {
        m.RetryCnt = 0;
        m.TimerCnt = ResendTicks;
    } else {
        setCommsLoss(true);
    }
}

void TTargetLink::fallBackToDiscovery()
{
    FLinkState = lsSearching;
    emit restartDiscovery();
    emit enableDiscovery();
    FTargetIPAddr.clear();
    // The message in flight starts counting again, so a target that is found but still
    // silent brings the panel back after six more resends, not after the count wraps.
    if (!FQueue.isEmpty())
        FQueue.front().RetryCnt = 0;
}

bool TTargetLink::sendToTarget(const QByteArray& datagram)
{
    if (FTargetIPAddr.isEmpty())
        return false;
    return FTransport.send(datagram, FTargetIPAddr, LinkPort);
}

void TTargetLink::receiveDatagram(const QByteArray& datagram)
{
    const auto reply = ParseLinkReply(datagram);
    if (!reply)
        return;
    setCommsLoss(false);
    if (FPlaying && FReplyHandler && !FReplyHandler(reply->MsgNum, reply->Payload))
        return; // a value that could not be converted: as if no reply had come
    // With nothing in flight there is nothing to acknowledge.
    if (!FQueue.pop())
        return;
    if (FQueue.isEmpty())
        return;
    TQueueMsg& m = FQueue.front();
    if (sendToTarget(m.Msg)) {
        m.RetryCnt = 0;
        m.TimerCnt = ResendTicks;
    }
}

// ---------------------------------------------------------------------------------------

TUdpLinkTransport::TUdpLinkTransport(QObject* parent) : QObject(parent) {}

TUdpLinkTransport::~TUdpLinkTransport()
{
    FSocket.reset(); // not inside one of its own signals here
}

bool TUdpLinkTransport::bind(const QString& localAddr)
{
    close();
    const QHostAddress addr(localAddr);
    if (addr.isNull())
        return false;
    FSocket = std::make_unique<QUdpSocket>();
    connect(FSocket.get(), &QUdpSocket::readyRead, this, &TUdpLinkTransport::readPending);
    if (!FSocket->bind(addr, 0)) {
        FSocket.reset();
        return false;
    }
    return true;
}

bool TUdpLinkTransport::isActive() const
{
    return FSocket && FSocket->state() == QAbstractSocket::BoundState;
}

bool TUdpLinkTransport::send(const QByteArray& datagram, const QString& addr, quint16 port)
{
    if (!isActive())
        return false;
    // The target rarely changes: parse its address once, not on every send.
    if (addr != FSendAddrText) {
        FSendAddrText = addr;
        FSendAddr = QHostAddress(addr);
    }
    if (FSendAddr.isNull())
        return false;
    return FSocket->writeDatagram(datagram, FSendAddr, port) == datagram.size();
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
    while (FSocket && FSocket->hasPendingDatagrams()) {
        // The source is not examined, so only the bytes are read.
        QByteArray data(qMax<qint64>(FSocket->pendingDatagramSize(), 0), Qt::Uninitialized);
        const qint64 n = FSocket->readDatagram(data.data(), data.size());
        if (n < 0)
            break;
        data.truncate(n);
        if (FReceiver)
            FReceiver(data);
    }
}
