#include "comms/DiscoveryTransport.h"

#include <QNetworkDatagram>
#include <QNetworkProxy>
#include <QUdpSocket>

UdpDiscoveryTransport::UdpDiscoveryTransport(QObject* parent)
    : QObject(parent)
    , FDiscovery(new QUdpSocket(this))
    , FSecond(new QUdpSocket(this))
{
    // Units are found on the local network, never through a proxy. Left to its default, the
    // first bind asks the system's proxy configuration, which starts a resolver thread and
    // waits for it (5 ms at start-up), and every later bind waits on that thread again.
    FDiscovery->setProxy(QNetworkProxy::NoProxy);
    FSecond->setProxy(QNetworkProxy::NoProxy);
    connect(FDiscovery, &QUdpSocket::readyRead, this, &UdpDiscoveryTransport::ReadDiscovery);
    connect(FSecond, &QUdpSocket::readyRead, this, &UdpDiscoveryTransport::DrainSecond);
}

UdpDiscoveryTransport::~UdpDiscoveryTransport() = default;

void UdpDiscoveryTransport::Deactivate()
{
    FDiscovery->close();
    FSecond->close();
}

bool UdpDiscoveryTransport::ActivateDiscovery(const QString& address)
{
    const QHostAddress a(address);
    if (a.isNull() || a.protocol() != QAbstractSocket::IPv4Protocol) return false;
    if (!FDiscovery->bind(a, 0)) return false;
    // Broadcast sending needs no call here: Qt switches SO_BROADCAST on for every UDP
    // socket it creates.
    return FDiscovery->state() == QAbstractSocket::BoundState;
}

bool UdpDiscoveryTransport::ActivateSecond(const QString& address)
{
    const QHostAddress a(address);
    if (a.isNull() || a.protocol() != QAbstractSocket::IPv4Protocol) return false;
    return FSecond->bind(a, 0);
}

bool UdpDiscoveryTransport::IsDiscoveryActive() const
{
    return FDiscovery->state() == QAbstractSocket::BoundState;
}

bool UdpDiscoveryTransport::Broadcast(const QByteArray& data, quint16 port)
{
    if (!IsDiscoveryActive()) return false;
    return FDiscovery->writeDatagram(data, QHostAddress::Broadcast, port) == data.size();
}

quint16 UdpDiscoveryTransport::DiscoveryPortInUse() const
{
    return IsDiscoveryActive() ? FDiscovery->localPort() : 0;
}

void UdpDiscoveryTransport::ReadDiscovery()
{
    while (FDiscovery->hasPendingDatagrams()) {
        const QNetworkDatagram d = FDiscovery->receiveDatagram();
        if (!d.isValid()) continue;
        if (OnDatagram) OnDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

void UdpDiscoveryTransport::DrainSecond()
{
    while (FSecond->hasPendingDatagrams()) FSecond->receiveDatagram();
}
