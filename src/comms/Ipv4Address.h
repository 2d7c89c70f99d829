#pragma once
// An IPv4 address as the comms code hands it around: 32 bits in host order, or null (no
// address at all, which is not 0.0.0.0). Its text is the dotted quad the host query and the
// units' replies give: four decimal numbers 0..255 joined by ".".

#include <QString>
#include <QStringView>
#include <QtGlobal>

class TIpv4Address
{
public:
    constexpr TIpv4Address() = default;
    constexpr explicit TIpv4Address(quint32 hostOrder) : FValue(hostOrder), FValid(true) {}
    constexpr TIpv4Address(quint8 a, quint8 b, quint8 c, quint8 d)
        : TIpv4Address(quint32(a) << 24 | quint32(b) << 16 | quint32(c) << 8 | d)
    {
    }

    static constexpr TIpv4Address any() { return TIpv4Address(0u); }
    static constexpr TIpv4Address broadcast() { return TIpv4Address(0xFFFFFFFFu); }
    static constexpr TIpv4Address localhost() { return TIpv4Address(127, 0, 0, 1); }

    // Exactly four decimal parts 0..255 joined by "." ("10.231.0.2"); anything else is null:
    // an empty part, a sign, a space, a fifth part, a leading zero ("010" would be octal to
    // the C library and decimal to a reader, so it names no address here), "unknown".
    static TIpv4Address fromString(QStringView text);
    // The dotted quad; empty for null.
    QString toString() const;

    constexpr bool isNull() const { return !FValid; }
    constexpr quint32 toUInt() const { return FValue; }
    constexpr bool isBroadcast() const { return FValid && FValue == 0xFFFFFFFFu; }
    constexpr bool isLoopback() const { return FValid && (FValue >> 24) == 127; }

    friend constexpr bool operator==(const TIpv4Address&, const TIpv4Address&) = default;

private:
    quint32 FValue = 0;
    bool FValid = false;
};
