#pragma once
// One entry point for the device information a unit's discovery data becomes: the values of a
// target device list item, its item texts, the target it sets and the lines of the Device
// Information page with the page's size. Returns false when an invariant breaks; the libFuzzer
// target traps on that, the smoke test in the normal suite fails on it.
//
// Input: a discovery reply (first byte 6, at least 102 bytes) is decoded as the discovery
// module decodes it; anything else is split at line feeds into the record's text fields in
// declaration order, so texts the decoder never makes are covered as well.

#include "app/DeviceInfoPage.h"
#include "comms/DiscoveryDatagram.h"

#include <cstddef>
#include <cstdint>

namespace deviceinfofuzz {

inline TVexloUnitInfo UnitFromFields(const QByteArray& bytes)
{
    const QList<QByteArray> parts = bytes.split('\n');
    int next = 0;
    const auto field = [&](QString& f) {
        if (next < parts.size()) f = QString::fromLatin1(parts[next++]);
    };
    TVexloUnitInfo u;
    for (QString* f : {&u.DevNo, &u.BootLoaderVer, &u.CoProVer, &u.MainProVer, &u.SerialNo,
                       &u.MACAddr, &u.NetBiosName, &u.IPAddr, &u.NumExpDev})
        field(*f);
    for (int k = 0; k < ExpansionSlotCount; ++k) {
        field(u.ExpType[size_t(k)]);
        field(u.ExpSerialNo[size_t(k)]);
    }
    for (QString* f : {&u.WifiEnabled, &u.ConnectionType, &u.HTTPPort})
        field(*f);
    u.FullSerial = MakeFullSerial(u.DevNo, u.SerialNo);
    return u;
}

} // namespace deviceinfofuzz

inline bool DeviceInfoFuzzOne(const uint8_t* data, size_t size)
{
    using namespace deviceinfofuzz;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const bool reply = size >= size_t(DiscoveryReplySize) && data[0] == 6;
    const TVexloUnitInfo unit = reply ? *DecodeDiscoveryReply(bytes) : UnitFromFields(bytes);
    const TDeviceValues values = DeviceDataValues(unit);

    // The serial is always two and eight characters, in the key, the item and the target.
    const QString serial = values.value(QStringLiteral("FullSerial"));
    if (serial.size() != 11 || serial[2] != u'-') return false;
    if (!DeviceItemText(values).contains(serial)) return false;
    if (TargetFromValues(values).Serial != serial) return false;

    const int count = ExpansionDeviceCount(values);
    if (count < 0 || count > ExpansionSlotCount) return false;
    if (reply && count != (data[37] <= ExpansionSlotCount ? data[37] : 0)) return false;

    const QStringList lines = DeviceInformationLines(values);
    if (lines.isEmpty() || lines[0] != QStringLiteral("Serial Number : ") + serial) return false;
    // One line per expansion device after the two heading lines, each of fixed layout.
    const qsizetype heading = lines.indexOf(QStringLiteral("Expansion Devices"));
    if (count == 0) {
        if (heading >= 0) return false;
    } else {
        if (heading < 0 || lines.size() != heading + 2 + count) return false;
        for (int k = 1; k <= count; ++k) {
            const QString& line = lines[heading + 1 + k];
            const QString number = QString::number(k) + QStringLiteral(" - ");
            if (!line.startsWith(number) || line.size() != number.size() + 3 + 6 + 8 ||
                line.mid(number.size() + 3, 6) != QStringLiteral("  S/N:"))
                return false;
        }
    }

    // The page stays inside the list, and takes at least half of it when the lines allow.
    const QSizeF list(qreal(300 + (size % 500)), qreal(200 + (size % 700)));
    const QSize page =
        InformationPanelSize(list, lines, [](const QString& l) { return 7.0 * qreal(l.size()); });
    if (page.width() > int(list.width()) - 20 || page.width() < int(list.width()) / 2) return false;
    if (page.height() != int(list.height()) - 100) return false;
    return true;
}
