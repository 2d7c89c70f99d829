#pragma once
// A host network, discovery sockets and link socket without any network, for tests of the
// main window: nothing leaves the process, and tests see what would have been sent.

#include "comms/DiscoveryFakes.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"

#include <QList>
#include <memory>

class RecordingLinkTransport : public TLinkTransport
{
public:
    struct Datagram
    {
        QByteArray data;
        QString addr;
        quint16 port;
    };
    bool Active = false;
    QString BoundTo;
    QList<Datagram> Sent;
    Receiver Receiver;

    bool bind(const QString& localAddr) override
    {
        Active = localAddr != QLatin1String("unknown") && !localAddr.isEmpty();
        BoundTo = Active ? localAddr : QString();
        return Active;
    }
    bool isActive() const override { return Active; }
    bool send(const QByteArray& datagram, const QString& addr, quint16 port) override
    {
        if (!Active) return false;
        Sent.append({datagram, addr, port});
        return true;
    }
    void setReceiver(TLinkTransport::Receiver receiver) override
    {
        Receiver = std::move(receiver);
    }
};

// Everything the main window needs from the network, owned together.
struct FakeNetwork
{
    FakeHostNetwork* Host;
    FakeDiscoveryTransport* Discovery;
    std::unique_ptr<VexloComms> Comms;
    RecordingLinkTransport Link;

    explicit FakeNetwork(const QString& hostAddr = QStringLiteral("10.231.0.1"))
    {
        auto host = std::make_unique<FakeHostNetwork>();
        host->SetAddress(hostAddr);
        auto discovery = std::make_unique<FakeDiscoveryTransport>();
        Host = host.get();
        Discovery = discovery.get();
        Comms = std::make_unique<VexloComms>(std::move(host), std::move(discovery),
                                             VexloComms::TimerMode::Manual);
    }
};
