// Browsers as views of one play runtime, over loopback: what a browser is sent (the design,
// every value of a reply once, play and loss changes), and that an operator's press takes the
// desktop's path (the same payload in the same queue) and reaches every other browser, while
// connects, disconnects and refused writes reach the traffic view as notes.
// Opens sockets on 127.0.0.1 only; run it under unshare -n or scripts/isolated-lan.

#include "comms/PayloadRecord.h"
#include "library/DemoLibrary.h"
#include "web/WebPlayView.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <QWebSocket>

// Lets the QSignalSpy argument for writeQueued be turned back into a TPlayOrigin with
// value<TPlayOrigin>().
Q_DECLARE_METATYPE(TPlayOrigin)

namespace {
// Indices into the demo design as the tests use them. Pump is pressed, Lamp toggled, Counter shown
// by readback and never writable, and Level a track bar.
constexpr int Pump = 2, Lamp = 3, Counter = 4, Level = 5;

// Encodes one payload record as Latin-1 bytes. The same bytes serve both as an expected queued
// payload and as readback input.
QByteArray Record(int index, const QByteArray& text)
{
    return EncodePayloadRecord(index, QString::fromLatin1(text)).toLatin1();
}
} // namespace

class TestWebPlayView : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void helloCarriesTheDesign();
    void browserPressTakesTheDesktopPath();
    void replyReachesEveryBrowserOnce();
    void notesForTheTrafficView();
    void playAndLossChanges();

private:
    // One browser session. Got keeps every JSON message in the order it arrived, and ofType keeps
    // those whose "t" field equals the given type.
    struct TClient
    {
        std::unique_ptr<QWebSocket> Ws;
        QList<QJsonObject> Got;
        QList<QJsonObject> ofType(const char* t) const
        {
            QList<QJsonObject> out;
            for (const auto& o : Got)
                if (o.value("t") == QLatin1String(t)) out << o;
            return out;
        }
    };
    std::unique_ptr<TClient> open(TWebRole role);

    // FQueued holds each payload the runtime handed to its write callback, and FNextMsg is the
    // last number returned. FNotes holds every noted text.
    QStringList FQueued;
    qint32 FNextMsg = 0;
    QStringList FNotes;
    std::unique_ptr<TPlayRuntime> FRuntime;
    std::unique_ptr<TWebTokens> FTokens;
    std::unique_ptr<TWebServer> FServer;
    std::unique_ptr<TWebPlayView> FView;
};

void TestWebPlayView::init()
{
    FQueued.clear();
    FNotes.clear();
    // The runtime passes each write to this callback. It records the payload and returns the next
    // message number, starting at 1.
    FRuntime = std::make_unique<TPlayRuntime>([this](const QString& payload, bool) {
        FQueued << payload;
        return ++FNextMsg;
    });
    connect(FRuntime.get(), &TPlayRuntime::noted, this, [this](const QString& t) { FNotes << t; });
    // The design is set before start, so the hello each browser gets carries the demo's name, size
    // and controls.
    FRuntime->setDesign(QStringLiteral("Demo"), DemoAppSettings(), DemoAppControls());
    FRuntime->start();
    FTokens = std::make_unique<TWebTokens>();
    FServer = std::make_unique<TWebServer>(*FTokens);
    FView = std::make_unique<TWebPlayView>(*FRuntime, *FServer);
    // Port 0 lets the system choose a free port, and serverPort() reads it back for the clients.
    QVERIFY(FServer->listen(QHostAddress::LocalHost, 0));
}

// Objects are destroyed in the reverse order of construction. The view was built from the runtime
// and server, and the server was built from the tokens.
void TestWebPlayView::cleanup()
{
    FView.reset();
    FServer.reset();
    FTokens.reset();
    FRuntime.reset();
}

std::unique_ptr<TestWebPlayView::TClient> TestWebPlayView::open(TWebRole role)
{
    auto c = std::make_unique<TClient>();
    // The QWebSocket origin argument becomes the Origin header. Here it names the server's own
    // http address, as a page served by it would.
    c->Ws = std::make_unique<QWebSocket>(QStringLiteral("http://127.0.0.1:%1").arg(FServer->serverPort()));
    TClient* raw = c.get();
    connect(c->Ws.get(), &QWebSocket::textMessageReceived, this,
            [raw](const QString& t) { raw->Got << QJsonDocument::fromJson(t.toUtf8()).object(); });
    c->Ws->open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws?token=%2")
                         .arg(FServer->serverPort())
                         .arg(QString::fromLatin1(FTokens->token(role)))));
    (void)QTest::qWaitFor([raw] { return !raw->ofType("hello").isEmpty(); }, 5000); // callers check
    return c;
}

void TestWebPlayView::helloCarriesTheDesign()
{
    auto c = open(TWebRole::Viewer);
    // Exactly one hello per connection.
    QCOMPARE(c->ofType("hello").size(), 1);
    const QJsonObject hello = c->ofType("hello").first();
    QCOMPARE(hello.value("role").toString(), QStringLiteral("viewer"));
    QCOMPARE(hello.value("app").toString(), QStringLiteral("Demo"));
    QCOMPARE(hello.value("w").toInt(), DemoAppSettings().AppWidth);
    QCOMPARE(hello.value("h").toInt(), DemoAppSettings().AppHeight);
    QCOMPARE(hello.value("playing").toBool(), true);
    const QJsonArray controls = hello.value("controls").toArray();
    const auto recs = DemoAppControls();
    QCOMPARE(controls.size(), recs.size());
    // There is one entry per design control, in design order, with "i" equal to its position.
    // "bound" is false only for labels.
    for (int i = 0; i < recs.size(); ++i) {
        const QJsonObject o = controls[i].toObject();
        QCOMPARE(o.value("i").toInt(), i);
        QCOMPARE(o.value("k").toInt(), int(recs[i].CompType));
        QCOMPARE(o.value("x").toDouble(), double(recs[i].X));
        QCOMPARE(o.value("rot").toDouble(), double(recs[i].Rotation));
        QCOMPARE(qint64(o.value("bg").toDouble()), qint64(recs[i].BackgroundColor));
        QCOMPARE(o.value("text").toString(), recs[i].Text);
        QCOMPARE(o.value("bound").toBool(), recs[i].CompType != otLabel);
    }
    QCOMPARE(hello.value("lossText").toArray().first().toString(), QStringLiteral("COMMUNICATIONS ERROR !"));
}

void TestWebPlayView::browserPressTakesTheDesktopPath()
{
    QSignalSpy queued(FRuntime.get(), &TPlayRuntime::writeQueued);
    auto op = open(TWebRole::Operator);
    auto other = open(TWebRole::Viewer);
    // A desktop press and release first: what the queue gets from the desktop.
    FRuntime->pressButton(Pump, true);
    FRuntime->pressButton(Pump, false);
    // The desktop's own press and release set the payloads a browser press must match byte for
    // byte.
    const QStringList desktop = FQueued;
    QCOMPARE(desktop, (QStringList{"000204U2=1", "000204U2=0"}));
    FQueued.clear();
    op->Ws->sendTextMessage(QStringLiteral("press 2 1"));
    op->Ws->sendTextMessage(QStringLiteral("press 2 0"));
    QTRY_COMPARE(FQueued, desktop);
    // The traffic view learns which browser wrote.
    QCOMPARE(queued.size(), 4);
    const auto origin = queued.at(2).at(3).value<TPlayOrigin>();
    // clients().first() is expected to be the operator session, which was opened first.
    QCOMPARE(origin.Who, FServer->who(FServer->clients().first()));
    QVERIFY(origin.Who.startsWith(QStringLiteral("browser 127.0.0.1:")));
    // Every other browser sees the button go down and up.
    QTRY_VERIFY(other->ofType("v").size() >= 4);
    QCOMPARE(other->ofType("v").at(2).value("v").toArray().first().toArray(), (QJsonArray{Pump, true, true}));
    QCOMPARE(other->ofType("v").at(3).value("v").toArray().first().toArray(), (QJsonArray{Pump, false, true}));
    // A toggle and a released track bar, the same way.
    FQueued.clear();
    op->Ws->sendTextMessage(QStringLiteral("toggle 3 0"));
    // Flag 0 means the bar is still being dragged and yields no write. Only the released message
    // with flag 1 produces the Level record.
    op->Ws->sendTextMessage(QStringLiteral("track 5 75 0")); // the demo's bar writes when let go
    op->Ws->sendTextMessage(QStringLiteral("track 5 75 1"));
    QTRY_COMPARE(FQueued, (QStringList{Record(Lamp, "U3=0"), Record(Level, "U4=75")}));
    // Indices of another kind or out of range write nothing.
    op->Ws->sendTextMessage(QStringLiteral("press 4 1"));
    op->Ws->sendTextMessage(QStringLiteral("press 999 1"));
    op->Ws->sendTextMessage(QStringLiteral("toggle 3 1"));
    QTRY_COMPARE(FQueued.size(), 3);
    QCOMPARE(FQueued.last(), QString::fromLatin1(Record(Lamp, "U3=1")));
}

void TestWebPlayView::replyReachesEveryBrowserOnce()
{
    auto a = open(TWebRole::Operator);
    auto b = open(TWebRole::Viewer);
    const int before = int(b->ofType("v").size());
    // Three records arrive in one reply.
    FRuntime->applyReadback(1000, Record(Counter, "12345") + Record(1, "1") + Record(7, "ABC"));
    QTRY_COMPARE(b->ofType("v").size(), before + 1);
    // Both browsers must end with the same number of "v" messages, so neither gets a reply twice.
    QTRY_COMPARE(a->ofType("v").size(), b->ofType("v").size());
    const QJsonArray values = b->ofType("v").last().value("v").toArray();
    QCOMPARE(values.size(), 3); // one message for the whole reply
    QVERIFY(values.contains(QJsonArray{Counter, "12345", true}));
    QVERIFY(values.contains(QJsonArray{1, true, true}));
    QVERIFY(values.contains(QJsonArray{7, "ABC", true}));
    // A browser that comes later gets the known values with the design.
    auto late = open(TWebRole::Viewer);
    QVERIFY(late->ofType("hello").first().value("values").toArray().contains(QJsonArray{Counter, "12345", true}));
}

void TestWebPlayView::notesForTheTrafficView()
{
    auto op = open(TWebRole::Operator);
    auto viewer = open(TWebRole::Viewer);
    // One note per connection, in connect order, naming the browser's address and role.
    QTRY_COMPARE(FNotes.size(), 2);
    QVERIFY(FNotes[0].startsWith(QStringLiteral("browser 127.0.0.1:")) && FNotes[0].endsWith(QStringLiteral(" connected (operator)")));
    QVERIFY(FNotes[1].endsWith(QStringLiteral(" connected (viewer)")));
    viewer->Ws->sendTextMessage(QStringLiteral("press 2 1"));
    QTRY_COMPARE(FNotes.size(), 3);
    QVERIFY(FNotes[2].endsWith(QStringLiteral(": write refused: viewer link")));
    QVERIFY(FQueued.isEmpty());
    // 60 presses arrive faster than the write bound. Exactly MaxWritesPerSecond reach the queue,
    // and the whole excess makes one note rather than one per dropped write.
    for (int i = 0; i < 60; ++i) op->Ws->sendTextMessage(QStringLiteral("press 2 %1").arg(i % 2));
    QTRY_VERIFY(FNotes.size() == 4 && FQueued.size() == TWebServer::MaxWritesPerSecond);
    QVERIFY(FNotes[3].endsWith(QStringLiteral(": writes dropped: over 50 per second")));
    // The name is taken before closing, because the session leaves clients() once it is gone.
    const QString who = FServer->who(FServer->clients().first());
    op->Ws->close();
    QTRY_COMPARE(FNotes.size(), 5);
    QCOMPARE(FNotes[4], who + QStringLiteral(" disconnected"));
    // No note may contain the operator token, since notes reach the traffic view.
    for (const QString& n : FNotes) QVERIFY(!n.contains(QString::fromLatin1(FTokens->token(TWebRole::Operator))));
}

void TestWebPlayView::playAndLossChanges()
{
    auto c = open(TWebRole::Operator);
    // Stopping play sends each browser a "state" message with playing false.
    FRuntime->stop();
    QTRY_COMPARE(c->ofType("state").size(), 1);
    QCOMPARE(c->ofType("state").first().value("playing").toBool(), false);
    // Writes while not playing go nowhere.
    c->Ws->sendTextMessage(QStringLiteral("press 2 1"));
    // A fixed wait is used here, because the absence of a write cannot be polled for.
    QTest::qWait(100);
    QVERIFY(FQueued.isEmpty());
    // A new play sends the design again.
    FRuntime->start();
    QTRY_COMPARE(c->ofType("hello").size(), 2);
    QCOMPARE(c->ofType("hello").last().value("playing").toBool(), true);
}

QTEST_GUILESS_MAIN(TestWebPlayView)
#include "tst_webplayview.moc"
