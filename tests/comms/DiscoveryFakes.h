#pragma once
// Stand-ins for the host network and the discovery sockets, so the discovery module can be
// driven tick by tick without a network.

#include "comms/DiscoveryTransport.h"
#include "comms/HostNetwork.h"

#include <QList>
#include <QPair>

#include <functional>

class FakeHostNetwork final : public HostNetwork
{
public:
    THostQuery Query;
    QStringList Addresses;

    void SetAddress(const QString& ip, const QString& mac = QStringLiteral("aa:bb:cc:00:11:22"))
    {
        Query = THostQuery{};
        if (!ip.isEmpty()) Query.Adapters << THostAdapter{mac, {ip}, {}};
        Addresses = ip.isEmpty() ? QStringList{} : QStringList{ip};
    }

    mutable int AdapterQueries = 0;
    THostQuery QueryAdapters() const override
    {
        ++AdapterQueries;
        return Query;
    }
    QStringList AddressList() const override { return Addresses; }

    // With Reports on, the fake tells of its changes as a system that can does: the test calls
    // Changed() after changing it.
    bool Reports = false;
    std::function<void()> Changed;
    bool WatchChanges(std::function<void()> onChange) override
    {
        if (!Reports) return false;
        Changed = std::move(onChange);
        return true;
    }
};

class FakeDiscoveryTransport final : public DiscoveryTransport
{
public:
    bool FailDiscoveryBind = false;
    bool FailSend = false;
    bool Active = false;
    QString BoundTo;
    int Binds = 0;
    QList<QPair<QByteArray, quint16>> Sent;

    void Deactivate() override
    {
        Active = false;
        BoundTo.clear();
    }
    bool ActivateDiscovery(const QString& address) override
    {
        ++Binds;
        if (FailDiscoveryBind) return false;
        Active = true;
        BoundTo = address;
        return true;
    }
    bool ActivateSecond(const QString&) override { return true; }
    bool IsDiscoveryActive() const override { return Active; }
    bool Broadcast(const QByteArray& data, quint16 port) override
    {
        if (!Active || FailSend) return false;
        Sent << qMakePair(data, port);
        return true;
    }
};
