// The comms sockets on the loopback interface: binding, datagrams of every size whole and
// with their sender, several waiting behind one readyRead, failures as results, broadcast
// sending and the address not shared. Nothing here leaves loopback; scripts/isolated-lan
// (or any namespace whose loopback is up) gives it one.

#include "comms/UdpSocket.h"
#include "Ipv4AddressText.h"

#include <QSignalSpy>
#include <QTest>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

#include <optional>

namespace {

constexpr int WaitMs = 5000; // against a hang only

QByteArray Pattern(int size)
{
    QByteArray b(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        b[i] = char(i * 7 + i / 251);
    return b;
}

// Whether this namespace's loopback is up (a new network namespace starts with it down),
// asked without the class under test.
bool LoopbackUp()
{
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0)
        return false;
    bool up = false;
    for (const ifaddrs* e = list; e; e = e->ifa_next)
        up = up || ((e->ifa_flags & IFF_LOOPBACK) && (e->ifa_flags & IFF_UP));
    ::freeifaddrs(list);
    return up;
}

} // namespace

class TestUdpSocket : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void bindsWhereAsked_data();
    void bindsWhereAsked();
    void datagramArrivesWhole_data();
    void datagramArrivesWhole();
    void queuedDatagramsAllDelivered();
    void failuresAreResults_data();
    void failuresAreResults();
    void broadcastSendingOn();
    void addressNotShared();
    void closedFromInsideReadyRead();
};

void TestUdpSocket::initTestCase()
{
    if (!LoopbackUp())
        QSKIP("loopback is down here: run under scripts/isolated-lan");
}

void TestUdpSocket::bindsWhereAsked_data()
{
    QTest::addColumn<TIpv4Address>("address");
    QTest::newRow("any") << TIpv4Address::any();
    QTest::newRow("loopback") << TIpv4Address::localhost();
}

void TestUdpSocket::bindsWhereAsked()
{
    QFETCH(TIpv4Address, address);
    TUdpSocket s;
    QVERIFY(!s.isBound());
    QCOMPARE(s.localPort(), quint16(0));
    QVERIFY2(s.bind(address, 0), qPrintable(s.errorString()));
    QVERIFY(s.isBound());
    QVERIFY(s.localPort() != 0); // the system chose one
    QCOMPARE(s.localAddress(), address);
    // Bound again: the earlier binding is given up first.
    const quint16 first = s.localPort();
    QVERIFY(s.bind(address, 0));
    TUdpSocket other;
    QVERIFY2(other.bind(address, first), "the first binding was not released");
    s.close();
    QVERIFY(!s.isBound());
    QCOMPARE(s.localPort(), quint16(0));
}

void TestUdpSocket::datagramArrivesWhole_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("one byte") << 1;
    QTest::newRow("a link message") << 120;
    QTest::newRow("past 8 KiB") << 8 * 1024 + 1;
    QTest::newRow("the largest IPv4 carries") << int(TUdpSocket::MaxDatagramSize);
}

void TestUdpSocket::datagramArrivesWhole()
{
    QFETCH(int, size);
    TUdpSocket a;
    TUdpSocket b;
    QVERIFY(a.bind(TIpv4Address::localhost(), 0));
    QVERIFY(b.bind(TIpv4Address::localhost(), 0));
    QSignalSpy ready(&b, &TUdpSocket::readyRead);
    const QByteArray sent = Pattern(size);
    QVERIFY2(a.writeDatagram(sent, TIpv4Address::localhost(), b.localPort()), qPrintable(a.errorString()));
    QVERIFY(ready.wait(WaitMs));
    const auto d = b.receiveDatagram();
    QVERIFY(d);
    QCOMPARE(d->Data.size(), size);
    QCOMPARE(d->Data, sent);
    QCOMPARE(d->From, TIpv4Address::localhost());
    QCOMPARE(d->FromPort, a.localPort());
    QVERIFY(!b.receiveDatagram()); // nothing more waits
    QCOMPARE(b.error(), 0);        // and that is no error
}

// Datagrams that arrive while the program is busy are all there at the next readyRead, in
// the order sent, each at its own length.
void TestUdpSocket::queuedDatagramsAllDelivered()
{
    TUdpSocket a;
    TUdpSocket b;
    QVERIFY(a.bind(TIpv4Address::localhost(), 0));
    QVERIFY(b.bind(TIpv4Address::localhost(), 0));
    const QList<QByteArray> sent{Pattern(42), QByteArray(), Pattern(9000), "x", Pattern(3)};
    for (const QByteArray& d : sent)
        QVERIFY(a.writeDatagram(d, TIpv4Address::localhost(), b.localPort()));
    QSignalSpy ready(&b, &TUdpSocket::readyRead);
    QVERIFY(ready.wait(WaitMs));
    QList<QByteArray> received;
    while (const auto d = b.receiveDatagram()) {
        QCOMPARE(d->FromPort, a.localPort());
        received << d->Data;
    }
    QCOMPARE(received, sent);
}

void TestUdpSocket::failuresAreResults_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<TIpv4Address>("to");
    QTest::addColumn<int>("size");
    const TIpv4Address lo = TIpv4Address::localhost();
    QTest::newRow("never bound") << "never" << lo << 4;
    QTest::newRow("closed") << "closed" << lo << 4;
    QTest::newRow("to no address") << "bound" << TIpv4Address() << 4;
    QTest::newRow("larger than IPv4 carries") << "bound" << lo << int(TUdpSocket::MaxDatagramSize) + 1;
}

void TestUdpSocket::failuresAreResults()
{
    QFETCH(QString, state);
    QFETCH(TIpv4Address, to);
    QFETCH(int, size);
    TUdpSocket peer;
    QVERIFY(peer.bind(TIpv4Address::localhost(), 0));
    TUdpSocket s;
    if (state != QLatin1String("never"))
        QVERIFY(s.bind(TIpv4Address::localhost(), 0));
    if (state == QLatin1String("closed"))
        s.close();
    QVERIFY(!s.writeDatagram(Pattern(size), to, peer.localPort()));
    QVERIFY(s.error() != 0);
    QVERIFY(!s.errorString().isEmpty());
    QVERIFY(!s.receiveDatagram());
    // Nothing went out either.
    QTest::qWait(50);
    QVERIFY(!peer.receiveDatagram());
    // Binding to no address fails as a result too.
    QVERIFY(!s.bind(TIpv4Address(), 0));
    QVERIFY(!s.isBound());
}

// Discovery asks 255.255.255.255; the system refuses any broadcast from a socket that has not
// asked for it. The loopback network's broadcast address shows it without leaving the host.
void TestUdpSocket::broadcastSendingOn()
{
    TUdpSocket s;
    QVERIFY(s.bind(TIpv4Address::localhost(), 0));
    int on = 0;
    socklen_t len = sizeof on;
    QCOMPARE(::getsockopt(int(s.socketDescriptor()), SOL_SOCKET, SO_BROADCAST, &on, &len), 0);
    QCOMPARE(on, 1);

    TUdpSocket listener;
    QVERIFY(listener.bind(TIpv4Address::any(), 0));
    QSignalSpy ready(&listener, &TUdpSocket::readyRead);
    QVERIFY2(s.writeDatagram("anyone?", TIpv4Address(127, 255, 255, 255), listener.localPort()),
             qPrintable(s.errorString()));
    QVERIFY(ready.wait(WaitMs));
    const auto d = listener.receiveDatagram();
    QVERIFY(d);
    QCOMPARE(d->Data, QByteArray("anyone?"));
    QCOMPARE(d->FromPort, s.localPort());
}

// The comms sockets bind as Qt's did by default: a port in use is not taken a second time.
void TestUdpSocket::addressNotShared()
{
    TUdpSocket first;
    QVERIFY(first.bind(TIpv4Address::localhost(), 0));
    int reuse = -1;
    socklen_t len = sizeof reuse;
    QCOMPARE(::getsockopt(int(first.socketDescriptor()), SOL_SOCKET, SO_REUSEADDR, &reuse, &len), 0);
    QCOMPARE(reuse, 0);
    TUdpSocket second;
    QVERIFY(!second.bind(TIpv4Address::localhost(), first.localPort()));
    QVERIFY(second.error() != 0);
    std::optional<TUdpSocket> gone;
    gone.emplace();
    QVERIFY(gone->bind(TIpv4Address::localhost(), 0));
    const quint16 port = gone->localPort();
    QVERIFY(!second.bind(TIpv4Address::localhost(), port));
    // Destruction closes: the port is free again.
    gone.reset();
    QVERIFY2(second.bind(TIpv4Address::localhost(), port), qPrintable(second.errorString()));
}

// A receiver may close (or rebind) the socket while it is told of datagrams: the rest of that
// burst is not read from a closed descriptor, and the socket works again once bound.
void TestUdpSocket::closedFromInsideReadyRead()
{
    TUdpSocket a;
    TUdpSocket b;
    QVERIFY(a.bind(TIpv4Address::localhost(), 0));
    QVERIFY(b.bind(TIpv4Address::localhost(), 0));
    int taken = 0;
    QObject::connect(&b, &TUdpSocket::readyRead, &b, [&] {
        while (b.receiveDatagram()) {
            ++taken;
            b.close();
        }
    });
    for (int i = 0; i < 3; ++i)
        QVERIFY(a.writeDatagram("burst", TIpv4Address::localhost(), b.localPort()));
    QTRY_COMPARE_WITH_TIMEOUT(taken, 1, WaitMs);
    QTest::qWait(50); // a notifier left on would fire here, on a closed descriptor
    QCOMPARE(taken, 1);
    QVERIFY(!b.isBound());

    QVERIFY(b.bind(TIpv4Address::localhost(), 0));
    QVERIFY(a.writeDatagram("again", TIpv4Address::localhost(), b.localPort()));
    QTRY_COMPARE_WITH_TIMEOUT(taken, 2, WaitMs);
}

QTEST_GUILESS_MAIN(TestUdpSocket)
#include "tst_udpsocket.moc"
