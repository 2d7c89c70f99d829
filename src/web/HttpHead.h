#pragma once
// The head of one HTTP/1.x request as a browser sends it, read with hard bounds: at most
// MaxHeadBytes up to the blank line, at most MaxHeaders header lines. Only what the server
// needs is kept: method, path, query, and the header lines (names lower-cased).

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

struct THttpHead
{
    static constexpr qsizetype MaxHeadBytes = 8192;
    static constexpr int MaxHeaders = 64;

    QByteArray Method;
    QByteArray Path;  // before '?', still percent-encoded
    QByteArray Query; // after '?', may be empty
    QList<QPair<QByteArray, QByteArray>> Headers;

    // The value of the first header of that (lower-case) name; empty when absent.
    QByteArray header(QByteArrayView lowerName) const;
    bool hasHeader(QByteArrayView lowerName) const;
    // Whether a comma-separated header holds this token, case-insensitively ("Upgrade").
    bool headerHasToken(QByteArrayView lowerName, QByteArrayView token) const;
};

enum class THeadResult { Incomplete, Complete, Malformed, TooLarge };

// Reads the head at the start of buffer. On Complete, headLength is the number of bytes up to
// and including the blank line.
THeadResult ParseHttpHead(QByteArrayView buffer, THttpHead& head, qsizetype& headLength);

// The value of one field of a query ("a=1&b=2"), percent-decoded; nullopt-like empty result
// and found=false when absent. At most the first 32 fields are looked at.
QByteArray QueryField(QByteArrayView query, QByteArrayView name, bool* found = nullptr);
// The value of one cookie of a Cookie header ("a=1; b=2").
QByteArray CookieValue(QByteArrayView cookieHeader, QByteArrayView name, bool* found = nullptr);
