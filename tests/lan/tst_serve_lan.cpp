// `panelforge --serve` as a user runs it on the small box next to the unit: no display at all
// (no DISPLAY, WAYLAND_DISPLAY or QT_QPA_PLATFORM), two lines on stdout, a page for the
// operator link, exit 0 on SIGTERM; an unknown APP, a port in use and a bad address each give
// one line on stderr and exit 1.

#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>

// Runs the built program in serve mode as a child process, with no display variables and with home
// and data folders inside a temporary directory, then checks its stdout lines, its page, its exit
// on SIGTERM, and the single stderr line and exit code of each refusal.
class TestServeLan : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void servesWithoutADisplay();
    void refusals_data();
    void refusals();

private:
    QProcessEnvironment environment() const;
    // The program is looked up under PANELFORGE_BUILD_DIR, the same root the other LAN tests use.
    QString program() const { return qEnvironmentVariable("PANELFORGE_BUILD_DIR") + QStringLiteral("/src/app/panelforge"); }
    // Holds HOME and the XDG folders for every run, so the seeded library and the settings never
    // touch the user's own.
    QTemporaryDir FHome;
};

void TestServeLan::initTestCase()
{
    if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1")
        QSKIP("needs the private virtual LAN (scripts/isolated-lan)");
    QVERIFY(FHome.isValid());
}

QProcessEnvironment TestServeLan::environment() const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without these three the child could pick a platform from the test's session; serve mode must
    // start with none of them set.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), FHome.path());
    env.insert(QStringLiteral("XDG_DATA_HOME"), FHome.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), FHome.path() + QStringLiteral("/config"));
    // A leak report at exit would add text to stderr and could change the exit code, and the
    // refusal rows require exactly one stderr line.
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return env;
}

void TestServeLan::servesWithoutADisplay()
{
    // Listening on port 0 lets the system pick a free port; closing the probe frees it for the
    // program.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::AnyIPv4, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program(), {QStringLiteral("--serve"), QStringLiteral("Demo"), QStringLiteral("--seed-demo-library"),
                        QStringLiteral("--port"), QString::number(port)});
    QVERIFY(p.waitForStarted());
    QByteArray out;
    // The append inside the condition keeps what earlier retries read, so two lines split over
    // several reads still count.
    QTRY_VERIFY_WITH_TIMEOUT((out += p.readAllStandardOutput()).count('\n') >= 2, 30000);
    const QStringList lines = QString::fromUtf8(out).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    const QString host = qEnvironmentVariable("PANELFORGE_LAN_HOST_ADDR");
    // Dots in the host address are escaped so they match only themselves; the token must be
    // exactly 24 letters, digits, underscores or hyphens.
    const QRegularExpression form(QStringLiteral("^(operator|viewer): http://%1:%2/\\?token=[A-Za-z0-9_-]{24}$")
                                      .arg(QRegularExpression::escape(host)).arg(port));
    // The operator line must come first and the viewer line second.
    QVERIFY2(form.match(lines[0]).hasMatch() && lines[0].startsWith(QStringLiteral("operator: ")), qPrintable(lines[0]));
    QVERIFY2(form.match(lines[1]).hasMatch() && lines[1].startsWith(QStringLiteral("viewer: ")), qPrintable(lines[1]));

    // The operator link gives the page.
    const QUrl link(lines[0].section(QStringLiteral(": "), 1));
    // A plain socket sends a minimal HTTP/1.1 GET carrying the link's query, so the token travels
    // as it would from a browser.
    QTcpSocket s;
    s.connectToHost(link.host(), quint16(link.port()));
    QVERIFY(s.waitForConnected(5000));
    s.write("GET /?" + link.query().toLatin1() + " HTTP/1.1\r\nHost: " + link.authority().toLatin1() + "\r\n\r\n");
    QByteArray page;
    QTRY_VERIFY_WITH_TIMEOUT((page += s.readAll()).contains("</html>"), 10000);
    QVERIFY(page.startsWith("HTTP/1.1 200 OK"));

    ::kill(pid_t(p.processId()), SIGTERM);
    // The program must handle SIGTERM itself and leave with a normal exit and code 0.
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
    // The tokens are never written to the log.
    const QByteArray err = p.readAllStandardError();
    // The query reads "token=...", so mid(6) leaves only the token value, which must not appear in
    // anything written to stderr.
    QVERIFY(!err.contains(link.query().toLatin1().mid(6)));
}

void TestServeLan::refusals_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("says");
    // Refusals found at run time end with code 1; the last three rows are argument errors and end
    // with code 2.
    QTest::newRow("unknown APP") << QStringList{"--serve", "No Such APP", "--seed-demo-library"} << 1
                                 << QStringLiteral("\"No Such APP\" is not an APP of the library");
    // PORT is replaced in refusals by the port that the test keeps listening on.
    QTest::newRow("port in use") << QStringList{"--serve", "Demo", "--seed-demo-library", "--port", "PORT"} << 1
                                 << QStringLiteral("cannot serve on");
    QTest::newRow("not an address") << QStringList{"--serve", "Demo", "--bind", "10.0.0.300"} << 1
                                    << QStringLiteral("--bind: \"10.0.0.300\" is not an IP address");
    // The address is expected not to belong to this host, so the bind fails.
    QTest::newRow("not this host's") << QStringList{"--serve", "Demo", "--bind", "192.0.2.1", "--port", "8089"} << 1
                                     << QStringLiteral("cannot serve on 192.0.2.1 port 8089");
    QTest::newRow("no APP") << QStringList{"--serve"} << 2 << QStringLiteral("--serve needs a value");
    QTest::newRow("bad port") << QStringList{"--serve", "Demo", "--port", "70000"} << 2
                              << QStringLiteral("--port: \"70000\" is not a port");
    QTest::newRow("key without cert") << QStringList{"--serve", "Demo", "--key", "k.pem"} << 2
                                      << QStringLiteral("--cert and --key go together");
}

void TestServeLan::refusals()
{
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, says);
    // For the port-in-use row this socket holds the port for the whole run; the other rows ignore
    // it.
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::AnyIPv4, 0));
    args.replaceInStrings(QStringLiteral("PORT"), QString::number(taken.serverPort()));
    QProcess p;
    p.setProcessEnvironment(environment());
    p.start(program(), args);
    // Every row must end by itself within 30 seconds, as a refusal never starts serving.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), exitCode);
    QCOMPARE(p.readAllStandardOutput(), QByteArray());
    const QString err = QString::fromUtf8(p.readAllStandardError());
    // One newline means the refusal is a single line on stderr.
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY2(err.contains(says), qPrintable(err));
}

// The test needs no GUI of its own, only the event loop for its sockets and process.
QTEST_GUILESS_MAIN(TestServeLan)
#include "tst_serve_lan.moc"
