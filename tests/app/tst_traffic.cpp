// The traffic view and log: the rows of a scripted play session over the fake network (a
// readback, its resend, the reply, a write, an ignored datagram of each reason and a value
// that cannot be converted), the ring's bounds and what the view shows of it, the filter, the
// JSON lines of the log, and where the drawer is opened from.

#include "app/MainForm.h"
#include "app/SettingsPage.h"
#include "app/TrafficMonitor.h"
#include "app/TrafficPage.h"
#include "comms/DiscoveryDatagram.h"
#include "comms/LinkFrame.h"
#include "comms/PayloadRecord.h"
#include "common/MainFormHome.h"

#include "app/LibraryFlows.h"

#include "app/TrafficLogWriter.h"

#include <QBuffer>
#include <QClipboard>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <fcntl.h>
#include <future>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <QGraphicsWidget>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>

namespace {

// Drives the traffic monitor, its table model, the drawer page that shows them and the log writer
// under Qt Test, checking rows, counters, model signals, log bytes and screen pixels. Session
// builds a full main form over the fake network and advances it only by ticking Timer1 by hand, so
// each test decides exactly when datagrams go out. LoneDrawer puts a page over a bare monitor fed
// with synthetic events whose message numbers follow the monitor's sequence. ModelSignals records
// what the model tells its views, and ScreenDiffersFromRepaint compares a widget on screen with a
// fresh paint of it. The log tests use POSIX pipes, FIFOs, dup2 and /dev/full.
const QString UnitAddr = QStringLiteral("10.231.0.2");
const QString UnitSerial = QStringLiteral("05-00000007");

// Builds a control record of the given kind at x, always 20 down and 80 by 60, bound by id and
// num; the session's two controls, at x 20 and 120, span 20..100 and 120..200, so they do not
// overlap.
TControlRec Bound(quint8 kind, char id, int num, float x)
{
    TControlRec r;
    InitControlRec(r);
    r.CompType = kind;
    r.X = x;
    r.Y = 20;
    r.width = 80;
    r.height = 60;
    r.VarID = quint8(id);
    r.VarNum = quint8(num);
    r.VarIndex = 255;
    return r;
}

// Appends the checksum text of the body's byte sum, so a frame whose inside was altered gets a
// matching checksum again and is rejected only for what was altered.
QByteArray WithChecksum(QByteArray body)
{
    return body + LinkChecksumText(LinkByteSum(body));
}

// A frame as a unit sends it, numbered num, carrying payload.
QByteArray Frame(qint32 num, const QByteArray& payload)
{
    // Every unit frame here carries the same hardware address, so frames differ only in number and
    // payload; the ignored-datagram test builds its broken frames from one of these.
    return BuildLinkFrame(u"00:04:A3:11:22:33", num, QByteArrayView(payload));
}

// Message and Resend events go out, every other kind comes in; the bytes are size copies of 'x',
// so only their count matters, which is what the ring's byte budget and the log's len field see;
// the peer is always the unit on LinkPort.
TTrafficEvent Event(TTrafficKind kind, int size, TTrafficIgnored why = TTrafficIgnored::None)
{
    TTrafficEvent e;
    e.Dir = kind == TTrafficKind::Message || kind == TTrafficKind::Resend ? TTrafficDir::Tx : TTrafficDir::Rx;
    e.Kind = kind;
    e.Ignored = why;
    e.Bytes = QByteArray(size, 'x');
    e.Peer = TIpv4Address::fromString(UnitAddr);
    e.PeerPort = LinkPort;
    return e;
}

// A design-mode window with a push button (U3) and an LED (U10), the unit 05-00000007 in the
// table as the target, played with Test; Timer1 is ticked by hand.
struct Session
{
    // Owns the fake network, dialogs and folders the form is made from; Home.Net is the network
    // whose Comms and Link the session drives.
    TMainFormHome Home;
    std::unique_ptr<TMainForm> Form;

    // Order matters: the discovery reply puts the unit in the table before its serial is typed as
    // the target, and only then does the Test click start play; stopping Timer1 afterwards leaves
    // tick() as the only thing that advances the link, so the number of frames sent at any point
    // is set by the test.
    void start()
    {
        Home.Enter();
        Form = Home.Make();
        Form->show();
        Form->CreateControl(Bound(otButton, 'U', 3, 20));
        Form->CreateControl(Bound(otLED, 'U', 10, 120));
        TVexloUnitIdentity unit;
        unit.DevNo = 5;
        unit.SerialNo = 7;
        unit.NetBiosName = "PUMPROOM";
        unit.IPv4 = {10, 231, 0, 2};
        Home.Net->Comms->DiscoveryDatagramReceived(EncodeDiscoveryReply(unit), TIpv4Address::fromString(UnitAddr), DiscoveryPort);
        Form->Settings()->TargetDeviceSerialNumber->setText(UnitSerial);
        QTest::mouseClick(Form->TestButton(), Qt::LeftButton);
        Form->Timer1().stop();
    }
    // Sent lists every frame the form put out, and Receiver is how received frames reach the form.
    RecordingLinkTransport& link() { return Home.Net->Link; }
    void tick(int n = 1)
    {
        for (int i = 0; i < n; ++i)
            Form->Timer1Timer();
    }
    // Ticks until count frames have been sent, at most 200 ticks so a link that never sends fails
    // the check instead of looping; returns whether count was reached.
    bool tickUntilSent(int count)
    {
        for (int i = 0; i < 200 && link().Sent.size() < count; ++i)
            tick();
        return link().Sent.size() >= count;
    }
    // The number of the message at the head of the link's queue, the one awaiting an answer; the
    // queue must not be empty when this is called.
    qint32 inFlight() const { return Form->Link().queue().front().MsgNum; }
    // Delivers a datagram as if it came from the given address on LinkPort; only the
    // not-from-the-target case passes another address.
    void receive(const QByteArray& datagram, const QString& from = UnitAddr)
    {
        link().Receiver(datagram, TIpv4Address::fromString(from), LinkPort);
    }
    // The view's rows as "kind|msg|content".
    QStringList rows()
    {
        // sync() first takes into the model every event the monitor recorded since the last sync;
        // without it the rows would lag behind the session.
        TTrafficModel* m = Form->TrafficPage()->Model();
        m->sync();
        QStringList out;
        for (int r = 0; r < m->rowCount(); ++r)
            out << m->index(r, TTrafficModel::ColKind).data().toString() + u'|'
                       + m->index(r, TTrafficModel::ColMsg).data().toString() + u'|'
                       + m->index(r, TTrafficModel::ColContent).data().toString();
        return out;
    }
};

// A Traffic drawer on a window of its own over a monitor fed by hand: message datagrams
// numbered by their place in the stream, every third one a resend, so rows differ.
struct LoneDrawer
{
    // Members are destroyed in reverse order, so Window, which owns Page, goes before Monitor,
    // which the page reads until its end.
    TTrafficMonitor Monitor;
    QWidget Window;
    // Owned by Window as its parent; kept only to reach the page.
    TTrafficPage* Page = nullptr;

    explicit LoneDrawer(int capacity = TTrafficMonitor::DefaultCapacity)
    {
        // A zero slide makes open() and close() take effect at once, with no animation to wait
        // for.
        Drawer::setSlideMilliseconds(0);
        Monitor.setCapacity(capacity);
        Window.resize(700, 500);
        Page = new TTrafficPage(Monitor, &Window);
        Window.show();
    }
    void feed(int n)
    {
        for (int i = 0; i < n; ++i) {
            // endSeq() counts every event the monitor has taken, kept or not, so numbers keep
            // rising across calls and after clear(); after feed(5), the next call starts at 5.
            const int num = int(Monitor.endSeq());
            // Numbers 2, 5, 8 and so on become resends, and sizes run 40 to 46, so neighbouring
            // rows differ in kind and length.
            TTrafficEvent e = Event(num % 3 == 2 ? TTrafficKind::Resend : TTrafficKind::Message, 40 + num % 7);
            e.MsgNum = num;
            Monitor.datagram(e);
        }
    }
    // Reads through the proxy, so proxyRow counts only the rows that pass the filter.
    int msgAt(int proxyRow) const
    {
        return Page->Proxy()->index(proxyRow, TTrafficModel::ColMsg).data().toInt();
    }
};

// What the model told its views, one line a signal.
struct ModelSignals
{
    // One entry per signal in the order received, such as "removed 0-2" then "inserted 12-19";
    // dataChanged, modelReset and layoutChanged show as bare words, so a test comparing Seen also
    // proves none of them came.
    QStringList Seen;
    explicit ModelSignals(QAbstractItemModel* m)
    {
        QObject::connect(m, &QAbstractItemModel::rowsInserted, m, [this](const QModelIndex&, int a, int b) {
            Seen << QStringLiteral("inserted %1-%2").arg(a).arg(b);
        });
        QObject::connect(m, &QAbstractItemModel::rowsRemoved, m, [this](const QModelIndex&, int a, int b) {
            Seen << QStringLiteral("removed %1-%2").arg(a).arg(b);
        });
        QObject::connect(m, &QAbstractItemModel::modelReset, m, [this] { Seen << QStringLiteral("reset"); });
        QObject::connect(m, &QAbstractItemModel::layoutChanged, m, [this] { Seen << QStringLiteral("layout"); });
        QObject::connect(m, &QAbstractItemModel::dataChanged, m, [this] { Seen << QStringLiteral("data"); });
    }
};

// The table's viewport as the window shows it, against the same viewport painted afresh: rows
// taken in without repainting the rows already shown must leave no stale pixels.
// Whether the widget on screen differs from a fresh paint of it (the table's rows, its scroll
// bar).
QString ScreenDiffersFromRepaint(QWidget* port)
{
    // Returns an empty string when screen and fresh paint match, else the sizes or the first
    // differing pixel; the screen grab shows what earlier partial paints left, while grab()
    // renders the widget anew.
    QTest::qWait(50); // the view's delayed layout, then the paint it asks for
    // grabWindow takes coordinates in the top-level window, so the widget's origin is mapped there
    // first.
    const QPoint at = port->mapTo(port->window(), QPoint(0, 0));
    const QImage shown = port->screen()
                             ->grabWindow(port->window()->winId(), at.x(), at.y(), port->width(), port->height())
                             .toImage()
                             .convertToFormat(QImage::Format_RGB32);
    const QImage fresh = port->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Sizes are compared first so the pixel loop never reads past either image.
    if (shown.size() != fresh.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(shown.width()).arg(shown.height()).arg(fresh.width()).arg(fresh.height());
    for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
            if (shown.pixel(x, y) != fresh.pixel(x, y))
                return QStringLiteral("first difference at %1,%2").arg(x).arg(y);
    return {};
}

} // namespace

// Each slot is one test; each _data slot gives QTest the rows its namesake runs once per row.
class TestTraffic : public QObject
{
    Q_OBJECT

private slots:
    void scriptedSessionRows();
    void ignoredDatagramShowsItsReason_data();
    void ignoredDatagramShowsItsReason();
    void ringKeepsItsBounds_data();
    void ringKeepsItsBounds();
    void viewFollowsTheRingAsRowsFallOut();
    void filterKeepsMatchingRows_data();
    void filterKeepsMatchingRows();
    void pauseHoldsTheRowsAndClearEmptiesThem();
    void logHoldsOneJsonLinePerDatagram();
    void logNeverWaitsForAStalledReader();
    void logToAFullDeviceSaysSoOnce();
    void logFileOpensWithoutWaiting_data();
    void logFileOpensWithoutWaiting();
    void drawerOpensInEveryMode_data();
    void drawerOpensInEveryMode();
    void newRowsComeInOneBatch_data();
    void newRowsComeInOneBatch();
    void closedDrawerMakesNoModelSignals();
    void rowsTakenInPaintAsARepaint_data();
    void rowsTakenInPaintAsARepaint();
    void countersShowWholeAtAnyWidth_data();
    void countersShowWholeAtAnyWidth();
    void countersAreSelectedAndCopied();
    void scrollBarRepaintsOnlyWhenItsHandleMoves_data();
    void scrollBarRepaintsOnlyWhenItsHandleMoves();
};

// One readback goes out, is resent after ResendTicks silent ticks (2 frames), and is answered; a
// write then goes out (3 frames) and its reply carries text the LED cannot take. The counters then
// read 2 sent, the resend being counted apart as Resent 1, and 2 acknowledged because both replies
// matched a message in flight.
void TestTraffic::scriptedSessionRows()
{
    Session s;
    s.start();
    QVERIFY(s.tickUntilSent(1)); // the readback request
    const qint32 readback = s.inFlight();
    s.tick(TTargetLink::ResendTicks); // no answer: sent again
    QCOMPARE(s.link().Sent.size(), 2);
    // The reply echoes the readback's number with record 1 set to 1, which the expected rows show
    // reaching U10, the LED.
    s.receive(Frame(readback, EncodePayloadRecord(1, u"1").toLatin1()));
    // queueMessage returns the number the write goes out under, which its reply must echo.
    const qint32 write = s.Form->Link().queueMessage(EncodePayloadRecord(0, u"U3=1"), true);
    s.tick();
    QCOMPARE(s.link().Sent.size(), 3);
    s.receive(Frame(write, EncodePayloadRecord(1, u"on").toLatin1())); // the LED wants a number

    const QStringList rows = s.rows();
    // At least the five play rows; discovery rows come before them.
    QVERIFY(rows.size() >= 5);
    // Before play: the discovery request of the new APP and the unit's reply.
    QVERIFY2(rows.filter(QRegularExpression("^discovery request\\|\\|who is there\\? \\(host 10.231.0.1\\)$")).size() >= 1,
             qPrintable(rows.join('\n')));
    QVERIFY(rows.contains("discovery reply||Sn 05-00000007 \"PUMPROOM\" at 10.231.0.2"));
    const QString led = QStringLiteral("(LED %1)").arg(s.Form->DesignControlList().at(1)->objectName());
    const QString button = QStringLiteral("(Button %1)").arg(s.Form->DesignControlList().at(0)->objectName());
    const QStringList expected = {
        QStringLiteral("message|%1|0 \u2192 U3 %2, 1 \u2192 U10 %3").arg(readback).arg(button, led),
        QStringLiteral("resend|%1|0 \u2192 U3 %2, 1 \u2192 U10 %3").arg(readback).arg(button, led),
        QStringLiteral("reply|%1|1 \u2192 U10=1 %2").arg(readback).arg(led),
        QStringLiteral("message|%1|0 \u2192 U3=1 %2").arg(write).arg(button),
        QStringLiteral("reply|%1|1 \u2192 U10=on %2 value that cannot be converted").arg(write).arg(led),
    };
    // Only the tail is compared, since the number of discovery rows ahead of play is not set by
    // this test.
    QCOMPARE(rows.mid(rows.size() - expected.size()), expected);

    const TTrafficCounters& c = s.Form->Traffic().counters();
    QCOMPARE(c.Sent, quint64(2));
    QCOMPARE(c.Resent, quint64(1));
    QCOMPARE(c.Acknowledged, quint64(2));
    QCOMPARE(c.ReadbackReplies, quint64(1));
    QCOMPARE(c.Unconvertible, quint64(1));
    const QString counters = s.Form->TrafficPage()->countersText();
    QVERIFY2(counters.startsWith("Messages sent 2, resent 1, acknowledged 2."), qPrintable(counters));
    QVERIFY2(counters.contains("values that cannot be converted 1"), qPrintable(counters));
}

void TestTraffic::ignoredDatagramShowsItsReason_data()
{
    // Rows must keep this order: the test turns kind into a reason as kind + TooShort, taking the
    // five reasons from TooShort on as consecutive in this order. The first three expect an empty
    // message column, the last two the number and the LED label.
    QTest::addColumn<int>("kind"); // 0 too short, 1 bad checksum, 2 bad number, 3 other host, 4 stale
    QTest::addColumn<QString>("row");
    QTest::newRow("too short") << 0 << "ignored: too short||too short";
    QTest::newRow("bad checksum") << 1 << "ignored: bad checksum||bad checksum";
    QTest::newRow("bad number") << 2 << "ignored: bad message number||bad message number";
    QTest::newRow("not from the target") << 3 << "ignored: not from the target|%1|not from the target: 1 \u2192 U10=1 %2";
    QTest::newRow("unexpected number") << 4 << "ignored: unexpected number|%1|unexpected number: 1 \u2192 U10=1 %2";
}

void TestTraffic::ignoredDatagramShowsItsReason()
{
    QFETCH(int, kind);
    QFETCH(QString, row);
    Session s;
    s.start();
    QVERIFY(s.tickUntilSent(1));
    const qint32 num = s.inFlight();
    const QByteArray good = Frame(num, EncodePayloadRecord(1, u"1").toLatin1());
    QByteArray bad;
    QString from = UnitAddr;
    qint32 shownNum = num;
    switch (kind) {
    // One character under the minimum frame length.
    case 0: bad = good.left(LinkMinFrameLength - 1); break;
    // Changes the frame's last character to '1' if it was '0', else to '0', which breaks the
    // checksum and nothing else.
    case 1: bad = good; bad[bad.size() - 1] = bad.at(bad.size() - 1) == '0' ? '1' : '0'; break;
    // Puts letters in the six characters at LinkMsgNumOffset and drops the last four (the kept
    // length is size - offset - 6 - 4), then appends a matching checksum, so the frame checks out
    // but its number cannot be read.
    case 2: bad = WithChecksum(good.left(LinkMsgNumOffset) + "ZZZZZZ" + good.mid(LinkMsgNumOffset + 6, good.size() - LinkMsgNumOffset - 10)); break;
    // The good frame, but from an address that is not the target's.
    case 3: bad = good; from = QStringLiteral("10.231.0.9"); break;
    // A well-formed reply, seven past the number in flight.
    case 4: shownNum = num + 7; bad = Frame(shownNum, EncodePayloadRecord(1, u"1").toLatin1()); break;
    }
    s.receive(bad, from);
    const QStringList rows = s.rows();
    const QString led = QStringLiteral("(LED %1)").arg(s.Form->DesignControlList().at(1)->objectName());
    QCOMPARE(rows.last(), row.contains("%1") ? row.arg(shownNum).arg(led) : row);
    // Not taken: the message is still in flight and no control changed.
    QCOMPARE(s.inFlight(), num);
    // Maps kinds 0..4 onto the reasons from TooShort, in the order the data slot's column note
    // lists them.
    const int reason = kind + int(TTrafficIgnored::TooShort);
    QCOMPARE(s.Form->Traffic().counters().Ignored[reason], quint64(1));
    QVERIFY(s.Form->TrafficPage()->countersText().contains(
        TTrafficMonitor::ignoredText(TTrafficIgnored(reason)) + QStringLiteral(" 1")));
}

void TestTraffic::ringKeepsItsBounds_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<int>("events");
    QTest::addColumn<int>("eventSize");
    QTest::addColumn<int>("kept");
    // 10 050 events into 10 000 rows: the 50 oldest go, so firstSeq is 50 and message numbers run
    // 50..10049. With a 1000-byte budget and 100-byte events only 10 fit; with 50 bytes a 100-byte
    // event alone is over budget, yet the newest one is still kept.
    QTest::newRow("10 000 rows, 10 050 datagrams") << 10000 << TTrafficMonitor::DefaultByteBudget << 10050 << 48 << 10000;
    QTest::newRow("under the bound") << 10000 << TTrafficMonitor::DefaultByteBudget << 9999 << 48 << 9999;
    QTest::newRow("bytes bound first") << 10000 << qint64(1000) << 50 << 100 << 10;
    QTest::newRow("one datagram over the byte bound alone") << 10 << qint64(50) << 3 << 100 << 1;
}

void TestTraffic::ringKeepsItsBounds()
{
    QFETCH(int, rows);
    QFETCH(qint64, bytes);
    QFETCH(int, events);
    QFETCH(int, eventSize);
    QFETCH(int, kept);
    TTrafficMonitor monitor;
    monitor.setCapacity(rows, bytes);
    for (int i = 0; i < events; ++i) {
        TTrafficEvent e = Event(TTrafficKind::Message, eventSize);
        e.MsgNum = i;
        monitor.datagram(e);
    }
    QCOMPARE(monitor.size(), qsizetype(kept));
    // firstSeq is the sequence number of the oldest kept event, which equals the number dropped:
    // 10050 - 10000 = 50.
    QCOMPARE(monitor.firstSeq(), quint64(events - kept));
    // The newest are kept, oldest first.
    QCOMPARE(monitor.at(0).Event.MsgNum, events - kept);
    QCOMPARE(monitor.at(monitor.size() - 1).Event.MsgNum, events - 1);
    // Every event was counted, kept or not.
    QCOMPARE(monitor.counters().Sent, quint64(events));
}

void TestTraffic::viewFollowsTheRingAsRowsFallOut()
{
    TTrafficMonitor monitor;
    monitor.setCapacity(100);
    TTrafficModel model(monitor);
    auto feed = [&](int n) {
        for (int i = 0; i < n; ++i) {
            TTrafficEvent e = Event(TTrafficKind::Message, 42);
            e.MsgNum = int(monitor.endSeq());
            monitor.datagram(e);
        }
    };
    feed(60);
    QVERIFY(model.sync());
    // 60 fit under the bound of 100.
    QCOMPARE(model.rowCount(), 60);
    feed(70); // 30 of the rows shown fall out
    QVERIFY(model.sync());
    QCOMPARE(model.rowCount(), 100);
    // 130 fed, 100 kept: numbers 30..129.
    QCOMPARE(model.index(0, TTrafficModel::ColMsg).data().toInt(), 30);
    QCOMPARE(model.index(99, TTrafficModel::ColMsg).data().toInt(), 129);
    feed(500); // everything shown falls out, and more
    model.sync();
    QCOMPARE(model.rowCount(), 100);
    // 630 fed: numbers 530..629 remain.
    QCOMPARE(model.index(0, TTrafficModel::ColMsg).data().toInt(), 530);
    // sync() returns false when nothing changed since the last sync.
    QVERIFY(!model.sync());
}

void TestTraffic::filterKeepsMatchingRows_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<int>("shown");
    // Seven events are fed: two bad checksums and one too short, so "ignored" matches three; every
    // event has the same peer, so the peer text keeps all seven, and case does not matter.
    QTest::newRow("none") << "" << 7;
    QTest::newRow("a reason") << "bad checksum" << 2;
    QTest::newRow("any case") << "BAD CHECKSUM" << 2;
    QTest::newRow("a kind") << "resend" << 1;
    QTest::newRow("every ignored") << "ignored" << 3;
    QTest::newRow("a peer") << "10.231.0.2:30302" << 7;
    QTest::newRow("nothing") << "no such text" << 0;
}

void TestTraffic::filterKeepsMatchingRows()
{
    QFETCH(QString, filter);
    QFETCH(int, shown);
    TMainFormHome home;
    home.Enter();
    auto form = home.Make();
    TTrafficMonitor& monitor = form->Traffic();
    // Clears first so only the seven events below are counted, whatever the form recorded while it
    // was made.
    monitor.clear();
    for (const TTrafficEvent& e :
         {Event(TTrafficKind::Message, 42), Event(TTrafficKind::Resend, 42), Event(TTrafficKind::Reply, 42),
          Event(TTrafficKind::Ignored, 42, TTrafficIgnored::BadChecksum),
          Event(TTrafficKind::Ignored, 42, TTrafficIgnored::BadChecksum),
          Event(TTrafficKind::Ignored, 30, TTrafficIgnored::TooShort), Event(TTrafficKind::Message, 42)})
        monitor.datagram(e);
    TTrafficPage* page = form->TrafficPage();
    page->open();
    // refresh() brings the seven rows into the model before the filter is typed.
    page->refresh();
    QTest::keyClicks(page->Filter, filter);
    // The table's model is the filter proxy, so its row count is what passes the filter.
    QCOMPARE(page->Table->model()->rowCount(), shown);
    page->Filter->clear();
    // Emptying the filter brings every row back.
    QCOMPARE(page->Table->model()->rowCount(), 7);
}

void TestTraffic::pauseHoldsTheRowsAndClearEmptiesThem()
{
    TMainFormHome home;
    home.Enter();
    auto form = home.Make();
    TTrafficPage* page = form->TrafficPage();
    page->open();
    form->Traffic().datagram(Event(TTrafficKind::Message, 42));
    page->refresh();
    const int before = page->Model()->rowCount();
    QVERIFY(before >= 1);
    QTest::mouseClick(page->PauseButton, Qt::LeftButton);
    QVERIFY(page->PauseButton->isChecked());
    form->Traffic().datagram(Event(TTrafficKind::Message, 42));
    page->refresh();
    // While paused, refresh() leaves the rows as they were.
    QCOMPARE(page->Model()->rowCount(), before);
    QTest::mouseClick(page->PauseButton, Qt::LeftButton); // resume takes the rows in
    QCOMPARE(page->Model()->rowCount(), before + 1);
    // Paused while the ring turns over: rows whose datagrams are gone leave the view instead
    // of staying as blank lines; none is added.
    form->Traffic().setCapacity(before + 1);
    QTest::mouseClick(page->PauseButton, Qt::LeftButton);
    for (int i = 0; i < before; ++i)
        form->Traffic().datagram(Event(TTrafficKind::Reply, 42));
    page->refresh();
    QCOMPARE(page->Model()->rowCount(), 1);
    QVERIFY(!page->Model()->index(0, TTrafficModel::ColKind).data().toString().isEmpty());
    QTest::mouseClick(page->PauseButton, Qt::LeftButton);
    // Clear empties both the view and the monitor; the datagram after it shows again, so clearing
    // does not stop intake.
    QTest::mouseClick(page->ClearButton, Qt::LeftButton);
    QCOMPARE(page->Model()->rowCount(), 0);
    QCOMPARE(form->Traffic().size(), qsizetype(0));
    form->Traffic().datagram(Event(TTrafficKind::Reply, 42));
    page->refresh();
    QCOMPARE(page->Model()->rowCount(), 1);
}

void TestTraffic::logHoldsOneJsonLinePerDatagram()
{
    // The log goes to an in-memory buffer, read back afterwards with data().
    QBuffer log;
    QVERIFY(log.open(QIODevice::WriteOnly));
    Session s;
    s.start();
    // The log is opened after start(), so discovery traffic before it is not written; the three
    // lines are the readback, the short frame and the reply.
    s.Form->Traffic().openLog(&log);
    QVERIFY(s.tickUntilSent(1));
    const QByteArray sent = s.link().Sent.last().data;
    const qint32 num = s.inFlight();
    const QByteArray reply = Frame(num, EncodePayloadRecord(1, u"1").toLatin1());
    s.receive(reply.left(30)); // too short
    s.receive(reply);
    const QList<QByteArray> lines = log.data().split('\n');
    QCOMPARE(lines.size(), 4); // three lines and the empty rest after the last newline
    QVERIFY(lines.last().isEmpty());
    QList<QJsonObject> o;
    for (int i = 0; i < 3; ++i) {
        QJsonParseError error{};
        o << QJsonDocument::fromJson(lines[i], &error).object();
        QVERIFY2(error.error == QJsonParseError::NoError, lines[i].constData());
    }
    QCOMPARE(o[0]["dir"].toString(), "tx");
    QCOMPARE(o[0]["peer"].toString(), "10.231.0.2:30302");
    QCOMPARE(o[0]["kind"].toString(), "message");
    QCOMPARE(o[0]["msg"].toInt(), num);
    QCOMPARE(o[0]["len"].toInt(), sent.size());
    QCOMPARE(QByteArray::fromHex(o[0]["hex"].toString().toLatin1()), sent);
    // Record 1 of the outgoing readback names U10, the LED.
    QCOMPARE(o[0]["records"].toArray().at(1).toObject()["text"].toString(), "U10");
    QCOMPARE(o[1]["kind"].toString(), "ignored");
    QCOMPARE(o[1]["ignored"].toString(), "too short");
    QCOMPARE(QByteArray::fromHex(o[1]["hex"].toString().toLatin1()), reply.left(30));
    QCOMPARE(o[2]["dir"].toString(), "rx");
    QCOMPARE(o[2]["kind"].toString(), "reply");
    QCOMPARE(QByteArray::fromHex(o[2]["hex"].toString().toLatin1()), reply);
    const QJsonObject rec = o[2]["records"].toArray().at(0).toObject();
    QCOMPARE(rec["index"].toInt(), 1);
    QCOMPARE(rec["text"].toString(), "1");
    QCOMPARE(rec["ref"].toString(), "U10");
    QCOMPARE(rec["control"].toString(), s.Form->DesignControlList().at(1)->objectName());
    // Timestamps do not go back between the first and last line.
    QVERIFY(o[2]["t"].toDouble() >= o[0]["t"].toDouble());
}

// A log into a pipe nobody reads: the datagrams keep coming (the GUI thread never waits for
// write()), lines beyond the queue are dropped and counted, and once a reader comes every line
// it gets is whole.
void TestTraffic::logNeverWaitsForAStalledReader()
{
    // Pushing twice MaxQueuedLines of 1000-byte events with no reader must drop at least half the
    // queue's worth; the pipe's own buffer and the writer's progress decide the exact count, so
    // only a lower bound is checked.
    int fds[2];
    QVERIFY(::pipe(fds) == 0);
    QFile writeEnd;
    // Unbuffered, so each write goes straight to the pipe; AutoCloseHandle makes close() release
    // the write end, which is what later gives the reader end of file.
    QVERIFY(writeEnd.open(fds[1], QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle));
    auto monitor = std::make_unique<TTrafficMonitor>();
    monitor->openLog(&writeEnd);
    const int pushed = 2 * TTrafficLogWriter::MaxQueuedLines;
    for (int i = 0; i < pushed; ++i)
        monitor->datagram(Event(TTrafficKind::Message, 1000));
    const quint64 dropped = monitor->counters().LogDropped;
    QVERIFY2(dropped >= quint64(TTrafficLogWriter::MaxQueuedLines / 2), qPrintable(QString::number(dropped)));
    QCOMPARE(monitor->size(), qsizetype(pushed)); // every datagram still reached the monitor
    for (int i = 0; i < 10; ++i)
        monitor->datagram(Event(TTrafficKind::Reply, 1000));
    QCOMPARE(monitor->counters().LogDropped, dropped + 10); // still stalled: still counted

    // A reader at last: what is queued arrives, whole lines only.
    QByteArray got;
    // Reads until read() returns 0, which happens only once every write end is closed, so the
    // thread ends after writeEnd.close().
    std::thread reader([&got, fd = fds[0]] {
        char buf[65536];
        for (ssize_t n; (n = ::read(fd, buf, sizeof buf)) > 0;) got.append(buf, n);
    });
    // Waits up to 60 s for the queued lines to reach the pipe.
    QVERIFY(monitor->flushLog(60000));
    // The monitor goes before the write end is closed, so nothing writes to a closed device;
    // closing then gives the reader end of file and join() returns.
    monitor.reset();
    writeEnd.close();
    reader.join();
    ::close(fds[0]);
    QVERIFY(got.endsWith('\n'));
    const QList<QByteArray> lines = got.chopped(1).split('\n');
    // Every line pushed is either in the pipe or counted dropped: lines read plus dropped equals
    // all pushed.
    QCOMPARE(quint64(lines.size()) + dropped + 10, quint64(pushed + 10));
    for (const QByteArray& line : {lines.first(), lines.last()}) {
        QJsonParseError error{};
        QJsonDocument::fromJson(line, &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
    }
}

void TestTraffic::logToAFullDeviceSaysSoOnce()
{
    // Every write to /dev/full fails with no space, so each line is dropped.
    QFile full(QStringLiteral("/dev/full"));
    if (!full.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) QSKIP("no /dev/full here");
    QTemporaryFile errors;
    QVERIFY(errors.open());
    // Descriptor 2 is pointed at a temporary file while the monitor lives and restored afterwards,
    // so its message can be read back.
    const int savedStderr = ::dup(2);
    ::dup2(errors.handle(), 2);
    {
        TTrafficMonitor monitor;
        monitor.openLog(&full);
        monitor.datagram(Event(TTrafficKind::Message, 10));
        // flushLog returns true here although the write failed: the queue is empty, the line
        // counted as dropped.
        QVERIFY(monitor.flushLog(10000));
        for (int i = 0; i < 5; ++i) monitor.datagram(Event(TTrafficKind::Message, 10));
        QVERIFY(monitor.flushLog(10000));
        // 1 + 5 lines, all dropped; yet the error is printed once, as the comparison below shows.
        QCOMPARE(monitor.counters().LogDropped, quint64(6));
    }
    ::dup2(savedStderr, 2);
    ::close(savedStderr);
    // Back to the start before reading what was written through descriptor 2.
    errors.seek(0);
    QCOMPARE(errors.readAll(), QByteArray("panelforge: the traffic log could not be written: No space left on device\n"));
}

void TestTraffic::logFileOpensWithoutWaiting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("error"); // empty: opens, and the log gets exactly the new lines
    QTest::newRow("new file") << "new" << QString();
    QTest::newRow("old file, emptied first") << "old" << QString();
    QTest::newRow("FIFO nobody reads yet") << "fifo" << QString();
    QTest::newRow("FIFO with a reader") << "fifo, reader" << QString();
    // A directory at the path makes the open fail with the system's text for that error.
    QTest::newRow("a folder") << "folder" << QStringLiteral("Is a directory");
}

// The log's file opens at once whatever the path is (a FIFO's plain open would wait for a
// reader, and the window with it); a reader that comes later gets every line from the first.
void TestTraffic::logFileOpensWithoutWaiting()
{
    // Each kind prepares the path first: a FIFO, a directory, or a file already holding 5000 bytes
    // that must be truncated, since the content read back must equal exactly the three new lines.
    QFETCH(QString, kind);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("traffic.jsonl"));
    const QByteArray name = QFile::encodeName(path);
    if (kind.startsWith(u"fifo")) QVERIFY(::mkfifo(name.constData(), 0600) == 0);
    if (kind == u"folder") QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("traffic.jsonl")));
    if (kind == u"old") {
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(QByteArray(5000, 'o'));
    }
    int reader = -1;
    // O_NONBLOCK lets the read end of a FIFO open without a writer.
    auto openReader = [&] { reader = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); };
    if (kind == u"fifo, reader") openReader();

    QFile log;
    // The open runs on another thread so a blocking open cannot hang the test; after 20 s it
    // counts as having waited.
    auto opening = std::async(std::launch::async, [&] { return OpenTrafficLogFile(log, path); });
    if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        openReader(); // lets the waiting open return before the test ends
        // The future of std::async blocks when destroyed, so the open has to return before the
        // test can fail and leave.
        opening.wait();
        ::close(reader);
        QFAIL("opening the log waited for a reader");
    }
    // OpenTrafficLogFile returns an empty string on success, else the error text.
    QCOMPARE(opening.get(), error);
    if (!error.isEmpty()) return;

    auto monitor = std::make_unique<TTrafficMonitor>();
    monitor->openLog(&log);
    QByteArray expected;
    for (int size : {10, 20, 30}) {
        monitor->datagram(Event(TTrafficKind::Message, size));
        // The expected bytes come from the monitor's own logLine() for each stored entry, so the
        // comparison checks that nothing else reaches the file, before or between them.
        expected += monitor->logLine(monitor->at(monitor->size() - 1));
    }
    QVERIFY(monitor->flushLog(10000));
    QCOMPARE(monitor->counters().LogDropped, quint64(0));
    // Destroying the monitor before reading ends its use of the log.
    monitor.reset();
    QByteArray got;
    if (kind.startsWith(u"fifo")) {
        // With no reader yet, the FIFO's reader opens only now, after every line was flushed: it
        // must still get all three.
        if (reader < 0) openReader();
        QVERIFY(reader >= 0);
        char buf[4096];
        // The reader is non-blocking, so the loop ends when read() returns 0 or -1 once the pipe
        // is empty.
        for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) got.append(buf, n);
        ::close(reader);
    } else {
        // Closed before the path is read back.
        log.close();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        got = f.readAll();
    }
    QCOMPARE(got, expected);
}

void TestTraffic::drawerOpensInEveryMode_data()
{
    QTest::addColumn<QString>("mode");
    QTest::newRow("design") << "design";
    QTest::newRow("test") << "test";
    QTest::newRow("stand-alone") << "stand-alone";
}

void TestTraffic::drawerOpensInEveryMode()
{
    QFETCH(QString, mode);
    TMainFormHome home;
    home.Enter();
    std::unique_ptr<TMainForm> form;
    // An APP named Pumps is saved from a designer, the designer is destroyed and a fresh
    // FakeNetwork made, then a form is built straight from options naming that APP.
    if (mode == "stand-alone") {
        auto designer = home.Make();
        designer->Settings()->CurrentAppName->setText("Pumps");
        designer->Flows().SaveAppButtonClick();
        designer.reset();
        home.Net = std::make_unique<FakeNetwork>();
        TMainForm::Options o;
        o.AppParam = QStringLiteral("Pumps");
        o.Dialogs = &home.Dialogs;
        o.Comms = home.Net->Comms.get();
        o.LinkTransport = &home.Net->Link;
        o.DataFolder = home.DataFolder();
        o.ImportPath = home.Home.path() + "/Downloads";
        o.DesktopFolder = home.Home.path() + "/Desktop";
        form = std::make_unique<TMainForm>(o);
    } else {
        form = home.Make();
    }
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    if (mode == "test")
        QTest::mouseClick(form->TestButton(), Qt::LeftButton);
    TTrafficPage* page = form->TrafficPage();
    QVERIFY(!page->isOpen());
    // Ctrl+T toggles the drawer: the first press opens it, the second closes it.
    QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(page->isOpen());
    QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier);
    QVERIFY(!page->isOpen());
    // From the settings page, which stand-alone mode reaches through the options button.
    if (mode == "stand-alone")
        QTest::mouseClick(form->PlayModeOptionsButton(), Qt::LeftButton);
    else
        form->SettingsPage()->open();
    QVERIFY(form->SettingsPage()->isOpen());
    // The Traffic button must be visible within the settings page itself, whichever way it was
    // opened.
    QVERIFY(form->TrafficButton()->isVisibleTo(form->SettingsPage()));
    QTest::mouseClick(form->TrafficButton(), Qt::LeftButton);
    QVERIFY(page->isOpen());
}

void TestTraffic::newRowsComeInOneBatch_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("first");    // datagrams before the selection
    QTest::addColumn<int>("then");     // datagrams after it
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("seen"); // the model's signals for the second batch
    // Ten rows then five: the five new ones arrive as one insertion at 10-14, not five.
    QTest::newRow("appended") << 100 << 10 << 5 << "" << QStringList{"inserted 10-14"};
    QTest::newRow("appended under a filter") << 100 << 10 << 6 << "resend" << QStringList{"inserted 10-15"};
    // 15 then 8 into 20: 23 fed, numbers 3..22 kept, so rows 0-2 go and, with 12 left, the 8 new
    // rows land at 12-19. The signals are the same under a filter because they come from the
    // model, while the filter acts in the proxy.
    QTest::newRow("ring wraps: the oldest go from the top")
        << 20 << 15 << 8 << "" << QStringList{"removed 0-2", "inserted 12-19"};
    QTest::newRow("ring wraps under a filter")
        << 20 << 15 << 8 << "message" << QStringList{"removed 0-2", "inserted 12-19"};
}

void TestTraffic::newRowsComeInOneBatch()
{
    QFETCH(int, capacity);
    QFETCH(int, first);
    QFETCH(int, then);
    QFETCH(QString, filter);
    QFETCH(QStringList, seen);
    LoneDrawer d(capacity);
    d.feed(first);
    d.Page->open();
    d.Page->Filter->setText(filter);
    // The newest row shown is selected; it stays selected, and in full under the table.
    const int selected = d.Page->Proxy()->rowCount() - 1;
    QVERIFY(selected >= 0);
    const int selectedMsg = d.msgAt(selected);
    d.Page->Table->selectRow(selected);
    const QString detail = d.Page->Detail->text();
    QVERIFY(detail.contains(QStringLiteral("msg %1").arg(selectedMsg)));

    // Signals are recorded only from here, so Seen holds just the second batch.
    ModelSignals model(d.Page->Model());
    d.feed(then);
    d.Page->refresh();
    QCOMPARE(model.Seen, seen);
    // The selection must follow its row through the removal and insertion, still on the same
    // message.
    const QModelIndexList rows = d.Page->Table->selectionModel()->selectedRows();
    QCOMPARE(rows.size(), 1);
    QCOMPARE(d.msgAt(rows.first().row()), selectedMsg);
    QCOMPARE(d.Page->Detail->text(), detail);
    // Every row kept that passes the filter, in the order of the stream, up to the newest.
    QList<int> expected;
    // The oldest kept number is first + then - capacity, or 0 if nothing dropped;
    // kindText(...).contains(filter) mirrors the filter for these two kinds, with an empty filter
    // matching all.
    for (int msg = qMax(0, first + then - capacity); msg < first + then; ++msg)
        if (TTrafficMonitor::kindText(msg % 3 == 2 ? TTrafficKind::Resend : TTrafficKind::Message).contains(filter))
            expected << msg;
    QList<int> shown;
    for (int r = 0; r < d.Page->Proxy()->rowCount(); ++r)
        shown << d.msgAt(r);
    QCOMPARE(shown, expected);
}

void TestTraffic::closedDrawerMakesNoModelSignals()
{
    // Five rows shown, then 30 more wrap the ring while closed (35 fed, 15..34 kept), clear()
    // empties it, and three more get 35, 36, 37, as endSeq keeps counting. Opening must remove the
    // five stale rows and insert the three, one batch each.
    LoneDrawer d(20);
    d.feed(5);
    d.Page->open();
    QCOMPARE(d.Page->Model()->rowCount(), 5);
    d.Page->close();
    ModelSignals model(d.Page->Model());
    d.feed(30); // the ring wraps
    QTest::qWait(1200); // past two refreshes of an open drawer
    d.Monitor.clear();
    d.feed(3);
    QCOMPARE(model.Seen, QStringList());
    // Opening takes in what happened meanwhile: the forgotten rows go, the new ones come.
    d.Page->open();
    QCOMPARE(model.Seen, (QStringList{"removed 0-4", "inserted 0-2"}));
    QCOMPARE(d.msgAt(0), 35);
    QCOMPARE(d.msgAt(2), 37);
}

void TestTraffic::rowsTakenInPaintAsARepaint_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("then");
    QTest::addColumn<bool>("scrolledUp");
    QTest::addColumn<QString>("filter");
    QTest::newRow("below the rows, no scroll") << 1000 << 3 << 4 << false << "";
    QTest::newRow("filling the table") << 1000 << 10 << 40 << false << "";
    QTest::newRow("following the end") << 1000 << 60 << 3 << false << "";
    QTest::newRow("following the end, one row") << 1000 << 61 << 1 << false << "";
    QTest::newRow("following the end under a filter") << 1000 << 150 << 7 << false << "resend";
    QTest::newRow("scrolled up to read") << 1000 << 60 << 5 << true << "";
    QTest::newRow("ring wraps at the end") << 50 << 60 << 4 << false << "";
    QTest::newRow("ring wraps, scrolled up") << 50 << 60 << 4 << true << "";
}

// After each of three batches the viewport is compared with a fresh paint; the scroll bar is set
// to its end to follow new rows, or halfway to stay where the user reads.
void TestTraffic::rowsTakenInPaintAsARepaint()
{
    QFETCH(int, capacity);
    QFETCH(int, first);
    QFETCH(int, then);
    QFETCH(bool, scrolledUp);
    QFETCH(QString, filter);
    LoneDrawer d(capacity);
    QVERIFY(QTest::qWaitForWindowExposed(&d.Window));
    d.feed(first);
    d.Page->open();
    d.Page->Filter->setText(filter);
    d.Page->Table->selectRow(0); // scrolls to it
    QScrollBar* bar = d.Page->Table->verticalScrollBar();
    // Halfway means the view must not jump to the end as rows come in.
    bar->setValue(scrolledUp ? bar->maximum() / 2 : bar->maximum());
    QString diff = ScreenDiffersFromRepaint(d.Page->Table->viewport());
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
    const int value = d.Page->Table->verticalScrollBar()->value();
    for (int i = 0; i < 3; ++i) { // batch after batch, as the refresh timer takes them in
        d.feed(then);
        d.Page->refresh();
        diff = ScreenDiffersFromRepaint(d.Page->Table->viewport());
        QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("batch %1: %2").arg(i).arg(diff)));
        // The bar repaints only when its handle moves: it must never show a stale one.
        if (bar->isVisible()) {
            diff = ScreenDiffersFromRepaint(bar);
            QVERIFY2(diff.isEmpty(), qPrintable(QStringLiteral("scroll bar, batch %1: %2").arg(i).arg(diff)));
        }
    }
    if (scrolledUp)
        QVERIFY(bar->value() <= value); // left where the user reads (rows that went move it up)
    else
        QCOMPARE(bar->value(), bar->maximum());
}

void TestTraffic::countersShowWholeAtAnyWidth_data()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 900;
    QTest::newRow("narrow: more lines") << 260;
}

// Feeds 1, then 1001, then 2001 more (totals 1, 1002 and 3003), so the numbers in the counters
// grow longer each round and the label must grow in height rather than be cut off.
void TestTraffic::countersShowWholeAtAnyWidth()
{
    QFETCH(int, width);
    LoneDrawer d;
    d.Window.resize(1000, 500);
    d.Page->open();
    d.Page->setDrawerWidth(width);
    QLabel* counters = d.Page->CountersLabel;
    for (int i = 0; i < 3; ++i) {
        d.feed(1000 * i + 1); // longer numbers each time
        d.Page->refresh();
        for (int round = 0; round < 3; ++round) // the drawer's layouts, nested
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCOMPARE(counters->text(), d.Page->countersText());
        QVERIFY2(counters->height() >= counters->heightForWidth(counters->width()),
                 qPrintable(QStringLiteral("%1 high, needs %2").arg(counters->height())
                                .arg(counters->heightForWidth(counters->width()))));
        // The label keeps more than half the drawer's width rather than shrinking to fit.
        QVERIFY(counters->width() > width / 2);
        // Nothing under it: the filter starts below its last line.
        QVERIFY(d.Page->Filter->mapTo(d.Page, QPoint(0, 0)).y() >= counters->mapTo(d.Page, QPoint(0, counters->height())).y());
    }
}

void TestTraffic::countersAreSelectedAndCopied()
{
    LoneDrawer d;
    d.Window.resize(1000, 500);
    d.Page->open();
    d.Page->setDrawerWidth(400); // a few lines
    d.feed(7);
    d.Page->refresh();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QLabel* counters = d.Page->CountersLabel;
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Clears the clipboard first so a copy that did nothing shows as empty text.
    auto copied = [&] {
        clipboard->clear();
        QTest::keyClick(counters, Qt::Key_C, Qt::ControlModifier);
        return clipboard->text();
    };
    // The unselected look, for checking that a selection is drawn.
    const QImage plain = counters->grab().toImage();

    // Dragged over the first line from its start: the beginning of the text, drawn selected.
    const int lineMiddle = counters->fontMetrics().height() / 2;
    QTest::mousePress(counters, Qt::LeftButton, {}, QPoint(0, lineMiddle));
    // A move with the left button held, from the line's start to its middle.
    QMouseEvent drag(QEvent::MouseMove, QPointF(counters->width() / 2, lineMiddle),
                     counters->mapToGlobal(QPointF(counters->width() / 2, lineMiddle)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(counters, &drag);
    QTest::mouseRelease(counters, Qt::LeftButton, {}, QPoint(counters->width() / 2, lineMiddle));
    const QString part = copied();
    // The selection covers more than five characters but less than half the text.
    QVERIFY2(part.size() > 5 && part.size() < counters->text().size() / 2, qPrintable(part));
    QVERIFY(counters->text().startsWith(part));
    QVERIFY(counters->grab().toImage() != plain);

    // The counters move on; the selection keeps its place in the line.
    d.feed(100);
    d.Page->refresh();
    QCOMPARE(copied(), counters->text().left(part.size()));

    // A double click takes the word under the pointer; select-all the whole line.
    QTest::mouseDClick(counters, Qt::LeftButton, {}, QPoint(1, lineMiddle));
    // The counters text starts with "Messages", and x = 1 falls in that word.
    QCOMPARE(copied(), QStringLiteral("Messages"));
    QTest::keyClick(counters, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(copied(), d.Page->countersText());
}

void TestTraffic::scrollBarRepaintsOnlyWhenItsHandleMoves_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<bool>("repaints");
    QTest::newRow("a few screens of rows: the handle shrinks") << 40 << true;
    QTest::newRow("thousands of rows: the handle stays") << 5000 << false;
}

// Paint events on the bar are counted after one more datagram: with 40 rows the handle shrinks and
// the bar must repaint; with 5000 the handle does not change and no paint may come. Either way the
// bar on screen must match a fresh paint.
void TestTraffic::scrollBarRepaintsOnlyWhenItsHandleMoves()
{
    QFETCH(int, first);
    QFETCH(bool, repaints);
    LoneDrawer d;
    QVERIFY(QTest::qWaitForWindowExposed(&d.Window));
    d.feed(first);
    d.Page->open();
    QScrollBar* bar = d.Page->Table->verticalScrollBar();
    // Waits for the bar to appear; the wait after it lets pending paints finish before counting
    // starts.
    QTRY_VERIFY(bar->isVisible());
    QTest::qWait(50);
    struct TPaintCount : QObject
    {
        int Paints = 0;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Counts paint events and returns false so the bar still paints.
            Paints += e->type() == QEvent::Paint;
            return false;
        }
    } count;
    bar->installEventFilter(&count);
    d.feed(1);
    d.Page->refresh();
    QTest::qWait(50);
    QCOMPARE(bar->value(), bar->maximum()); // still following the end
    QCOMPARE(count.Paints > 0, repaints);
    const QString diff = ScreenDiffersFromRepaint(bar);
    QVERIFY2(diff.isEmpty(), qPrintable(diff));
}

// Builds the application object and runs every slot of TestTraffic.
QTEST_MAIN(TestTraffic)
#include "tst_traffic.moc"
