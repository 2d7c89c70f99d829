// The command line: what each argument list asks for, and the built program run the way a
// terminal or a script runs it, with no display at all (no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM): help, version and wrong options never need a window.

#include "app/CommandLine.h"

#include "common/HeadlessRun.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

QString programPath()
{
    return qEnvironmentVariable("PANELFORGE_BUILD_DIR") + QStringLiteral("/src/app/panelforge");
}

using TRun = THeadlessRun;

TRun run(const QStringList& args, const QString& home)
{
    return RunHeadless(programPath(), args, home, 60000);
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
        QTest::newRow("app name") << QStringList{"Tank Demo"} << W << QString("Tank Demo")
                                  << QString();
        QTest::newRow("name after --")
            << QStringList{"--", "--odd"} << W << QString("--odd") << QString();
        QTest::newRow("seed") << QStringList{"--seed-demo-library"} << W << QString() << QString();
        QTest::newRow("qt window options are left for Qt")
            << QStringList{"-platform", "offscreen", "-reverse", "Tank"} << W << QString("Tank")
            << QString();
        QTest::newRow("--help") << QStringList{"--help"} << H << QString() << QString();
        QTest::newRow("-h") << QStringList{"-h"} << H << QString() << QString();
        QTest::newRow("help wins over an app name")
            << QStringList{"Tank", "--help"} << H << QString() << QString();
        QTest::newRow("--version") << QStringList{"--version"} << V << QString() << QString();
        QTest::newRow("-v") << QStringList{"-v"} << V << QString() << QString();
        QTest::newRow("unknown long")
            << QStringList{"--bogus"} << U << QString() << QString("bogus");
        QTest::newRow("unknown short") << QStringList{"-x"} << U << QString() << QString("'x'");
        QTest::newRow("two app names") << QStringList{"A", "B"} << U << QString() << QString("'B'");
        QTest::newRow("option value missing")
            << QStringList{"-platform"} << U << QString() << QString("platform");
        QTest::newRow("--list") << QStringList{"--list"} << int(TCommandLine::List) << QString()
                                << QString();
        QTest::newRow("--export") << QStringList{"--export", "Tank"} << int(TCommandLine::Export)
                                  << QString() << QString();
        QTest::newRow("--import --replace") << QStringList{"--import", "t.ADF", "--replace"}
                                            << int(TCommandLine::Import) << QString() << QString();
        QTest::newRow("--make-launcher")
            << QStringList{"--make-launcher=-rf"} << int(TCommandLine::MakeLauncher) << QString()
            << QString();
        QTest::newRow("--check") << QStringList{"--check", "x"} << int(TCommandLine::Check)
                                 << QString() << QString();
        QTest::newRow("two verbs")
            << QStringList{"--list", "--check", "x"} << U << QString() << QString("one of --list");
        QTest::newRow("a verb twice") << QStringList{"--check", "x", "--check", "y"} << U
                                      << QString() << QString("--check given twice");
        QTest::newRow("--replace alone")
            << QStringList{"--replace"} << U << QString() << QString("--replace goes");
        QTest::newRow("--replace with --export") << QStringList{"--export", "A", "--replace"} << U
                                                 << QString() << QString("--replace goes");
        QTest::newRow("verb and seed") << QStringList{"--list", "--seed-demo-library"} << U
                                       << QString() << QString("--seed-demo-library goes");
        QTest::newRow("--export without a name")
            << QStringList{"--export"} << U << QString() << QString("Missing value");
        QTest::newRow("--export empty name")
            << QStringList{"--export="} << U << QString() << QString("needs an APP name");
        QTest::newRow("--export two files")
            << QStringList{"--export", "A", "f1", "f2"} << U << QString() << QString("'f2'");
        QTest::newRow("--list with an argument")
            << QStringList{"--list", "Tank"} << U << QString() << QString("'Tank'");
        QTest::newRow("--import empty")
            << QStringList{"--import", ""} << U << QString() << QString("needs a file");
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

    void verbArguments()
    {
        const TCommandLine e = ParseCommandLine({"panelforge", "--export", "-x", "out.adf"});
        QCOMPARE(e.Name, QStringLiteral("-x"));
        QCOMPARE(e.File, QStringLiteral("out.adf"));
        const TCommandLine i = ParseCommandLine({"panelforge", "--replace", "--import", "t.ADF"});
        QCOMPARE(i.File, QStringLiteral("t.ADF"));
        QVERIFY(i.Replace);
        QVERIFY(!ParseCommandLine({"panelforge", "--import", "t.ADF"}).Replace);
        QCOMPARE(ParseCommandLine({"panelforge", "--make-launcher", "A B"}).Name,
                 QStringLiteral("A B"));
        QCOMPARE(ParseCommandLine({"panelforge", "--check", "lib.xml"}).File,
                 QStringLiteral("lib.xml"));
    }

    // The verbs through the program, headless, in a scratch home: an import, the list, an
    // export to standard output, a refused second import, a launcher and a check, each with
    // its status and its output on the right stream.
    void verbsThroughTheProgram()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString adf = home.path() + QStringLiteral("/tank.adf");
        {
            QFile f(adf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            const QString text =
                QStringLiteral("<APP AppName=\"Tank &amp; Co\">\r\n  <Settings AppPosX=\"5\"/>\r\n"
                               "  <Control Type=\"LED\" X=\"10\"/>\r\n</APP>\r\n");
            f.write("\xFF\xFE");
            f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        }
        TRun r = run({"--import", adf}, home.path());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QVERIFY(r.out.startsWith("Imported 'Tank & Co' into "));
        const QString library =
            home.path() + QStringLiteral("/.local/share/Kestrune/PanelforgeDB.xml");
        QVERIFY(QFileInfo::exists(library));

        r = run({"--list"}, home.path());
        QCOMPARE(r.exitCode, 0);
        QCOMPARE(r.out, QByteArray("Tank & Co\n"));
        QCOMPARE(r.err, QByteArray());

        r = run({"--export", "Tank & Co", "-"}, home.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY(r.out.startsWith("\xFF\xFE<\0A\0P\0P\0"));

        r = run({"--import", adf}, home.path());
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("already in the library"), r.err.constData());
        QCOMPARE(r.out, QByteArray());

        r = run({"--make-launcher", "Tank & Co"}, home.path());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QCOMPARE(r.out, (home.path() + QStringLiteral("/Desktop/Tank & Co.desktop\n")).toUtf8());

        r = run({"--check", library}, home.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("a library of 1 APP, no problem found"), r.out.constData());

        r = run({"--export", "Nobody"}, home.path());
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("No APP named 'Nobody'"), r.err.constData());
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/Downloads")));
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

        const QByteArrayList help{
            "Usage: panelforge",           "--export <NAME>", "Files:", "PanelforgeDB.xml",
            "~panelforge_Panelforge.data", "30303",           "30302",  "Exit status:"};
        QTest::newRow("--help") << QStringList{"--help"} << 0 << help << QByteArrayList{};
        QTest::newRow("-h") << QStringList{"-h"} << 0 << help << QByteArrayList{};
        QTest::newRow("--version")
            << QStringList{"--version"} << 0
            << QByteArrayList{"Panelforge " PANELFORGE_TEST_VERSION "\n"} << QByteArrayList{};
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
        for (const QByteArray& part : outParts)
            QVERIFY2(r.out.contains(part), r.out.constData());
        for (const QByteArray& part : errParts)
            QVERIFY2(r.err.contains(part), r.err.constData());
        // Each stream carries only its own kind of text.
        if (exitCode == 0)
            QVERIFY2(r.err.isEmpty(), r.err.constData());
        else
            QVERIFY2(r.out.isEmpty(), r.out.constData());
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
