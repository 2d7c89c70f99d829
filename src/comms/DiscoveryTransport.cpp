#include "comms/DiscoveryTransport.h"

#include "comms/UdpSocket.h"

UdpDiscoveryTransport::UdpDiscoveryTransport(QObject* parent)
    : QObject(parent)
    , FDiscovery(new TUdpSocket(this))
    , FSecond(new TUdpSocket(this))
{
    // Units are found on the local network, never through a proxy: these sockets are the
    // system's own and know of none (asking the system's proxy configuration cost a resolver
    // thread and a wait at start-up, when they were Qt's).
    connect(FDiscovery, &TUdpSocket::readyRead, this, &UdpDiscoveryTransport::ReadDiscovery);
    connect(FSecond, &TUdpSocket::readyRead, this, &UdpDiscoveryTransport::DrainSecond);
}

UdpDiscoveryTransport::~UdpDiscoveryTransport() = default;

void UdpDiscoveryTransport::Deactivate()
{
    FDiscovery->close();
    FSecond->close();
}

bool UdpDiscoveryTransport::ActivateDiscovery(const QString& address)
{
    const TIpv4Address a = TIpv4Address::fromString(address);
    if (a.isNull()) return false;
    // Broadcast sending needs no call here: TUdpSocket switches SO_BROADCAST on when it binds.
    return FDiscovery->bind(a, 0);
}

bool UdpDiscoveryTransport::ActivateSecond(const QString& address)
{
    const TIpv4Address a = TIpv4Address::fromString(address);
    if (a.isNull()) return false;
    return FSecond->bind(a, 0);
}

bool UdpDiscoveryTransport::IsDiscoveryActive() const
{
    return FDiscovery->isBound();
}

bool UdpDiscoveryTransport::Broadcast(const QByteArray& data, quint16 port)
{
    if (!IsDiscoveryActive()) return false;
    return FDiscovery->writeDatagram(data, TIpv4Address::broadcast(), port);
}

quint16 UdpDiscoveryTransport::DiscoveryPortInUse() const
{
    return IsDiscoveryActive() ? FDiscovery->localPort() : 0;
}

void UdpDiscoveryTransport::ReadDiscovery()
{
    // The handler may rebind (and so close) the socket: each datagram is asked for afresh.
    while (const auto d = FDiscovery->receiveDatagram())
        if (OnDatagram) OnDatagram(d->Data, d->From, d->FromPort);
}

void UdpDiscoveryTransport::DrainSecond()
{
    while (FSecond->receiveDatagram()) {
    }
}
