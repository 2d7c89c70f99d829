#include "comms/VexloComms.h"

#include "comms/DiscoveryDatagram.h"

#include <QTimer>

namespace {
constexpr int TickIntervalMs = 500;
constexpr int MacMaxAgeMs = 2000;
constexpr int HostChangeGatherMs = 50;
}

VexloComms::VexloComms(QObject* parent)
    : VexloComms(std::make_unique<SystemHostNetwork>(), std::make_unique<UdpDiscoveryTransport>(),
                 TimerMode::Running, parent)
{
}

VexloComms::VexloComms(std::unique_ptr<HostNetwork> host, std::unique_ptr<DiscoveryTransport> transport,
                       TimerMode timers, QObject* parent)
    : QObject(parent)
    , FHost(std::move(host))
    , FTransport(std::move(transport))
    , FMonitor(*FHost, [this] { BindDiscoverySockets(); })
{
    FTable.Clear();
    FTransport->OnDatagram = [this](const QByteArray& d, TIpv4Address from, quint16 port) {
        DiscoveryDatagramReceived(d, from, port);
    };
    // The first check sees every current address as new and binds once for each.
    FMonitor.tick();
    FDiscoveryEnabled = false;
    if (timers == TimerMode::Running) {
        // Where the system tells of its changes, the check runs on each of them; asking every
        // 500 ms was about a twentieth of a playing program's time.
        FHostWatched = FHost->WatchChanges([this] {
            FMacAge.invalidate(); // a link's hardware address may be what changed
            if (!FHostChangedTimer->isActive())
                FHostChangedTimer->start();
        });
        if (FHostWatched) {
            // One change (an address, a DHCP renewal) comes as a burst of reports: they are
            // checked together, a moment after the first.
            FHostChangedTimer = new QTimer(this);
            FHostChangedTimer->setSingleShot(true);
            FHostChangedTimer->setInterval(HostChangeGatherMs);
            connect(FHostChangedTimer, &QTimer::timeout, this, &VexloComms::MonitorTick);
        } else {
            FMonitorTimer = new QTimer(this);
            FMonitorTimer->setInterval(TickIntervalMs);
            connect(FMonitorTimer, &QTimer::timeout, this, &VexloComms::MonitorTick);
            FMonitorTimer->start();
        }
        FDiscoveryTimer = new QTimer(this);
        FDiscoveryTimer->setInterval(TickIntervalMs);
        connect(FDiscoveryTimer, &QTimer::timeout, this, &VexloComms::Timer1Timer);
        FDiscoveryTimer->start();
    }
    FLocalIPAddr.clear();
    BindDiscoverySockets();
}

VexloComms::~VexloComms()
{
    if (FDiscoveryTimer) FDiscoveryTimer->stop();
    if (FMonitorTimer) FMonitorTimer->stop();
    if (FHostChangedTimer) FHostChangedTimer->stop();
    FTransport->OnDatagram = nullptr;
    FTransport->Deactivate();
    FTable.Clear();
}

void VexloComms::RestartDiscovery()
{
    FTable.Clear();
    SendDiscoveryRequest();
}

QString VexloComms::GetLocalIPAddr() const
{
    return LocalIPFromQuery(FHost->QueryAdapters());
}

QString VexloComms::GetLocalAdapterName() const
{
    return LocalAdapterFromQuery(FHost->QueryAdapters());
}

QString VexloComms::GetLocalMACAddr() const
{
    // Every queued message carries it: asking the system for all its adapters each time was a
    // few percent of an idle playing program. An address change (the monitor's tick, which
    // rebinds) asks again at once, and so does any change the system reports; without such
    // reports, the age bounds how long a MAC swapped under the same address can go unseen.
    if (!FMacAge.isValid() || (!FHostWatched && FMacAge.hasExpired(MacMaxAgeMs))) {
        FMacAddr = LocalMACFromQuery(FHost->QueryAdapters());
        FMacAge.start();
    }
    return FMacAddr;
}

void VexloComms::BindDiscoverySockets()
{
    FMacAge.invalidate(); // an address came, went or changed: the adapter may be another
    FTransport->Deactivate();
    QString a = GetLocalIPAddr();
    if (a != UnknownAddress) {
        if (!FTransport->ActivateDiscovery(a) || !FTransport->ActivateSecond(a)) {
            FTransport->Deactivate();
            a = UnknownAddress;
        }
    }
    SetLocalIPAddr(a);
}

bool VexloComms::SendDiscoveryRequest()
{
    if (!FTransport->IsDiscoveryActive()) BindDiscoverySockets();
    const QString a = GetLocalIPAddr();
    bool sent = false;
    if (const auto request = BuildDiscoveryRequest(a)) {
        sent = FTransport->Broadcast(*request, DiscoveryPort);
        if (FTap) {
            TTrafficEvent e;
            e.Dir = TTrafficDir::Tx;
            e.Kind = TTrafficKind::DiscoveryRequest;
            e.Bytes = *request;
            e.Peer = TIpv4Address::broadcast();
            e.PeerPort = DiscoveryPort;
            e.LocalPort = FTransport->LocalPort();
            e.SendFailed = !sent;
            FTap->datagram(e);
        }
    }
    // A socket that could not be bound counts as no address, as it does when binding;
    // telling the window about A here would make the address flap every second.
    SetLocalIPAddr(FTransport->IsDiscoveryActive() ? a : UnknownAddress);
    return sent;
}

void VexloComms::Timer1Timer()
{
    ++FDiscoveryTicks;
    if (FLocalIPAddr == UnknownAddress) {
        BindDiscoverySockets();
        return;
    }
    if ((FDiscoveryTicks & 1) && FDiscoveryEnabled) {
        SendDiscoveryRequest();
        // Right after the request, before its replies can arrive.
        if (FTable.Age()) RaiseUnitListChange();
    }
}

void VexloComms::DiscoveryDatagramReceived(const QByteArray& data, TIpv4Address from, quint16 fromPort)
{
    const auto record = IsDiscoveryReply(data, fromPort) ? DecodeDiscoveryReply(data) : std::nullopt;
    if (FTap) {
        TTrafficEvent e;
        e.Dir = TTrafficDir::Rx;
        e.Kind = record ? TTrafficKind::DiscoveryReply : TTrafficKind::Ignored;
        e.Ignored = record ? TTrafficIgnored::None : TTrafficIgnored::NotUnitReply;
        e.Bytes = data;
        e.Peer = from;
        e.PeerPort = fromPort;
        e.LocalPort = FTransport->LocalPort();
        FTap->datagram(e);
    }
    if (!record) return;
    if (FTable.AddOrUpdateUnit(*record)) RaiseUnitListChange();
}

void VexloComms::SetLocalIPAddr(const QString& address)
{
    if (address == FLocalIPAddr) return;
    FLocalIPAddr = address;
    if (OnIPAddressChange) OnIPAddressChange(nullptr, address);
}

void VexloComms::RaiseUnitListChange()
{
    if (OnUnitListChange) OnUnitListChange(nullptr);
}
