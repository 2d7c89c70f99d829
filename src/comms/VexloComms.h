#pragma once
// VexloComms: finds Vexlo units on the local network and keeps the sorted table of those
// that answered. Created before the main window and kept until the program ends.
//
// Public API (all on the user-interface thread):
//   RestartDiscovery()        empties the table (no list event) and sends one request now
//   EnableDiscovery() / DisableDiscovery() / DiscoveryEnabled()
//                             while enabled, a request goes out on every odd timer tick
//                             (once a second) and the table is aged right after it
//   SendDiscoveryRequest()    one 5-byte broadcast to 255.255.255.255:30303; true if the
//                             socket took it
//   GetUnitCount(), GetUnitInfo(pos), GetUnitIPAddr(fullSerial)
//                             the table, ordered by FullSerial
//   GetLocalIPAddr()          the host's IPv4 address now, "unknown" if it has none
//   GetLocalMACAddr()         the host's MAC now ("02:00:00:00:00:00" if the query fails); asked of
//                             the system again after a change it reports (or, where it reports
//                             none, after an address change or 2 s)
//   LocalIPAddr()             the address the module last bound to / told about
//   GetLocalAdapterName()     the name of the adapter that address belongs to
//   SetTrafficTap(tap)        every discovery datagram in and out is shown to tap
//   OnUnitListChange(sender)  raised (sender null) when the table changed
//   OnIPAddressChange(sender, address)
//                             raised (sender null) when the host address the module uses
//                             changed, including to and from "unknown"
// Events are single-subscriber; an empty one is not raised.
//
// Time: Timer1Timer() is the 500 ms discovery tick and MonitorTick() the address check; in
// TimerMode::Running a QTimer calls the tick, and the check runs whenever the host reports a
// change of its adapters (HostNetwork::WatchChanges), or every 500 ms where it cannot; in
// TimerMode::Manual the caller calls both.

#include "comms/AddressMonitor.h"
#include "comms/DiscoveryTransport.h"
#include "comms/HostNetwork.h"
#include "comms/TrafficTap.h"
#include "comms/UnitTable.h"

#include <QElapsedTimer>
#include <QObject>
#include <functional>
#include <memory>

class QTimer;

class VexloComms : public QObject
{
    Q_OBJECT
public:
    enum class TimerMode { Running, Manual };

    // The real host network and real sockets, timers running.
    explicit VexloComms(QObject* parent = nullptr);
    VexloComms(std::unique_ptr<HostNetwork> host, std::unique_ptr<DiscoveryTransport> transport,
               TimerMode timers, QObject* parent = nullptr);
    ~VexloComms() override;

    void RestartDiscovery();
    void EnableDiscovery() { FDiscoveryEnabled = true; }
    void DisableDiscovery() { FDiscoveryEnabled = false; }
    bool DiscoveryEnabled() const { return FDiscoveryEnabled; }

    int GetUnitCount() const { return FTable.Count(); }
    TVexloUnitInfo GetUnitInfo(int position) const { return FTable.At(position); }
    QString GetUnitIPAddr(const QString& fullSerial) const { return FTable.IPAddrOf(fullSerial); }

    QString GetLocalIPAddr() const;
    QString GetLocalMACAddr() const;
    QString LocalIPAddr() const { return FLocalIPAddr; }
    // The name of the adapter GetLocalIPAddr() takes its address from ("" when none).
    QString GetLocalAdapterName() const;
    // Told of every discovery datagram sent and received while installed; null removes it.
    void SetTrafficTap(TTrafficTap* tap) { FTap = tap; }

    bool SendDiscoveryRequest();
    // Closes both sockets and binds them again on the host's current address.
    void BindDiscoverySockets();

    // The discovery tick (every 500 ms).
    void Timer1Timer();
    // The address monitor's check (on each change the host reports, else every 500 ms).
    void MonitorTick() { FMonitor.tick(); }
    quint64 DiscoveryTicks() const { return FDiscoveryTicks; }

    // Every datagram arriving on the discovery socket comes here; exposed so tests can
    // deliver replies without a network.
    void DiscoveryDatagramReceived(const QByteArray& data, TIpv4Address from, quint16 fromPort);

    std::function<void(QObject* sender)> OnUnitListChange;
    std::function<void(QObject* sender, const QString& address)> OnIPAddressChange;

private:
    void SetLocalIPAddr(const QString& address);
    void RaiseUnitListChange();

    std::unique_ptr<HostNetwork> FHost;
    std::unique_ptr<DiscoveryTransport> FTransport;
    TUnitTable FTable;
    AddressMonitor FMonitor;
    QTimer* FDiscoveryTimer = nullptr;
    QTimer* FMonitorTimer = nullptr;
    QTimer* FHostChangedTimer = nullptr; // gathers a burst of reported changes into one check
    bool FDiscoveryEnabled = false;
    quint64 FDiscoveryTicks = 0;
    QString FLocalIPAddr;
    // The MAC every queued message carries, asked of the system at most every MacMaxAgeMs and
    // again after any address change (see GetLocalMACAddr).
    mutable QString FMacAddr;
    mutable QElapsedTimer FMacAge;
    bool FHostWatched = false; // the host reports its changes: no polling, no MAC age
    TTrafficTap* FTap = nullptr;
};
