/*
 * Serves one port for both plain page requests and WebSocket sessions. Each accepted socket has
 * its HTTP head peeked. A GET is answered and the connection closed. A valid /ws upgrade is
 * handed, unread, to the QWebSocketServer, and FPending keeps its role under the peer "addr:port"
 * key until onWebSocket turns it into a TSession. Session text is parsed, then checked for role
 * and rate before clientMessage is emitted. tick, run each second, pings or aborts idle sessions,
 * and send aborts browsers that stop reading. FHttpConnections counts sockets from accept until
 * they are destroyed, so every path that drops the socket's connections to this must reconnect the
 * decrement.
 */
#include "web/WebServer.h"

#include "web/HttpHead.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Indices into the per-session refusal arrays; RefusalKinds is their size.
enum TRefusal { RefusedViewer, RefusedRate, RefusalKinds };

// 4001 lies in the 4000–4999 range that RFC 6455 leaves to applications, so a page can tell "links
// renewed" apart from other closes.
constexpr quint16 CloseLinksRenewed = 4001;
constexpr qint64 WebSocketReadBuffer = 16 * 1024;

// The same TCP connection gives the same key from the QTcpSocket at handover and from the
// QWebSocket later, which is how onWebSocket finds its FPending entry.
QString PeerKey(const QHostAddress& address, quint16 port)
{
    return address.toString() + QLatin1Char(':') + QString::number(port);
}

// Any status not listed here goes out as 500.
QByteArray StatusLine(int status)
{
    switch (status) {
    case 200: return "HTTP/1.1 200 OK\r\n";
    case 204: return "HTTP/1.1 204 No Content\r\n";
    case 400: return "HTTP/1.1 400 Bad Request\r\n";
    case 401: return "HTTP/1.1 401 Unauthorized\r\n";
    case 403: return "HTTP/1.1 403 Forbidden\r\n";
    case 404: return "HTTP/1.1 404 Not Found\r\n";
    case 405: return "HTTP/1.1 405 Method Not Allowed\r\n";
    case 408: return "HTTP/1.1 408 Request Timeout\r\n";
    case 431: return "HTTP/1.1 431 Request Header Fields Too Large\r\n";
    case 503: return "HTTP/1.1 503 Service Unavailable\r\n";
    default: return "HTTP/1.1 500 Internal Server Error\r\n";
    }
}

// Every answer closes its connection: a page needs three requests, keep-alive gains nothing.
QByteArray Response(int status, const QByteArray& type, const QByteArray& body,
                    const QByteArray& extraHeaders = {})
{
    // Content-Length counts the body's bytes, and the blank line ends the head. extraHeaders must
    // therefore each end in CRLF already.
    QByteArray r = StatusLine(status);
    r += "Content-Type: " + type + "\r\n";
    r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    r += "Cache-Control: no-store\r\n"
         "Referrer-Policy: no-referrer\r\n"
         "X-Content-Type-Options: nosniff\r\n"
         "X-Frame-Options: DENY\r\n"
         "Connection: close\r\n";
    r += extraHeaders;
    r += "\r\n";
    r += body;
    return r;
}

QByteArray TextResponse(int status, const QByteArray& text)
{
    return Response(status, "text/plain; charset=utf-8", text + '\n');
}

// An unreadable resource gives an empty body.
QByteArray Resource(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Host header names this server: its port, and a host part made of address or name characters.
std::optional<QByteArray> HostOf(const QByteArray& host, quint16 port, quint16 defaultPort)
{
    // The character list keeps spaces, CR, LF and other separators out of the host before it is
    // pasted into an origin string.
    if (host.isEmpty() || host.size() > 255) return std::nullopt;
    for (const char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                        || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
        if (!ok) return std::nullopt;
    }
    // A colon after the last ']' starts a port. With "[::1]:8080", the colon follows ']', so the
    // port is 8080. With "[::1]", the last colon lies inside the brackets, so there is no port and
    // defaultPort is used. A non-numeric port converts to 0 and so fails unless the server port is
    // 0.
    const qsizetype colon = host.lastIndexOf(':');
    const qsizetype bracket = host.lastIndexOf(']');
    const bool hasPort = colon > bracket;
    const quint16 given = hasPort ? host.sliced(colon + 1).toUShort() : defaultPort;
    if (given != port) return std::nullopt;
    // Lowercased because sameOrigin compares it with the lowercased Origin. For example,
    // "LocalHost:8080" becomes "localhost:8080".
    return host.toLower();
}

} // namespace

// One WebSocket browser. Writes is a ring of accept times: WriteHead is the next slot to fill and
// also the oldest time once WriteCount reaches MaxWritesPerSecond. A LastRefusalNote of 0 means
// never noted. Ending is set once a close or abort is under way, after which send and onText
// ignore the session.
struct TWebServer::TSession
{
    int Id = 0;
    QWebSocket* Socket = nullptr;
    TWebRole Role = TWebRole::None;
    QString Who;
    qint64 LastSeen = 0;
    qint64 LastPing = 0;
    std::array<qint64, MaxWritesPerSecond> Writes{}; // times of the last accepted writes, a ring
    int WriteHead = 0;
    int WriteCount = 0;
    int Malformed = 0;
    std::array<qint64, RefusalKinds> LastRefusalNote{};
    std::array<quint64, RefusalKinds> RefusalsUnnoted{};
    bool Ending = false;
};

TWebServer::TWebServer(TWebTokens& tokens, QObject* parent)
    : QObject(parent)
    , FTokens(tokens)
    , FTcp(std::make_unique<QTcpServer>())
    , FWs(std::make_unique<QWebSocketServer>(QStringLiteral("Panelforge"),
                                             QWebSocketServer::NonSecureMode))
{
    // Over TLS too the WebSocket server reads plain bytes: the socket it is handed decrypts.
    auto timer = std::make_shared<QElapsedTimer>();
    timer->start();
    // The clock lambda shares ownership of the timer, so the clock stays valid for as long as any
    // copy of it lives.
    FClock = [timer] { return timer->elapsed(); };
    FWs->setHandshakeTimeout(HeadTimeoutMs);
    connect(FTcp.get(), &QTcpServer::pendingConnectionAvailable, this, &TWebServer::onNewTcpConnection);
    connect(FWs.get(), &QWebSocketServer::newConnection, this, &TWebServer::onWebSocket);
    connect(&FTicker, &QTimer::timeout, this, &TWebServer::tick);
    // The interval is set here, but the timer runs only after listen succeeds.
    FTicker.setInterval(1000);
}

TWebServer::~TWebServer()
{
    // Sessions go first: their sockets' signals must not reach a half-destroyed server.
    for (auto& [id, s] : FSessions) {
        // The socket is disconnected before it is deleted so its disconnected signal cannot call
        // endSession on a map being cleared.
        s->Socket->disconnect(this);
        delete s->Socket;
    }
    FSessions.clear();
    // Sockets still reading a head or a handshake go while the maps their signals touch exist.
    FWs.reset();
    FTcp.reset();
    // Sockets still reading a head are children of this (set at accept).
    qDeleteAll(findChildren<QTcpSocket*>(Qt::FindDirectChildrenOnly));
}

bool TWebServer::setTls(const QString& certificateFile, const QString& keyFile, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (!QSslSocket::supportsSsl()) return fail(QStringLiteral("this system has no TLS library"));
    const QList<QSslCertificate> chain = QSslCertificate::fromPath(certificateFile, QSsl::Pem);
    if (chain.isEmpty()) return fail(QStringLiteral("no PEM certificate in %1").arg(certificateFile));
    QFile keyData(keyFile);
    if (!keyData.open(QIODevice::ReadOnly) || keyData.size() > 1024 * 1024)
        return fail(QStringLiteral("cannot read the key %1").arg(keyFile));
    const QByteArray pem = keyData.readAll();
    // The key type is not known in advance, so RSA is tried first and then EC on the same PEM
    // bytes.
    QSslKey key(pem, QSsl::Rsa, QSsl::Pem);
    if (key.isNull()) key = QSslKey(pem, QSsl::Ec, QSsl::Pem);
    if (key.isNull()) return fail(QStringLiteral("no RSA or EC private key in %1").arg(keyFile));
    auto config = std::make_unique<QSslConfiguration>(QSslConfiguration::defaultConfiguration());
    config->setLocalCertificateChain(chain);
    config->setPrivateKey(key);
    config->setPeerVerifyMode(QSslSocket::VerifyNone); // browsers are told apart by their token
    auto server = std::make_unique<QSslServer>();
    server->setSslConfiguration(*config);
    server->setHandshakeTimeout(HeadTimeoutMs);
    connect(server.get(), &QTcpServer::pendingConnectionAvailable, this, &TWebServer::onNewTcpConnection);
    // The old listener is closed and replaced, so a server that was already listening must call
    // listen again to serve over TLS.
    FTcp->close();
    FTcp = std::move(server);
    FTlsConfig = std::move(config);
    FTls = true;
    return true;
}

bool TWebServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (!FTcp->listen(address, port)) {
        if (error) *error = FTcp->errorString();
        return false;
    }
    FTicker.start();
    return true;
}

void TWebServer::close()
{
    // The ticker stops first so tick cannot act on sessions being ended.
    FTicker.stop();
    FTcp->close();
    // A copy of the ids, because endSession erases from FSessions inside the loop.
    const auto ids = clients();
    for (const int id : ids) {
        if (auto it = FSessions.find(id); it != FSessions.end())
            it->second->Socket->close(QWebSocketProtocol::CloseCodeGoingAway, QStringLiteral("sharing stopped"));
        // The session is removed at once rather than waiting for its disconnected signal.
        endSession(id);
    }
}

bool TWebServer::isListening() const { return FTcp->isListening(); }
quint16 TWebServer::serverPort() const { return FTcp->serverPort(); }
QHostAddress TWebServer::serverAddress() const { return FTcp->serverAddress(); }

QUrl TWebServer::link(TWebRole role, const QString& host) const
{
    QUrl url;
    url.setScheme(FTls ? QStringLiteral("https") : QStringLiteral("http"));
    url.setHost(host.isEmpty() ? serverAddress().toString() : host);
    url.setPort(serverPort());
    url.setPath(QStringLiteral("/"));
    url.setQuery(QStringLiteral("token=") + QString::fromLatin1(FTokens.token(role)));
    return url;
}

// For example, 0 becomes 1 and 1000 becomes 256.
void TWebServer::setMaxClients(int count) { FMaxClients = std::clamp(count, 1, 256); }

QList<int> TWebServer::clients() const
{
    QList<int> ids;
    for (const auto& [id, s] : FSessions) ids << id;
    return ids;
}

TWebRole TWebServer::role(int id) const
{
    const auto it = FSessions.find(id);
    return it == FSessions.end() ? TWebRole::None : it->second->Role;
}

QString TWebServer::who(int id) const
{
    const auto it = FSessions.find(id);
    return it == FSessions.end() ? QString() : it->second->Who;
}

void TWebServer::setClock(TClock clock) { FClock = std::move(clock); }

QByteArray TWebServer::cookieName(TWebRole role) const
{
    // Cookies do not tell ports apart: the port in the name keeps two servers on one host apart.
    return "pf" + QByteArray::number(serverPort()) + '-' + WebRoleName(role).toLatin1();
}

// --- HTTP ------------------------------------------------------------------------------

void TWebServer::onNewTcpConnection()
{
    while (QTcpSocket* socket = FTcp->nextPendingConnection()) {
        // At most MaxHttpConnections sockets may be reading heads or being answered at once. Extra
        // sockets are aborted and counted as bad requests.
        if (FHttpConnections >= MaxHttpConnections) {
            ++FCounts.BadRequests;
            socket->abort();
            socket->deleteLater();
            continue;
        }
        ++FHttpConnections;
        // Parenting to this lets the destructor find and delete sockets still in flight.
        socket->setParent(this);
        // The head is peeked, not read, so it is still there for the WebSocket handshake;
        // a bounded buffer stops a peer that sends more.
        socket->setReadBufferSize(THttpHead::MaxHeadBytes + 1);
        // The timer is a child of the socket, so it dies with the socket.
        auto* timeout = new QTimer(socket);
        timeout->setSingleShot(true);
        connect(timeout, &QTimer::timeout, socket, [this, socket] {
            ++FCounts.BadRequests;
            answer(socket, TextResponse(408, "Request Timeout"));
        });
        timeout->start(HeadTimeoutMs);
        // Each readyRead peeks the whole head again from the start until the head is complete.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readHead(socket); });
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QObject::destroyed, this, [this] { --FHttpConnections; });
        // Bytes already buffered before readyRead was connected would raise no signal, so they are
        // handled now.
        if (socket->bytesAvailable() > 0) readHead(socket);
    }
}

void TWebServer::answer(QTcpSocket* socket, const QByteArray& response)
{
    // This drops the readyRead and counter connections, whose context is this. The timeout
    // lambda's context is the socket, so its timer is stopped separately, and the counter
    // decrement is connected again.
    socket->disconnect(this);
    for (QTimer* t : socket->findChildren<QTimer*>()) t->stop();
    connect(socket, &QObject::destroyed, this, [this] { --FHttpConnections; });
    socket->write(response);
    // This flushes the response before closing. The disconnected signal then schedules deletion.
    socket->disconnectFromHost();
    // A peer that never reads its answer must not hold the connection.
    QTimer::singleShot(HeadTimeoutMs, socket, [socket] { socket->abort(); });
}

void TWebServer::readHead(QTcpSocket* socket)
{
    // The buffer size is MaxHeadBytes + 1, so a peek can never see more than MaxHeadBytes.
    const QByteArray buffer = socket->peek(THttpHead::MaxHeadBytes);
    THttpHead head;
    qsizetype length = 0;
    switch (ParseHttpHead(buffer, head, length)) {
    case THeadResult::Incomplete:
        return;
    case THeadResult::Malformed:
        ++FCounts.BadRequests;
        return answer(socket, TextResponse(400, "Bad Request"));
    case THeadResult::TooLarge:
        ++FCounts.BadRequests;
        return answer(socket, TextResponse(431, "Request Header Fields Too Large"));
    case THeadResult::Complete:
        break;
    }
    if (head.Method != "GET") {
        ++FCounts.BadRequests;
        return answer(socket, Response(405, "text/plain; charset=utf-8", "Method Not Allowed\n", "Allow: GET\r\n"));
    }
    // Only the head's length is read off the socket, so a body would be left behind it. Requests
    // announcing a body are refused.
    if (head.hasHeader("content-length") || head.hasHeader("transfer-encoding")) {
        ++FCounts.BadRequests;
        return answer(socket, TextResponse(400, "Bad Request"));
    }
    // On the upgrade path the head is not consumed, because the WebSocket server must read the
    // handshake itself.
    if (head.Path == "/ws") return handleUpgrade(socket, head);
    socket->read(length);
    handleGet(socket, head);
}

TWebRole TWebServer::authorise(const THttpHead& head) const
{
    bool hasToken = false;
    // A token in the query takes precedence. For example, /?as=operator with the cookie
    // "pf<port>-operator" holding the current operator token yields Operator. The viewer token in
    // that cookie, or any token from before renewLinks, yields None.
    const QByteArray token = QueryField(head.Query, "token", &hasToken);
    if (hasToken) return FTokens.roleOf(token);
    // A reload of the address the page left: the role it names and that role's cookie.
    const TWebRole asked = WebRoleFromName(QueryField(head.Query, "as"));
    if (asked == TWebRole::None) return TWebRole::None;
    const QByteArray cookie = CookieValue(head.header("cookie"), cookieName(asked));
    return FTokens.roleOf(cookie) == asked ? asked : TWebRole::None;
}

bool TWebServer::sameOrigin(const THttpHead& head) const
{
    const quint16 defaultPort = FTls ? 443 : 80;
    const auto host = HostOf(head.header("host"), serverPort(), defaultPort);
    if (!host) return false;
    const QByteArray origin = head.header("origin").toLower();
    const QByteArray scheme = FTls ? "https://" : "http://";
    return origin == scheme + *host || origin == scheme + *host + ':' + QByteArray::number(defaultPort);
}

void TWebServer::handleGet(QTcpSocket* socket, const THttpHead& head)
{
    // The static files need no token; only "/" is authorised.
    if (head.Path == "/page.js")
        return answer(socket, Response(200, "text/javascript; charset=utf-8", Resource(QStringLiteral(":/web/page.js"))));
    if (head.Path == "/page.css")
        return answer(socket, Response(200, "text/css; charset=utf-8", Resource(QStringLiteral(":/web/page.css"))));
    if (head.Path == "/favicon.ico") return answer(socket, Response(204, "image/x-icon", {}));
    if (head.Path != "/") return answer(socket, TextResponse(404, "Not Found"));

    const TWebRole role = authorise(head);
    if (role == TWebRole::None) {
        ++FCounts.Unauthorized;
        return answer(socket, TextResponse(401, "Unauthorized: open the link Panelforge shows."));
    }
    QByteArray page = Resource(QStringLiteral(":/web/index.html"));
    page.replace("%ROLE%", WebRoleName(role).toLatin1());
    // The cookie carries the role's token so a reload of /?as=ROLE passes authorise.
    // SameSite=Strict keeps other sites' pages from sending it, and Secure is added only under
    // TLS.
    const QByteArray headers =
        "Set-Cookie: " + cookieName(role) + '=' + FTokens.token(role)
        + "; Path=/; HttpOnly; SameSite=Strict" + (FTls ? "; Secure" : "") + "\r\n"
          "Content-Security-Policy: default-src 'none'; script-src 'self'; style-src 'self'; "
          "img-src 'self' data:; connect-src 'self' ws: wss:; base-uri 'none'; form-action 'none'; "
          "frame-ancestors 'none'\r\n";
    answer(socket, Response(200, "text/html; charset=utf-8", page, headers));
}

void TWebServer::handleUpgrade(QTcpSocket* socket, const THttpHead& head)
{
    // Checks run in order: handshake shape (400), token (401), origin (403), capacity (503).
    if (!head.headerHasToken("upgrade", "websocket") || !head.headerHasToken("connection", "upgrade")) {
        ++FCounts.BadRequests;
        return answer(socket, TextResponse(400, "Bad Request"));
    }
    const TWebRole role = authorise(head);
    if (role == TWebRole::None) {
        ++FCounts.Unauthorized;
        return answer(socket, TextResponse(401, "Unauthorized"));
    }
    if (!sameOrigin(head)) {
        ++FCounts.ForeignOrigin;
        return answer(socket, TextResponse(403, "Forbidden"));
    }
    // Upgrades still mid-handshake count against the limit, so simultaneous upgrades cannot push
    // the session count past FMaxClients.
    if (clientCount() + pendingUpgrades() >= FMaxClients) {
        ++FCounts.Full;
        return answer(socket, TextResponse(503, "Too many browsers"));
    }
    // From here the WebSocket server reads the (still unread) handshake and owns the socket.
    socket->disconnect(this);
    // The timers are deleted so the head timeout cannot answer a socket the WebSocket server now
    // owns.
    for (QTimer* t : socket->findChildren<QTimer*>()) delete t;
    connect(socket, &QObject::destroyed, this, [this] { --FHttpConnections; });
    const QString key = PeerKey(socket->peerAddress(), socket->peerPort());
    FPending[key] = {role, now()};
    // The entry disappears with the socket, so a failed handshake leaves nothing in FPending or in
    // pendingUpgrades. Erasing an absent key does nothing.
    connect(socket, &QObject::destroyed, this, [this, key] { FPending.erase(key); });
    // The read buffer is widened from head size so WebSocket frames are not limited by the head
    // bound.
    socket->setReadBufferSize(WebSocketReadBuffer);
    FWs->handleConnection(socket);
    // The handshake bytes are already buffered and would raise no new readyRead, so one is emitted
    // for the WebSocket server to read them.
    emit socket->readyRead();
}

// --- sessions --------------------------------------------------------------------------

void TWebServer::onWebSocket()
{
    while (QWebSocket* ws = FWs->nextPendingConnection()) {
        const QString key = PeerKey(ws->peerAddress(), ws->peerPort());
        const auto pending = FPending.find(key);
        if (pending == FPending.end()) { // not one this server let through
            ws->abort();
            ws->deleteLater();
            continue;
        }
        auto s = std::make_unique<TSession>();
        // Ids only increase and are never reused, so a stale id from a finished session finds
        // nothing.
        s->Id = FNextId++;
        s->Socket = ws;
        s->Role = pending->second.Role;
        s->Who = QStringLiteral("browser ") + key;
        s->LastSeen = s->LastPing = now();
        FPending.erase(pending);
        ws->setParent(this);
        // Frames or messages over MaxClientMessage make Qt close the session with 1009, which
        // endSession counts as Oversize.
        ws->setMaxAllowedIncomingFrameSize(MaxClientMessage);
        ws->setMaxAllowedIncomingMessageSize(MaxClientMessage);
        ws->setReadBufferSize(WebSocketReadBuffer);
        const int id = s->Id;
        TSession* raw = s.get();
        FSessions.emplace(id, std::move(s));
        // The raw pointer stays valid while the session is in FSessions. endSession disconnects
        // every lambda before the session is freed.
        connect(ws, &QWebSocket::textMessageReceived, this, [this, raw](const QString& t) { onText(*raw, t); });
        connect(ws, &QWebSocket::binaryMessageReceived, this, [raw](const QByteArray&) {
            raw->Ending = true;
            raw->Socket->close(QWebSocketProtocol::CloseCodeDatatypeNotSupported, QStringLiteral("text only"));
        });
        // Any pong counts as activity for tick's idle checks.
        connect(ws, &QWebSocket::pong, this, [this, raw](quint64, const QByteArray&) { raw->LastSeen = now(); });
        connect(ws, &QWebSocket::disconnected, this, [this, id] { endSession(id); });
        emit clientConnected(id);
        emit clientCountChanged(clientCount());
    }
}

void TWebServer::endSession(int id)
{
    const auto it = FSessions.find(id);
    if (it == FSessions.end()) return;
    // The session is taken out of the map before the signals are emitted, so clientCount() already
    // excludes it.
    std::unique_ptr<TSession> s = std::move(it->second);
    FSessions.erase(it);
    if (s->Socket->closeCode() == QWebSocketProtocol::CloseCodeTooMuchData) ++FCounts.Oversize;
    s->Socket->disconnect(this);
    s->Socket->abort();
    // deleteLater, because this may run inside the socket's own disconnected signal.
    s->Socket->deleteLater();
    emit clientDisconnected(id, s->Who);
    emit clientCountChanged(clientCount());
}

void TWebServer::onText(TSession& s, const QString& text)
{
    // Activity is recorded even for an ending session, so tick will not also abort it as idle.
    s.LastSeen = now();
    if (s.Ending) return;
    const QByteArray bytes = text.toUtf8();
    const auto message = ParseClientMessage(bytes);
    if (!message) {
        ++FCounts.Malformed;
        // Messages the parser refuses are counted. After MaxMalformed of them (64) the session is
        // closed, and any later text is ignored through Ending.
        if (++s.Malformed >= MaxMalformed) {
            s.Ending = true;
            s.Socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("malformed messages"));
        }
        return;
    }
    if (s.Role != TWebRole::Operator) {
        ++FCounts.ViewerWrites;
        send(s.Id, R"({"t":"refused","why":"read-only"})");
        return noteRefusal(s, RefusedViewer);
    }
    // At most MaxWritesPerSecond in any second: the oldest of the last ones must be a second old.
    const qint64 t = now();
    // For example, with a limit of 50 and the oldest of the last 50 writes at t=1000, a write at
    // 1900 is dropped and one at 2000 is accepted. Dropped writes do not enter the ring.
    if (s.WriteCount == MaxWritesPerSecond && t - s.Writes[size_t(s.WriteHead)] < 1000) {
        ++FCounts.RateDropped;
        return noteRefusal(s, RefusedRate);
    }
    s.Writes[size_t(s.WriteHead)] = t;
    s.WriteHead = (s.WriteHead + 1) % MaxWritesPerSecond;
    // WriteCount stops at MaxWritesPerSecond; from then on WriteHead always points at the oldest
    // time.
    s.WriteCount = std::min(s.WriteCount + 1, MaxWritesPerSecond);
    emit clientMessage(s.Id, *message);
}

void TWebServer::noteRefusal(TSession& s, int reason)
{
    // Every refusal is counted, but a signal goes out at most once a second per reason. For
    // example, a refusal at 500 emits 1. Thirty more by 1400 are only counted. One at 1600 emits
    // 31.
    ++s.RefusalsUnnoted[size_t(reason)];
    const qint64 t = now();
    qint64& last = s.LastRefusalNote[size_t(reason)];
    if (last != 0 && t - last < 1000) return;
    // 0 marks "never noted", so a note at clock time 0 is stored as 1.
    last = t == 0 ? 1 : t;
    const quint64 n = std::exchange(s.RefusalsUnnoted[size_t(reason)], 0);
    emit clientRefused(s.Id, s.Who,
                       reason == RefusedViewer ? QStringLiteral("write refused: viewer link")
                                               : QStringLiteral("writes dropped: over 50 per second"),
                       n);
}

void TWebServer::send(int id, const QByteArray& text)
{
    const auto it = FSessions.find(id);
    if (it == FSessions.end() || it->second->Ending) return;
    TSession& s = *it->second;
    // A browser that has let more than MaxPendingOutput bytes pile up is aborted instead of queued
    // further. That message and any later ones to it are dropped.
    if (s.Socket->bytesToWrite() > MaxPendingOutput) {
        ++FCounts.SlowClosed;
        s.Ending = true;
        s.Socket->abort();
        return;
    }
    s.Socket->sendTextMessage(QString::fromUtf8(text));
}

void TWebServer::broadcast(const QByteArray& text)
{
    for (const int id : clients()) send(id, text);
}

void TWebServer::renewLinks()
{
    // Tokens change before the closes, so a page that reconnects with its old token or cookie gets
    // 401.
    FTokens.renew();
    for (const int id : clients()) {
        const auto it = FSessions.find(id);
        // Ending stops further messages from the closing browsers being handled or sent to.
        it->second->Ending = true;
        it->second->Socket->close(QWebSocketProtocol::CloseCode(CloseLinksRenewed), QStringLiteral("new links"));
    }
    emit linksRenewed();
}

void TWebServer::tick()
{
    const qint64 t = now();
    for (const int id : clients()) {
        const auto it = FSessions.find(id);
        if (it == FSessions.end()) continue;
        TSession& s = *it->second;
        // LastSeen moves on any text or pong. For example, with LastSeen at 0, a ping goes out at
        // 10000 and again at 20000 if no pong came, and the session is aborted at 30000.
        const qint64 idle = t - s.LastSeen;
        if (idle >= IdleCloseMs) {
            ++FCounts.IdleClosed;
            s.Ending = true;
            s.Socket->abort(); // it has not answered pings: no close handshake to wait for
        } else if (idle >= IdlePingMs && t - s.LastPing >= IdlePingMs) {
            s.LastPing = t;
            s.Socket->ping();
        }
    }
}
