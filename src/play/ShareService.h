#pragma once
// TShareService: sharing one played APP with browsers, as the window's share drawer and
// `--serve` see it. The server behind it (src/web) needs Qt Network and Qt WebSockets, which
// cost a start-up that never shares about a tenth of its time to load, so the program loads
// it as a module when sharing first starts (app/ShareModule.h); this interface is all the
// program knows of it.
//
// Settings (per user): Web/Share (on/off), Web/Port (8080), Web/Bind (empty: the adapter the
// link uses), Web/MaxClients (16), Web/Cert and Web/Key (HTTPS when both are set); the
// tokens under Web/OperatorToken and Web/ViewerToken.

#include <QObject>
#include <QString>
#include <QUrl>

enum class TWebRole { None, Operator, Viewer };

class TShareService : public QObject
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
    static constexpr int DefaultPort = 8080;
    static constexpr int DefaultMaxClients = 16;

    // What a bind address names: nothing usable, one address, or every address of the host
    // (0.0.0.0 or ::, where the links must name the host's own address instead).
    enum class TBind { Invalid, One, Every };

    using QObject::QObject;

    virtual TBind bindKind(const QString& address) const = 0;
    // Starts serving on address:port; false with a one-line reason when it cannot.
    // linkHost: the address the links name (empty: the bound address).
    virtual bool start(const QString& address, quint16 port, int maxClients, const QString& linkHost,
                       QString* error) = 0;
    virtual void stop() = 0;
    virtual bool isSharing() const = 0;
    virtual QUrl link(TWebRole role) const = 0;
    // Both links replaced; every connected browser is shut out.
    virtual void renewLinks() = 0;
    // HTTPS and WSS from the next start: a PEM certificate (chain) and its key.
    virtual bool isTls() const = 0;
    virtual bool setTls(const QString& certFile, const QString& keyFile, QString* error) = 0;
    virtual int clientCount() const = 0;
    virtual int maxClients() const = 0;

signals:
    void sharingChanged(bool on);
    void clientCountChanged();
};
