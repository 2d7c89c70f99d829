#pragma once
// TWebShare: sharing one played APP with browsers, as the share drawer and `--serve` use it.
// Owns the tokens (kept in the given settings), the server and the view that ties it to the
// runtime. Off until start(); stop() ends every session. The links name the bound address,
// or the host's own address when bound to every address.
//
// Settings (per user): Web/Share (on/off), Web/Port (8080), Web/Bind (empty: the adapter the
// link uses), Web/MaxClients (16), Web/Cert and Web/Key (HTTPS when both are set); the
// tokens under Web/OperatorToken and Web/ViewerToken.

#include "web/WebServer.h"
#include "web/WebTokens.h"

#include <QObject>
#include <memory>

class QSettings;
class TPlayRuntime;
class TWebPlayView;

class TWebShare : public QObject
{
    Q_OBJECT
public:
    static inline const QString ShareKey = QStringLiteral("Web/Share");
    static inline const QString PortKey = QStringLiteral("Web/Port");
    static inline const QString BindKey = QStringLiteral("Web/Bind");
    static inline const QString MaxClientsKey = QStringLiteral("Web/MaxClients");
    // PEM certificate and key files: HTTPS when both are set.
    static inline const QString CertKey = QStringLiteral("Web/Cert");
    static inline const QString KeyKey = QStringLiteral("Web/Key");

    // `store` (may be null) must outlive this object.
    TWebShare(TPlayRuntime& runtime, QSettings* store, QObject* parent = nullptr);
    ~TWebShare() override;

    // Starts serving on address:port; false with a one-line reason when it cannot.
    // linkHost: the address the links name (empty: the bound address).
    bool start(const QHostAddress& address, quint16 port, int maxClients, const QString& linkHost,
               QString* error);
    void stop();
    bool isSharing() const;
    QUrl link(TWebRole role) const;
    void renewLinks();

    // Made on first use: a window that never shares keeps no tokens and writes no settings.
    TWebServer& server();
    TWebTokens& tokens();

signals:
    void sharingChanged(bool on);

private:
    void ensure();
    TPlayRuntime& FRuntime;
    QSettings* FStore;
    std::unique_ptr<TWebTokens> FTokens;
    std::unique_ptr<TWebServer> FServer;
    std::unique_ptr<TWebPlayView> FView;
    QString FLinkHost;
};
