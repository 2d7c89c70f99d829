// The server's protocol over loopback: who gets a page and a session, what a session may
// send, and the bounds. A real QWebSocket client and raw HTTP requests; no play behind it.
// Opens sockets on 127.0.0.1 only; run it under unshare -n or scripts/isolated-lan.

#include "web/WebServer.h"

#include <QProcess>
#include <QSignalSpy>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTcpSocket>
#include <QTest>
#include <QWebSocket>

#include <memory>

// Lets QSignalSpy arguments from clientMessage be read back with value<TClientMessage>().
Q_DECLARE_METATYPE(TClientMessage)

namespace {

// Status stays 0 when the connection fails or the answer does not start with an HTTP/1.1 status
// line. Head and Body are split at the first blank line.
struct THttpAnswer
{
    int Status = 0;
    QByteArray Head;
    QByteArray Body;
};

// One raw request; the whole answer up to the server's close.
THttpAnswer Request(quint16 port, const QByteArray& bytes)
{
    // The server runs on this same thread. processEvents inside the loop lets it accept and
    // answer, which waitForReadyRead alone would not. The loop ends when the server closes or
    // after 5 s.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    if (!s.waitForConnected(3000)) return {};
    s.write(bytes);
    QByteArray all;
    QElapsedTimer t;
    t.start();
    while (s.state() == QAbstractSocket::ConnectedState && t.elapsed() < 5000) {
        QCoreApplication::processEvents();
        s.waitForReadyRead(50);
        all += s.readAll();
    }
    all += s.readAll();
    THttpAnswer a;
    // Without a blank line, end is -1. left(-1) then returns everything as Head, and Body stays
    // empty.
    const qsizetype end = all.indexOf("\r\n\r\n");
    a.Head = all.left(end);
    a.Body = end < 0 ? QByteArray() : all.mid(end + 4);
    // The three digits after "HTTP/1.1 " are the status, so "HTTP/1.1 401 ..." gives 401.
    if (all.startsWith("HTTP/1.1 ")) a.Status = all.mid(9, 3).toInt();
    return a;
}

QByteArray Get(quint16 port, const QByteArray& target, const QByteArray& headers = {})
{
    // Builds a GET with a Host header for this port, any extra headers, and the blank line that
    // ends the head.
    return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + QByteArray::number(port) + "\r\n" + headers + "\r\n";
}

QByteArray Upgrade(quint16 port, const QByteArray& target, const QByteArray& origin, const QByteArray& extra = {})
{
    // A fixed, well-formed Sec-WebSocket-Key is enough, because these raw requests only read the
    // status line. The Origin header is left out when origin is empty, which gives the "no origin"
    // case.
    QByteArray h = "Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n"
                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n";
    if (!origin.isEmpty()) h += "Origin: " + origin + "\r\n";
    return Get(port, target, h + extra);
}

// A browser session as a QWebSocket sees it.
struct TClient
{
    std::unique_ptr<QWebSocket> Ws;
    QStringList Received;
    bool Closed = false;
    // CloseCode stays -1 until the socket disconnects and is then set from closeCode().
    int CloseCode = -1;
};

} // namespace

class TestWebServer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pageNeedsToken_data();
    void pageNeedsToken();
    void otherRequests();
    void reloadWithCookie();
    void upgradeRefused_data();
    void upgradeRefused();
    void viewerWriteRefused();
    void seventeenthRefused();
    void messages_data();
    void messages();
    void rateBound();
    void idlePingAndClose();
    void newLinksDisconnect();
    void malformedFloodCloses();
    void pageIsSelfContained();
    void tls();

private:
    std::unique_ptr<TClient> open(TWebRole role, const QByteArray& origin = {});
    std::unique_ptr<TClient> openWith(const QByteArray& tokenQuery, const QByteArray& origin);
    // The server's own plain-http origin, the one a page it served would send.
    QByteArray origin() const { return "http://127.0.0.1:" + QByteArray::number(FServer->serverPort()); }
    quint16 port() const { return FServer->serverPort(); }

    std::unique_ptr<TWebTokens> FTokens;
    std::unique_ptr<TWebServer> FServer;
    // The time the server reads through setClock. Tests move it by hand to cross the rate and idle
    // bounds without waiting.
    qint64 FNow = 1000000;
};

void TestWebServer::init()
{
    FTokens = std::make_unique<TWebTokens>();
    FServer = std::make_unique<TWebServer>(*FTokens);
    FServer->setClock([this] { return FNow; });
    QString error;
    // Port 0 picks a free port, and error carries the reason if listening fails.
    QVERIFY2(FServer->listen(QHostAddress::LocalHost, 0, &error), qPrintable(error));
}

void TestWebServer::cleanup()
{
    FServer.reset();
    FTokens.reset();
}

// Starts the handshake and returns at once. Callers wait on the state, Closed or an error.
std::unique_ptr<TClient> TestWebServer::openWith(const QByteArray& tokenQuery, const QByteArray& origin)
{
    auto c = std::make_unique<TClient>();
    c->Ws = std::make_unique<QWebSocket>(QString::fromLatin1(origin));
    TClient* raw = c.get();
    connect(c->Ws.get(), &QWebSocket::textMessageReceived, this, [raw](const QString& t) { raw->Received << t; });
    connect(c->Ws.get(), &QWebSocket::disconnected, this, [raw] {
        raw->Closed = true;
        raw->CloseCode = raw->Ws->closeCode();
    });
    c->Ws->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?%2").arg(port()).arg(QString::fromLatin1(tokenQuery))));
    return c;
}

// Uses the role's token and the server's own origin unless another is given. It waits up to 5 s
// for connected or closed, and callers check which happened.
std::unique_ptr<TClient> TestWebServer::open(TWebRole role, const QByteArray& o)
{
    auto c = openWith("token=" + FTokens->token(role), o.isEmpty() ? origin() : o);
    if (!QTest::qWaitFor([&] { return c->Ws->state() == QAbstractSocket::ConnectedState || c->Closed; }, 5000))
        return c;
    return c;
}

void TestWebServer::pageNeedsToken_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("role");
    QTest::newRow("operator") << QByteArray("?token={op}") << 200 << QByteArray("operator");
    QTest::newRow("viewer") << QByteArray("?token={vw}") << 200 << QByteArray("viewer");
    QTest::newRow("no token") << QByteArray() << 401 << QByteArray();
    QTest::newRow("empty token") << QByteArray("?token=") << 401 << QByteArray();
    QTest::newRow("wrong token") << QByteArray("?token=AAAAAAAAAAAAAAAAAAAAAAAA") << 401 << QByteArray();
    QTest::newRow("operator token cut") << QByteArray("?token={opcut}") << 401 << QByteArray();
    QTest::newRow("role without cookie") << QByteArray("?as=operator") << 401 << QByteArray();
}

void TestWebServer::pageNeedsToken()
{
    QFETCH(QByteArray, query);
    QFETCH(int, status);
    QFETCH(QByteArray, role);
    // Placeholders no token can contain: a token holding "VW" once had its middle replaced.
    query.replace("{opcut}", FTokens->token(TWebRole::Operator).left(20));
    query.replace("{op}", FTokens->token(TWebRole::Operator));
    query.replace("{vw}", FTokens->token(TWebRole::Viewer));
    const THttpAnswer a = Request(port(), Get(port(), "/" + query));
    QCOMPARE(a.Status, status);
    // A page served with a token names its role in a meta tag, sets an HttpOnly SameSite=Strict
    // cookie and sends no referrer.
    if (status == 200) {
        QVERIFY(a.Body.contains("<meta name=\"pf-role\" content=\"" + role + "\">"));
        QVERIFY(a.Head.contains("HttpOnly; SameSite=Strict"));
        QVERIFY(a.Head.contains("Referrer-Policy: no-referrer"));
    } else {
        // Nothing about the APP or the page: a short text only.
        QVERIFY(!a.Body.contains("<"));
        QVERIFY(!a.Head.contains("Set-Cookie"));
    }
}

void TestWebServer::otherRequests()
{
    // The page's code needs no token and says nothing about the APP.
    QCOMPARE(Request(port(), Get(port(), "/page.js")).Status, 200);
    QCOMPARE(Request(port(), Get(port(), "/secret")).Status, 404);
    // A body after a POST head is still refused by method.
    QCOMPARE(Request(port(), "POST / HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n\r\nabc").Status, 405);
    QCOMPARE(Request(port(), "GARBAGE\r\n\r\n").Status, 400);
    // One 9000-byte header line passes the head bound even though the head ends properly, which
    // gives 431.
    QCOMPARE(Request(port(), "GET / HTTP/1.1\r\nX: " + QByteArray(9000, 'a') + "\r\n\r\n").Status, 431);
    // The counter must read exactly 3 after these requests.
    QCOMPARE(FServer->counts().BadRequests, quint64(3));
}

void TestWebServer::reloadWithCookie()
{
    // The cookie name carries the port and role. For example, port 8080 gives "pf8080-viewer".
    const QByteArray viewer = "pf" + QByteArray::number(port()) + "-viewer=" + FTokens->token(TWebRole::Viewer);
    QCOMPARE(Request(port(), Get(port(), "/?as=viewer", "Cookie: " + viewer + "\r\n")).Status, 200);
    // The viewer's cookie does not make an operator.
    const QByteArray asOperator = "pf" + QByteArray::number(port()) + "-operator=" + FTokens->token(TWebRole::Viewer);
    // The role in "as" must match the role of the token found in the cookie. A viewer token under
    // the operator cookie name is refused.
    QCOMPARE(Request(port(), Get(port(), "/?as=operator", "Cookie: " + asOperator + "\r\n")).Status, 401);
    // A session from the cookie, as the page opens it after a reload.
    QCOMPARE(Request(port(), Upgrade(port(), "/ws?as=viewer", origin(), "Cookie: " + viewer + "\r\n")).Status, 101);
}

void TestWebServer::upgradeRefused_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("origin");
    QTest::addColumn<int>("status");
    // OP, SELF and SELFS are placeholders filled in once the port and tokens are known.
    QTest::newRow("valid") << QByteArray("/ws?token=OP") << QByteArray("SELF") << 101;
    QTest::newRow("no token") << QByteArray("/ws") << QByteArray("SELF") << 401;
    QTest::newRow("wrong token") << QByteArray("/ws?token=BBBBBBBBBBBBBBBBBBBBBBBB") << QByteArray("SELF") << 401;
    QTest::newRow("foreign origin") << QByteArray("/ws?token=OP") << QByteArray("http://evil.example:8080") << 403;
    QTest::newRow("other port") << QByteArray("/ws?token=OP") << QByteArray("http://127.0.0.1:1") << 403;
    QTest::newRow("https origin") << QByteArray("/ws?token=OP") << QByteArray("SELFS") << 403;
    QTest::newRow("no origin") << QByteArray("/ws?token=OP") << QByteArray() << 403;
    QTest::newRow("null origin") << QByteArray("/ws?token=OP") << QByteArray("null") << 403;
}

void TestWebServer::upgradeRefused()
{
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, origin);
    QFETCH(int, status);
    target.replace("OP", FTokens->token(TWebRole::Operator));
    // SELFS is replaced first. SELF is a prefix of it, so replacing SELF first would leave a stray
    // "S".
    origin.replace("SELFS", "https://127.0.0.1:" + QByteArray::number(port()));
    origin.replace("SELF", this->origin());
    QCOMPARE(Request(port(), Upgrade(port(), target, origin)).Status, status);
    if (status != 101) {
        // A QWebSocket client is refused the same way: no session.
        auto c = openWith(target.mid(4), origin);
        QTRY_VERIFY_WITH_TIMEOUT(c->Closed || c->Ws->error() != QAbstractSocket::UnknownSocketError, 5000);
        QVERIFY(c->Ws->state() != QAbstractSocket::ConnectedState);
        // A refused handshake must not add a session.
        QCOMPARE(FServer->clientCount(), 0);
    }
}

void TestWebServer::viewerWriteRefused()
{
    QSignalSpy written(FServer.get(), &TWebServer::clientMessage);
    QSignalSpy refused(FServer.get(), &TWebServer::clientRefused);
    auto viewer = open(TWebRole::Viewer);
    auto op = open(TWebRole::Operator);
    QTRY_COMPARE(FServer->clientCount(), 2);
    viewer->Ws->sendTextMessage(QStringLiteral("press 1 1"));
    // A viewer write is counted and answered with a read-only refusal. It must not be delivered as
    // a clientMessage.
    QTRY_COMPARE(FServer->counts().ViewerWrites, quint64(1));
    QTRY_VERIFY(viewer->Received.contains(QStringLiteral(R"({"t":"refused","why":"read-only"})")));
    QCOMPARE(refused.size(), 1);
    // The third clientRefused argument is the note text.
    QCOMPARE(refused.at(0).at(2).toString(), QStringLiteral("write refused: viewer link"));
    op->Ws->sendTextMessage(QStringLiteral("press 1 1"));
    QTRY_COMPARE(written.size(), 1);
    // The first clientMessage argument is the sender's client id, which role() maps back to
    // Operator.
    QCOMPARE(FServer->role(written.at(0).at(0).toInt()), TWebRole::Operator);
    QCOMPARE(written.at(0).at(1).value<TClientMessage>(), (TClientMessage{TClientMessage::Press, 1, true, 0}));
    QVERIFY(!viewer->Closed); // refused, still watching
}

void TestWebServer::seventeenthRefused()
{
    std::vector<std::unique_ptr<TClient>> clients;
    // Roles alternate, showing that the bound counts sessions of both roles together.
    for (int i = 0; i < TWebServer::DefaultMaxClients; ++i) clients.push_back(open(i % 2 ? TWebRole::Viewer : TWebRole::Operator));
    QTRY_COMPARE(FServer->clientCount(), 16);
    // The 17th upgrade is refused with 503 and counted as Full, and the session count stays at 16.
    QCOMPARE(Request(port(), Upgrade(port(), "/ws?token=" + FTokens->token(TWebRole::Operator), origin())).Status, 503);
    QCOMPARE(FServer->counts().Full, quint64(1));
    QCOMPARE(FServer->clientCount(), 16);
    // One leaves: there is room again.
    clients.front()->Ws->close();
    QTRY_COMPARE(FServer->clientCount(), 15);
    auto again = open(TWebRole::Operator);
    QTRY_COMPARE(FServer->clientCount(), 16);
    QVERIFY(again->Ws->state() == QAbstractSocket::ConnectedState);
}

void TestWebServer::messages_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<bool>("binary");
    // Close codes follow WebSocket usage: 1009 is a message too big and 1003 is data of an
    // unsupported kind.
    QTest::addColumn<int>("closeCode");   // -1: stays open
    QTest::addColumn<int>("malformed");   // counted as malformed
    QTest::addColumn<int>("written");     // reaches play
    QTest::newRow("press") << QByteArray("press 3 1") << false << -1 << 0 << 1;
    QTest::newRow("empty") << QByteArray() << false << -1 << 1 << 0;
    QTest::newRow("json") << QByteArray(R"({"t":"press"})") << false << -1 << 1 << 0;
    QTest::newRow("nan") << QByteArray("track 2 nan 1") << false << -1 << 1 << 0;
    QTest::newRow("index too big") << QByteArray("press 70000 1") << false << -1 << 1 << 0;
    // A non-ASCII flag is malformed. The session stays open and the message is only counted.
    QTest::newRow("utf-8") << QByteArray("press 3 \xc3\xa9") << false << -1 << 1 << 0;
    // Exactly MaxClientMessage bytes is within the size bound. The trailing spaces make it
    // malformed but not oversize, while one byte more closes the session with 1009.
    QTest::newRow("exactly 4 KiB") << QByteArray("press 3 1").leftJustified(MaxClientMessage, ' ') << false << -1 << 1 << 0;
    QTest::newRow("4 KiB + 1") << QByteArray(MaxClientMessage + 1, 'a') << false << 1009 << 0 << 0;
    QTest::newRow("1 MiB") << QByteArray(1 << 20, 'a') << false << 1009 << 0 << 0;
    QTest::newRow("binary") << QByteArray("press 3 1") << true << 1003 << 0 << 0;
}

void TestWebServer::messages()
{
    QFETCH(QByteArray, message);
    QFETCH(bool, binary);
    QFETCH(int, closeCode);
    QFETCH(int, malformed);
    QFETCH(int, written);
    QSignalSpy writes(FServer.get(), &TWebServer::clientMessage);
    auto c = open(TWebRole::Operator);
    QTRY_COMPARE(FServer->clientCount(), 1);
    if (binary)
        c->Ws->sendBinaryMessage(message);
    else
        c->Ws->sendTextMessage(QString::fromUtf8(message));
    // A valid write afterwards shows the first was dealt with (messages keep their order).
    c->Ws->sendTextMessage(QStringLiteral("toggle 1 1"));
    if (closeCode < 0) {
        QTRY_COMPARE(writes.size(), written + 1);
        QCOMPARE(FServer->counts().Malformed, quint64(malformed));
        QVERIFY(!c->Closed);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(c->Closed, 5000);
        QCOMPARE(c->CloseCode, closeCode);
        QTRY_COMPARE(FServer->clientCount(), 0);
        QCOMPARE(writes.size(), 0);
        // Only the oversize rows count Oversize. The binary row closes without touching that
        // counter.
        if (closeCode == 1009) QCOMPARE(FServer->counts().Oversize, quint64(1));
    }
}

void TestWebServer::rateBound()
{
    QSignalSpy writes(FServer.get(), &TWebServer::clientMessage);
    QSignalSpy refused(FServer.get(), &TWebServer::clientRefused);
    auto c = open(TWebRole::Operator);
    QTRY_COMPARE(FServer->clientCount(), 1);
    // 80 writes within one millisecond: 50 pass, 30 are dropped and counted.
    for (int i = 0; i < 80; ++i) c->Ws->sendTextMessage(QStringLiteral("press 1 %1").arg(i % 2));
    QTRY_COMPARE(writes.size() + int(FServer->counts().RateDropped), 80);
    QCOMPARE(writes.size(), 50);
    QCOMPARE(FServer->counts().RateDropped, quint64(30));
    QCOMPARE(refused.size(), 1); // one note for the burst, not thirty
    QCOMPARE(refused.at(0).at(3).toULongLong(), quint64(1));
    // 999 ms after the first: still none.
    FNow += 999;
    c->Ws->sendTextMessage(QStringLiteral("press 1 0"));
    QTRY_COMPARE(FServer->counts().RateDropped, quint64(31));
    // A second after the first: room again.
    FNow += 1;
    c->Ws->sendTextMessage(QStringLiteral("press 1 0"));
    QTRY_COMPARE(writes.size(), 51);
    QVERIFY(!c->Closed);
}

void TestWebServer::idlePingAndClose()
{
    auto c = open(TWebRole::Viewer);
    // A second client made the handshake by hand and then reads nothing: it answers no ping.
    QTcpSocket mute;
    mute.connectToHost(QHostAddress::LocalHost, port());
    QVERIFY(mute.waitForConnected(3000));
    // The mute socket sends the upgrade by hand and never reads again, so it can never answer a
    // ping.
    mute.write(Upgrade(port(), "/ws?token=" + FTokens->token(TWebRole::Viewer), origin()));
    QTRY_COMPARE(FServer->clientCount(), 2);
    // The QWebSocket answers pings by itself: it stays, the mute one goes after 30 s.
    for (int t = 0; t < TWebServer::IdleCloseMs; t += 1000) {
        FNow += 1000;
        FServer->tick();
        QTest::qWait(20);
    }
    QTRY_COMPARE(FServer->clientCount(), 1);
    QVERIFY(!c->Closed);
    // Only the mute session is closed for idleness. The QWebSocket answered its pings.
    QCOMPARE(FServer->counts().IdleClosed, quint64(1));
    QTRY_COMPARE(mute.state(), QAbstractSocket::UnconnectedState);
}

void TestWebServer::newLinksDisconnect()
{
    const QByteArray oldOperator = FTokens->token(TWebRole::Operator);
    auto a = open(TWebRole::Operator);
    auto b = open(TWebRole::Viewer);
    QTRY_COMPARE(FServer->clientCount(), 2);
    QSignalSpy renewed(FServer.get(), &TWebServer::linksRenewed);
    // Renewing links closes every session with 4001, a code in the range WebSocket leaves to
    // applications. It then emits linksRenewed once.
    FServer->renewLinks();
    QTRY_VERIFY(a->Closed && b->Closed);
    QCOMPARE(a->CloseCode, 4001);
    QTRY_COMPARE(FServer->clientCount(), 0);
    QCOMPARE(renewed.size(), 1);
    // The old operator token is refused for both the page and the upgrade, and only the new token
    // opens the page.
    QCOMPARE(Request(port(), Get(port(), "/?token=" + oldOperator)).Status, 401);
    QCOMPARE(Request(port(), Upgrade(port(), "/ws?token=" + oldOperator, origin())).Status, 401);
    QCOMPARE(Request(port(), Get(port(), "/?token=" + FTokens->token(TWebRole::Operator))).Status, 200);
    QVERIFY(FServer->link(TWebRole::Operator).toString().endsWith("/?token=" + FTokens->token(TWebRole::Operator)));
}

void TestWebServer::malformedFloodCloses()
{
    auto c = open(TWebRole::Operator);
    QTRY_COMPARE(FServer->clientCount(), 1);
    // Ten more than the bound are sent. The session is closed with 1008 (policy violation) once
    // the count reaches MaxMalformed, and later messages are not counted, so the counter equals
    // the bound exactly.
    for (int i = 0; i < TWebServer::MaxMalformed + 10; ++i) c->Ws->sendTextMessage(QStringLiteral("x"));
    QTRY_VERIFY(c->Closed);
    QCOMPARE(c->CloseCode, 1008);
    QCOMPARE(FServer->counts().Malformed, quint64(TWebServer::MaxMalformed));
}

// The page and its code: small, and nothing in them fetched from another place.
void TestWebServer::pageIsSelfContained()
{
    // Only "/" needs a token. page.js and page.css are fetched without one, and all three bodies
    // together must stay within 100 KiB.
    qint64 total = 0;
    for (const char* path : {"/", "/page.js", "/page.css"}) {
        const QByteArray target = path == QByteArray("/") ? "/?token=" + FTokens->token(TWebRole::Viewer) : QByteArray(path);
        const THttpAnswer a = Request(port(), Get(port(), target));
        QCOMPARE(a.Status, 200);
        total += a.Body.size();
        QByteArray body = a.Body;
        body.replace("http://www.w3.org/2000/svg", ""); // the SVG namespace names, it does not fetch
        // "\"//" also catches protocol-relative addresses inside quotes, which would load from
        // another host.
        QVERIFY2(!body.contains("http://") && !body.contains("https://") && !body.contains("\"//"), path);
        QVERIFY2(!body.contains("@import") && !body.contains("url(http"), path);
    }
    QVERIFY2(total <= 100 * 1024, QByteArray::number(total).constData());
    // The page sends itself to no one else: its policy allows this server only.
    const THttpAnswer page = Request(port(), Get(port(), "/?token=" + FTokens->token(TWebRole::Operator)));
    // default-src 'none' blocks everything not named, and script-src 'self' lets only this
    // server's own code run.
    QVERIFY(page.Head.contains("Content-Security-Policy: default-src 'none'; script-src 'self'"));
}

// With a certificate and key: HTTPS and WSS on the same port, the cookie only over TLS, and an
// Origin must name https.
void TestWebServer::tls()
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) QSKIP("openssl is not installed: no certificate to test with");
    QTemporaryDir dir;
    const QString cert = dir.filePath(QStringLiteral("cert.pem")), key = dir.filePath(QStringLiteral("key.pem"));
    QProcess make;
    make.start(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj", "/CN=127.0.0.1",
                         "-keyout", key, "-out", cert});
    QVERIFY(make.waitForFinished(60000) && make.exitCode() == 0);

    QString error;
    // A missing certificate file is refused with a message saying so. The next call shows that a
    // valid pair is still accepted after that failure.
    QVERIFY(!FServer->setTls(dir.filePath(QStringLiteral("missing.pem")), key, &error));
    QVERIFY(error.contains(QStringLiteral("no PEM certificate")));
    QVERIFY2(FServer->setTls(cert, key, &error), qPrintable(error));
    QVERIFY(FServer->listen(QHostAddress::LocalHost, 0, &error));
    // Once TLS is set, the link the server hands out is an https address.
    QVERIFY(FServer->link(TWebRole::Operator).toString().startsWith(QStringLiteral("https://127.0.0.1:")));

    QSslSocket s;
    // The certificate is self-signed, so the client does not verify it.
    s.setPeerVerifyMode(QSslSocket::VerifyNone);
    s.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port());
    QTRY_VERIFY_WITH_TIMEOUT(s.isEncrypted(), 10000); // the server runs on this thread: no blocking wait
    s.write(Get(port(), "/?token=" + FTokens->token(TWebRole::Operator)));
    QByteArray answer;
    // Reading stops once the closing html tag has arrived, since the server answers asynchronously
    // on this thread.
    QTRY_VERIFY_WITH_TIMEOUT((answer += s.readAll()).contains("</html>"), 10000);
    QVERIFY(answer.startsWith("HTTP/1.1 200 OK"));
    // Over TLS the session cookie also carries Secure.
    QVERIFY(answer.contains("HttpOnly; SameSite=Strict; Secure"));

    auto c = openWith("token=" + FTokens->token(TWebRole::Operator), "https://127.0.0.1:" + QByteArray::number(port()));
    // openWith opened ws://: a plain handshake to a TLS port never becomes a session.
    QTRY_VERIFY_WITH_TIMEOUT(c->Ws->state() == QAbstractSocket::UnconnectedState, 15000);
    auto w = std::make_unique<QWebSocket>(QStringLiteral("https://127.0.0.1:%1").arg(port()));
    // Ignoring errors from inside the sslErrors handler accepts the self-signed certificate for
    // this socket only.
    connect(w.get(), &QWebSocket::sslErrors, w.get(), [&w](const QList<QSslError>&) { w->ignoreSslErrors(); });
    w->open(QUrl(QStringLiteral("wss://127.0.0.1:%1/ws?token=%2").arg(port()).arg(QString::fromLatin1(FTokens->token(TWebRole::Operator)))));
    QTRY_COMPARE_WITH_TIMEOUT(w->state(), QAbstractSocket::ConnectedState, 10000);
    QTRY_COMPARE(FServer->clientCount(), 1);
    // An http page cannot open a session on the https server.
    auto plain = std::make_unique<QWebSocket>(QStringLiteral("http://127.0.0.1:%1").arg(port()));
    connect(plain.get(), &QWebSocket::sslErrors, plain.get(), [&plain](const QList<QSslError>&) { plain->ignoreSslErrors(); });
    plain->open(QUrl(QStringLiteral("wss://127.0.0.1:%1/ws?token=%2").arg(port()).arg(QString::fromLatin1(FTokens->token(TWebRole::Operator)))));
    QTRY_COMPARE_WITH_TIMEOUT(FServer->counts().ForeignOrigin, quint64(1), 10000);
    QCOMPARE(FServer->clientCount(), 1);
}

QTEST_GUILESS_MAIN(TestWebServer)
#include "tst_webserver.moc"
