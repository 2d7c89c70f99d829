// What a browser sends before play sees it: the message parser, the request head reader,
// query and cookie fields, the tokens; and a bounded run of the fuzz entry point.

#include "WebFuzz.h"
#include "common/FuzzMutation.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Registers TClientMessage as a Qt metatype. Without it, the data columns below could not hold
// messages, and QFETCH could not read them back out of each row.
Q_DECLARE_METATYPE(TClientMessage)

class TestWebParsers : public QObject
{
    Q_OBJECT
private slots:
    void clientMessage_data();
    void clientMessage();
    void clientMessageRoundTrip_data();
    void clientMessageRoundTrip();
    void httpHead_data();
    void httpHead();
    void headFields();
    void tokens();
    void tokensPersist();
    void fuzzSmoke_data();
    void fuzzSmoke();
};

// Each row pairs raw text with whether ParseClientMessage must accept it. Accepted rows also give
// the exact message expected. Refused rows carry a default TClientMessage that the test never
// compares.
void TestWebParsers::clientMessage_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<TClientMessage>("expected");
    // Brace order is kind, index, flag, value, while the text puts the flag last. For example,
    // "track 3 12.5 0" becomes {Track, 3, false, 12.5}. For press and toggle the value stays 0.
    auto ok = [](const char* name, QByteArray text, TClientMessage m) {
        QTest::newRow(name) << text << true << m;
    };
    auto bad = [](const char* name, QByteArray text) {
        QTest::newRow(name) << text << false << TClientMessage{};
    };
    ok("press down", "press 45 1", {TClientMessage::Press, 45, true, 0});
    ok("press up", "press 0 0", {TClientMessage::Press, 0, false, 0});
    ok("toggle on", "toggle 65535 1", {TClientMessage::Toggle, 65535, true, 0});
    ok("track dragging", "track 3 12.5 0", {TClientMessage::Track, 3, false, 12.5});
    ok("track released negative", "track 3 -7 1", {TClientMessage::Track, 3, true, -7});
    ok("track exponent", "track 3 2.5e-3 1", {TClientMessage::Track, 3, true, 0.0025});
    // Together these refused rows fix the grammar. A message has exactly three fields joined by
    // single spaces. The verb is lower case. The index is 0 to 65535 with no leading zero or sign.
    // The flag is only 0 or 1. Nothing may come before or after, not even a newline or NUL.
    bad("empty", "");
    bad("verb only", "press");
    bad("no flag", "press 1");
    bad("flag 2", "press 1 2");
    bad("leading zero", "press 01 1");
    // 65536 is one past 65535, the index accepted in "toggle on". The six-digit row is refused for
    // the same reason.
    bad("index too big", "press 65536 1");
    bad("index six digits", "press 100000 1");
    bad("negative index", "press -1 1");
    bad("upper case verb", "PRESS 1 1");
    bad("double space", "press  1 1");
    bad("trailing space", "press 1 1 ");
    bad("leading space", " press 1 1");
    bad("newline", "press 1 1\n");
    bad("nul inside", QByteArray("press 1\0 1", 10));
    bad("extra field", "toggle 1 1 1");
    bad("track without flag", "track 1 1.5");
    // A track value must be a finite plain decimal. nan, inf, 1e999 (which overflows to infinity),
    // hex, a bare trailing dot, a decimal comma and a 33-digit number are all refused, while "-7"
    // and "2.5e-3" above are accepted.
    bad("track nan", "track 1 nan 1");
    bad("track inf", "track 1 inf 1");
    bad("track overflow", "track 1 1e999 1");
    bad("track hex", "track 1 0x10 1");
    bad("track bare dot", "track 1 1. 1");
    bad("track comma", "track 1 1,5 1");
    bad("track long number", "track 1 " + QByteArray(33, '1') + " 1");
    bad("unknown verb", "write 1 1");
    bad("json", R"({"t":"press","i":1})");
    // This text is longer than MaxClientMessage bytes.
    bad("over 4 KiB", "press 1 1" + QByteArray(MaxClientMessage, ' '));
}

// The parsed message is compared only when a result is expected, because dereferencing an empty
// optional is undefined.
void TestWebParsers::clientMessage()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(TClientMessage, expected);
    const auto m = ParseClientMessage(text);
    QCOMPARE(m.has_value(), valid);
    if (valid) QCOMPARE(*m, expected);
}

// These values stress number formatting. 1.0/3.0 needs every significant digit to survive, the
// tiny negative keeps 17 significant digits near the bottom of the double range, and the large
// value is the biggest finite float held as a double.
void TestWebParsers::clientMessageRoundTrip_data()
{
    QTest::addColumn<TClientMessage>("message");
    QTest::newRow("press") << TClientMessage{TClientMessage::Press, 7, true, 0};
    QTest::newRow("toggle off") << TClientMessage{TClientMessage::Toggle, 65535, false, 0};
    QTest::newRow("track third") << TClientMessage{TClientMessage::Track, 2, true, 1.0 / 3.0};
    QTest::newRow("track tiny negative") << TClientMessage{TClientMessage::Track, 2, false, -1.2345678901234567e-300};
    QTest::newRow("track large") << TClientMessage{TClientMessage::Track, 2, false, 3.4028234663852886e38};
}

// QCOMPARE on the whole struct means that any digit lost by FormatClientMessage fails the row.
// QVERIFY2 prints the formatted text if the parser refuses its own output.
void TestWebParsers::clientMessageRoundTrip()
{
    QFETCH(TClientMessage, message);
    const QByteArray text = FormatClientMessage(message);
    const auto back = ParseClientMessage(text);
    QVERIFY2(back.has_value(), text.constData());
    QCOMPARE(*back, message);
}

void TestWebParsers::httpHead_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("result");
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("query");
    // The enum travels through an int column, so no metatype is needed for THeadResult. The
    // one-letter aliases keep each row on one line.
    const int C = int(THeadResult::Complete), I = int(THeadResult::Incomplete),
              M = int(THeadResult::Malformed), L = int(THeadResult::TooLarge);
    // The request target is split at '?': "/?token=abc" gives path "/" and query "token=abc". With
    // no '?', the query is empty.
    QTest::newRow("page") << QByteArray("GET /?token=abc HTTP/1.1\r\nHost: x:8080\r\n\r\n") << C
                          << QByteArray("/") << QByteArray("token=abc");
    QTest::newRow("no headers") << QByteArray("GET /page.js HTTP/1.0\r\n\r\n") << C << QByteArray("/page.js") << QByteArray();
    QTest::newRow("body follows") << QByteArray("GET / HTTP/1.1\r\nA: b\r\n\r\nrest") << C << QByteArray("/") << QByteArray();
    // Incomplete means the blank line that ends the head has not arrived yet, so more bytes could
    // still make the head whole.
    QTest::newRow("incomplete") << QByteArray("GET / HTTP/1.1\r\nHost: x") << I << QByteArray() << QByteArray();
    QTest::newRow("http 2") << QByteArray("GET / HTTP/2\r\n\r\n") << M << QByteArray() << QByteArray();
    QTest::newRow("absolute target") << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n") << M << QByteArray() << QByteArray();
    QTest::newRow("three spaces") << QByteArray("GET / x HTTP/1.1\r\n\r\n") << M << QByteArray() << QByteArray();
    QTest::newRow("header without colon") << QByteArray("GET / HTTP/1.1\r\nHost\r\n\r\n") << M << QByteArray() << QByteArray();
    QTest::newRow("space in header name") << QByteArray("GET / HTTP/1.1\r\nHo st: x\r\n\r\n") << M << QByteArray() << QByteArray();
    QTest::newRow("control in value") << QByteArray("GET / HTTP/1.1\r\nHost: \x01\r\n\r\n") << M << QByteArray() << QByteArray();
    // Bare LF never ends the head: only CRLF CRLF does. So this row stays Incomplete, not
    // Malformed.
    QTest::newRow("bare LF") << QByteArray("GET / HTTP/1.1\nHost: x\n\n") << I << QByteArray() << QByteArray();
    // 8200 bytes with no end pass the size bound. The reader gives up with TooLarge instead of
    // waiting forever for a terminator.
    QTest::newRow("8 KiB without end") << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(8200, 'a')) << L
                                       << QByteArray() << QByteArray();
    QByteArray many("GET / HTTP/1.1\r\n");
    // MaxHeaders + 1 header lines. The head is complete and small, yet the count alone makes it
    // TooLarge.
    for (int i = 0; i < THttpHead::MaxHeaders + 1; ++i) many += "X" + QByteArray::number(i) + ": y\r\n";
    QTest::newRow("65 headers") << many + "\r\n" << L << QByteArray() << QByteArray();
}

// On Complete, length covers the head up to and including the final CRLF CRLF. Checking its last
// four bytes shows that length stops there, so "rest" in the "body follows" row is not counted.
void TestWebParsers::httpHead()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, result);
    THttpHead head;
    qsizetype length = 0;
    QCOMPARE(int(ParseHttpHead(bytes, head, length)), result);
    if (result == int(THeadResult::Complete)) {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, query);
        QCOMPARE(head.Path, path);
        QCOMPARE(head.Query, query);
        QCOMPARE(bytes.sliced(length - 4, 4), QByteArray("\r\n\r\n"));
    }
}

// Header names match regardless of case ("UPGRADE"). Comma-separated tokens are trimmed and
// compared regardless of case ("WebSocket" matches "websocket"). Query values are percent-decoded
// with '+' turned into a space, so "a%2Bb+c" gives "a+b c".
void TestWebParsers::headFields()
{
    THttpHead head;
    qsizetype length = 0;
    QCOMPARE(ParseHttpHead("GET /ws?as=viewer&token=a%2Bb+c HTTP/1.1\r\nConnection: keep-alive, Upgrade\r\n"
                           "UPGRADE:   WebSocket  \r\nCookie: x=1; pf8080-viewer=tok ; y\r\n\r\n",
                           head, length),
             THeadResult::Complete);
    QVERIFY(head.headerHasToken("connection", "upgrade"));
    QVERIFY(head.headerHasToken("upgrade", "websocket"));
    QVERIFY(!head.headerHasToken("connection", "close"));
    QCOMPARE(QueryField(head.Query, "token"), QByteArray("a+b c"));
    QCOMPARE(QueryField(head.Query, "as"), QByteArray("viewer"));
    // found starts true so the test can show that QueryField clears it when the name is missing.
    bool found = true;
    QCOMPARE(QueryField(head.Query, "missing", &found), QByteArray());
    QVERIFY(!found);
    // The spaces around "tok" are trimmed. The name must match whole: "pf8080" is a prefix of
    // "pf8080-viewer" but finds nothing.
    QCOMPARE(CookieValue(head.header("cookie"), "pf8080-viewer"), QByteArray("tok"));
    QCOMPARE(CookieValue(head.header("cookie"), "pf8080"), QByteArray());
    // A truncated escape stays as it is.
    QCOMPARE(QueryField("token=ab%4", "token"), QByteArray("ab%4"));
}

// Indexing at 23 treats the token as 24 characters. The rows below drop the last character, add
// one, and change the last one. roleOf must reject all three, so it compares length and every
// byte.
void TestWebParsers::tokens()
{
    TWebTokens t;
    const QByteArray op = t.token(TWebRole::Operator), vw = t.token(TWebRole::Viewer);
    QCOMPARE(op.size(), TWebTokens::TokenLength);
    QVERIFY(TWebTokens::WellFormed(op) && TWebTokens::WellFormed(vw));
    QVERIFY(op != vw);
    QCOMPARE(t.roleOf(op), TWebRole::Operator);
    QCOMPARE(t.roleOf(vw), TWebRole::Viewer);
    QCOMPARE(t.roleOf(op.left(23)), TWebRole::None);
    QCOMPARE(t.roleOf(op + 'a'), TWebRole::None);
    QByteArray flipped = op;
    // The replacement letter is chosen to differ from the current one, so the token always changes
    // whichever letter was there.
    flipped[23] = flipped[23] == 'A' ? 'B' : 'A';
    QCOMPARE(t.roleOf(flipped), TWebRole::None);
    QCOMPARE(t.roleOf(""), TWebRole::None);
    // renew replaces the tokens, and the old operator token then maps to no role at all.
    t.renew();
    QVERIFY(t.token(TWebRole::Operator) != op);
    QCOMPARE(t.roleOf(op), TWebRole::None);
    // 144 random bits: a thousand fresh tokens do not repeat.
    QSet<QByteArray> seen;
    // A duplicate would shrink the set below 1000.
    for (int i = 0; i < 1000; ++i) seen.insert(TWebTokens::NewToken());
    QCOMPARE(seen.size(), 1000);
    // SameBytes compares lengths as well as contents, so "abc" and "abcd" differ even though one
    // is a prefix of the other.
    QVERIFY(TWebTokens::SameBytes("abc", "abc"));
    QVERIFY(!TWebTokens::SameBytes("abc", "abd"));
    QVERIFY(!TWebTokens::SameBytes("abc", "abcd"));
}

// Each block opens a fresh QSettings and TWebTokens on the same ini file. QSettings writes pending
// values when it is destroyed at the end of a block, so each later block reads what the earlier
// one stored.
void TestWebParsers::tokensPersist()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("web.ini"));
    QByteArray op;
    {
        QSettings s(file, QSettings::IniFormat);
        TWebTokens t(&s);
        op = t.token(TWebRole::Operator);
    }
    {
        QSettings s(file, QSettings::IniFormat);
        TWebTokens t(&s);
        QCOMPARE(t.token(TWebRole::Operator), op); // a bookmark keeps working
        t.renew();
    }
    {
        QSettings s(file, QSettings::IniFormat);
        TWebTokens t(&s);
        QVERIFY(t.token(TWebRole::Operator) != op); // New links are remembered too
        // Stores a value under ViewerKey that is not well formed. The final TWebTokens must notice
        // this and put a well-formed token in its place.
        s.setValue(TWebTokens::ViewerKey, QStringLiteral("short"));
    }
    QSettings s(file, QSettings::IniFormat);
    TWebTokens t(&s);
    QVERIFY(TWebTokens::WellFormed(t.token(TWebRole::Viewer))); // a damaged token is replaced
}

void TestWebParsers::fuzzSmoke_data()
{
    // The "random" row has an empty seed, so mutation starts from nothing rather than from a valid
    // message or head.
    QTest::addColumn<QByteArray>("seed");
    QTest::newRow("press") << QByteArray("press 45 1");
    QTest::newRow("track") << QByteArray("track 3 -12.5e2 0");
    QTest::newRow("upgrade head") << QByteArray("GET /ws?as=operator&token=AAAAAAAAAAAAAAAAAAAAAAAA HTTP/1.1\r\n"
                                                "Host: 10.0.0.1:8080\r\nUpgrade: websocket\r\n"
                                                "Cookie: pf8080-operator=x; a=b\r\n\r\n");
    QTest::newRow("random") << QByteArray();
}

void TestWebParsers::fuzzSmoke()
{
    QFETCH(QByteArray, seed);
    // FirstRefusedInput returns the first generated input that WebFuzzOne refuses, or nothing. The
    // input is printed as hex so that binary bytes show up in the failure message.
    const auto refused = FirstRefusedInput(WebFuzzOne, seed, 20261213, 5000);
    QVERIFY2(!refused, refused ? refused->toHex().constData() : "");
}

QTEST_GUILESS_MAIN(TestWebParsers)
#include "tst_webparsers.moc"
