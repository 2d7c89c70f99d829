#pragma once
// One IPv4 UDP socket of our own, straight on the system's sockets: bound to one address
// and port, non-blocking, with broadcast sending on, and a readyRead signal from a socket
// notifier on this thread's event loop. No proxy is ever asked about or used: the comms
// sockets talk to units on the local network only.
//
// Errors are results: bind and writeDatagram answer false, receiveDatagram nothing, and
// error()/errorString() say what the system reported last.

#include "comms/Ipv4Address.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <optional>

class QSocketNotifier;

struct TUdpDatagram
{
    QByteArray Data;
    TIpv4Address From;
    quint16 FromPort = 0;
};

class TUdpSocket : public QObject
{
    Q_OBJECT

public:
    // The largest datagram IPv4 can carry (65535 less the IP and UDP headers); the receive
    // buffer takes it whole.
    static constexpr int MaxDatagramSize = 65507;

    explicit TUdpSocket(QObject* parent = nullptr);
    ~TUdpSocket() override;

    // Closes any earlier binding and binds anew on address:port (any() for every address, port
    // 0 for one the system chooses). The address is not shared with other sockets (no
    // SO_REUSEADDR). True when bound.
    bool bind(TIpv4Address address, quint16 port);
    // May be called from inside readyRead.
    void close();
    bool isBound() const { return FFd != NoSocket; }
    quint16 localPort() const { return FLocalPort; }
    TIpv4Address localAddress() const { return FLocalAddress; }
    // The system's descriptor (-1 when not bound), for socket options the class does not set.
    qintptr socketDescriptor() const { return FFd; }

    // One datagram to address:port; true when all of it was handed to the system.
    bool writeDatagram(QByteArrayView data, TIpv4Address address, quint16 port);
    // The next datagram waiting, whole, with its sender; nothing when none waits (or the socket
    // is not bound, or the system failed). Read until nothing comes after each readyRead.
    std::optional<TUdpDatagram> receiveDatagram();

    int error() const { return FError; }
    QString errorString() const;

signals:
    // Datagrams wait to be read.
    void readyRead();

private:
    static constexpr qintptr NoSocket = -1;

    qintptr FFd = NoSocket;
    QSocketNotifier* FNotifier = nullptr;
    quint16 FLocalPort = 0;
    TIpv4Address FLocalAddress;
    int FError = 0;
    QByteArray FBuffer; // MaxDatagramSize bytes once the first datagram is read
};
