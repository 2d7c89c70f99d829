#pragma once
// TWebServer: the HTTP and WebSocket server browsers play an APP through, on one port.
//
// Plain HTTP, or HTTPS and WSS after setTls().
//
//   GET /?token=T          the page, for the operator or the viewer token (401 otherwise);
//                          sets an HttpOnly cookie so a reload of the now token-less address
//                          (/?as=operator, /?as=viewer) still gets in
//   GET /page.js, /page.css  the page's code (nothing about the APP; no token needed)
//   GET /ws?as=ROLE (cookie) or /ws?token=T, Upgrade: websocket
//                          a session, when the token is valid, the Origin is this server and
//                          fewer than maxClients() browsers are in; refused before the
//                          handshake otherwise (401, 403, 503)
//
// Sessions speak the messages of ClientMessage.h to the server and JSON to the page. Bounds:
// request heads ≤ 8 KiB and 10 s, messages ≤ 4 KiB (larger ones close the session with
// 1009), ≤ 50 writes per second per browser (the rest dropped and counted), viewers' writes
// refused and counted, idle sessions pinged after 10 s and closed after 30 s, a browser that
// does not read what it is sent closed once 256 KiB wait for it.
//
// The server knows nothing of play: a view (TWebPlayView) sends the page what to draw and
// hands the operators' writes on. Time comes from a clock a test can replace; tick() runs
// the idle checks (a timer calls it every second).

#include "web/ClientMessage.h"
#include "web/WebTokens.h"

#include <QHostAddress>
#include <QObject>
#include <QTimer>
#include <QUrl>

#include <array>
#include <functional>
#include <map>
#include <memory>

class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

class TWebServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int DefaultPort = TShareService::DefaultPort;
    static constexpr int DefaultMaxClients = TShareService::DefaultMaxClients;
    static constexpr int MaxWritesPerSecond = 50;
    static constexpr int IdlePingMs = 10000;
    static constexpr int IdleCloseMs = 30000;
    static constexpr int HeadTimeoutMs = 10000;
    static constexpr qint64 MaxPendingOutput = 256 * 1024;
    static constexpr int MaxMalformed = 64;      // then the session is closed
    static constexpr int MaxHttpConnections = 32; // requests being read at once

    // What was refused or dropped since the server was made.
    struct TCounts
    {
        quint64 Unauthorized = 0;  // no or wrong token (page or upgrade)
        quint64 ForeignOrigin = 0; // upgrade from a page that is not this server's
        quint64 Full = 0;          // upgrade while maxClients() browsers were in
        quint64 BadRequests = 0;   // malformed, oversized or slow request heads
        quint64 ViewerWrites = 0;  // writes sent on a viewer link
        quint64 RateDropped = 0;   // writes over MaxWritesPerSecond
        quint64 Malformed = 0;     // messages the parser refused
        quint64 Oversize = 0;      // sessions closed for a message over 4 KiB
        quint64 IdleClosed = 0;
        quint64 SlowClosed = 0;
    };
    using TClock = std::function<qint64()>; // milliseconds, monotonic

    explicit TWebServer(TWebTokens& tokens, QObject* parent = nullptr);
    ~TWebServer() override;

    // HTTPS and WSS from then on (the next listen()): a PEM certificate (chain) and its key.
    // False with a reason when either cannot be read.
    bool setTls(const QString& certificateFile, const QString& keyFile, QString* error = nullptr);
    bool isTls() const { return FTls; }
    bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    void close(); // ends every session too
    bool isListening() const;
    quint16 serverPort() const;
    QHostAddress serverAddress() const;
    // http(s)://HOST:PORT/?token=TOKEN; HOST is the bound address unless given.
    QUrl link(TWebRole role, const QString& host = {}) const;

    void setMaxClients(int count);
    int maxClients() const { return FMaxClients; }
    int clientCount() const { return int(FSessions.size()); }
    QList<int> clients() const;
    TWebRole role(int id) const;
    QString who(int id) const; // "browser 10.0.0.7:51234"

    // New tokens for both links; every browser is disconnected (close code 4001).
    void renewLinks();
    void send(int id, const QByteArray& text);
    void broadcast(const QByteArray& text);

    const TCounts& counts() const { return FCounts; }
    void setClock(TClock clock);
    qint64 now() const { return FClock(); }
    void tick();

signals:
    void clientConnected(int id);
    void clientDisconnected(int id, const QString& who);
    void clientCountChanged(int count);
    // An operator's write, well-formed and within the rate.
    void clientMessage(int id, const TClientMessage& message);
    // A write refused (viewer) or dropped (rate); at most once a second per browser and
    // reason, with how many since the last time.
    void clientRefused(int id, const QString& who, const QString& reason, quint64 count);
    void linksRenewed();

private:
    struct TSession;
    struct TPending
    {
        TWebRole Role;
        qint64 Since;
    };
    void onNewTcpConnection();
    void readHead(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& response);
    void handleGet(QTcpSocket* socket, const struct THttpHead& head);
    void handleUpgrade(QTcpSocket* socket, const struct THttpHead& head);
    TWebRole authorise(const struct THttpHead& head) const;
    bool sameOrigin(const struct THttpHead& head) const;
    void onWebSocket();
    void onText(TSession& s, const QString& text);
    void noteRefusal(TSession& s, int reason);
    void endSession(int id);
    QByteArray cookieName(TWebRole role) const;
    int pendingUpgrades() const { return int(FPending.size()); }

    TWebTokens& FTokens;
    bool FTls = false;
    std::unique_ptr<class QSslConfiguration> FTlsConfig;
    std::unique_ptr<QTcpServer> FTcp;
    std::unique_ptr<QWebSocketServer> FWs;
    std::map<QString, TPending> FPending; // peer "addr:port" -> role, between handover and session
    std::map<int, std::unique_ptr<TSession>> FSessions;
    int FHttpConnections = 0;
    int FNextId = 1;
    int FMaxClients = DefaultMaxClients;
    TCounts FCounts;
    TClock FClock;
    QTimer FTicker;
};
