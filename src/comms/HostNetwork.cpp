#include "comms/HostNetwork.h"

#include "comms/DiscoveryDatagram.h"

#include "comms/Ipv4Address.h"

#include <QSocketNotifier>

#ifdef Q_OS_WIN
#include "comms/QtHostQuery.h"
#else
#include <algorithm>
#include <cstring>
#include <vector>
#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#endif

#ifdef Q_OS_LINUX
#include <cerrno>
#include <linux/if_packet.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>
#include <unistd.h>
#elif defined(Q_OS_UNIX)
#include <cstddef>
#include <net/if_dl.h>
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

#ifdef Q_OS_WIN

THostQuery SystemHostNetwork::QueryAdapters() const { return QueryAdaptersThroughQt(); }

QStringList SystemHostNetwork::AddressList() const { return AddressListThroughQt(); }

#else

namespace {

// One interface as getifaddrs lists it: its entries come scattered (Linux gives every link
// first, then every address), so they are gathered by interface index.
struct TInterface
{
    unsigned Index = 0;
    QString Name;
    unsigned Flags = 0;
    QString HardwareAddr;
    QList<TIpv4Address> IPv4Addrs;
};

// Upper-case hexadecimal pairs joined by ":", every byte the system gives; empty for none.
QString HardwareText(const unsigned char* bytes, int length)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(bytes), length).toHex(':').toUpper());
}

// The interface index a link-layer entry carries (0 for any other entry).
unsigned LinkIndex(const sockaddr* sa)
{
#ifdef Q_OS_LINUX
    if (sa && sa->sa_family == AF_PACKET)
        return unsigned(reinterpret_cast<const sockaddr_ll*>(sa)->sll_ifindex);
#else
    if (sa && sa->sa_family == AF_LINK)
        return reinterpret_cast<const sockaddr_dl*>(sa)->sdl_index;
#endif
    return 0;
}

// The interfaces in index order, which is the order the system numbered them in; false when
// the system could not be asked.
bool ListInterfaces(std::vector<TInterface>& out)
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    // Every interface has a link-layer entry that carries its index: the other entries find
    // theirs by name there (a handful), without asking the system once more per entry.
    struct TLink
    {
        const char* Name;
        unsigned Index;
    };
    std::vector<TLink> links;
    for (const ifaddrs* e = list; e; e = e->ifa_next)
        if (const unsigned index = e->ifa_name ? LinkIndex(e->ifa_addr) : 0)
            links.push_back({e->ifa_name, index});
    auto indexOf = [&](const char* name, size_t length) -> unsigned {
        for (const TLink& l : links)
            if (std::strlen(l.Name) == length && std::memcmp(l.Name, name, length) == 0) return l.Index;
        return 0;
    };
    for (const ifaddrs* e = list; e; e = e->ifa_next) {
        if (!e->ifa_name) continue;
        size_t length = std::strlen(e->ifa_name);
        unsigned index = indexOf(e->ifa_name, length);
        // An address label ("eth0:1") names its interface before the colon.
        if (const char* colon = std::strchr(e->ifa_name, ':'); index == 0 && colon && colon != e->ifa_name) {
            length = size_t(colon - e->ifa_name);
            index = indexOf(e->ifa_name, length);
        }
        if (index == 0) continue;
        auto it = std::lower_bound(out.begin(), out.end(), index,
                                   [](const TInterface& i, unsigned n) { return i.Index < n; });
        if (it == out.end() || it->Index != index) {
            it = out.insert(it, TInterface{});
            it->Index = index;
            it->Name = QString::fromLocal8Bit(e->ifa_name, qsizetype(length));
        }
        TInterface& iface = *it;
        iface.Flags |= e->ifa_flags;
        const sockaddr* sa = e->ifa_addr;
        if (!sa) continue;
        if (sa->sa_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(sa);
            iface.IPv4Addrs << TIpv4Address(quint32(ntohl(in->sin_addr.s_addr)));
        }
#ifdef Q_OS_LINUX
        else if (sa->sa_family == AF_PACKET) {
            const auto* ll = reinterpret_cast<const sockaddr_ll*>(sa);
            const int bytes = qMin<int>(ll->sll_halen, int(sizeof ll->sll_addr));
            iface.HardwareAddr = HardwareText(ll->sll_addr, bytes);
        }
#else
        else if (sa->sa_family == AF_LINK) {
            const auto* dl = reinterpret_cast<const sockaddr_dl*>(sa);
            // The link-layer address follows the name inside sdl_data, within sdl_len.
            const int room = int(dl->sdl_len) - int(offsetof(sockaddr_dl, sdl_data)) - int(dl->sdl_nlen);
            const int bytes = qMax(0, qMin<int>(dl->sdl_alen, room));
            iface.HardwareAddr = HardwareText(reinterpret_cast<const unsigned char*>(LLADDR(dl)), bytes);
        }
#endif
    }
    ::freeifaddrs(list);
    return true;
}

} // namespace

THostQuery SystemHostNetwork::QueryAdapters() const
{
    THostQuery q;
    std::vector<TInterface> all;
    // Even a bare namespace has a loopback interface; an empty list means the query failed.
    q.Ok = ListInterfaces(all) && !all.empty();
    for (const TInterface& iface : all) {
        if (!(iface.Flags & IFF_UP) || !(iface.Flags & IFF_RUNNING) || (iface.Flags & IFF_LOOPBACK)
            || iface.IPv4Addrs.isEmpty())
            continue;
        THostAdapter a{iface.HardwareAddr, {}, iface.Name};
        for (const TIpv4Address& ip : iface.IPv4Addrs) a.IPv4Addrs << ip.toString();
        q.Adapters << a;
    }
    return q;
}

QStringList SystemHostNetwork::AddressList() const
{
    // Every IPv4 address of every interface that is up, in interface order, loopback left out.
    std::vector<TInterface> all;
    QStringList out;
    if (!ListInterfaces(all))
        return out;
    for (const TInterface& iface : all) {
        if (!(iface.Flags & IFF_UP)) continue;
        for (const TIpv4Address& a : iface.IPv4Addrs)
            if (!a.isLoopback()) out << a.toString();
    }
    return out;
}

#endif
