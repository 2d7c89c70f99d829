// The library verbs of the command line, on a scratch library: each verb with good input, bad
// files and hostile names. A verb that fails leaves every file as it was.

#include "library/AppFiles.h"
#include "library/LibraryCommands.h"
#include "library/Library.h"

#include <sys/stat.h>

#include "common/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A file of CR LF lines in the library's bytes.
QByteArray utf16Lines(const QStringList& lines)
{
    // Every line, the last one included, ends in CR LF, so the line count is the number of
    // entries; the check rows below count lines this way.
    QString text;
    for (const QString& l : lines)
        text += l + QStringLiteral("\r\n");
    // The export test compares its output against this same encoding, so the rows hold plain text
    // and never hand-written bytes.
    return EncodeLibraryBytes(text);
}

QByteArray adf(const QString& appAttrs, const QStringList& children = {})
{
    // The attributes go in exactly as given, so callers write XML escapes such as &lt; or &#10;
    // themselves, and the reader decodes them.
    QStringList lines{QStringLiteral("<APP %1>").arg(appAttrs),
                      QStringLiteral("  <Settings AppPosX=\"5\" AppWidth=\"436\"/>")};
    for (const QString& c : children)
        lines << QStringLiteral("  ") + c;
    lines << QStringLiteral("</APP>");
    return utf16Lines(lines);
}

// An LED control at horizontal position x; every other field keeps what TControlRec's constructor
// gives it.
TControlRec led(float x)
{
    TControlRec r;
    r.CompType = otLED;
    r.X = x;
    return r;
}

// Names a hostile or careless user might give: path parts, markup, quotes, field codes, a
// leading dash, spaces, letters outside ASCII.
const QStringList HostileNames{
    QStringLiteral("../../etc/passwd"), QStringLiteral("a/b"),         QStringLiteral("<&\"'>"),
    QStringLiteral("%f %u $HOME `id`"), QStringLiteral("-rf"),         QStringLiteral("  spaced  "),
    QStringLiteral("Pumpe Süd ☃"),      QStringLiteral("back\\slash"), QStringLiteral(".hidden"),
};

// Lists files only, hidden ones included so a name like .hidden is seen, sorted by name; a folder
// that does not exist lists as empty, which is how tests check that nothing was made.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

// Each test row gets its own data, export and desktop folders from init, so no row sees another
// row's library or output.
class TestLibraryCommands : public QObject
{
    Q_OBJECT

    QTemporaryDir FTmp;
    // The folders and program path handed to every command; init sets them afresh for each row.
    TCommandPlaces FPlaces;
    // Where the library file lives inside the data folder; failing verbs are checked by comparing
    // its bytes before and after.
    QString FLibraryPath;

    // The library holds Tank (one LED), Pump (two LEDs) and every hostile name.
    void seedLibrary()
    {
        // OpenLibrary reports success with an empty string, so a failure to open stops the test
        // with the message shown.
        TLibrary lib(FPlaces.DataFolder);
        QCOMPARE(lib.OpenLibrary(), QString());
        // The save order is the library order: Tank, Pump, then the hostile names as listed, which
        // is what the list test expects.
        lib.SaveAppToLibrary(QStringLiteral("Tank"), TDesignSettings(), {led(10)});
        lib.SaveAppToLibrary(QStringLiteral("Pump"), TDesignSettings(), {led(20), led(30)});
        // Each hostile name holds one LED, so export and launcher rows can use any of them.
        for (const QString& n : HostileNames)
            lib.SaveAppToLibrary(n, TDesignSettings(), {led(40)});
    }

private slots:
    // QtTest runs this before every test function and every data row, giving each a fresh root
    // such as exportApp-a folder.
    void init()
    {
        QVERIFY(FTmp.isValid());
        const QString root = FTmp.path() + QStringLiteral("/") +
                             QString::fromLatin1(QTest::currentTestFunction()) + u'-' +
                             QString::fromLatin1(QTest::currentDataTag());
        // Only the root is made; the data, downloads and desktop folders stay absent until a
        // command or seedLibrary creates them.
        QDir().mkpath(root);
        FPlaces.DataFolder = root + QStringLiteral("/data");
        FPlaces.ExportFolder = root + QStringLiteral("/downloads");
        FPlaces.DesktopFolder = root + QStringLiteral("/desktop");
        // The path holds a space, so the launcher test can check that the Exec line quotes it; the
        // program is never run.
        FPlaces.Executable = QStringLiteral("/opt/panel forge/bin/panelforge");
        FLibraryPath = FPlaces.DataFolder + QStringLiteral("/PanelforgeDB.xml");
    }

    // Names come out one a line in UTF-8, each ending in a newline, in the order they were saved.
    void listNamesInLibraryOrder()
    {
        seedLibrary();
        const TCommandOutcome o = ListAppsCommand(FPlaces);
        QCOMPARE(o.exitCode, ExitOk);
        QCOMPARE(o.err, QString());
        const QStringList expected =
            QStringList{QStringLiteral("Tank"), QStringLiteral("Pump")} + HostileNames;
        QCOMPARE(QString::fromUtf8(o.out), expected.join(u'\n') + u'\n');
    }

    // No library is not an error: the list is empty and the data folder is still not made.
    void listWithoutLibraryWritesNothing()
    {
        const TCommandOutcome o = ListAppsCommand(FPlaces);
        QCOMPARE(o.exitCode, ExitOk);
        QCOMPARE(o.out, QByteArray());
        QVERIFY(!QFileInfo::exists(FPlaces.DataFolder));
    }

    // Every verb that reads the library refuses one it cannot read, and leaves it where it is
    // (the window keeps it aside; a script must not).
    void unreadableLibraryIsLeftAlone_data()
    {
        // The number picks the command in the switch below: 0 list, 1 export, 2 import, 3
        // make-launcher.
        QTest::addColumn<int>("verb");
        QTest::newRow("list") << 0;
        QTest::newRow("export") << 1;
        QTest::newRow("import") << 2;
        QTest::newRow("make-launcher") << 3;
    }
    void unreadableLibraryIsLeftAlone()
    {
        QFETCH(int, verb);
        QDir().mkpath(FPlaces.DataFolder);
        // Bytes the library reader refuses; kept so the file can be compared byte for byte
        // afterwards.
        const QByteArray garbage = QByteArrayLiteral("\xFF\xFE<\0P\0");
        writeBytes(FLibraryPath, garbage);
        // The file to import is good and lies outside the data folder, so the import row fails
        // because of the library alone.
        const QString adfPath = FTmp.path() + QStringLiteral("/good-%1.ADF").arg(verb);
        writeBytes(adfPath, adf(QStringLiteral("AppName=\"New\"")));
        TCommandOutcome o;
        switch (verb) {
        case 0:
            o = ListAppsCommand(FPlaces);
            break;
        case 1:
            o = ExportAppCommand(FPlaces, QStringLiteral("Tank"), QString());
            break;
        case 2:
            o = ImportAppCommand(FPlaces, adfPath, true);
            break;
        case 3:
            o = MakeLauncherCommand(FPlaces, QStringLiteral("Tank"));
            break;
        }
        // The verb must fail before touching anything.
        QCOMPARE(o.exitCode, ExitFailed);
        QVERIFY2(o.err.contains(QStringLiteral("cannot be read")), qPrintable(o.err));
        QCOMPARE(o.out, QByteArray());
        // The unreadable library keeps its bytes and stays the only file in the data folder: no
        // copy, backup or temporary file is left.
        QCOMPARE(fileBytes(FLibraryPath), garbage);
        QCOMPARE(filesIn(FPlaces.DataFolder), QStringList{QStringLiteral("PanelforgeDB.xml")});
        QVERIFY(filesIn(FPlaces.ExportFolder).isEmpty());
        QVERIFY(filesIn(FPlaces.DesktopFolder).isEmpty());
    }

    // Default export names are upper-cased and cleaned: ../../etc/passwd turns its leading dot and
    // each slash into underscores and gives _._.._ETC_PASSWD.ADF.
    void exportApp_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target"); // "<downloads>", "<dir>", a file name, "-"
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("writtenName"); // in the folder written to; empty: none

        // No target means the export folder from FPlaces, named from the APP.
        QTest::newRow("default folder")
            << QString("Tank") << QString() << ExitOk << QString("TANK.ADF");
        QTest::newRow("a folder") << QString("Pump") << QString("<dir>") << ExitOk
                                  << QString("PUMP.ADF");
        QTest::newRow("a file") << QString("Pump") << QString("pump-copy.adf") << ExitOk
                                << QString("pump-copy.adf");
        // Writing to standard output leaves no file; the row has no written name.
        QTest::newRow("standard output") << QString("Tank") << QString("-") << ExitOk << QString();
        QTest::newRow("unknown name") << QString("Nope") << QString() << ExitFailed << QString();
        QTest::newRow("unknown name to a file")
            << QString("Nope") << QString("x.adf") << ExitFailed << QString();
        // Names match case-sensitively even though the file name is upper-cased, so tank does not
        // find Tank.
        QTest::newRow("names differ in case")
            << QString("tank") << QString() << ExitFailed << QString();
        // The export does not create a missing folder; it fails with nothing written there.
        QTest::newRow("file in a missing folder")
            << QString("Tank") << QString("missing/x.adf") << ExitFailed << QString();
        QTest::newRow("path in a name stays in the folder")
            << QString("../../etc/passwd") << QString() << ExitOk
            << QString("_._.._ETC_PASSWD.ADF");
        QTest::newRow("slash in a name")
            << QString("a/b") << QString("<dir>") << ExitOk << QString("A_B.ADF");
        // Characters that are not path parts stay in the file name as they are.
        QTest::newRow("markup in a name")
            << QString("<&\"'>") << QString() << ExitOk << QString("<&\"'>.ADF");
        // A leading dot becomes an underscore, so the export is not a hidden file.
        QTest::newRow("leading dot in a name")
            << QString(".hidden") << QString() << ExitOk << QString("_HIDDEN.ADF");
    }
    // Each row writes into its own folder named after its data tag.
    void exportApp()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QFETCH(int, exitCode);
        QFETCH(QString, writtenName);
        seedLibrary();
        const QString dir = FTmp.path() + QStringLiteral("/") +
                            QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral("-out");
        QDir().mkpath(dir);
        // Turns the target column into the argument: <dir> becomes the row's folder, a file name
        // is put inside it, and empty and - pass through unchanged.
        QString arg = target;
        if (target == u"<dir>")
            arg = dir;
        else if (!target.isEmpty() && target != u"-")
            arg = dir + u'/' + target;
        // Files go to the export folder only when no target is given; every other row writes into
        // its own folder.
        const QString folder = target.isEmpty() ? FPlaces.ExportFolder : dir;

        const TCommandOutcome o = ExportAppCommand(FPlaces, name, arg);
        QCOMPARE(o.exitCode, exitCode);
        // The library is read after the command, both to prove it is still readable and to get the
        // bytes the export should hold.
        TLibrary lib(FPlaces.DataFolder);
        QVERIFY(lib.ReadLibrary());
        // A failing export reports an unknown name or a write failure and leaves no file in the
        // target folder or in the missing one.
        if (exitCode != ExitOk) {
            QVERIFY2(o.err.contains(QStringLiteral("No APP named")) ||
                         o.err.contains(QStringLiteral("Cannot write")),
                     qPrintable(o.err));
            QVERIFY(filesIn(folder).isEmpty());
            QVERIFY(filesIn(dir + QStringLiteral("/missing")).isEmpty());
            return;
        }
        // The export should hold exactly the APP's element text in the library's encoding; the
        // non-empty check keeps an empty compare from passing.
        const QByteArray expected = EncodeLibraryBytes(lib.AppElementText(name));
        QVERIFY(!expected.isEmpty());
        // With - the bytes go to the output and no file is made in the row's folder.
        if (target == u"-") {
            QCOMPARE(o.out, expected);
            QVERIFY(filesIn(dir).isEmpty());
            return;
        }
        // Exactly one file appears, with the expected name.
        QCOMPARE(filesIn(folder), QStringList{writtenName});
        const QString path = folder + u'/' + writtenName;
        QCOMPARE(fileBytes(path), expected);
        // The command prints the path it wrote, in native separators, followed by a newline.
        QCOMPARE(QString::fromUtf8(o.out), QDir::toNativeSeparators(path) + u'\n');
        // What was exported imports back as the same APP.
        TCollectingSink back;
        // The import reads the name back, hostile names included, exactly as the library holds it.
        QVERIFY(ImportApp(path, back));
        QCOMPARE(back.appName, name);
    }

    void importApp_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("errPart");
        QTest::addColumn<QString>("importedName"); // expected in the library afterwards

        const QString led = QStringLiteral("<Control Type=\"LED\" X=\"50\"/>");
        // A name not yet in the library is added; replace is off.
        QTest::newRow("new APP") << adf(QStringLiteral("AppName=\"Silo\""), {led}) << false
                                 << ExitOk << QString() << QString("Silo");
        // Without replace, a name already held is refused.
        QTest::newRow("existing name refused")
            << adf(QStringLiteral("AppName=\"Tank\""), {led}) << false << ExitFailed
            << QString("already in the library") << QString();
        // With replace the existing Tank gives way to this one, which holds two LEDs.
        QTest::newRow("existing name replaced")
            << adf(QStringLiteral("AppName=\"Tank\""), {led, led}) << true << ExitOk << QString()
            << QString("Tank");
        // The XML escapes in the attribute decode, so the stored name is ../x/<&"%f.
        QTest::newRow("hostile name as a new APP")
            << adf(QStringLiteral("AppName=\"../x/&lt;&amp;&quot;%f\""), {led}) << false << ExitOk
            << QString() << QString("../x/<&\"%f");
        // No bytes at all gives the XML reader's premature-end message.
        QTest::newRow("empty file")
            << QByteArray() << false << ExitFailed << QString("Premature end") << QString();
        // Plain 8-bit text is refused; only the library's encoding is imported.
        QTest::newRow("8-bit text") << QByteArray("<APP AppName=\"Silo\"/>\n") << false
                                    << ExitFailed << QString("cannot be imported") << QString();
        // Dropping the last 8 bytes leaves the closing tag unfinished.
        QTest::newRow("cut off") << adf(QStringLiteral("AppName=\"Silo\"")).chopped(8) << false
                                 << ExitFailed << QString("Premature end") << QString();
        QTest::newRow("two APPs") << utf16Lines({"<APPS>", "<APP AppName=\"A\"/>",
                                                 "<APP AppName=\"B\"/>", "</APPS>"})
                                  << false << ExitFailed << QString("more than one") << QString();
        // An APPS element with nothing inside has no APP to import.
        QTest::newRow("no APP") << utf16Lines({"<APPS/>"}) << false << ExitFailed
                                << QString("no APP") << QString();
        // An empty AppName counts as no name.
        QTest::newRow("APP without a name") << adf(QStringLiteral("AppName=\"\""), {led}) << false
                                            << ExitFailed << QString("has no name") << QString();
        // The &#10; becomes a real line break, which a name may not hold; the message shows it
        // escaped inside quotes.
        QTest::newRow("line break in the name")
            << adf(QStringLiteral("AppName=\"two&#10;lines\""), {led}) << false << ExitFailed
            << QString("'two\\nlines'") << QString();
        // 12.5 does not convert, and the message quotes the value.
        QTest::newRow("value that does not convert")
            << adf(QStringLiteral("AppName=\"Silo\""),
                   {QStringLiteral("<Control Type=\"LED\" X=\"12.5\"/>")})
            << false << ExitFailed << QString("'12.5'") << QString();
        // The marker stands for a file that does not exist; the path gets .gone added and nothing
        // is written.
        QTest::newRow("missing file") << QByteArray("<missing>") << false << ExitFailed
                                      << QString("Cannot open") << QString();
    }
    void importApp()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, replace);
        QFETCH(int, exitCode);
        QFETCH(QString, errPart);
        QFETCH(QString, importedName);
        seedLibrary();
        // Taken after seeding, so a failed import can be checked for leaving the library byte for
        // byte as it was.
        const QByteArray before = fileBytes(FLibraryPath);
        QString path = FTmp.path() + QStringLiteral("/") +
                       QString::fromLatin1(QTest::currentDataTag()) + QStringLiteral(".ADF");
        // Each row's file is named after its data tag.
        if (file == "<missing>")
            path += QStringLiteral(".gone");
        else
            writeBytes(path, file);

        const TCommandOutcome o = ImportAppCommand(FPlaces, path, replace);
        QCOMPARE(o.exitCode, exitCode);
        // A failing import names its problem, leaves the library's bytes unchanged and leaves no
        // other file in the data folder.
        if (exitCode != ExitOk) {
            QVERIFY2(o.err.contains(errPart), qPrintable(o.err));
            QCOMPARE(fileBytes(FLibraryPath), before);
            QCOMPARE(filesIn(FPlaces.DataFolder), QStringList{QStringLiteral("PanelforgeDB.xml")});
            return;
        }
        QVERIFY2(o.err.isEmpty(), qPrintable(o.err));
        TLibrary lib(FPlaces.DataFolder);
        QVERIFY(lib.ReadLibrary());
        // The imported name is held once and comes last, so a replacement removes the old Tank and
        // adds the new one at the end.
        QCOMPARE(lib.AppNames().count(importedName), 1);
        QCOMPARE(lib.AppNames().last(), importedName);
        TCollectingSink loaded;
        QCOMPARE(lib.LoadAppFromLibrary(importedName, loaded), QString());
        // Replace rows hold two LEDs and the others one; both positions are 50, and AppPosX 5
        // comes from the Settings line adf writes.
        QCOMPARE(loaded.controls.size(), replace ? 2 : 1);
        QCOMPARE(loaded.controls.first().X, 50.0f);
        // Seeding gives 2 + 9 hostile names = 11 APPs; a new APP makes 12, and a replacement keeps
        // 11.
        QCOMPARE(loaded.settings.AppPosX, 5);
        // The other APPs are all still there.
        QCOMPARE(lib.AppNames().size(), 2 + HostileNames.size() + (replace ? 0 : 1));
    }

    // With no library yet, import creates it holding just the imported APP.
    void importIntoNoLibraryCreatesIt()
    {
        const QString path = FTmp.path() + QStringLiteral("/first.ADF");
        writeBytes(path, adf(QStringLiteral("AppName=\"First\"")));
        const TCommandOutcome o = ImportAppCommand(FPlaces, path, false);
        QCOMPARE(o.exitCode, ExitOk);
        TLibrary lib(FPlaces.DataFolder);
        QVERIFY(lib.ReadLibrary());
        QCOMPARE(lib.AppNames(), QStringList{QStringLiteral("First")});
    }

    // Launcher file names keep their case, unlike exports, but the leading dot and the slashes of
    // ../../etc/passwd still become underscores.
    void makeLauncher_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("fileName");

        QTest::newRow("plain") << QString("Tank") << ExitOk << QString("Tank.desktop");
        QTest::newRow("not in the library") << QString("Nope") << ExitFailed << QString();
        QTest::newRow("path in a name")
            << QString("../../etc/passwd") << ExitOk << QString("_._.._etc_passwd.desktop");
        // Field codes and shell text stay in the file name; in the Exec line they must be quoted.
        QTest::newRow("field codes and shell text")
            << QString("%f %u $HOME `id`") << ExitOk << QString("%f %u $HOME `id`.desktop");
        // A leading dash is kept in the file name.
        QTest::newRow("leading dash") << QString("-rf") << ExitOk << QString("-rf.desktop");
    }
    // The printed path uses the desktop folder as given, without native separators.
    void makeLauncher()
    {
        QFETCH(QString, name);
        QFETCH(int, exitCode);
        QFETCH(QString, fileName);
        seedLibrary();
        const TCommandOutcome o = MakeLauncherCommand(FPlaces, name);
        QCOMPARE(o.exitCode, exitCode);
        if (exitCode != ExitOk) {
            QVERIFY2(o.err.contains(QStringLiteral("No APP named")), qPrintable(o.err));
            QVERIFY(filesIn(FPlaces.DesktopFolder).isEmpty());
            return;
        }
        QCOMPARE(filesIn(FPlaces.DesktopFolder), QStringList{fileName});
        const QString path = FPlaces.DesktopFolder + u'/' + fileName;
        QCOMPARE(QString::fromUtf8(o.out), path + u'\n');
        // The launcher file is made executable.
        QVERIFY(QFileInfo(path).isExecutable());
        const QString entry = QString::fromUtf8(fileBytes(path));
        // The expected Exec line is built with DesktopEntryQuoteArg itself: quoted program path, a
        // space, the quoted APP name, then a newline.
        QVERIFY2(entry.contains(QStringLiteral("Exec=") + DesktopEntryQuoteArg(FPlaces.Executable) +
                                u' ' + DesktopEntryQuoteArg(name) + u'\n'),
                 qPrintable(entry));
        // The desktop shows the program's icon and groups the APP's window with the program.
        QVERIFY2(entry.contains(QStringLiteral("\nIcon=com.kestrune.Panelforge\n")), qPrintable(entry));
        QVERIFY2(entry.contains(QStringLiteral("\nStartupWMClass=Panelforge\n")), qPrintable(entry));
    }

    // A file sits where the desktop folder should be, so the folder cannot be made and the
    // launcher cannot be written.
    void launcherFolderThatCannotBeMade()
    {
        seedLibrary();
        // The root already exists from init, so this write makes a plain file at the folder's
        // path.
        writeBytes(FPlaces.DesktopFolder, "a file where the folder should be");
        const TCommandOutcome o = MakeLauncherCommand(FPlaces, QStringLiteral("Tank"));
        QCOMPARE(o.exitCode, ExitFailed);
        QVERIFY2(o.err.contains(QStringLiteral("could not be written")), qPrintable(o.err));
    }

    void check_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<qint64>("line");
        QTest::addColumn<QString>("part"); // of the problem, or of what the file is

        // The library root that holds the APPS list.
        const QString head = QStringLiteral("<PanelforgeDB IDCount=\"2\">");
        const QString settings = QStringLiteral("    <Settings AppPosX=\"5\"/>");
        QTest::newRow("good library")
            << utf16Lines({head, "  <APPS>", "    <APP AppName=\"A\">", settings, "    </APP>",
                           "    <APP AppName=\"B\"/>", "  </APPS>", "</PanelforgeDB>"})
            << qint64(0) << QString("a library of 2 APPs");
        QTest::newRow("good .ADF")
            << adf(QStringLiteral("AppName=\"Tank\""), {"<Control Type=\"LED\"/>"}) << qint64(0)
            << QString("an .ADF file holding the APP 'Tank'");
        QTest::newRow("empty library") << utf16Lines({head, "  <APPS/>", "</PanelforgeDB>"})
                                       << qint64(0) << QString("a library of 0 APPs");
        // Five bytes cannot form whole UTF-16 units.
        QTest::newRow("odd length")
            << QByteArray("\xFF\xFE<\0A", 5) << qint64(0) << QString("not UTF-16");
        QTest::newRow("8-bit text")
            << QByteArray("<APP AppName=\"A\"/>\r\n") << qint64(0) << QString("8-bit text");
        QTest::newRow("malformed: wrong closing tag on line 4")
            << utf16Lines(
                   {"<APP AppName=\"A\">", settings, "  <Control Type=\"LED\" X=\"1\">", "</APP>"})
            << qint64(4) << QString("XML error");
        // The root element is neither a library nor an APP; the message names it.
        QTest::newRow("unknown root")
            << utf16Lines({"<Panel>", "</Panel>"}) << qint64(1) << QString("<Panel>");
        QTest::newRow(".ADF with an APP inside")
            << utf16Lines({"<APP AppName=\"A\">", "  <APP AppName=\"B\"/>", "</APP>"}) << qint64(2)
            << QString("inside another APP");
        QTest::newRow("APP without a name")
            << utf16Lines({head, "  <APPS>", "    <APP AppName=\"A\"/>", "    <APP/>", "  </APPS>",
                           "</PanelforgeDB>"})
            << qint64(4) << QString("without a name");
        QTest::newRow("name held twice")
            << utf16Lines({head, "  <APPS>", "    <APP AppName=\"A\"/>", "    <APP AppName=\"B\"/>",
                           "    <APP AppName=\"A\"/>", "  </APPS>", "</PanelforgeDB>"})
            << qint64(5) << QString("second APP named 'A'");
        QTest::newRow("unknown control type")
            << adf(QStringLiteral("AppName=\"A\""),
                   {"<Control Type=\"LED\"/>", "<Control Type=\"Knob\"/>"})
            << qint64(4) << QString("no known Type ('Knob')");
        // A control with no Type attribute is reported with (none).
        QTest::newRow("control without a type")
            << adf(QStringLiteral("AppName=\"A\""), {"<Control X=\"1\"/>"}) << qint64(3)
            << QString("no known Type (none)");
        // 1e3 is refused as an integer even though it is a number.
        QTest::newRow("value that does not convert")
            << adf(QStringLiteral("AppName=\"A\""),
                   {"<Control Type=\"LED\"/>", "<Control Type=\"LED\" Y=\"1e3\"/>"})
            << qint64(4) << QString("'1e3' is not a valid integer value");
        QTest::newRow("setting that does not convert")
            << utf16Lines({"<APP AppName=\"A\">", "  <Settings AppWidth=\"wide\"/>", "</APP>"})
            << qint64(2) << QString("'wide'");
        QTest::newRow("first problem wins: value before a bad type")
            << adf(QStringLiteral("AppName=\"A\""),
                   {"<Control Type=\"LED\" X=\"x\"/>", "<Control Type=\"Knob\"/>"})
            << qint64(3) << QString("'x'");
        QTest::newRow("hostile name reported quoted, one line")
            << utf16Lines({head, "  <APPS>", "    <APP AppName=\"a&#10;b\"/>",
                           "    <APP AppName=\"a&#10;b\"/>", "  </APPS>", "</PanelforgeDB>"})
            << qint64(3) << QString("'a\\nb'");
        QTest::newRow("name holding a line break")
            << adf(QStringLiteral("AppName=\"Tank&#13;&#10;Pump\""), {"<Control Type=\"LED\"/>"})
            << qint64(1) << QString("line break or another control character ('Tank\\r\\nPump')");
        // VarNum must lie between 0 and 127; the message names the control's number, its type and
        // its line.
        QTest::newRow("VarNum 300")
            << adf(QStringLiteral("AppName=\"A\""), {"<Control Type=\"LED\" VarNum=\"300\"/>"})
            << qint64(3) << QString("control 1 (LED), line 3: VarNum '300' is out of range (0 to 127)");
        QTest::newRow("VarNum -5")
            << adf(QStringLiteral("AppName=\"A\""), {"<Control Type=\"LED\" VarNum=\"-5\"/>"})
            << qint64(3) << QString("VarNum '-5' is out of range (0 to 127)");
        // U+0100 is the first character above Latin-1, so it cannot be a VarID.
        QTest::newRow("VarID U+0100")
            << adf(QStringLiteral("AppName=\"A\""), {"<Control Type=\"LED\" VarID=\"&#256;\"/>"})
            << qint64(3) << QString("control 1 (LED), line 3: VarID '\u0100' is not a Latin-1 character");
        // A 32-bit float holds 24 bits of mantissa, so 2147483647 would round to 2147483648 and is
        // refused.
        QTest::newRow("X 2147483647")
            << adf(QStringLiteral("AppName=\"A\""), {"<Control Type=\"Label\" X=\"2147483647\"/>"})
            << qint64(3) << QString("a 32-bit float does not hold it exactly");
    }
    // The file has no extension, so the check must tell a library from an .ADF by its content
    // alone.
    void check()
    {
        QFETCH(QByteArray, file);
        QFETCH(qint64, line);
        QFETCH(QString, part);
        const QString path =
            FTmp.path() + QStringLiteral("/file-") + QString::fromLatin1(QTest::currentDataTag());
        writeBytes(path, file);
        const TCommandOutcome o = CheckFileCommand(path);
        // The good rows are the ones whose description starts like the command's own report of a
        // sound file.
        const bool good = part.startsWith(QStringLiteral("a library")) ||
                          part.startsWith(QStringLiteral("an .ADF"));
        if (good) {
            QCOMPARE(o.exitCode, ExitOk);
            QCOMPARE(QString::fromUtf8(o.out),
                     path + QStringLiteral(": ") + part + QStringLiteral(", no problem found.\n"));
            QCOMPARE(o.err, QString());
            return;
        }
        QCOMPARE(o.exitCode, ExitFailed);
        QCOMPARE(o.out, QByteArray());
        // The error starts with path:line: and uses :0: for problems that have no line.
        const QString prefix = QStringLiteral("%1:%2: ").arg(path).arg(line);
        QVERIFY2(o.err.startsWith(prefix), qPrintable(o.err));
        QVERIFY2(o.err.contains(part), qPrintable(o.err));
        // A single newline proves the message stays on one line, even for names that hold line
        // breaks.
        QCOMPARE(o.err.count(u'\n'), 1);
    }

    // What cannot be read to an end is not read: a FIFO nobody writes, a device.
    void checkAndImportRefuseWhatIsNotAFile_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("FIFO without a writer") << QStringLiteral("<fifo>");
        QTest::newRow("/dev/zero") << QStringLiteral("/dev/zero");
        QTest::newRow("a folder") << QStringLiteral("<dir>");
    }
    // Opening a FIFO with no writer for reading would block and /dev/zero never ends, so both
    // commands must refuse before reading.
    void checkAndImportRefuseWhatIsNotAFile()
    {
        QFETCH(QString, path);
        if (path == u"<fifo>") {
            path = FTmp.path() + QStringLiteral("/fifo.adf");
            // The FIFO is made with owner-only read and write and is never opened here.
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else if (path == u"<dir>") {
            path = FTmp.path() + QStringLiteral("/folder.adf");
            // A folder whose name ends in .adf tests the file type, not the extension.
            QVERIFY(QDir().mkpath(path));
        }
        const TCommandOutcome check = CheckFileCommand(path);
        QCOMPARE(check.exitCode, ExitFailed);
        QVERIFY2(check.err.contains(QStringLiteral("not a regular file")), qPrintable(check.err));
        const TCommandOutcome import = ImportAppCommand(FPlaces, path, false);
        QCOMPARE(import.exitCode, ExitFailed);
        QVERIFY2(import.err.contains(QStringLiteral("not a regular file")), qPrintable(import.err));
    }

    // One name a line: a name holding a line break is quoted and spelt out.
    void listQuotesNamesHoldingLineBreaks()
    {
        // The result of OpenLibrary is not checked here; names are saved with no controls.
        TLibrary lib(FPlaces.DataFolder);
        lib.OpenLibrary();
        for (const QString& n : {QStringLiteral("Tank"), QStringLiteral("Tank\nPump"),
                                 QStringLiteral("'quoted'"), QStringLiteral("tab\there")})
            lib.SaveAppToLibrary(n, TDesignSettings(), {});
        const TCommandOutcome o = ListAppsCommand(FPlaces);
        QCOMPARE(o.exitCode, ExitOk);
        // Tank prints as is; names holding a line break or tab, and any name starting with a
        // quote, print in quotes with \n and \t spelt out, so 'quoted' prints as ''quoted''.
        QCOMPARE(QString::fromUtf8(o.out),
                 QStringLiteral("Tank\n'Tank\\nPump'\n''quoted''\n'tab\\there'\n"));
    }

    void checkMissingFile()
    {
        // The path is never created, so the check cannot open it.
        const TCommandOutcome o = CheckFileCommand(FTmp.path() + QStringLiteral("/nothing-here"));
        QCOMPARE(o.exitCode, ExitFailed);
        QVERIFY2(o.err.contains(QStringLiteral("Cannot open")), qPrintable(o.err));
    }
};

// Runs the tests without a GUI, since every command works on files alone.
QTEST_GUILESS_MAIN(TestLibraryCommands)
#include "tst_librarycommands.moc"
