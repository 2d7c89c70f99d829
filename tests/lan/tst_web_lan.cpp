// Browsers as views of the window's play on the virtual LAN, against vexlo-sim: a press from a
// browser gives the unit the same datagram as a click on the desktop (only the message number
// and with it the checksum differ), and a value the unit changes reaches two browsers and the
// desktop. The browsers are QWebSocket clients of the window's share; the test ticks Timer1.

#include "comms/LinkFrame.h"
#include "controls/FMXButton.h"
#include "controls/FMXTextBox.h"
#include "web/WebShare.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebSocket>

#include "LanWindow.h"

namespace {
// Serial of the unit started in initTestCase with dev=5 and serial=9; the saved APP targets it.
const QString UnitSerial = QStringLiteral("05-00000009");

// Every control lies on the row y=20, is 80 by 40 and gets VarIndex 255; only its kind, x and
// variable differ.
TControlRec Rec(quint8 kind, float x, char id, int num)
{
    TControlRec r;
    InitControlRec(r);
    r.CompType = kind;
    r.X = x;
    r.Y = 20;
    r.width = 80;
    r.height = 40;
    r.VarID = quint8(id);
    r.VarNum = quint8(num);
    r.VarIndex = 255;
    return r;
}

// One browser: its WebSocket and every value triple it got, from the hello message and from later
// updates, kept in arrival order.
struct TBrowser
{
    std::unique_ptr<QWebSocket> Ws;
    QList<QJsonArray> Values; // every [index, value, fresh] received
};
} // namespace

class TestWebLan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void browserPressIsTheDesktopsDatagram();
    void unitValueReachesEveryView();

private:
    std::unique_ptr<TBrowser> open(TWebRole role);
    // The datagrams the unit received with a write record for control `index`.
    QList<QByteArray> writes(int index) const;

    TLanWindow FLan;
    std::unique_ptr<TWebShare> FShare;
    std::unique_ptr<TBrowser> FOperator, FViewer;
};

void TestWebLan::initTestCase()
{
    if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1")
        QSKIP("needs the private virtual LAN (scripts/isolated-lan)");
    QVERIFY2(FLan.Start(QStringLiteral("dev=5,serial=9,name=WEBTEST")), "vexlo-sim did not start");
    TDesignSettings settings;
    settings.TargetSerial = UnitSerial;
    settings.TargetNetBios = QStringLiteral("WEBTEST");
    // The tests find the controls by these positions: 0 is the button on U3, 1 the LED on U10, 2
    // the text box on S9.
    QVERIFY(FLan.SaveApp(QStringLiteral("WebLan"), settings,
                         {Rec(otButton, 20, 'U', 3), Rec(otLED, 120, 'U', 10), Rec(otTextBox, 220, 'S', 9)}));
    FLan.Open(QStringLiteral("WebLan"));
    FLan.Form->resize(500, 400);
    FLan.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(FLan.Form.get()));
    FLan.Form->Timer1().stop(); // the test ticks the window's handler itself
    QVERIFY(FLan.TickUntil([this] { return FLan.Form->Link().linkState() == TTargetLink::lsLinked; }));

    // The share serves the window's own runtime, so browser presses and the desktop go through the
    // same play state.
    FShare = std::make_unique<TWebShare>(FLan.Form->Runtime(), nullptr);
    QString error;
    QVERIFY2(FShare->start(qEnvironmentVariable("PANELFORGE_LAN_HOST_ADDR"), 0, 16, {}, &error),
             qPrintable(error));
    FOperator = open(TWebRole::Operator);
    FViewer = open(TWebRole::Viewer);
    // Connections are accepted only while the event loop runs, which the ticks provide.
    QVERIFY(FLan.TickUntil([this] { return FShare->server().clientCount() == 2; }));
}

void TestWebLan::cleanupTestCase()
{
    // The share was built on the window's runtime, so the browsers and then the share are released
    // before the window closes.
    FOperator.reset();
    FViewer.reset();
    FShare.reset();
    FLan.Close();
}

std::unique_ptr<TBrowser> TestWebLan::open(TWebRole role)
{
    const QUrl link = FShare->link(role);
    auto b = std::make_unique<TBrowser>();
    // The constructor argument is the origin the client sends, here the share's own host and port.
    b->Ws = std::make_unique<QWebSocket>(QStringLiteral("http://%1:%2").arg(link.host()).arg(link.port()));
    TBrowser* raw = b.get();
    // The lambda holds a plain pointer; the TBrowser owns the socket, so the connection ends when
    // the browser is destroyed.
    connect(b->Ws.get(), &QWebSocket::textMessageReceived, this, [raw](const QString& text) {
        const QJsonObject o = QJsonDocument::fromJson(text.toUtf8()).object();
        // A hello message carries all current values under "values"; later messages carry changes
        // under "v".
        const QJsonArray list = o.value("t") == QLatin1String("hello") ? o.value("values").toArray() : o.value("v").toArray();
        for (const QJsonValue& v : list) raw->Values << v.toArray();
    });
    // Keeps the link's host, port and query (its token) and changes only the scheme and path to
    // the WebSocket endpoint.
    QUrl ws = link;
    ws.setScheme(QStringLiteral("ws"));
    ws.setPath(QStringLiteral("/ws"));
    b->Ws->open(ws);
    return b;
}

QList<QByteArray> TestWebLan::writes(int index) const
{
    QList<QByteArray> out;
    for (const QJsonObject& o : FLan.Sim.Log) {
        // A datagram is added once for each matching write record, so two such records in one
        // datagram add it twice.
        if (o.value("dir") != "in" || o.value("kind") != "message") continue;
        for (const QJsonValue& r : o.value("records").toArray())
            if (r.toObject().value("index").toInt() == index && r.toObject().value("text").toString().contains(u'='))
                out << QByteArray::fromHex(o.value("hex").toString().toLatin1());
    }
    return out;
}

void TestWebLan::browserPressIsTheDesktopsDatagram()
{
    auto* button = qobject_cast<TFMXButton*>(FLan.Form->DesignControlList().value(0));
    QVERIFY(button);
    FLan.Mouse(button, true);
    FLan.Mouse(button, false);
    // Press then release should give two write datagrams, U3=1 and U3=0, in that order.
    QVERIFY(FLan.TickUntil([this] { return writes(0).size() == 2; }));
    const QList<QByteArray> desktop = writes(0);

    FOperator->Ws->sendTextMessage(QStringLiteral("press 0 1"));
    FOperator->Ws->sendTextMessage(QStringLiteral("press 0 0"));
    // The browser's press and release add two more; mid(2) keeps only those.
    QVERIFY(FLan.TickUntil([this] { return writes(0).size() == 4; }));
    const QList<QByteArray> browser = writes(0).mid(2);
    for (int i = 0; i < 2; ++i) {
        // The desktop's datagram with the browser's message number is the browser's datagram.
        const QByteArray mac = desktop[i].left(17);
        const auto d = ParseLinkReply(desktop[i]);
        const auto b = ParseLinkReply(browser[i]);
        QVERIFY(d && b);
        QVERIFY(b->MsgNum != d->MsgNum);
        // Rebuilding the desktop payload with the browser's message number gives the browser's
        // bytes exactly, so nothing else differs.
        QCOMPARE(BuildLinkFrame(QString::fromLatin1(mac), b->MsgNum, QByteArrayView(d->Payload)), browser[i]);
    }
    QCOMPARE(ParseLinkReply(browser[0])->Payload, QByteArray("000004U3=1"));
    QCOMPARE(ParseLinkReply(browser[1])->Payload, QByteArray("000004U3=0"));
}

void TestWebLan::unitValueReachesEveryView()
{
    QVERIFY(FLan.Control(QStringLiteral("set %1 S9 seen by all").arg(FLan.UnitAddr)));
    auto* box = qobject_cast<TFMXTextBox*>(FLan.Form->DesignControlList().value(2));
    // The triple the browsers should get: control index 2, the new text, and true for the third
    // field.
    const QJsonArray expected{2, "seen by all", true};
    // Values only grows, so contains also finds the triple if it came in an earlier batch.
    QVERIFY(FLan.TickUntil([&] {
        return box->Text() == "seen by all" && FOperator->Values.contains(expected) && FViewer->Values.contains(expected);
    }));
}

// A full application object is needed because the test shows the main window.
QTEST_MAIN(TestWebLan)
#include "tst_web_lan.moc"
