/*
 * Turns a browser's one-line command into a TClientMessage and back. ParseClientMessage splits off
 * the verb and index with NextField and reads the index with ReadIndex. It then reads a flag, or a
 * number and a flag, depending on the verb; any deviation yields nullopt. Fields are views into
 * the input, and only strtod needs a copy, which goes into a stack buffer. FormatClientMessage
 * writes the same grammar, so its output parses back.
 */
#include "web/ClientMessage.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

// Bounds a number field so the stack copy in ReadNumber (this plus one byte for the terminator)
// always fits.
constexpr qsizetype MaxNumberLength = 32;

// Splits off the next field up to a single space (or the end). Empty fields are malformed.
bool NextField(QByteArrayView& rest, QByteArrayView& field, bool last)
{
    // A non-last field must end at a space that is not the first byte: "press  3 1" fails on the
    // empty field. The last field must reach the end with no space, so a trailing space or a
    // fourth field fails.
    const qsizetype space = rest.indexOf(' ');
    if (last) {
        if (space >= 0 || rest.isEmpty()) return false;
        field = rest;
        rest = {};
        return true;
    }
    if (space <= 0) return false;
    field = rest.first(space);
    rest = rest.sliced(space + 1);
    return true;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<int> ReadIndex(QByteArrayView f)
{
    // Five digits at most keeps v far from int overflow before the 65535 check; "0" passes, but
    // "00" and "007" do not.
    if (f.isEmpty() || f.size() > 5) return std::nullopt;
    if (f.size() > 1 && f[0] == '0') return std::nullopt;
    int v = 0;
    for (const char c : f) {
        if (!IsDigit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v > 65535) return std::nullopt;
    return v;
}

std::optional<bool> ReadFlag(QByteArrayView f)
{
    if (f == "1") return true;
    if (f == "0") return false;
    return std::nullopt;
}

// -?digits(.digits)?([eE][+-]?digits)?  and finite as a double.
std::optional<double> ReadNumber(QByteArrayView f)
{
    if (f.isEmpty() || f.size() > MaxNumberLength) return std::nullopt;
    qsizetype i = 0;
    const qsizetype n = f.size();
    // Only '-' may lead; "+1" is rejected here, as are ".5", "1." and "1e" by the digit checks
    // below.
    if (f[i] == '-') ++i;
    const qsizetype intStart = i;
    while (i < n && IsDigit(f[i])) ++i;
    if (i == intStart) return std::nullopt;
    if (i < n && f[i] == '.') {
        const qsizetype fracStart = ++i;
        while (i < n && IsDigit(f[i])) ++i;
        if (i == fracStart) return std::nullopt;
    }
    if (i < n && (f[i] == 'e' || f[i] == 'E')) {
        ++i;
        if (i < n && (f[i] == '+' || f[i] == '-')) ++i;
        const qsizetype expStart = i;
        while (i < n && IsDigit(f[i])) ++i;
        if (i == expStart) return std::nullopt;
    }
    if (i != n) return std::nullopt;
    // strtod needs a terminated string; the field is short, so copy it to the stack.
    char buf[MaxNumberLength + 1];
    std::memcpy(buf, f.data(), size_t(n));
    buf[n] = '\0';
    // The grammar admits only '.' as the decimal point, so no other separator reaches strtod.
    const double v = std::strtod(buf, nullptr); // grammar checked: the C locale form only
    // A grammatical value that overflows a double, such as "1e999", comes back infinite and is
    // rejected.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

} // namespace

std::optional<TClientMessage> ParseClientMessage(QByteArrayView text)
{
    // Checked before any scanning, so a long input costs nothing.
    if (text.isEmpty() || text.size() > MaxClientMessage) return std::nullopt;
    QByteArrayView rest = text;
    QByteArrayView verb, index, a, b;
    // The index is read before the verb is checked; an unknown verb still ends in nullopt below.
    if (!NextField(rest, verb, false) || !NextField(rest, index, false)) return std::nullopt;
    TClientMessage m;
    const auto i = ReadIndex(index);
    if (!i) return std::nullopt;
    m.Index = *i;
    if (verb == "press" || verb == "toggle") {
        if (!NextField(rest, a, true)) return std::nullopt;
        const auto flag = ReadFlag(a);
        if (!flag) return std::nullopt;
        m.Kind = verb == "press" ? TClientMessage::Press : TClientMessage::Toggle;
        m.Flag = *flag;
        return m;
    }
    if (verb == "track") {
        // "track 2 0.5 0": the number must be followed by a space, and the flag must be the final
        // field.
        if (!NextField(rest, a, false) || !NextField(rest, b, true)) return std::nullopt;
        const auto v = ReadNumber(a);
        const auto flag = ReadFlag(b);
        if (!v || !flag) return std::nullopt;
        m.Kind = TClientMessage::Track;
        m.Value = *v;
        m.Flag = *flag;
        return m;
    }
    return std::nullopt;
}

QByteArray FormatClientMessage(const TClientMessage& message)
{
    const QByteArray index = QByteArray::number(message.Index);
    const QByteArray flag = message.Flag ? "1" : "0";
    switch (message.Kind) {
    case TClientMessage::Press: return "press " + index + ' ' + flag;
    case TClientMessage::Toggle: return "toggle " + index + ' ' + flag;
    case TClientMessage::Track: break;
    }
    // 17 significant digits round-trip a double exactly and stay within 32 characters.
    return "track " + index + ' ' + QByteArray::number(message.Value, 'g', 17) + ' ' + flag;
}
