#include "comms/HostNetwork.h"

#include "comms/DiscoveryDatagram.h"

#include <QHostAddress>
#include <QNetworkInterface>
#include <QSocketNotifier>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace {

const THostAdapter* FirstYieldingAdapter(const THostQuery& query)
{
    for (const THostAdapter& a : query.Adapters)
        if (!a.IPv4Addrs.isEmpty() || ParseMACAddress(a.MACAddr)) return &a;
    return nullptr;
}

} // namespace

QString LocalIPFromQuery(const THostQuery& query)
{
    if (!query.Ok) return UnknownAddress;
    const THostAdapter* a = FirstYieldingAdapter(query);
    if (!a || a->IPv4Addrs.isEmpty()) return UnknownAddress;
    return a->IPv4Addrs.first();
}

QString LocalMACFromQuery(const THostQuery& query)
{
    if (!query.Ok) return FallbackMACAddress;
    const THostAdapter* a = FirstYieldingAdapter(query);
    if (!a) return QString();
    // An adapter with an address but no usable hardware address (a tunnel, say) still gets
    // a MAC of the usual shape, so the message header built from it keeps its layout.
    const auto mac = ParseMACAddress(a->MACAddr);
    return mac ? FormatMACAddress(*mac) : FallbackMACAddress;
}

QString LocalAdapterFromQuery(const THostQuery& query)
{
    const THostAdapter* a = query.Ok ? FirstYieldingAdapter(query) : nullptr;
    return a ? a->Name : QString();
}

SystemHostNetwork::SystemHostNetwork() = default;

SystemHostNetwork::~SystemHostNetwork() { StopWatching(); }

void SystemHostNetwork::StopWatching()
{
    FWatch.reset();
#ifdef Q_OS_LINUX
    if (FWatchFd >= 0)
        ::close(FWatchFd);
#endif
    FWatchFd = -1;
}

bool SystemHostNetwork::WatchChanges(std::function<void()> onChange)
{
    StopWatching();
#ifdef Q_OS_LINUX
    // The kernel tells every listener of these groups about links coming, going or changing
    // (flags, hardware address) and IPv4 addresses added or removed. The socket only receives.
    const int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (fd < 0)
        return false;
    sockaddr_nl local{};
    local.nl_family = AF_NETLINK;
    local.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR;
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0) {
        ::close(fd);
        return false;
    }
    FWatchFd = fd;
    FWatch = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    QObject::connect(FWatch.get(), &QSocketNotifier::activated, FWatch.get(),
                     [fd, onChange = std::move(onChange)] {
        // That something changed is all that matters: the messages are dropped unread and the
        // caller asks the system again. A burst is drained (within bounds: the rest wakes the
        // notifier again) and reported once; an overrun (ENOBUFS) is a change like any other.
        char buffer[8192];
        for (int i = 0; i < 64; ++i) {
            if (::recv(fd, buffer, sizeof buffer, 0) < 0 && errno != EINTR && errno != ENOBUFS)
                break;
        }
        if (onChange)
            onChange();
    });
    return true;
#else
    Q_UNUSED(onChange);
    return false;
#endif
}

THostQuery SystemHostNetwork::QueryAdapters() const
{
    THostQuery q;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    // Even a bare namespace has a loopback interface; an empty list means the query failed.
    q.Ok = !all.isEmpty();
    for (const QNetworkInterface& iface : all) {
        const auto f = iface.flags();
        if (!f.testFlag(QNetworkInterface::IsUp) || !f.testFlag(QNetworkInterface::IsRunning)
            || f.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        THostAdapter a;
        a.Name = iface.humanReadableName();
        a.MACAddr = iface.hardwareAddress();
        for (const QNetworkAddressEntry& e : iface.addressEntries())
            if (e.ip().protocol() == QAbstractSocket::IPv4Protocol) a.IPv4Addrs << e.ip().toString();
        if (!a.IPv4Addrs.isEmpty()) q.Adapters << a;
    }
    return q;
}

QStringList SystemHostNetwork::AddressList() const
{
    QStringList out;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) out << a.toString();
    return out;
}
