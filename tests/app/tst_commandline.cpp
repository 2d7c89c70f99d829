// The command line: what each argument list asks for, and the built program run the way a
// terminal or a script runs it, with no display at all (no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM): help, version and wrong options never need a window.

#include "app/CommandLine.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString programPath()
{
    return qEnvironmentVariable("PANELFORGE_BUILD_DIR") + QStringLiteral("/src/app/panelforge");
}

// An environment as a headless machine has it, with the user's folders in a scratch home.
QProcessEnvironment headlessEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_DATA_HOME",
                             "XDG_CONFIG_HOME", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    return env;
}

struct TRun
{
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

TRun run(const QStringList& args, const QString& home)
{
    QProcess p;
    p.setProcessEnvironment(headlessEnvironment(home));
    p.start(programPath(), args);
    TRun r;
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir FHome;

private slots:
    void parse_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("appParam");
        QTest::addColumn<QString>("errorPart");

        const int W = TCommandLine::Window, H = TCommandLine::Help, V = TCommandLine::Version,
                  U = TCommandLine::Usage;
        QTest::newRow("nothing") << QStringList{} << W << QString() << QString();
        QTest::newRow("app name") << QStringList{"Tank Demo"} << W << QString("Tank Demo") << QString();
        QTest::newRow("name after --") << QStringList{"--", "--odd"} << W << QString("--odd") << QString();
        QTest::newRow("seed") << QStringList{"--seed-demo-library"} << W << QString() << QString();
        QTest::newRow("qt window options are left for Qt")
            << QStringList{"-platform", "offscreen", "-reverse", "Tank"} << W << QString("Tank") << QString();
        QTest::newRow("--help") << QStringList{"--help"} << H << QString() << QString();
        QTest::newRow("-h") << QStringList{"-h"} << H << QString() << QString();
        QTest::newRow("help wins over an app name") << QStringList{"Tank", "--help"} << H << QString() << QString();
        QTest::newRow("--version") << QStringList{"--version"} << V << QString() << QString();
        QTest::newRow("-v") << QStringList{"-v"} << V << QString() << QString();
        QTest::newRow("unknown long") << QStringList{"--bogus"} << U << QString() << QString("bogus");
        QTest::newRow("unknown short") << QStringList{"-x"} << U << QString() << QString("'x'");
        QTest::newRow("two app names") << QStringList{"A", "B"} << U << QString() << QString("'B'");
        QTest::newRow("option value missing") << QStringList{"-platform"} << U << QString() << QString("platform");
    }
    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, appParam);
        QFETCH(QString, errorPart);
        const TCommandLine cl = ParseCommandLine(QStringList{QStringLiteral("panelforge")} + args);
        QCOMPARE(int(cl.Action), action);
        QCOMPARE(cl.AppParam, appParam);
        if (errorPart.isEmpty())
            QVERIFY2(cl.Error.isEmpty(), qPrintable(cl.Error));
        else
            QVERIFY2(cl.Error.contains(errorPart), qPrintable(cl.Error));
    }

    void seedFlag()
    {
        QVERIFY(ParseCommandLine({"panelforge", "--seed-demo-library"}).SeedDemo);
        QVERIFY(!ParseCommandLine({"panelforge"}).SeedDemo);
    }

    // The program itself, without a display: help and version on standard output with status
    // 0; a wrong command line on standard error, with the usage, and status 2.
    void headless_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArrayList>("outParts");
        QTest::addColumn<QByteArrayList>("errParts");

        const QByteArrayList help{"Usage: panelforge", "Files:",
                                  "PanelforgeDB.xml", "~panelforge_Panelforge.data", "30303", "30302",
                                  "Exit status:"};
        QTest::newRow("--help") << QStringList{"--help"} << 0 << help << QByteArrayList{};
        QTest::newRow("-h") << QStringList{"-h"} << 0 << help << QByteArrayList{};
        QTest::newRow("--version") << QStringList{"--version"} << 0
                                   << QByteArrayList{"Panelforge " PANELFORGE_TEST_VERSION "\n"}
                                   << QByteArrayList{};
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << 2 << QByteArrayList{}
            << QByteArrayList{"panelforge: Unknown option 'frobnicate'.", "Usage: panelforge"};
        QTest::newRow("two app names") << QStringList{"A", "B"} << 2 << QByteArrayList{}
                                       << QByteArrayList{"Unexpected argument 'B'", "Usage:"};
    }
    void headless()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArrayList, outParts);
        QFETCH(QByteArrayList, errParts);
        QVERIFY(FHome.isValid());
        const TRun r = run(args, FHome.path());
        QVERIFY2(r.exitCode == exitCode, r.err.constData());
        for (const QByteArray& part : outParts) QVERIFY2(r.out.contains(part), r.out.constData());
        for (const QByteArray& part : errParts) QVERIFY2(r.err.contains(part), r.err.constData());
        // Each stream carries only its own kind of text.
        if (exitCode == 0)
            QVERIFY2(r.err.isEmpty(), r.err.constData());
        else
            QVERIFY2(r.out.isEmpty(), r.out.constData());
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
