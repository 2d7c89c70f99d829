#pragma once
// One entry point over every parser of outside input on the discovery side: the reply filter
// and decoder with the unit table behind them, the request parser, the address text
// conversion, and the simulator's request, message, unit-setting and control-line readers.
// Returns false when an invariant breaks; the libFuzzer target traps on that, the smoke test
// in the normal suite fails on it.

#include "SimUnit.h"
#include "comms/DiscoveryDatagram.h"
#include "comms/LinkFrame.h"
#include "comms/UnitTable.h"

#include <cstddef>
#include <cstdint>

inline bool DiscoveryFuzzOne(const uint8_t* data, size_t size)
{
    static TUnitTable table;
    static const SimUnit prototype = [] {
        QString error;
        return SimUnit(*ParseUnitSpec(QStringLiteral("10.231.0.2"), 0, &error));
    }();
    // A fresh unit per input, so written variables do not pile up over a long run.
    SimUnit unit = prototype;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    // Reply path: the first byte also picks the source port, so both sides of the filter run.
    const quint16 port = size > 0 && (data[0] & 1) ? DiscoveryPort : quint16(30304);
    if (IsDiscoveryReply(bytes, port)) {
        const auto u = DecodeDiscoveryReply(bytes);
        if (u.has_value() != (bytes.size() >= DiscoveryReplySize)) return false;
        if (u) {
            if (u->NetBiosName.size() > 16) return false;
            if (!u->NetBiosName.isEmpty()
                && (u->NetBiosName.front().unicode() <= 0x20 || u->NetBiosName.back().unicode() <= 0x20))
                return false;
            if (u->FullSerial.size() != 11 || u->FullSerial[2] != QLatin1Char('-')) return false;
            if (table.Count() >= TUnitTable::MaxUnits) table.Clear();
            table.AddOrUpdateUnit(*u);
            for (int i = 1; i < table.Count(); ++i)
                if (!(table.At(i - 1).FullSerial < table.At(i).FullSerial)) return false;
        }
    } else if (port != DiscoveryPort && DecodeDiscoveryReply(bytes).has_value() != (bytes.size() >= 102)) {
        return false;
    }

    if (const auto host = ParseDiscoveryRequest(bytes))
        if (bytes.size() != DiscoveryRequestSize) return false;

    const QString text = QString::fromLatin1(bytes);
    if (const auto ip = AddressTextToBytes(text)) {
        const QString again = QStringLiteral("%1.%2.%3.%4").arg((*ip)[0]).arg((*ip)[1]).arg((*ip)[2]).arg((*ip)[3]);
        if (AddressTextToBytes(again) != ip) return false;
    }
    if (const auto mac = ParseMACAddress(text))
        if (ParseMACAddress(FormatMACAddress(*mac)) != mac) return false;

    // The simulator: a valid message gets a valid answer with the same number (unless the
    // answer's byte sum needs a fifth checksum digit).
    const TSimAnswer d = unit.AnswerDiscovery(bytes);
    if (!d.Datagram.isEmpty() && d.Datagram.size() != DiscoveryReplySize) return false;
    const TSimAnswer m = unit.AnswerMessage(bytes);
    if (const auto request = ParseLinkReply(bytes)) {
        const auto answer = ParseLinkReply(m.Datagram);
        const bool fourDigits = LinkByteSum(QByteArrayView(m.Datagram).chopped(4)) <= 0xFFFF;
        if (fourDigits && (!answer || answer->MsgNum != (request->MsgNum & LinkMaxMsgNum))) return false;
    } else if (!m.Datagram.isEmpty()) {
        return false;
    }
    QString error;
    ParseUnitSpec(text, 0, &error);
    SimCluster cluster;
    cluster.Units << unit;
    bool ok = false;
    cluster.Execute(text, &ok);
    return true;
}
