#include "comms/HostNetwork.h"

#include "comms/DiscoveryDatagram.h"

#include <QHostAddress>
#include <QNetworkInterface>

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
