/*
 * Encodes and decodes the two discovery datagrams. The request is a marker byte followed by the
 * host's four IPv4 bytes. The reply describes a unit at fixed byte offsets. DecodeDiscoveryReply
 * turns a reply into the text fields of TVexloUnitInfo, and EncodeDiscoveryReply writes a
 * TVexloUnitIdentity at the same offsets, so the two mirror each other. Multi-byte fields are
 * little-endian, and the helpers in the anonymous namespace read and write them.
 */
#include "comms/DiscoveryDatagram.h"

#include "comms/Ipv4Address.h"

#include <QStringList>

#include <cctype>

namespace {

quint16 ReadU16(const QByteArray& d, int at)
{
    // Little-endian: bytes 0x34 then 0x12 give 0x1234. Each byte goes through quint8 first, so a
    // char above 127 does not sign-extend into the upper bits.
    return quint16(quint8(d[at])) | quint16(quint8(d[at + 1])) << 8;
}

quint32 ReadU24(const QByteArray& d, int at)
{
    return quint32(quint8(d[at])) | quint32(quint8(d[at + 1])) << 8 | quint32(quint8(d[at + 2])) << 16;
}

qint32 ReadS32(const QByteArray& d, int at)
{
    // The fourth byte fills the top eight bits, and the cast makes FF FF FF FF read as -1.
    const quint32 u = ReadU24(d, at) | quint32(quint8(d[at + 3])) << 24;
    return qint32(u);
}

QString Dec(qint64 v)
{
    return QString::number(v);
}

// The name field is 7-bit ASCII: a byte above 127 reads as "?". Blanks, NULs and control
// characters are then trimmed from both ends only.
QString DecodeNetBiosName(const QByteArray& d, int at, int size)
{
    QString name;
    name.reserve(size);
    for (int i = 0; i < size; ++i) {
        const quint8 b = quint8(d[at + i]);
        name.append(b > 127 ? QLatin1Char('?') : QChar(b));
    }
    int first = 0;
    int last = name.size() - 1;
    while (first <= last && name[first].unicode() <= 0x20) ++first;
    while (last >= first && name[last].unicode() <= 0x20) --last;
    // For an all-blank name, first ends past last and mid returns an empty string.
    return name.mid(first, last - first + 1);
}

void WriteU16(QByteArray& d, int at, quint16 v)
{
    d[at] = char(v & 0xFF);
    d[at + 1] = char(v >> 8);
}

} // namespace

std::optional<std::array<quint8, 4>> AddressTextToBytes(const QString& text)
{
    const QStringList parts = (text + QLatin1Char('.')).split(QLatin1Char('.'));
    // Splitting "a.b.c.d." gives five parts, the last empty; fewer than four terminated
    // parts fail.
    if (parts.size() < 5) return std::nullopt;
    std::array<quint8, 4> out{};
    for (int i = 0; i < 4; ++i) {
        const QString& p = parts[i];
        if (p.isEmpty()) return std::nullopt;
        for (QChar c : p)
            if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
        bool ok = false;
        const uint v = p.toUInt(&ok);
        // Base 10, so "010" reads as 10 and "256" is refused.
        if (!ok || v > 255) return std::nullopt;
        out[i] = quint8(v);
    }
    return out;
}

std::optional<QByteArray> BuildDiscoveryRequest(const QString& hostAddress)
{
    const auto bytes = AddressTextToBytes(hostAddress);
    if (!bytes) return std::nullopt;
    // Every byte after the marker and the address stays zero.
    QByteArray d(DiscoveryRequestSize, '\0');
    d[0] = char(DiscoveryRequestMarker);
    for (int i = 0; i < 4; ++i) d[1 + i] = char((*bytes)[i]);
    return d;
}

std::optional<std::array<quint8, 4>> ParseDiscoveryRequest(const QByteArray& datagram)
{
    // Both the exact size and the marker must match, otherwise the datagram is not a request.
    if (datagram.size() != DiscoveryRequestSize || quint8(datagram[0]) != DiscoveryRequestMarker)
        return std::nullopt;
    std::array<quint8, 4> host{};
    for (int i = 0; i < 4; ++i) host[i] = quint8(datagram[1 + i]);
    return host;
}

bool IsDiscoveryReply(const QByteArray& datagram, quint16 sourcePort)
{
    // A reply is recognised only by its source port and the leading bytes 6 and 0. Its length is
    // checked later by DecodeDiscoveryReply.
    return sourcePort == DiscoveryPort && datagram.size() >= 2 && datagram[0] == 6 && datagram[1] == 0;
}

std::optional<TVexloUnitInfo> DecodeDiscoveryReply(const QByteArray& d)
{
    // Only the fixed offsets are read, so any bytes past the last field are ignored.
    if (d.size() < DiscoveryReplySize) return std::nullopt;
    TVexloUnitInfo u;
    u.DevNo = Dec(quint8(d[2]));
    u.BootLoaderVer = Dec(quint8(d[3]));
    u.CoProVer = Dec(quint8(d[4]));
    u.MainProVer = Dec(ReadU16(d, 5));
    u.SerialNo = Dec(ReadS32(d, 7));
    std::array<quint8, 6> mac{};
    for (int i = 0; i < 6; ++i) mac[i] = quint8(d[11 + i]);
    u.MACAddr = FormatMACAddress(mac);
    u.NetBiosName = DecodeNetBiosName(d, 17, 16);
    u.IPAddr = TIpv4Address(quint8(d[33]), quint8(d[34]), quint8(d[35]), quint8(d[36])).toString();
    u.NumExpDev = Dec(quint8(d[37]));
    // Slot k takes four bytes from 38 + 4k: a type byte, then a 24-bit serial. Slot 2, for
    // example, spans bytes 46 to 49.
    for (int k = 0; k < ExpansionSlotCount; ++k) {
        const int at = 38 + 4 * k;
        u.ExpType[k] = Dec(quint8(d[at]));
        u.ExpSerialNo[k] = Dec(ReadU24(d, at + 1));
    }
    u.WifiEnabled = Dec(quint8(d[98]));
    u.ConnectionType = Dec(quint8(d[99]));
    u.HTTPPort = Dec(ReadU16(d, 100));
    u.FullSerial = MakeFullSerial(u.DevNo, u.SerialNo);
    u.TicksFromLast = 0;
    return u;
}

QByteArray EncodeDiscoveryReply(const TVexloUnitIdentity& unit)
{
    QByteArray d(DiscoveryReplySize, '\0');
    d[0] = 6;
    d[1] = 0;
    d[2] = char(unit.DevNo);
    d[3] = char(unit.BootLoaderVer);
    d[4] = char(unit.CoProVer);
    WriteU16(d, 5, unit.MainProVer);
    const quint32 serial = quint32(unit.SerialNo);
    // The 32-bit serial is written low byte first, so a negative serial is stored as its two's
    // complement.
    for (int i = 0; i < 4; ++i) d[7 + i] = char((serial >> (8 * i)) & 0xFF);
    for (int i = 0; i < 6; ++i) d[11 + i] = char(unit.MAC[i]);
    // A name longer than 16 bytes is cut off. A shorter one is left zero-padded, and the decoder
    // trims that padding.
    for (int i = 0; i < 16 && i < unit.NetBiosName.size(); ++i) d[17 + i] = unit.NetBiosName[i];
    for (int i = 0; i < 4; ++i) d[33 + i] = char(unit.IPv4[i]);
    d[37] = char(unit.NumExpDev);
    for (int k = 0; k < ExpansionSlotCount; ++k) {
        const int at = 38 + 4 * k;
        d[at] = char(unit.ExpType[k]);
        for (int i = 0; i < 3; ++i) d[at + 1 + i] = char((unit.ExpSerialNo[k] >> (8 * i)) & 0xFF);
    }
    d[98] = char(unit.WifiEnabled);
    d[99] = char(unit.ConnectionType);
    WriteU16(d, 100, unit.HTTPPort);
    return d;
}

QString FormatMACAddress(const std::array<quint8, 6>& mac)
{
    QStringList pairs;
    // Each byte becomes two upper-case hex digits, for example 10 gives "0A".
    for (quint8 b : mac) pairs << QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0')).toUpper();
    return pairs.join(QLatin1Char(':'));
}

std::optional<std::array<quint8, 6>> ParseMACAddress(const QString& text)
{
    QString t = text;
    // Dashes count as separators too, so "AA-BB-CC-DD-EE-FF" parses like the colon form.
    t.replace(QLatin1Char('-'), QLatin1Char(':'));
    const QStringList parts = t.split(QLatin1Char(':'));
    if (parts.size() != 6) return std::nullopt;
    std::array<quint8, 6> mac{};
    for (int i = 0; i < 6; ++i) {
        // Each part must be exactly two hex digits, so a part like "A" is refused.
        if (parts[i].size() != 2) return std::nullopt;
        for (QChar c : parts[i])
            if (!isxdigit(c.toLatin1())) return std::nullopt;
        bool ok = false;
        const uint v = parts[i].toUInt(&ok, 16);
        if (!ok) return std::nullopt;
        mac[i] = quint8(v);
    }
    return mac;
}
