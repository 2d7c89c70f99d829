#pragma once
// What a browser may send, and the one parser of it. A message is one short line of ASCII:
//   press <index> <0|1>            a push button goes down (1) or up (0)
//   toggle <index> <0|1>           a toggle button is set on or off
//   track <index> <number> <0|1>   a track bar moves: 0 while dragging, 1 on release
// <index> is a control's position in the design (decimal, 0..65535, no leading zeros);
// <number> is decimal with an optional sign, fraction and exponent, finite, at most 32
// characters. Single spaces, nothing before or after. Anything else is malformed.
//
// The parser reads at most MaxClientMessage bytes and allocates nothing.

#include <QByteArray>
#include <QByteArrayView>
#include <optional>

inline constexpr int MaxClientMessage = 4096;

struct TClientMessage
{
    enum TKind { Press, Toggle, Track };
    TKind Kind = Press;
    int Index = 0;
    bool Flag = false;  // Press: down; Toggle: on; Track: released
    double Value = 0;   // Track only
    bool operator==(const TClientMessage&) const = default;
};

std::optional<TClientMessage> ParseClientMessage(QByteArrayView text);
// The canonical text of a message (what the page sends); parses back to the same message.
QByteArray FormatClientMessage(const TClientMessage& message);
