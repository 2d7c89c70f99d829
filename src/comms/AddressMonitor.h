#pragma once
// Watches the host's list of IPv4 addresses. Each tick() compares the current list with the
// one seen last and calls the change handler once for every address that appeared, vanished
// or was replaced by another. The first tick sees every current address as new. A QTimer
// (owned by the discovery module) calls tick() every 500 ms; tests call it directly.

#include "comms/HostNetwork.h"

#include <functional>

class AddressMonitor
{
public:
    AddressMonitor(const HostNetwork& host, std::function<void()> onChange);

    // Returns how many changes were reported in this check.
    int tick();

private:
    const HostNetwork& FHost;
    std::function<void()> FOnChange;
    QStringList FLast;
};
