#pragma once
// The discovery module's two sockets behind one seam. The real transport uses TUdpSocket;
// unit tests use a fake that records what was bound and sent, and feed replies straight
// into the module.

#include "comms/Ipv4Address.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <memory>

class TUdpSocket;

class DiscoveryTransport
{
public:
    using DatagramHandler = std::function<void(const QByteArray& data, TIpv4Address from, quint16 fromPort)>;

    virtual ~DiscoveryTransport() = default;
    // Closes both sockets.
    virtual void Deactivate() = 0;
    // Binds the discovery socket to address:0 with broadcast sending on and activates it.
    virtual bool ActivateDiscovery(const QString& address) = 0;
    // Binds the second socket to address:0 and activates it. Nothing is sent from it and
    // what arrives on it is thrown away.
    virtual bool ActivateSecond(const QString& address) = 0;
    virtual bool IsDiscoveryActive() const = 0;
    // Sends from the discovery socket to 255.255.255.255 at the given port.
    virtual bool Broadcast(const QByteArray& data, quint16 port) = 0;
    // The port the system chose for the discovery socket (0 while inactive or not known).
    virtual quint16 LocalPort() const { return 0; }

    // Called for every datagram that arrives on the discovery socket.
    DatagramHandler OnDatagram;
};

class UdpDiscoveryTransport final : public QObject, public DiscoveryTransport
{
    Q_OBJECT
public:
    explicit UdpDiscoveryTransport(QObject* parent = nullptr);
    ~UdpDiscoveryTransport() override;

    void Deactivate() override;
    bool ActivateDiscovery(const QString& address) override;
    bool ActivateSecond(const QString& address) override;
    bool IsDiscoveryActive() const override;
    bool Broadcast(const QByteArray& data, quint16 port) override;
    quint16 LocalPort() const override { return DiscoveryPortInUse(); }

    // The port the system chose for the discovery socket (0 while inactive).
    quint16 DiscoveryPortInUse() const;

private:
    void ReadDiscovery();
    void DrainSecond();

    TUdpSocket* FDiscovery;
    TUdpSocket* FSecond;
};
