#pragma once
// The two secrets that let a browser in: one link for operators (may write), one for viewers
// (watch only). Each is 144 random bits from the system generator, written as 24 base64url
// characters. They persist in the user's settings so a bookmarked tablet keeps working, until
// renew() replaces both (every browser that used the old ones is then shut out).
//
// Tokens are compared in constant time and never written to a log.

#include "play/ShareService.h" // TWebRole

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QSettings;

// "operator" / "viewer" (empty for None), as the page and the address's "as" field say it.
QString WebRoleName(TWebRole role);
TWebRole WebRoleFromName(QByteArrayView name);

class TWebTokens
{
public:
    // Settings keys the tokens live under.
    static inline const QString OperatorKey = QStringLiteral("Web/OperatorToken");
    static inline const QString ViewerKey = QStringLiteral("Web/ViewerToken");
    static constexpr int TokenBytes = 18; // 144 bits
    static constexpr int TokenLength = 24; // base64url characters

    // Reads both tokens from the store (when given), making and saving any that is missing
    // or malformed. Without a store the tokens live as long as this object.
    explicit TWebTokens(QSettings* store = nullptr);

    QByteArray token(TWebRole role) const;
    // The role a candidate token grants; None for anything else. Both tokens are always
    // compared, each in constant time, so the answer's timing says nothing about either.
    TWebRole roleOf(QByteArrayView candidate) const;
    // New tokens for both links.
    void renew();

    static QByteArray NewToken();
    static bool WellFormed(QByteArrayView token);
    // Equal bytes; time depends only on the lengths.
    static bool SameBytes(QByteArrayView a, QByteArrayView b);

private:
    void save() const;
    QSettings* FStore;
    QByteArray FOperator;
    QByteArray FViewer;
};
