#pragma once
// The two discovery datagrams: the 5-byte request a host broadcasts to port 30303 and the
// 102-byte reply a unit sends back. Pure functions over bytes, shared by the discovery
// module (which sends requests and decodes replies) and the unit simulator (which does the
// opposite). Every decoder checks lengths before it reads.

#include "comms/UnitInfo.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <optional>

inline constexpr quint16 DiscoveryPort = 30303;
inline constexpr int DiscoveryRequestSize = 5;
inline constexpr int DiscoveryReplySize = 102;
inline constexpr quint8 DiscoveryRequestMarker = 0x7F;

// Dotted IPv4 text to four bytes. "." is appended and the first four "."-terminated parts
// must each be a decimal number 0..255; extra parts are ignored. "unknown" fails.
std::optional<std::array<quint8, 4>> AddressTextToBytes(const QString& text);

// 127 followed by the four octets of the host address; nullopt when the address does not
// convert.
std::optional<QByteArray> BuildDiscoveryRequest(const QString& hostAddress);

// The host address carried by a request: exactly 5 bytes starting with 127.
std::optional<std::array<quint8, 4>> ParseDiscoveryRequest(const QByteArray& datagram);

// The filter every reply passes before it is decoded: sent from port 30303, bytes 6 and 0.
bool IsDiscoveryReply(const QByteArray& datagram, quint16 sourcePort);

// Decodes a reply into a fresh record (FullSerial set, TicksFromLast 0, CommsGood false).
// A datagram shorter than 102 bytes is refused rather than guessed at; bytes past 102 are
// ignored. The marker bytes are not checked here (IsDiscoveryReply does that).
std::optional<TVexloUnitInfo> DecodeDiscoveryReply(const QByteArray& datagram);

// What a unit says about itself, in the reply's own terms; the simulator encodes it.
struct TVexloUnitIdentity
{
    quint8 DevNo = 0;
    quint8 BootLoaderVer = 0;
    quint8 CoProVer = 0;
    quint16 MainProVer = 0;
    qint32 SerialNo = 0;
    std::array<quint8, 6> MAC{};
    QByteArray NetBiosName; // at most 16 bytes are sent, the rest is NUL-filled
    std::array<quint8, 4> IPv4{};
    quint8 NumExpDev = 0;
    std::array<quint8, ExpansionSlotCount> ExpType{};
    std::array<quint32, ExpansionSlotCount> ExpSerialNo{}; // 24 bits are sent
    quint8 WifiEnabled = 0;
    quint8 ConnectionType = 1;
    quint16 HTTPPort = 80;
};

QByteArray EncodeDiscoveryReply(const TVexloUnitIdentity& unit);

// Six bytes as upper-case hexadecimal pairs joined by ":".
QString FormatMACAddress(const std::array<quint8, 6>& mac);
// Accepts six hexadecimal pairs separated by ":" or "-" (either case).
std::optional<std::array<quint8, 6>> ParseMACAddress(const QString& text);
