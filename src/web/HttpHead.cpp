/*
 * Reads an HTTP/1.x request head out of a byte buffer with bounded work, and looks up headers,
 * query fields and cookies. ParseHttpHead searches for the blank line only within the first
 * MaxHeadBytes. It then checks the request line and each header line byte by byte, filling
 * THttpHead with lower-cased header names. Incomplete asks the caller for more bytes. The header
 * lookups, QueryField and CookieValue all walk separated parts through ForEachPart, which caps how
 * many parts a single value can make them look at.
 */
#include "web/HttpHead.h"

namespace {

// The HTTP token characters; method and header names must consist of these alone.
bool IsTokenChar(char c)
{
    if (c >= 'a' && c <= 'z') return true;
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= '0' && c <= '9') return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '*': case '+': case '-':
    case '.': case '^': case '_': case '`': case '|': case '~':
        return true;
    default:
        return false;
    }
}

QByteArrayView Trimmed(QByteArrayView v)
{
    while (!v.isEmpty() && (v.front() == ' ' || v.front() == '\t')) v = v.sliced(1);
    while (!v.isEmpty() && (v.back() == ' ' || v.back() == '\t')) v.chop(1);
    return v;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "%" and two hex digits become one byte, and '+' becomes a space: "a%20b+c" gives "a b c". A '%'
// without two hex digits after it is kept as it is.
QByteArray PercentDecoded(QByteArrayView v)
{
    QByteArray out;
    out.reserve(v.size());
    for (qsizetype i = 0; i < v.size(); ++i) {
        const char c = v[i];
        if (c == '%' && i + 2 < v.size() && HexDigit(v[i + 1]) >= 0 && HexDigit(v[i + 2]) >= 0) {
            out += char(HexDigit(v[i + 1]) * 16 + HexDigit(v[i + 2]));
            i += 2;
        } else {
            out += c == '+' ? ' ' : c;
        }
    }
    return out;
}

// Calls f(part) for each part of v between separators, up to `limit` parts; f returns false to stop.
template <typename F>
void ForEachPart(QByteArrayView v, char separator, int limit, F f)
{
    // The limit counts every part, empty ones too; empty parts are skipped without calling f. With
    // limit 2, "a,,b" yields only "a", and "b" is never reached.
    int seen = 0;
    while (seen++ < limit) {
        const qsizetype at = v.indexOf(separator);
        const QByteArrayView part = at < 0 ? v : v.first(at);
        if (!part.isEmpty() && !f(part)) return;
        if (at < 0) return;
        v = v.sliced(at + 1);
    }
}

} // namespace

// Names are stored lower-cased, so a mixed-case lowerName never matches.
QByteArray THttpHead::header(QByteArrayView lowerName) const
{
    for (const auto& h : Headers)
        if (h.first == lowerName) return h.second;
    return {};
}

bool THttpHead::hasHeader(QByteArrayView lowerName) const
{
    for (const auto& h : Headers)
        if (h.first == lowerName) return true;
    return false;
}

// Every header line of that name is searched, so a token in a second Connection line is still
// found. Within a line, parts are trimmed of spaces and tabs: "keep-alive, Upgrade" holds
// "upgrade".
bool THttpHead::headerHasToken(QByteArrayView lowerName, QByteArrayView token) const
{
    for (const auto& h : Headers) {
        if (h.first != lowerName) continue;
        bool found = false;
        ForEachPart(h.second, ',', 32, [&](QByteArrayView part) {
            found = Trimmed(part).compare(token, Qt::CaseInsensitive) == 0;
            // Returning false stops the walk at the first match, so found stays true.
            return !found;
        });
        if (found) return true;
    }
    return false;
}

THeadResult ParseHttpHead(QByteArrayView buffer, THttpHead& head, qsizetype& headLength)
{
    // With a buffer of 10000 bytes and no blank line in the first 8192, the result is TooLarge;
    // with 500 bytes it is Incomplete.
    const QByteArrayView window = buffer.first(std::min(buffer.size(), THttpHead::MaxHeadBytes));
    const qsizetype end = window.indexOf("\r\n\r\n");
    if (end < 0)
        return buffer.size() >= THttpHead::MaxHeadBytes ? THeadResult::TooLarge : THeadResult::Incomplete;
    // headLength is set as soon as the blank line is found, even when the head then proves
    // Malformed.
    headLength = end + 4;
    head = THttpHead();

    // Keeping the CRLF of the last header line means every line in rest ends in CRLF, so the
    // indexOf calls below always find one.
    QByteArrayView rest = window.first(end + 2); // every line ends in CRLF
    const qsizetype lineEnd = rest.indexOf("\r\n");
    const QByteArrayView requestLine = rest.first(lineEnd);
    rest = rest.sliced(lineEnd + 2);

    // METHOD SP target SP HTTP/1.x
    const qsizetype s1 = requestLine.indexOf(' ');
    // Exactly two single spaces: an empty method, an empty target, or a third space is Malformed.
    if (s1 <= 0) return THeadResult::Malformed;
    const qsizetype s2 = requestLine.indexOf(' ', s1 + 1);
    if (s2 <= s1 + 1 || requestLine.indexOf(' ', s2 + 1) >= 0) return THeadResult::Malformed;
    const QByteArrayView method = requestLine.first(s1);
    const QByteArrayView target = requestLine.sliced(s1 + 1, s2 - s1 - 1);
    const QByteArrayView version = requestLine.sliced(s2 + 1);
    for (const char c : method)
        if (!IsTokenChar(c)) return THeadResult::Malformed;
    if (version != "HTTP/1.1" && version != "HTTP/1.0") return THeadResult::Malformed;
    // The target is non-empty here, because s2 > s1 + 1, and it must be a path; "*" and absolute
    // URLs are refused.
    if (target.front() != '/') return THeadResult::Malformed;
    // Spaces, control bytes, DEL and bytes above 0x7e are refused in the target.
    for (const char c : target)
        if (quint8(c) <= 0x20 || quint8(c) >= 0x7f) return THeadResult::Malformed;
    head.Method = method.toByteArray();
    const qsizetype q = target.indexOf('?');
    head.Path = (q < 0 ? target : target.first(q)).toByteArray();
    if (q >= 0) head.Query = target.sliced(q + 1).toByteArray();

    while (!rest.isEmpty()) {
        const qsizetype e = rest.indexOf("\r\n");
        const QByteArrayView line = rest.first(e);
        rest = rest.sliced(e + 2);
        const qsizetype colon = line.indexOf(':');
        // A line without a colon, or with an empty name, is Malformed. So is a continuation line
        // starting with whitespace, because a space is not a token character.
        if (colon <= 0) return THeadResult::Malformed;
        const QByteArrayView name = line.first(colon);
        for (const char c : name)
            if (!IsTokenChar(c)) return THeadResult::Malformed;
        const QByteArrayView value = Trimmed(line.sliced(colon + 1));
        for (const char c : value)
            if ((quint8(c) < 0x20 && c != '\t') || quint8(c) == 0x7f) return THeadResult::Malformed;
        // The 65th header line makes the whole head TooLarge.
        if (head.Headers.size() >= THttpHead::MaxHeaders) return THeadResult::TooLarge;
        head.Headers.append({name.toByteArray().toLower(), value.toByteArray()});
    }
    return THeadResult::Complete;
}

// Keys are compared as sent, not decoded; only the value is percent-decoded. "a&b=2" finds "a"
// with an empty value, and the first matching field wins.
QByteArray QueryField(QByteArrayView query, QByteArrayView name, bool* found)
{
    if (found) *found = false;
    QByteArray value;
    ForEachPart(query, '&', 32, [&](QByteArrayView part) {
        const qsizetype eq = part.indexOf('=');
        const QByteArrayView key = eq < 0 ? part : part.first(eq);
        if (key != name) return true;
        if (found) *found = true;
        if (eq >= 0) value = PercentDecoded(part.sliced(eq + 1));
        return false;
    });
    return value;
}

// Each pair is trimmed, and so is its value, which is not percent-decoded. A pair without '=' or
// with an empty name is skipped, and the first match wins.
QByteArray CookieValue(QByteArrayView cookieHeader, QByteArrayView name, bool* found)
{
    if (found) *found = false;
    QByteArray value;
    ForEachPart(cookieHeader, ';', 64, [&](QByteArrayView raw) {
        const QByteArrayView part = Trimmed(raw);
        const qsizetype eq = part.indexOf('=');
        if (eq <= 0 || part.first(eq) != name) return true;
        if (found) *found = true;
        value = Trimmed(part.sliced(eq + 1)).toByteArray();
        return false;
    });
    return value;
}
