#pragma once
// The host query through Qt's interface list: the real one on Windows (which has no
// getifaddrs), and elsewhere the reference that tests and benchmarks hold the system query
// to. Header-only, so only what includes it (and links Qt Network) pays for Qt Network.

#include "comms/HostNetwork.h"

#include <QHostAddress>
#include <QNetworkInterface>

// Interfaces that are up, running, not loopback and carry an IPv4 address, in Qt's order.
inline THostQuery QueryAdaptersThroughQt()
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

// Every IPv4 address of the interfaces that are up, loopback left out.
inline QStringList AddressListThroughQt()
{
    QStringList out;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) out << a.toString();
    return out;
}
