#include "comms/AddressMonitor.h"

#include <algorithm>

AddressMonitor::AddressMonitor(const HostNetwork& host, std::function<void()> onChange)
    : FHost(host)
    , FOnChange(std::move(onChange))
{
}

int AddressMonitor::tick()
{
    const QStringList now = FHost.AddressList();
    qsizetype added = 0;
    qsizetype removed = 0;
    for (const QString& a : now)
        if (!FLast.contains(a)) ++added;
    for (const QString& a : FLast)
        if (!now.contains(a)) ++removed;
    FLast = now;
    // An address replaced by another is one change, not a removal plus an addition.
    const int changes = int(std::max(added, removed));
    for (int i = 0; i < changes; ++i)
        if (FOnChange) FOnChange();
    return changes;
}
