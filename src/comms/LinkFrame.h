#pragma once
// The text frame of every message to and from a unit on the link port:
//
//   offset 0   17 chars  host MAC, "AA:BB:CC:DD:EE:FF"
//   offset 17   6 chars  message number, hexadecimal (upper case when sent)
//   offset 23  15 chars  "-" filler
//   offset 38   n chars  payload (records, see PayloadRecord.h)
//   offset 38+n 4 chars  checksum: byte sum of everything before it, hexadecimal
//
// Pure functions over bytes; the link and the simulator both build on them. Every decoder
// is bounds-checked and never reads outside the view it is given.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <optional>

inline constexpr quint16 LinkPort = 30302;
inline constexpr int LinkMacLength = 17;
inline constexpr int LinkMsgNumOffset = 17;
inline constexpr int LinkMsgNumLength = 6;
inline constexpr int LinkFillerLength = 15;
inline constexpr int LinkHeaderLength = 38; // MAC + number + filler
inline constexpr int LinkChecksumLength = 4;
inline constexpr int LinkMinFrameLength = LinkHeaderLength + LinkChecksumLength; // 42
// Widest checksum field read (a byte sum of up to 0xFFFFFFFF, far beyond any datagram).
inline constexpr int LinkMaxChecksumLength = 8;
// Largest number the six-digit field can carry. The link never hands out more (it wraps).
inline constexpr qint32 LinkMaxMsgNum = 0xFFFFFF;

// Text as it goes on the wire: one byte per UTF-16 unit, anything outside 7-bit ASCII
// becomes '?'.
QByteArray ToWireAscii(QStringView text);

// Sum of the byte values (unsigned), wide enough for any datagram.
quint64 LinkByteSum(QByteArrayView bytes);

// Upper-case hexadecimal, zero-padded to at least 4 digits (more when the sum needs them).
QByteArray LinkChecksumText(quint64 sum);

// The number field: the number's low 24 bits as six upper-case hexadecimal digits, so the
// header keeps its layout whatever the caller passes.
QByteArray LinkMsgNumText(qint32 msgNum);

// Stands in for a host MAC that cannot be read; also replaces a MAC text that is not
// exactly 17 characters (an adapter with no MAC gives empty text), because a shorter or
// longer field would shift the payload away from offset 38.
inline constexpr char16_t LinkFallbackMac[] = u"02:00:00:00:00:00";

// A complete frame: MAC text (made ASCII) + number + filler + payload + checksum.
QByteArray BuildLinkFrame(QStringView macAddr, qint32 msgNum, QByteArrayView payload);
QByteArray BuildLinkFrame(QStringView macAddr, qint32 msgNum, QStringView payload);

// Reads a field made only of hexadecimal digits (either case); nullopt when it is empty,
// longer than 8 digits or holds any other character (no sign, no prefix, no blanks).
std::optional<quint32> ParseHexField(QByteArrayView field);

// What a valid frame carries. Payload is bytes 38 .. L-5, to be read as 8-bit characters.
struct TLinkReply
{
    qint32 MsgNum = 0;
    QByteArray Payload;
};

// Why a received datagram is not a valid frame.
enum class TLinkFrameFault : quint8 { TooShort, BadChecksum, BadNumber };

// Validates a received datagram: at least 42 bytes; the last four bytes hexadecimal and
// equal to the byte sum of all bytes before them; bytes 17..22 hexadecimal. Anything else
// gives nullopt, and *fault (when given) says which check failed. Bytes 0..16 and 23..37
// are not examined. A byte sum above FFFF may also come as a wider field (5 to 8 digits, no
// leading zero), as BuildLinkFrame writes it.
std::optional<TLinkReply> ParseLinkReply(QByteArrayView datagram, TLinkFrameFault* fault = nullptr);
