// Installing like a desktop program: `cmake --install` puts the programs, the desktop entry,
// the icon theme sizes, the AppStream metadata and the manual pages in place; the validators
// accept the entry, the metadata and a launcher the installed program makes; the Debian package
// depends on the Qt 6 runtime and runs from a scratch root.

#include "common/HeadlessRun.h"
#include "common/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString AppId = QStringLiteral("com.kestrune.Panelforge");

using TRun = THeadlessRun;

TRun run(const QString& program, const QStringList& args, const QString& home = QString())
{
    return RunHeadless(program, args, home);
}

QString buildDir()
{
    return qEnvironmentVariable("PANELFORGE_BUILD_DIR");
}

// A one-APP .ADF file in the library's bytes.
QByteArray tankAdf()
{
    const QString text =
        QStringLiteral("<APP AppName=\"Tank 1\">\r\n  <Settings AppPosX=\"5\"/>\r\n"
                       "  <Control Type=\"LED\" X=\"10\"/>\r\n</APP>\r\n");
    // A two-byte prefix, then the text's raw UTF-16 code units: size() counts QChars of two bytes
    // each, so the 6-character "Tank 1" alone takes 12 bytes.
    return QByteArray("\xFF\xFE") +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}

// The value of a key in the [Desktop Entry] group.
QString entryValue(const QString& entry, const QString& key)
{
    // Scans every line, not only the [Desktop Entry] group, and returns the text after the first
    // "key=" prefix; a localized key such as Name[fr]= never matches Name, and an absent key gives
    // an empty string.
    for (const QString& line : entry.split(u'\n'))
        if (line.startsWith(key + u'=')) return line.mid(key.size() + 1);
    return {};
}

} // namespace

// Installs once into a temporary prefix in initTestCase, then every slot inspects or runs from
// that same tree, so FPrefix must outlive all slots.
class TestInstall : public QObject
{
    Q_OBJECT

    QTemporaryDir FPrefix;
    // Holds the joined stdout and stderr of cmake --install, shown whenever an expected file is
    // missing.
    QString FInstallLog;

    // Maps a prefix-relative path such as bin/panelforge to its absolute path under the temporary
    // prefix.
    QString installed(const QString& relative) const { return FPrefix.path() + u'/' + relative; }

    // Starts the program as a share server with an unparsable bind address; callers expect the
    // share module to refuse it, so the run ends with an error and nothing is served.
    static TRun refusedBind(const QString& program, const QString& home)
    {
        return run(program, {QStringLiteral("--serve"), QStringLiteral("Demo"), QStringLiteral("--seed-demo-library"),
                             QStringLiteral("--bind"), QStringLiteral("no-address")},
                   home);
    }

private slots:
    void initTestCase()
    {
        // A failure here stops the remaining slots, which all read from FPrefix.
        QVERIFY(FPrefix.isValid());
        const TRun r =
            run(QStringLiteral(PANELFORGE_CMAKE), {QStringLiteral("--install"), buildDir(),
                                                   QStringLiteral("--prefix"), FPrefix.path()});
        FInstallLog = QString::fromUtf8(r.out + r.err);
        QVERIFY2(r.exitCode == 0, qPrintable(FInstallLog));
    }

    void files_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<int>("pngSize"); // 0: not a PNG
        QTest::newRow("panelforge") << QStringLiteral("bin/panelforge") << 0;
        QTest::newRow("vexlo-sim") << QStringLiteral("bin/vexlo-sim") << 0;
        QTest::newRow("share module") << QStringLiteral("lib/panelforge/panelforge-share.so") << 0;
        QTest::newRow("desktop entry")
            << QStringLiteral("share/applications/%1.desktop").arg(AppId) << 0;
        QTest::newRow("metainfo") << QStringLiteral("share/metainfo/%1.metainfo.xml").arg(AppId)
                                  << 0;
        QTest::newRow("scalable icon")
            << QStringLiteral("share/icons/hicolor/scalable/apps/%1.svg").arg(AppId) << 0;
        // Each fixed-size row carries its edge length: 48 gives
        // share/icons/hicolor/48x48/apps/<id>.png, which files() then loads and expects to be
        // 48x48 with alpha.
        for (int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
            QTest::newRow(qPrintable(QStringLiteral("icon %1").arg(size)))
                << QStringLiteral("share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId)
                << size;
        QTest::newRow("copyright") << QStringLiteral("share/doc/panelforge/copyright") << 0;
        QTest::newRow("manual page of panelforge")
            << QStringLiteral("share/man/man1/panelforge.1.gz") << 0;
        QTest::newRow("manual page of vexlo-sim")
            << QStringLiteral("share/man/man1/vexlo-sim.1.gz") << 0;
    }
    void files()
    {
        QFETCH(QString, path);
        QFETCH(int, pngSize);
        // Manual page rows are skipped rather than failed when help2man was not found at configure
        // time.
        if (path.contains(QStringLiteral("/man/")) && !PANELFORGE_HAVE_MANPAGES)
            QSKIP("help2man was not found when the build was configured (scripts/deps installs it)");
        const QFileInfo info(installed(path));
        QVERIFY2(info.isFile() && info.size() > 0, qPrintable(path + u'\n' + FInstallLog));
        // Only bin/ entries are checked for the executable bit; the share module is checked just
        // for presence and size.
        if (path.startsWith(QStringLiteral("bin/"))) QVERIFY(info.isExecutable());
        if (pngSize) {
            // QImage reads the file by its content; a file it cannot load gives a null image whose
            // size fails the compare.
            const QImage image(info.filePath());
            QCOMPARE(image.size(), QSize(pngSize, pngSize));
            QVERIFY(image.hasAlphaChannel());
        }
    }

    void versions_data()
    {
        QTest::addColumn<QString>("program");
        QTest::newRow("panelforge") << QStringLiteral("panelforge");
        QTest::newRow("vexlo-sim") << QStringLiteral("vexlo-sim");
    }
    void versions()
    {
        QFETCH(QString, program);
        const TRun r =
            run(installed(QStringLiteral("bin/") + program), {QStringLiteral("--version")});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The output must end with a space, the configured test version and a newline, so a
        // trailing suffix or a missing newline fails.
        QVERIFY2(r.out.endsWith(" " PANELFORGE_TEST_VERSION "\n"), r.out.constData());
    }

    void desktopEntry()
    {
        const QString path = installed(QStringLiteral("share/applications/%1.desktop").arg(AppId));
        const QString entry = QString::fromUtf8(fileBytes(path));
        // What the entry names is what was installed.
        QCOMPARE(entryValue(entry, QStringLiteral("Exec")), QStringLiteral("panelforge"));
        // Exec holds a bare program name, so it resolves through PATH; here it is only shown to
        // sit in the prefix's bin.
        QVERIFY(QFileInfo::exists(installed(QStringLiteral("bin/panelforge"))));
        QCOMPARE(entryValue(entry, QStringLiteral("Icon")), AppId);
        QCOMPARE(entryValue(entry, QStringLiteral("StartupWMClass")), QStringLiteral("Panelforge"));

        const QString validator =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (scripts/deps installs it)");
        const TRun r = run(validator, {path});
        // Empty stdout is required too, so printed warnings or hints fail the test even when the
        // exit code is 0.
        QVERIFY2(r.exitCode == 0 && r.out.isEmpty(), (r.out + r.err).constData());
    }

    void metainfo()
    {
        const QString path = installed(QStringLiteral("share/metainfo/%1.metainfo.xml").arg(AppId));
        const QString xml = QString::fromUtf8(fileBytes(path));
        // The launchable id must name the installed desktop entry file exactly.
        QVERIFY(xml.contains(
            QStringLiteral("<launchable type=\"desktop-id\">%1.desktop</launchable>").arg(AppId)));
        QVERIFY(xml.contains(QStringLiteral("<screenshot type=\"default\">")));
        QVERIFY(xml.contains(QStringLiteral("<release version=\"" PANELFORGE_TEST_VERSION "\"")));
        QVERIFY(!xml.contains(u'@')); // every placeholder filled in
        QVERIFY(xml.contains(QStringLiteral("<project_license>GPL-3.0-or-later</project_license>")));
        const QByteArray copyright = fileBytes(installed(QStringLiteral("share/doc/panelforge/copyright")));
        QVERIFY(copyright.contains("License: GPL-3.0-or-later"));
        QVERIFY(copyright.contains("either version 3 of the License, or\n (at your option) any later version."));

        const QString validator = QStandardPaths::findExecutable(QStringLiteral("appstreamcli"));
        if (validator.isEmpty())
            QSKIP("appstreamcli is not installed (scripts/deps installs appstream)");
        // --no-net: the suite sends nothing anywhere, so the addresses are checked for form only.
        const TRun r =
            run(validator, {QStringLiteral("validate"), QStringLiteral("--no-net"), path});
        QVERIFY2(r.exitCode == 0, (r.out + r.err).constData());
    }

    // The installed program finds its share module: only the module can judge the bind address,
    // so a refused one shows that it was loaded (nothing is served or sent).
    void shareModuleFound()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const TRun r = refusedBind(installed(QStringLiteral("bin/panelforge")), home.path());
        // Exit code 1 with the module's own message shows the module was loaded from the installed
        // layout; a fresh temporary home keeps the run apart from the user's settings.
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("--bind: \"no-address\" is not an IP address"), r.err.constData());
    }

    // A launcher the installed program makes validates too, and starts that program.
    void launcher()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString program = installed(QStringLiteral("bin/panelforge"));
        const QString adf = home.path() + QStringLiteral("/TANK.ADF");
        // The import stores the APP under its AppName "Tank 1", the name --make-launcher is then
        // given.
        writeBytes(adf, tankAdf());
        TRun r = run(program, {QStringLiteral("--import"), adf}, home.path());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        r = run(program, {QStringLiteral("--make-launcher"), QStringLiteral("Tank 1")},
                home.path());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // --make-launcher prints the path of the entry it wrote; trimming drops the trailing
        // newline before the file is read.
        const QString path = QString::fromUtf8(r.out.trimmed());
        const QString entry = QString::fromUtf8(fileBytes(path));
        // Exec must begin with the quoted absolute path of the installed program, so the launcher
        // starts this copy and not one found on PATH.
        QVERIFY2(entryValue(entry, QStringLiteral("Exec")).startsWith(u'"' + program + u'"'),
                 qPrintable(entry));
        QCOMPARE(entryValue(entry, QStringLiteral("Icon")), AppId);

        const QString validator =
            QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate"));
        if (validator.isEmpty())
            QSKIP("desktop-file-validate is not installed (scripts/deps installs it)");
        r = run(validator, {path});
        QVERIFY2(r.exitCode == 0 && r.out.isEmpty(), (r.out + r.err).constData());
    }

    void manualPages_data()
    {
        QTest::addColumn<QString>("program");
        // The fragments are searched in the raw roff text, where hyphens are escaped:
        // --make-launcher appears as \-\-make\-launcher.
        QTest::addColumn<QByteArrayList>("parts");
        QTest::newRow("panelforge")
            << QStringLiteral("panelforge") << QByteArrayList{".TH PANELFORGE \"1\"",
                                                              "\\-\\-make\\-launcher",
                                                              ".SH FILES",
                                                              "PanelforgeDB.xml",
                                                              "30303",
                                                              PANELFORGE_TEST_VERSION};
        QTest::newRow("vexlo-sim") << QStringLiteral("vexlo-sim")
                                   << QByteArrayList{".TH VEXLO-SIM \"1\"", "\\-\\-unit",
                                                     "\\-\\-drop\\-rate", PANELFORGE_TEST_VERSION};
    }
    void manualPages()
    {
        QFETCH(QString, program);
        QFETCH(QByteArrayList, parts);
        if (!PANELFORGE_HAVE_MANPAGES)
            QSKIP("help2man was not found when the build was configured (scripts/deps installs it)");
        // gzip -dc writes the decompressed page to stdout and leaves the installed file untouched.
        const TRun r = run(QStringLiteral("gzip"),
                           {QStringLiteral("-dc"),
                            installed(QStringLiteral("share/man/man1/%1.1.gz").arg(program))});
        QCOMPARE(r.exitCode, 0);
        // Each fragment is a plain substring check; the failure message names the fragment that
        // was missing.
        for (const QByteArray& part : parts)
            QVERIFY2(r.out.contains(part), part.constData());
    }

    // The package built from this tree depends on the Qt 6 runtime packages and works unpacked.
    void debianPackage()
    {
        const QString dpkgDeb = QStandardPaths::findExecutable(QStringLiteral("dpkg-deb"));
        if (dpkgDeb.isEmpty()) QSKIP("dpkg-deb is not installed: not a Debian system");
        QTemporaryDir work;
        QVERIFY(work.isValid());
        // CPack builds a DEB from the build tree's own configuration, with its output directory
        // set to the scratch folder.
        TRun r = run(QStringLiteral(PANELFORGE_CPACK),
                     {QStringLiteral("-G"), QStringLiteral("DEB"), QStringLiteral("--config"),
                      buildDir() + QStringLiteral("/CPackConfig.cmake"), QStringLiteral("-B"),
                      work.path()});
        QVERIFY2(r.exitCode == 0, (r.out + r.err).constData());
        const QStringList debs =
            QDir(work.path()).entryList({QStringLiteral("*.deb")}, QDir::Files);
        // Exactly one .deb is expected, so first() below is the package just built.
        QCOMPARE(debs.size(), 1);
        const QString deb = work.path() + u'/' + debs.first();

        // dpkg-deb -f prints only the Depends field of the package's control data.
        r = run(dpkgDeb, {QStringLiteral("-f"), deb, QStringLiteral("Depends")});
        QCOMPARE(r.exitCode, 0);
        // Each runtime package name only needs to appear somewhere in the field text.
        for (const char* package :
             {"libqt6core6", "libqt6gui6", "libqt6network6", "libqt6websockets6", "libqt6widgets6", "qt6-qpa-plugins"})
            QVERIFY2(r.out.contains(package), r.out.constData());

        const QString root = work.path() + QStringLiteral("/root");
        // -x unpacks the files under root without installing them, so the programs run from
        // root/usr/bin with no package manager involved.
        r = run(dpkgDeb, {QStringLiteral("-x"), deb, root});
        QVERIFY2(r.exitCode == 0, r.err.constData());
        for (const QString& program : {QStringLiteral("panelforge"), QStringLiteral("vexlo-sim")}) {
            r = run(root + QStringLiteral("/usr/bin/") + program, {QStringLiteral("--version")});
            QVERIFY2(r.exitCode == 0, r.err.constData());
            QVERIFY2(r.out.endsWith(" " PANELFORGE_TEST_VERSION "\n"), r.out.constData());
        }
        // The scratch folder doubles as home; the refusal shows the unpacked program also finds
        // its share module.
        r = refusedBind(root + QStringLiteral("/usr/bin/panelforge"), work.path());
        QVERIFY2(r.err.contains("is not an IP address"), r.err.constData());
        QVERIFY(QFileInfo::exists(root +
                                  QStringLiteral("/usr/share/applications/%1.desktop").arg(AppId)));
        QVERIFY(QFileInfo::exists(
            root + QStringLiteral("/usr/share/icons/hicolor/scalable/apps/%1.svg").arg(AppId)));
        // The manual page is expected in the package only when the build generated it.
        if (PANELFORGE_HAVE_MANPAGES)
            QVERIFY(QFileInfo::exists(root + QStringLiteral("/usr/share/man/man1/panelforge.1.gz")));
    }
};

// Runs without a GUI application object; the programs under test run as child processes.
QTEST_GUILESS_MAIN(TestInstall)
#include "tst_install.moc"
