/*
 * Tests the helpers that export a saved APP from a library to an .ADF file, list and import such
 * files, write desktop launcher files, find the user's folders and format a build version. init
 * gives each test function, and each data row, its own numbered subfolder, so files from one test
 * never show up in another's listing. The helpers in the anonymous namespace read raw bytes and
 * parse desktop-entry text without using the code under test. That lets launcher files be checked
 * as an outside reader would see them. Data-driven tests pair each input name with the exact file
 * name or outcome expected.
 */
#include "library/AppFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty one. Tests that need to tell the two apart check for existence separately.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// On a failed open, QVERIFY returns only from this helper. The failure is still recorded, but the
// calling test keeps running.
void writeBytes(const QString& path, const QByteArray& b)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// A minimal LED record that differs only in X, so saved versions can be told apart by the X value
// written into an export.
TControlRec led(float x)
{
    TControlRec r;
    r.CompType = otLED;
    r.X = x;
    return r;
}

// Reads a desktop entry's Exec value the way a launcher does: the value escapes first, then the
// quoting rules, then the field codes. Any construct the format does not allow fails the test
// through `ok`.
QStringList execArguments(const QString& value, bool& ok)
{
    // ok starts true. Every rejection sets it false and returns an empty list through the comma
    // expression.
    ok = true;
    QString v;
    // The first pass resolves the value-level escapes. Four backslashes in the file become two
    // here, and the quoting pass below turns those two into one. So an argument containing a
    // single backslash needs four in the file.
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] != u'\\') {
            v += value[i];
            continue;
        }
        // A trailing lone backslash has nothing to escape and is rejected.
        if (++i == value.size()) return ok = false, QStringList();
        switch (value[i].unicode()) {
        case u's': v += u' '; break;
        case u'n': v += u'\n'; break;
        case u't': v += u'\t'; break;
        case u'r': v += u'\r'; break;
        case u'\\': v += u'\\'; break;
        default: return ok = false, QStringList(); // an escape the format does not define
        }
    }
    QStringList args;
    // These characters may not appear in an unquoted argument. Meeting one outside quotes fails
    // the parse; it is never taken literally.
    const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    qsizetype i = 0;
    // The second pass splits on spaces only. Tab and newline are in the reserved set, so outside
    // quotes they fail rather than separate. Runs of spaces are skipped, so an empty argument can
    // only come from a quoted "".
    while (i < v.size()) {
        if (v[i] == u' ') {
            ++i;
            continue;
        }
        QString arg;
        if (v[i] == u'"') {
            // Inside double quotes, only a quote, backtick, dollar or backslash may follow a
            // backslash. Any other escaped character, or a quote that never closes, fails.
            for (++i;; ++i) {
                if (i >= v.size()) return ok = false, QStringList(); // unterminated
                if (v[i] == u'"') break;
                if (v[i] == u'\\') {
                    if (++i >= v.size() || !QStringLiteral("\"`$\\").contains(v[i]))
                        return ok = false, QStringList();
                }
                arg += v[i];
            }
            // Steps past the closing quote. The next character must be a space or the end, so text
            // like "a"b is rejected rather than joined into one argument.
            ++i;
            if (i < v.size() && v[i] != u' ') return ok = false, QStringList();
        } else {
            for (; i < v.size() && v[i] != u' '; ++i) {
                if (reserved.contains(v[i])) return ok = false, QStringList();
                arg += v[i];
            }
        }
        // Field codes: only "%%" may appear; anything else would be expanded.
        QString expanded;
        // Worked example: the argument 100%% expands to 100%. The argument 100% fails, because the
        // last percent sign has nothing after it. %f fails because the character after the percent
        // sign is not another one.
        for (qsizetype k = 0; k < arg.size(); ++k) {
            if (arg[k] != u'%') {
                expanded += arg[k];
                continue;
            }
            if (k + 1 >= arg.size() || arg[k + 1] != u'%') return ok = false, QStringList();
            expanded += u'%';
            ++k;
        }
        args << expanded;
    }
    return args;
}

// Unescapes a single-string value such as Comment or Path, without any quoting rules. It is more
// lenient than execArguments: an unknown escape keeps the escaped character, and a trailing
// backslash stays as it is.
QString unescapeValue(const QString& value)
{
    QString v;
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar c = value[++i];
            v += c == u's' ? QChar(u' ') : c == u'n' ? QChar(u'\n') : c == u't' ? QChar(u'\t')
                : c == u'r' ? QChar(u'\r') : c;
        } else {
            v += value[i];
        }
    }
    return v;
}

// Maps each key to the text after the first '='. Lines with no '=', or starting with one (such as
// the group header), are dropped. A repeated key keeps its last value, since QMap::insert
// replaces.
QMap<QString, QString> entryKeys(const QString& path)
{
    QMap<QString, QString> keys;
    const QString text = QString::fromUtf8(fileBytes(path));
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0) keys.insert(line.left(eq), line.mid(eq + 1));
    }
    return keys;
}

} // namespace

class TestAppFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir FTmp;
    // Both paths sit under the current run's numbered folder and are reset by init before every
    // test function and data row.
    QString FLibFolder;
    QString FDownloads;

private slots:
    void init()
    {
        // The static counter survives across calls, so each run gets a fresh subfolder of the one
        // temporary directory. That directory lives as long as the test object.
        static int run = 0;
        const QString base = FTmp.path() + QStringLiteral("/%1").arg(++run);
        FLibFolder = base + QStringLiteral("/Kestrune");
        FDownloads = base + QStringLiteral("/Downloads");
        // Only the downloads folder is created here.
        QDir().mkpath(FDownloads);
    }

    void userFolders()
    {
        // HOME and the XDG config folder point into the temporary directory, so the expected paths
        // derive from it and not from the real user's. These environment changes stay in force for
        // every later test in the process.
        qputenv("HOME", QFile::encodeName(FTmp.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(FTmp.path() + QStringLiteral("/config")));
        QCOMPARE(DownloadFolder(), FTmp.path() + QStringLiteral("/Downloads"));
        QCOMPARE(DesktopFolder(), FTmp.path() + QStringLiteral("/Desktop"));
    }

    void exportWritesTheSavedElement()
    {
        TLibrary lib(FLibFolder);
        lib.OpenLibrary();
        // Two APPs are saved so the test can show that the export writes only the named one's
        // element.
        lib.SaveAppToLibrary(QStringLiteral("Tank Demo"), TDesignSettings{}, {led(10)});
        lib.SaveAppToLibrary(QStringLiteral("Other"), TDesignSettings{}, {led(20)});

        const QString path = ExportApp(lib, QStringLiteral("Tank Demo"), FDownloads);
        // The file name is the APP name upper-cased, with .ADF appended; the inner space is kept.
        QCOMPARE(path, FDownloads + QStringLiteral("/TANK DEMO.ADF"));
        const QByteArray bytes = fileBytes(path);
        // The bytes equal the library's encoding of this APP's own element text, so the file holds
        // exactly that APP and nothing from Other.
        QCOMPARE(bytes, EncodeLibraryBytes(lib.AppElementText(QStringLiteral("Tank Demo"))));
        // The file must start with this fixed ten-byte prefix, and its decoded text must end with
        // the closing tag and CRLF line ends.
        QVERIFY(bytes.startsWith(QByteArray("\xFF\xFE<\x00" "A\x00P\x00P\x00", 10)));
        QVERIFY(DecodeLibraryBytes(bytes).endsWith(QStringLiteral("\r\n</APP>\r\n")));
        // The expected message is built with the same \n\r pairs and native separators, so it must
        // match character for character.
        QCOMPARE(ExportMessage(QStringLiteral("Tank Demo"), path),
                 QStringLiteral("APP Design  : Tank Demo\n\r\n\rExported to : \n\r")
                     + QDir::toNativeSeparators(FDownloads + QStringLiteral("/TANK DEMO.ADF")));

        // Re-saved with other controls: the export replaces the file with the new version.
        lib.SaveAppToLibrary(QStringLiteral("Tank Demo"), TDesignSettings{}, {led(30), led(40)});
        // Exporting again returns the same path and overwrites the file in place.
        QCOMPARE(ExportApp(lib, QStringLiteral("Tank Demo"), FDownloads), path);
        const QString again = DecodeLibraryBytes(fileBytes(path));
        // Two Control elements and X="30" prove that the file holds the second save, not the first
        // save's single LED at 10.
        QCOMPARE(again.count(QStringLiteral("<Control ")), 2);
        QVERIFY(again.contains(QStringLiteral("X=\"30\"")));
        // No numbered copy is made beside it, because the existing file already holds this same
        // APP.
        QCOMPARE(QDir(FDownloads).entryList(QDir::Files), QStringList{QStringLiteral("TANK DEMO.ADF")});
    }

    void exportMakesAMissingDownloadsFolder()
    {
        TLibrary lib(FLibFolder);
        lib.OpenLibrary();
        lib.SaveAppToLibrary(QStringLiteral("Tank"), TDesignSettings{}, {led(10)});
        // This folder is two levels below downloads and does not exist yet; the export must create
        // the missing parents.
        const QString folder = FDownloads + QStringLiteral("/fresh/Downloads");
        QCOMPARE(ExportApp(lib, QStringLiteral("Tank"), folder), folder + QStringLiteral("/TANK.ADF"));
        QVERIFY(QFileInfo::exists(folder + QStringLiteral("/TANK.ADF")));
    }

    void exportOfUnknownNameIsSilent()
    {
        TLibrary lib(FLibFolder);
        lib.OpenLibrary();
        // An empty path means nothing was exported. Not even an empty file is left in the folder.
        QCOMPARE(ExportApp(lib, QStringLiteral("Tank"), FDownloads), QString());
        QCOMPARE(QDir(FDownloads).entryList(QDir::Files), QStringList());
    }

    void exportFileNamesStayInTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("fileName");
        // Tracing the first row: upper-casing gives ../../X. The leading dot and both slashes then
        // become underscores, giving _._.._X, and .ADF is appended. No name can leave the folder.
        QTest::newRow("traversal") << "../../x" << "_._.._X.ADF";
        QTest::newRow("slash") << "a/b" << "A_B.ADF";
        QTest::newRow("dots") << ".." << "_..ADF";
    }
    void exportFileNamesStayInTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, fileName);
        TLibrary lib(FLibFolder);
        lib.OpenLibrary();
        lib.SaveAppToLibrary(name, TDesignSettings{}, {led(1)});
        const QString path = ExportApp(lib, name, FDownloads);
        // The file lands directly in the downloads folder under its sanitised name.
        QCOMPARE(path, FDownloads + u'/' + fileName);
        QCOMPARE(QDir(FDownloads).entryList(QDir::Files), QStringList{fileName});
        // The name inside the file is the APP's own.
        TCollectingSink sink;
        // Importing the export back gives the original name with its slashes and dots. The file
        // name is only a label for the container.
        QVERIFY(ImportApp(path, sink));
        QCOMPARE(sink.appName, name);
    }

    void listing()
    {
        // Extensions in any letter case are listed. notes.txt, a file named just ADF and a folder
        // named folder.ADF must not be listed.
        for (const char* f : {"tank.adf", "b.ADF", "c.Adf", "notes.txt", "ADF", "my.pump.ADF"})
            writeBytes(FDownloads + u'/' + QLatin1String(f), "x");
        QDir(FDownloads).mkdir(QStringLiteral("folder.ADF"));
        const QList<TImportFile> files = ListImportFiles(FDownloads);
        QStringList items, names;
        for (const TImportFile& f : files) {
            items << f.item;
            names << f.fileName;
        }
        // Items are upper-cased base names with only the last extension removed, so my.pump stays,
        // and they are sorted. The file names keep their on-disk case and follow the same order.
        QCOMPARE(items, (QStringList{"B", "C", "MY.PUMP", "TANK"}));
        QCOMPARE(names, (QStringList{"b.ADF", "c.Adf", "my.pump.ADF", "tank.adf"}));
    }

    void emptyAndMissingFolders()
    {
        // An existing empty folder gives an empty list, while a missing folder throws
        // TLibraryError, so callers can tell the two apart.
        QCOMPARE(ListImportFiles(FDownloads).size(), 0);
        QCOMPARE(QString::fromLatin1(NoImportFilesText), QStringLiteral("No \".ADF\" files found !!"));
        QVERIFY_THROWS_EXCEPTION(TLibraryError, ListImportFiles(FDownloads + QStringLiteral("/missing")));
    }

    void importCases_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("imported");
        QTest::addColumn<QString>("appName");
        QTest::addColumn<int>("controls");
        QTest::newRow("name from the element")
            << "<APP AppName=\"Pump\"><Settings DesktopColor=\"-1\"/><Control Type=\"LED\"/></APP>"
            << true << "Pump" << 1;
        // An APP nested inside a whole library file is found as well.
        QTest::newRow("inside a library")
            << "<PanelforgeDB IDCount=\"1\"><APPS><APP AppName=\"Pump\"/></APPS></PanelforgeDB>"
            << true << "Pump" << 0;
        // The bytes come from EncodeLibraryBytes even though the declaration names UTF-8. Import
        // still succeeds, so the declared encoding is not what decodes the file.
        QTest::newRow("declaration naming another encoding")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><APP AppName=\"Pump\"><Control Type=\"Graph\"/></APP>"
            << true << "Pump" << 1;
        // Zero or two APP elements are not an import: the result is false with no name and no
        // controls, not an exception.
        QTest::newRow("no APP") << "<Other/>" << false << QString() << 0;
        QTest::newRow("two APPs") << "<X><APP AppName=\"A\"/><APP AppName=\"B\"/></X>" << false
                                  << QString() << 0;
    }
    void importCases()
    {
        QFETCH(QString, text);
        QFETCH(bool, imported);
        QFETCH(QString, appName);
        QFETCH(int, controls);
        writeBytes(FDownloads + QStringLiteral("/TANK.ADF"), EncodeLibraryBytes(text));
        TLibrary lib(FLibFolder);
        lib.OpenLibrary();
        // Deleting the library file after opening it lets the final check catch any write the
        // import makes.
        QFile::remove(lib.path());
        TCollectingSink sink;
        QCOMPARE(ImportApp(FDownloads + QStringLiteral("/TANK.ADF"), sink), imported);
        QCOMPARE(sink.appName, appName);
        QCOMPARE(sink.controls.size(), controls);
        QVERIFY(!QFile::exists(lib.path())); // importing only reads: the library is not written
    }

    void malformedImportsAreReported_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A truncated element, raw bytes that skip the library encoding, and a fractional
        // coordinate must all throw rather than return false.
        QTest::newRow("not well-formed") << EncodeLibraryBytes(QStringLiteral("<APP AppName=\"A\">"));
        QTest::newRow("UTF-8") << QByteArray("<APP AppName=\"A\"/>");
        QTest::newRow("bad value") << EncodeLibraryBytes(QStringLiteral("<APP AppName=\"A\"><Control Type=\"LED\" X=\"1.5\"/></APP>"));
    }
    void malformedImportsAreReported()
    {
        QFETCH(QByteArray, bytes);
        writeBytes(FDownloads + QStringLiteral("/BAD.ADF"), bytes);
        TLibrary lib(FLibFolder);
        lib.OpenLibrary();
        TCollectingSink sink;
        QVERIFY_THROWS_EXCEPTION(TLibraryError, ImportApp(FDownloads + QStringLiteral("/BAD.ADF"), sink));
        // A failed import leaves the sink with no controls.
        QVERIFY(sink.controls.isEmpty());
        // A missing file throws too, unlike a readable file with no APP, which returns false.
        QVERIFY_THROWS_EXCEPTION(TLibraryError, ImportApp(FDownloads + QStringLiteral("/NONE.ADF"), sink));
    }

    void launcher_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << "Tank";
        QTest::newRow("space") << "Tank Demo";
        // These rows cover quoting, shell and field-code characters. Each name must come back as
        // exactly one unchanged argument.
        QTest::newRow("double quote") << "say \"hi\"";
        QTest::newRow("single quote") << "it's";
        QTest::newRow("backslash") << "a\\b\\\\c\\";
        QTest::newRow("dollar") << "$HOME ${PATH}";
        QTest::newRow("percent") << "100% %f %u %%";
        QTest::newRow("semicolon") << "a; rm -rf ~";
        QTest::newRow("backticks") << "`id` $(id)";
        QTest::newRow("newline") << "two\nlines\r\n";
        QTest::newRow("tab") << "a\tb";
        QTest::newRow("leading space") << " x";
        QTest::newRow("traversal") << "../../.bashrc";
        QTest::newRow("dots") << "..";
        QTest::newRow("empty") << "";
        QTest::newRow("unicode") << "Größe 温度";
    }
    void launcher()
    {
        QFETCH(QString, name);
        // Each row gets its own desktop folder, named by its data tag, so the one-file count below
        // holds.
        const QString desktop = FTmp.path() + QStringLiteral("/desk%1").arg(QTest::currentDataTag());
        QDir().mkpath(desktop);
        // The executable path itself contains a space and a dollar sign, so it too must be quoted
        // and escaped in Exec.
        const QString exe = QStringLiteral("/opt/Panel Forge $1/bin/panelforge");
        const QString path = CreateAppShortcut(name, exe, desktop);
        QVERIFY(!path.isEmpty());
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(desktop).absolutePath());
        // Hidden files are counted too, so a dot-named launcher or a leftover temporary file would
        // make the count wrong.
        QCOMPARE(QDir(desktop).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QVERIFY(QFileInfo(path).isExecutable());
        QVERIFY(path.endsWith(QStringLiteral(".desktop")));

        const QMap<QString, QString> keys = entryKeys(path);
        bool ok = false;
        // Exec must pass the strict reader above and give exactly the executable and the name. For
        // example, 100% %f %u %% must come back verbatim, which means every percent sign was
        // doubled in the file.
        const QStringList argv = execArguments(keys.value(QStringLiteral("Exec")), ok);
        QVERIFY2(ok, qPrintable(keys.value(QStringLiteral("Exec"))));
        QCOMPARE(argv, (QStringList{exe, name}));
        QCOMPARE(LauncherAppName(path), std::optional(name));
        QCOMPARE(unescapeValue(keys.value(QStringLiteral("Comment"))),
                 name + QStringLiteral(" : Configuration file for Kestrune Panelforge."));
        QCOMPARE(keys.value(QStringLiteral("Type")), QStringLiteral("Application"));
        // Path is the executable's folder, with a trailing slash.
        QCOMPARE(unescapeValue(keys.value(QStringLiteral("Path"))), QStringLiteral("/opt/Panel Forge $1/bin/"));
    }

    // APPs whose names give one file name must each keep a file of their own; an APP replaces
    // only its own file, and files that are not ours are never replaced.
    void differentAppsNeverTakeEachOthersFile_data()
    {
        QTest::addColumn<bool>("launchers");
        QTest::addColumn<QStringList>("foreign"); // files there before, not made by us
        QTest::addColumn<QStringList>("names");   // made in this order
        QTest::addColumn<QStringList>("files");   // the file each one is written to
        const QStringList none;
        QTest::newRow("export: slash and underscore")
            << false << none << QStringList{"a/b", "a_b", "a/b", "a_b"}
            << QStringList{"A_B.ADF", "A_B (2).ADF", "A_B.ADF", "A_B (2).ADF"};
        // Tracing this row: Tank takes TANK.ADF, tank gets TANK (2), and TANK gets TANK (3). After
        // that, tank and Tank return to the files they already hold.
        QTest::newRow("export: letter case")
            << false << none << QStringList{"Tank", "tank", "TANK", "tank", "Tank"}
            << QStringList{"TANK.ADF", "TANK (2).ADF", "TANK (3).ADF", "TANK (2).ADF", "TANK.ADF"};
        // a (2) takes A (2).ADF first. So a gets A.ADF, and A must skip the taken (2) to reach
        // (3).
        QTest::newRow("export: a numbered name held by an APP")
            << false << none << QStringList{"a (2)", "a", "A", "a (2)"}
            << QStringList{"A (2).ADF", "A.ADF", "A (3).ADF", "A (2).ADF"};
        QTest::newRow("export: dots") << false << none << QStringList{"..", "_.", ".."}
                                      << QStringList{"_..ADF", "_. (2).ADF", "_..ADF"};
        QTest::newRow("export: traversal") << false << none << QStringList{"../x", "_._x", "\\.\\x"}
                                           << QStringList{"_._X.ADF", "_._X (2).ADF", "_._X (3).ADF"};
        // The existing TANK.ADF holds desktop-entry text, not an export, so it is never replaced.
        // Tank writes to (2) both times.
        QTest::newRow("export: a file that is no export")
            << false << QStringList{"TANK.ADF"} << QStringList{"Tank", "Tank"}
            << QStringList{"TANK (2).ADF", "TANK (2).ADF"};
        // A file holding two APPs named Tank is not treated as Tank's own export.
        QTest::newRow("export: a file of two APPs")
            << false << QStringList{"TANK.ADF=two"} << QStringList{"Tank"} << QStringList{"TANK (2).ADF"};
        // A folder with the wanted name blocks that name just as a file would.
        QTest::newRow("export: a folder") << false << QStringList{"TANK.ADF/"} << QStringList{"Tank"}
                                          << QStringList{"TANK (2).ADF"};
        QTest::newRow("launcher: slash and underscore")
            << true << none << QStringList{"a/b", "a_b", "a/b"}
            << QStringList{"a_b.desktop", "a_b (2).desktop", "a_b.desktop"};
        // In launcher names, tab and newline each become an underscore, while the letter case
        // stays as given.
        QTest::newRow("launcher: control characters")
            << true << none << QStringList{"x\ty", "x_y", "x\ny", "x\ty"}
            << QStringList{"x_y.desktop", "x_y (2).desktop", "x_y (3).desktop", "x_y.desktop"};
        // Percent signs and quotes stay in launcher file names; only the slash is replaced.
        QTest::newRow("launcher: quotes and field codes")
            << true << none << QStringList{"100% \"a/b\" %f", "100% \"a_b\" %f", "100% \"a/b\" %f"}
            << QStringList{"100% \"a_b\" %f.desktop", "100% \"a_b\" %f (2).desktop",
                           "100% \"a_b\" %f.desktop"};
        // An empty name gives the file name _.desktop, which then clashes with the name _.
        QTest::newRow("launcher: empty and underscore") << true << none << QStringList{"", "_", ""}
                                                        << QStringList{"_.desktop", "_ (2).desktop", "_.desktop"};
        QTest::newRow("launcher: the user's own launcher")
            << true << QStringList{"Tank.desktop"} << QStringList{"Tank"} << QStringList{"Tank (2).desktop"};
    }
    void differentAppsNeverTakeEachOthersFile()
    {
        QFETCH(bool, launchers);
        QFETCH(QStringList, foreign);
        QFETCH(QStringList, names);
        QFETCH(QStringList, files);
        // Launcher rows each use a desktop folder of their own. Export rows share the downloads
        // folder, which init renews for every row.
        const QString folder = launchers ? FTmp.path() + QStringLiteral("/desk-") + QTest::currentDataTag()
                                         : FDownloads;
        QDir().mkpath(folder);
        QMap<QString, QByteArray> foreignBytes;
        for (const QString& f : foreign) {
            // A trailing slash in a foreign entry means a folder is made instead of a file.
            if (f.endsWith(u'/')) {
                QVERIFY(QDir(folder).mkdir(f.chopped(1)));
                continue;
            }
            const QString name = f.section(u'=', 0, 0);
            // A =two suffix selects a library text with two Tank APPs; any other entry gets a
            // hand-written desktop entry.
            const QByteArray bytes = f.endsWith(QStringLiteral("=two"))
                ? EncodeLibraryBytes(QStringLiteral("<X><APP AppName=\"Tank\"/><APP AppName=\"Tank\"/></X>"))
                : QByteArray("[Desktop Entry]\nType=Application\nExec=\"/usr/bin/tank\" \"Tank\"\n");
            writeBytes(folder + u'/' + name, bytes);
            foreignBytes.insert(name, bytes);
        }
        TLibrary lib(FLibFolder);
        lib.OpenLibrary();
        // holder keeps only the last APP written to each file, so a file that was overwritten is
        // checked against its final owner.
        QMap<QString, QString> holder; // file -> the APP last written to it
        for (qsizetype i = 0; i < names.size(); ++i) {
            QString path;
            if (launchers) {
                path = CreateAppShortcut(names[i], QStringLiteral("/opt/pf/panelforge"), folder);
            } else {
                // Saving with X set to the index gives every save different content.
                lib.SaveAppToLibrary(names[i], TDesignSettings{}, {led(float(i))});
                path = ExportApp(lib, names[i], folder);
            }
            QCOMPARE(path, folder + u'/' + files[i]);
            holder.insert(files[i], names[i]);
        }
        for (auto it = holder.cbegin(); it != holder.cend(); ++it) {
            const QString path = folder + u'/' + it.key();
            // Each file must read back as the APP last written to it.
            QCOMPARE(launchers ? LauncherAppName(path) : ExportedAppName(path), std::optional(it.value()));
        }
        // Foreign files keep their exact bytes.
        for (auto it = foreignBytes.cbegin(); it != foreignBytes.cend(); ++it)
            QCOMPARE(fileBytes(folder + u'/' + it.key()), it.value());
        // The entry count equals the owned files plus the foreign entries, so no extra or
        // temporary file was left behind.
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(),
                 holder.size() + foreign.size());
    }

    void launcherRefusesNul()
    {
        // A name containing a NUL character gives an empty path, meaning no launcher was made.
        QCOMPARE(CreateAppShortcut(QStringLiteral("a") + QChar(0), QStringLiteral("/bin/x"), FDownloads), QString());
    }

    void launcherMakesAMissingDesktopFolder()
    {
        const QString folder = FDownloads + QStringLiteral("/no/desktop/yet");
        const QString path = CreateAppShortcut(QStringLiteral("a"), QStringLiteral("/bin/x"), folder);
        // The missing folders are created, and the file name is the name as given plus .desktop.
        QCOMPARE(path, folder + QStringLiteral("/a.desktop"));
        QVERIFY(QFileInfo(path).isExecutable());
    }

    void versions_data()
    {
        QTest::addColumn<QString>("build");
        QTest::addColumn<QString>("text");
        // A build with three parts is padded with .0. Each part must fit in 0 to 65535. Five
        // parts, letters, signs, spaces or an empty build give "?".
        QTest::newRow("four") << "1.0.3.0" << "1.0.3.0";
        QTest::newRow("three") << "1.0.3" << "1.0.3.0";
        QTest::newRow("largest") << "65535.0.0.1" << "65535.0.0.1";
        QTest::newRow("none") << "" << "?";
        QTest::newRow("too big") << "65536.0.0.0" << "?";
        QTest::newRow("five") << "1.2.3.4.5" << "?";
        QTest::newRow("words") << "dev" << "?";
        QTest::newRow("signs") << "+1.0" << "?";
        QTest::newRow("space") << "1 .0" << "?";
    }
    void versions()
    {
        QFETCH(QString, build);
        QFETCH(QString, text);
        QCOMPARE(GetAppVersion(build), text);
    }
};

QTEST_GUILESS_MAIN(TestAppFiles)
#include "tst_appfiles.moc"
