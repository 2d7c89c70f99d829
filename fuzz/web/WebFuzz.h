#pragma once
// One entry point over everything a browser's bytes reach before play does: the message
// parser (a parsed message must print and parse back to itself), the request head reader,
// the query and cookie field readers, and the token check. Returns false when an invariant
// breaks; the libFuzzer target traps on that, the bounded run in the suite fails on it.

#include "web/ClientMessage.h"
#include "web/HttpHead.h"
#include "web/WebTokens.h"

#include <cstddef>
#include <cstdint>

inline bool WebFuzzOne(const uint8_t* data, size_t size)
{
    static const TWebTokens tokens; // not stored anywhere: lives for the run
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));

    if (const auto m = ParseClientMessage(bytes)) {
        if (bytes.size() > MaxClientMessage) return false;
        if (m->Index < 0 || m->Index > 65535) return false;
        const auto again = ParseClientMessage(FormatClientMessage(*m));
        if (!again || !(*again == *m)) return false;
    }

    THttpHead head;
    qsizetype length = -1;
    switch (ParseHttpHead(bytes, head, length)) {
    case THeadResult::Complete:
        if (length < 4 || length > bytes.size() || length > THttpHead::MaxHeadBytes) return false;
        if (head.Headers.size() > THttpHead::MaxHeaders) return false;
        if (!head.Path.startsWith('/')) return false;
        // What the server does with a head: its fields, its cookie, the token check.
        (void)tokens.roleOf(QueryField(head.Query, "token"));
        (void)CookieValue(head.header("cookie"), "pf8080-operator");
        (void)head.headerHasToken("connection", "upgrade");
        break;
    case THeadResult::Incomplete:
        if (bytes.size() >= THttpHead::MaxHeadBytes) return false;
        break;
    case THeadResult::Malformed:
    case THeadResult::TooLarge:
        break;
    }
    // The field readers on raw input as well.
    if (QueryField(bytes, "token").size() > bytes.size()) return false;
    if (CookieValue(bytes, "a").size() > bytes.size()) return false;
    return tokens.roleOf(bytes) == TWebRole::None || size == size_t(TWebTokens::TokenLength);
}
