// The program itself, started with --traffic-log into a FIFO nobody reads: its open must not
// wait for a reader (the window would never come up). The window comes up and its discovery
// goes on; a reader that comes later gets the lines from the first datagram on, and a terminate
// signal still ends the program as closing the window does.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// True when process pid has path open.
bool HoldsOpen(qint64 pid, const QString& path)
{
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == path) return true;
    return false;
}

} // namespace

class TestTrafficFifoLan : public QObject
{
    Q_OBJECT
private slots:
    void windowStartsWithALogNobodyReads();
};

void TestTrafficFifoLan::windowStartsWithALogNobodyReads()
{
    if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1")
        QSKIP("needs the private virtual LAN (scripts/isolated-lan)");
    QTemporaryDir home;
    QVERIFY(home.isValid());
    // As /proc shows the program's open files: no symbolic link in it.
    const QString fifo = QDir(home.path()).canonicalPath() + QStringLiteral("/traffic.fifo");
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    QProcess program;
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.start(qEnvironmentVariable("PANELFORGE_BUILD_DIR") +
                      QStringLiteral("/src/app/panelforge"),
                  {QStringLiteral("--traffic-log"), fifo});
    QVERIFY(program.waitForStarted(30000));
    const qint64 pid = program.processId();
    auto end = qScopeGuard([&] {
        if (program.state() == QProcess::NotRunning) return;
        program.kill();
        program.waitForFinished(30000);
    });

    // The log is open with no reader at all: a waiting open never gets here.
    QTRY_VERIFY_WITH_TIMEOUT(HoldsOpen(pid, fifo), 60000);
    // Only now a reader: the discovery requests are there, from the first.
    const int reader =
        ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    QVERIFY(reader >= 0);
    auto closeReader = qScopeGuard([reader] { ::close(reader); });
    QByteArray got;
    auto lines = [&] {
        char buf[4096];
        for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;)
            got.append(buf, n);
        return got.count('\n');
    };
    // The first requests go out while the window is made; the later ones come from its
    // discovery timer, so by then the event loop runs (and handles a terminate signal).
    QTRY_VERIFY_WITH_TIMEOUT(lines() >= 4, 60000);
    const QJsonObject first = QJsonDocument::fromJson(got.left(got.indexOf('\n'))).object();
    QCOMPARE(first.value(QStringLiteral("kind")).toString(), QStringLiteral("discovery-request"));
    QCOMPARE(first.value(QStringLiteral("dir")).toString(), QStringLiteral("tx"));

    // A terminate signal closes the window as the user would.
    QVERIFY(::kill(pid_t(pid), SIGTERM) == 0);
    QVERIFY(program.waitForFinished(60000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestTrafficFifoLan)
#include "tst_trafficfifo_lan.moc"
