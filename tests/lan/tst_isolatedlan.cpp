// The virtual LAN itself: a broadcast to 255.255.255.255 sent on the host side reaches a
// listener on the LAN side. The test binary plays that listener when started with
// "--listen PORT", run on the LAN side through $PANELFORGE_LAN_EXEC.

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTest>
#include <QUdpSocket>

#include <cstdio>
#include <cstring>

namespace {

constexpr quint16 ProbePort = 30399;
// The listener prints this payload verbatim, and the parent looks for it in that output.
const QByteArray Probe = QByteArrayLiteral("panelforge-lan-probe");

// Listener mode: bind 0.0.0.0:PORT, say so, print the first datagram's sender and content.
int Listen(quint16 port)
{
    QUdpSocket s;
    if (!s.bind(QHostAddress::AnyIPv4, port)) {
        printf("bind failed: %s\n", qPrintable(s.errorString()));
        return 1;
    }
    // The flushed "listening" line tells the parent it may send; left buffered, the parent would
    // wait until its timeout.
    printf("listening\n");
    fflush(stdout);
    if (!s.waitForReadyRead(10000)) {
        printf("nothing arrived\n");
        return 1;
    }
    const QNetworkDatagram d = s.receiveDatagram();
    // Sender and destination are printed so the parent can check that the datagram came from the
    // host address and was sent as a broadcast.
    printf("from %s to %s: %s\n", qPrintable(d.senderAddress().toString()),
           qPrintable(d.destinationAddress().toString()), d.data().constData());
    fflush(stdout);
    return 0;
}

} // namespace

class TestIsolatedLan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1") QSKIP("needs the private virtual LAN (scripts/isolated-lan)");
        QVERIFY(!qEnvironmentVariableIsEmpty("PANELFORGE_LAN_EXEC"));
    }

    void broadcastReachesLanSide()
    {
        // The variable is a command prefix: its first word is the program and the rest are
        // arguments, with this binary, --listen and the port appended.
        const QStringList exec = qEnvironmentVariable("PANELFORGE_LAN_EXEC").split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QProcess listener;
        listener.setProcessChannelMode(QProcess::MergedChannels);
        listener.start(exec.first(), exec.mid(1) + QStringList{QCoreApplication::applicationFilePath(),
                                                               QStringLiteral("--listen"), QString::number(ProbePort)});
        QVERIFY(listener.waitForStarted());
        QByteArray out;
        while (!out.contains("listening\n") && listener.waitForReadyRead(10000)) out += listener.readAll();
        QVERIFY2(out.contains("listening\n"), out.constData());

        QUdpSocket sender;
        const QString hostAddr = qEnvironmentVariable("PANELFORGE_LAN_HOST_ADDR", QStringLiteral("10.231.0.1"));
        // Binding to the host-side address makes that address the sender the listener reports;
        // port 0 lets the system pick one.
        QVERIFY(sender.bind(QHostAddress(hostAddr), 0));
        // writeDatagram returns the number of bytes sent, which must equal the probe's size.
        QCOMPARE(sender.writeDatagram(Probe, QHostAddress::Broadcast, ProbePort), qint64(Probe.size()));

        // The listener exits after its first datagram, so finishing means it received one or timed
        // out.
        QVERIFY(listener.waitForFinished(15000));
        out += listener.readAll();
        QCOMPARE(listener.exitCode(), 0);
        QVERIFY2(out.contains("from " + hostAddr.toLatin1() + " to 255.255.255.255: " + Probe), out.constData());
    }
};

int main(int argc, char** argv)
{
    // Exactly "--listen PORT" selects listener mode; any other arguments run the test.
    if (argc == 3 && std::strcmp(argv[1], "--listen") == 0) {
        QCoreApplication app(argc, argv);
        return Listen(quint16(QByteArray(argv[2]).toUInt()));
    }
    QCoreApplication app(argc, argv);
    TestIsolatedLan t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_isolatedlan.moc"
