/*
 * Names the two roles and holds one token for each. The constructor loads both tokens from the
 * settings. If either is malformed, or the two are equal, renew() draws a fresh distinct pair and
 * saves it. roleOf() matches a presented token against both using SameBytes. NewToken() encodes 18
 * random bytes as unpadded base64url, which gives exactly the 24 characters WellFormed() accepts.
 */
#include "web/WebTokens.h"

#include <QRandomGenerator>
#include <QSettings>

QString WebRoleName(TWebRole role)
{
    switch (role) {
    case TWebRole::Operator: return QStringLiteral("operator");
    case TWebRole::Viewer: return QStringLiteral("viewer");
    // None, and any value outside the enum, falls through to the empty string.
    case TWebRole::None: break;
    }
    return {};
}

TWebRole WebRoleFromName(QByteArrayView name)
{
    // The match is exact and case-sensitive, so "Operator" gives None.
    if (name == "operator") return TWebRole::Operator;
    if (name == "viewer") return TWebRole::Viewer;
    return TWebRole::None;
}

TWebTokens::TWebTokens(QSettings* store)
    : FStore(store)
{
    if (FStore) {
        // A missing key reads as an empty string, which fails WellFormed() and leads to renew().
        FOperator = FStore->value(OperatorKey).toString().toLatin1();
        FViewer = FStore->value(ViewerKey).toString().toLatin1();
    }
    // If the tokens were equal, the viewer link would match as Operator in roleOf(), so an equal
    // pair is replaced too.
    const bool ok = WellFormed(FOperator) && WellFormed(FViewer) && FOperator != FViewer;
    if (!ok) renew();
}

QByteArray TWebTokens::token(TWebRole role) const
{
    switch (role) {
    case TWebRole::Operator: return FOperator;
    case TWebRole::Viewer: return FViewer;
    case TWebRole::None: break;
    }
    return {};
}

TWebRole TWebTokens::roleOf(QByteArrayView candidate) const
{
    // Both comparisons always run; no early return between them.
    const bool op = SameBytes(candidate, FOperator);
    const bool vw = SameBytes(candidate, FViewer);
    // The form check runs after both comparisons, so timing does not depend on whether either
    // token matched. Stored tokens are always well formed, so a malformed candidate gets None
    // here.
    if (!WellFormed(candidate)) return TWebRole::None;
    // The operator token is tried first. After construction the two tokens always differ.
    return op ? TWebRole::Operator : vw ? TWebRole::Viewer : TWebRole::None;
}

void TWebTokens::renew()
{
    // Drawn again until the two differ; with 144 random bits each, one draw is all but certain to
    // do.
    do {
        FOperator = NewToken();
        FViewer = NewToken();
    } while (FOperator == FViewer);
    save();
}

QByteArray TWebTokens::NewToken()
{
    // (18 + 3) / 4 gives 5 words, which is 20 bytes; only the first 18 are kept.
    quint32 words[(TokenBytes + 3) / 4];
    QRandomGenerator::system()->fillRange(words);
    const QByteArray raw(reinterpret_cast<const char*>(words), TokenBytes);
    // 18 bytes is a multiple of 3, so the encoding is exactly 24 characters with no padding to
    // drop.
    return raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

bool TWebTokens::WellFormed(QByteArrayView token)
{
    // A length of 23 or 25 fails before any character is looked at.
    if (token.size() != TokenLength) return false;
    for (const char c : token) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')
                        || c == '-' || c == '_';
        if (!ok) return false;
    }
    return true;
}

bool TWebTokens::SameBytes(QByteArrayView a, QByteArrayView b)
{
    // The loop runs over the longer length and pads the shorter input with zeros. The length check
    // sets diff, so "ab" against "ab\0" still compares unequal.
    const qsizetype n = std::max(a.size(), b.size());
    unsigned diff = a.size() == b.size() ? 0u : 1u;
    for (qsizetype i = 0; i < n; ++i) {
        const unsigned x = i < a.size() ? quint8(a[i]) : 0u;
        const unsigned y = i < b.size() ? quint8(b[i]) : 0u;
        diff |= x ^ y;
    }
    return diff == 0;
}

void TWebTokens::save() const
{
    if (!FStore) return;
    FStore->setValue(OperatorKey, QString::fromLatin1(FOperator));
    FStore->setValue(ViewerKey, QString::fromLatin1(FViewer));
    // sync() writes the new pair out at once instead of waiting for the settings to flush on their
    // own.
    FStore->sync();
}
