/*
 * Builds a unit's FullSerial key and decides whether two records describe the same unit state.
 */
#include "comms/UnitInfo.h"

#include "core/DesignModel.h"

QString MakeFullSerial(const QString& devNo, const QString& serialNo)
{
    return PadLeft(devNo, 2, QLatin1Char('0')) + QLatin1Char('-') + PadLeft(serialNo, 8, QLatin1Char('0'));
}

bool SameUnitInfo(const TVexloUnitInfo& a, const TVexloUnitInfo& b)
{
    // CommsGood is compared, so an entry marked silent differs from a fresh reply, which always
    // arrives with CommsGood true.
    return a.DevNo == b.DevNo && a.BootLoaderVer == b.BootLoaderVer && a.CoProVer == b.CoProVer
        && a.MainProVer == b.MainProVer && a.SerialNo == b.SerialNo && a.MACAddr == b.MACAddr
        && a.NetBiosName == b.NetBiosName && a.IPAddr == b.IPAddr && a.NumExpDev == b.NumExpDev
        && a.ExpType == b.ExpType && a.ExpSerialNo == b.ExpSerialNo && a.WifiEnabled == b.WifiEnabled
        && a.ConnectionType == b.ConnectionType && a.HTTPPort == b.HTTPPort && a.CommsGood == b.CommsGood;
}
