#pragma once
// What the discovery module needs to know about the host's own network, behind one seam so
// tests can give it any adapters they like.
//
// The rules are applied to the query result by the free functions below:
//  - LocalIPFromQuery: the first IPv4 address of the first adapter that yields one, or
//    "unknown" (also when the query failed);
//  - LocalMACFromQuery: the MAC of that same first adapter as six upper-case hexadecimal pairs
//    joined by ":", "02:00:00:00:00:00" when the query failed, empty when no adapter qualified.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QSocketNotifier;

inline const QString UnknownAddress = QStringLiteral("unknown");
inline const QString FallbackMACAddress = QStringLiteral("02:00:00:00:00:00");

struct THostAdapter
{
    QString MACAddr;         // as reported; normalised by LocalMACFromQuery
    QStringList IPv4Addrs;   // in the order the system reports them
    QString Name;            // the adapter's name as the system shows it ("eth0", "Wi-Fi")
};

struct THostQuery
{
    bool Ok = true;               // false when the system could not be asked at all
    QList<THostAdapter> Adapters; // adapters with IP enabled, in the system's order
};

class HostNetwork
{
public:
    virtual ~HostNetwork() = default;
    // One fresh query; nothing is cached between calls.
    virtual THostQuery QueryAdapters() const = 0;
    // Every IPv4 address of the host (loopback excluded): what the address monitor watches.
    virtual QStringList AddressList() const = 0;
    // Calls onChange from this thread's event loop whenever the system reports a change of its
    // adapters or their addresses, from now until destruction. False when the system cannot
    // tell: the caller then asks at intervals.
    virtual bool WatchChanges(std::function<void()> onChange)
    {
        Q_UNUSED(onChange);
        return false;
    }
};

QString LocalIPFromQuery(const THostQuery& query);
QString LocalMACFromQuery(const THostQuery& query);
// The name of that same first adapter; empty when none qualified.
QString LocalAdapterFromQuery(const THostQuery& query);

// The real host: interfaces that are up, running, not loopback and carry an IPv4 address,
// in the order the operating system lists them.
// On Linux it watches the kernel's routing messages (links and IPv4 addresses) for changes.
class SystemHostNetwork final : public HostNetwork
{
public:
    SystemHostNetwork();
    ~SystemHostNetwork() override;
    THostQuery QueryAdapters() const override;
    QStringList AddressList() const override;
    bool WatchChanges(std::function<void()> onChange) override;

private:
    void StopWatching();

    int FWatchFd = -1;
    std::unique_ptr<QSocketNotifier> FWatch;
};
