/*
 * Exercises the XML app library end to end with Qt Test: TLibrary opening, saving, loading,
 * listing and removing APP elements in PanelforgeDB.xml, plus the demo seeding, atomic file
 * writing and leftover temporary-file cleanup it relies on. Before each test function and data
 * row, init gives the test its own fresh folder under one temporary directory. Most tests build a
 * TLibrary on that folder and check both the in-memory text() and the exact bytes on disk, which
 * are encoded through EncodeLibraryBytes. Loads report into a TCollectingSink, which records the
 * app name, settings, applied setting keys and controls. Fault injection and flock show that
 * failed writes and held temporary files leave existing files untouched.
 */
#include "library/DemoLibrary.h"
#include "library/Library.h"

#include "core/FileWrite.h"
#include "core/WindowState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <sys/file.h>

namespace {

// Adds CRLF after every line, the last one included, then encodes. So {"a","b"} becomes the
// encoding of "a\r\nb\r\n", which is how the expected file contents are built.
QByteArray linesToBytes(const QStringList& lines)
{
    QString text;
    for (const QString& l : lines) text += l + QStringLiteral("\r\n");
    return EncodeLibraryBytes(text);
}

// A file that cannot be opened yields an empty array, so a missing file compares as empty rather
// than aborting the test.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY returns from this helper on failure, which compiles only because it returns void; the
// caller carries on, but the failure is already recorded.
void writeBytes(const QString& path, const QByteArray& b)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(b);
}

// Only position and size differ from the defaults; the expected Settings line in
// exampleLibraryBytes shows every other setting at its default value.
TDesignSettings exampleSettings()
{
    TDesignSettings s;
    s.AppPosY = 120;
    s.AppPosX = 300;
    s.AppHeight = 650;
    s.AppWidth = 436;
    return s;
}

// The colour is stored as a signed 32-bit integer: 0x100000000 minus 0xFFAAAAAA is 0x555556, so
// the file shows BackgroundColor="-5592406".
TControlRec exampleButton()
{
    TControlRec r;
    r.CompType = otButton;
    r.X = 162;
    r.Y = 272;
    r.width = 130;
    r.height = 70;
    r.BackgroundColor = 0xFFAAAAAA;
    r.Text = QStringLiteral("Button");
    return r;
}

// Lines of a library whose single APP "Demo" holds the given Control lines.
QString libraryWith(const QStringList& controls)
{
    // The text has no line breaks, IDCount 3, DesktopColor -1, AppPosX 5 and an unknown Extra
    // attribute; AppWidth and every other settings key are absent, which
    // readingHandWrittenElements relies on.
    QString t = QStringLiteral("<PanelforgeDB IDCount=\"3\"><APPS><APP AppName=\"Demo\">"
                               "<Settings DesktopColor=\"-1\" AppPosX=\"5\" Extra=\"x\"/>");
    for (const QString& c : controls) t += c;
    return t + QStringLiteral("</APP></APPS></PanelforgeDB>");
}

} // namespace

// FTmp lives as long as this object, so every per-test folder stays until the whole run ends.
class TestLibrary : public QObject
{
    Q_OBJECT

    QTemporaryDir FTmp;
    // The per-test library folder, set by init; the library creates it on first open if it is
    // absent.
    QString FFolder;

    TLibrary openFresh()
    {
        TLibrary lib(FFolder);
        // QCOMPARE expands to a bare return, which cannot compile in a function returning
        // TLibrary, so the lambda gives it a void body. On failure only the lambda ends and the
        // test goes on with the failure recorded. An empty string from OpenLibrary means no
        // notice.
        [&] { QCOMPARE(lib.OpenLibrary(), QString()); }();
        return lib;
    }

private slots:
    void init()
    {
        // The counter numbers folders 1, 2, 3 and so on across the whole run, so no test sees
        // files another one left behind.
        static int run = 0;
        FFolder = FTmp.path() + QStringLiteral("/%1/Kestrune").arg(++run);
    }

    void defaultFolderIsInTheDataFolder()
    {
        // Pointing XDG_DATA_HOME into the temporary directory makes the default constructor's
        // folder predictable; the variable stays set for later tests, which all pass their folder
        // explicitly.
        qputenv("XDG_DATA_HOME", QFile::encodeName(FTmp.path() + QStringLiteral("/xdg")));
        TLibrary lib;
        QCOMPARE(lib.path(), FTmp.path() + QStringLiteral("/xdg/Kestrune/PanelforgeDB.xml"));
        QCOMPARE(lib.OpenLibrary(), QString());
        QVERIFY(QFile::exists(lib.path()));
    }

    void emptyLibraryBytes()
    {
        // A fresh open writes the empty library: IDCount 0, a self-closing APPS element and CRLF
        // line ends; text() is the decoded form of the same bytes.
        TLibrary lib = openFresh();
        const QByteArray expected = linesToBytes(
            {QStringLiteral("<PanelforgeDB IDCount=\"0\">"), QStringLiteral("  <APPS/>"),
             QStringLiteral("</PanelforgeDB>")});
        QCOMPARE(fileBytes(lib.path()), expected);
        QCOMPARE(EncodeLibraryBytes(lib.text()), expected);
        QCOMPARE(lib.AppNames(), QStringList());
    }

    void exampleLibraryBytes()
    {
        TLibrary lib = openFresh();
        lib.SaveAppToLibrary(QStringLiteral("Demo"), exampleSettings(), {exampleButton()});
        // After one save, IDCount is 1 and the control's element text is that same number. Every
        // Settings attribute is written in a fixed order, defaults included; the outline and text
        // colours appear as -16777216, the signed form of 0xFF000000.
        const QByteArray expected = linesToBytes({
            QStringLiteral("<PanelforgeDB IDCount=\"1\">"),
            QStringLiteral("  <APPS>"),
            QStringLiteral("    <APP AppName=\"Demo\">"),
            QStringLiteral("      <Settings DesktopColor=\"-986881\" TargetSerial=\"\" TargetNetBios=\"\" "
                           "AppPosY=\"120\" AppPosX=\"300\" AppHeight=\"650\" AppWidth=\"436\" "
                           "UpdateInterval=\"0.4\" DesktopOrientation=\"0\"/>"),
            QStringLiteral("      <Control Type=\"Button\" X=\"162\" Y=\"272\" Width=\"130\" Height=\"70\" "
                           "BackgroundColor=\"-5592406\" OutlineColor=\"-16777216\" "
                           "TextColor=\"-16777216\" Text=\"Button\" FontSize=\"14\" Toggle=\"false\" "
                           "MsgValue1=\"\" MsgValue2=\"\" VarID=\" \" VarNum=\"0\" VarIndex=\"255\" "
                           "VarUpdateType=\"0\">1</Control>"),
            QStringLiteral("    </APP>"),
            QStringLiteral("  </APPS>"),
            QStringLiteral("</PanelforgeDB>"),
        });
        QCOMPARE(fileBytes(lib.path()), expected);

        // A second start reads the same text back.
        TLibrary again(FFolder);
        // Reopening from disk yields the identical text, so the written bytes decode back without
        // change.
        QCOMPARE(again.OpenLibrary(), QString());
        QCOMPARE(again.text(), lib.text());
    }

    void savingTwiceReplacesAndNumbers()
    {
        TLibrary lib = openFresh();
        lib.SaveAppToLibrary(QStringLiteral("Demo"), exampleSettings(), {exampleButton(), exampleButton()});
        lib.SaveAppToLibrary(QStringLiteral("Other"), exampleSettings(), {});
        // Saving an existing name drops the old APP and appends the new one at the end, hence the
        // order Other, Demo. Each save raises IDCount by one, so after three saves it is 3; both
        // surviving controls carry 3, and the first Demo's two controls are gone.
        lib.SaveAppToLibrary(QStringLiteral("Demo"), exampleSettings(), {exampleButton(), exampleButton()});
        QCOMPARE(lib.AppNames(), (QStringList{QStringLiteral("Other"), QStringLiteral("Demo")}));
        QVERIFY(lib.text().startsWith(QStringLiteral("<PanelforgeDB IDCount=\"3\">\r\n")));
        QCOMPARE(lib.text().count(QStringLiteral("\">3</Control>")), 2);
        QCOMPARE(lib.text().count(QStringLiteral("</Control>")), 2);
        // The saved text already has the layout ReformatXmlText produces, so reformatting changes
        // nothing.
        QCOMPARE(ReformatXmlText(lib.text()), lib.text());
    }

    void otherRootAttributesStay()
    {
        QDir().mkpath(FFolder);
        writeBytes(FFolder + QStringLiteral("/PanelforgeDB.xml"),
                   EncodeLibraryBytes(QStringLiteral("<PanelforgeDB A=\"1\" IDCount=\"7\" B=\"2\"><APPS/></PanelforgeDB>")));
        TLibrary lib(FFolder);
        QCOMPARE(lib.OpenLibrary(), QString());
        lib.SaveAppToLibrary(QStringLiteral("X"), TDesignSettings{}, {});
        // Root attributes other than IDCount keep their values and their order, while IDCount goes
        // from 7 to 8.
        QVERIFY(lib.text().startsWith(QStringLiteral("<PanelforgeDB A=\"1\" IDCount=\"8\" B=\"2\">\r\n")));
    }

    void roundTripEveryKind_data()
    {
        QTest::addColumn<int>("kind");
        // One row per kind from otButton through otToggleButton, each named from CompTypeNames,
        // which assumes those enum values are contiguous.
        for (int k = otButton; k <= otToggleButton; ++k)
            QTest::newRow(qPrintable(CompTypeNames[k])) << k;
    }
    void roundTripEveryKind()
    {
        QFETCH(int, kind);
        // Every field gets a value away from its default; what the kind does not write must
        // come back as the default.
        TControlRec r;
        r.CompType = quint8(kind);
        r.X = 12; r.Y = 32; r.height = 40; r.width = 90;
        r.BackgroundColor = 0xFF123456; r.OutlineColor = 0x80FFFFFF; r.MarkerColor = 0xFF00FF00;
        r.TextColor = 0xFF0000FF; r.LEDColor = 0xFF00FFFF;
        // The text holds a non-ASCII letter, an ampersand, angle brackets and quotes, so it checks
        // escaping and encoding in both directions.
        r.Text = QStringLiteral("Größe & <Co> \"q\"");
        r.FontSize = 18; r.MinimumValue = -50; r.MaximumValue = 500; r.Step = 25; r.Rotation = 270;
        r.Toggle = true; r.VarID = 'W'; r.VarNum = 7; r.VarIndex = 3; r.VarUpdateType = 1;
        r.MsgValue1 = QStringLiteral("a"); r.MsgValue2 = QStringLiteral("b");
        r.FreqX = 20; r.FreqY = 30; r.Points = 64;

        TLibrary lib = openFresh();
        lib.SaveAppToLibrary(QStringLiteral("K"), exampleSettings(), {r});
        TCollectingSink sink;
        QCOMPARE(lib.LoadAppFromLibrary(QStringLiteral("K"), sink), QString());
        QCOMPARE(sink.controls.size(), 1);
        const TControlRec& back = sink.controls.first();

        // ControlAttributeNames lists the attributes this kind writes; every other field must read
        // back as the default of a fresh TControlRec.
        const QStringList written = ControlAttributeNames(quint8(kind));
        TControlRec d;
        // A generic lambda lets one helper cover colours, strings, numbers and bools; a failing
        // QCOMPARE inside it ends only that lambda call.
        const auto expect = [&](const char* attr, auto got, auto want, auto def) {
            if (written.contains(QLatin1String(attr))) QCOMPARE(got, want);
            else QCOMPARE(got, def);
        };
        QCOMPARE(int(back.CompType), kind);
        // Type and geometry are compared directly because every kind round-trips them.
        QCOMPARE(back.X, r.X); QCOMPARE(back.Y, r.Y);
        QCOMPARE(back.width, r.width); QCOMPARE(back.height, r.height);
        expect("BackgroundColor", back.BackgroundColor, r.BackgroundColor, d.BackgroundColor);
        expect("OutlineColor", back.OutlineColor, r.OutlineColor, d.OutlineColor);
        expect("MarkerColor", back.MarkerColor, r.MarkerColor, d.MarkerColor);
        expect("TextColor", back.TextColor, r.TextColor, d.TextColor);
        expect("LEDColor", back.LEDColor, r.LEDColor, d.LEDColor);
        expect("Text", back.Text, r.Text, d.Text);
        expect("FontSize", back.FontSize, r.FontSize, d.FontSize);
        expect("MinimumValue", back.MinimumValue, r.MinimumValue, d.MinimumValue);
        expect("MaximumValue", back.MaximumValue, r.MaximumValue, d.MaximumValue);
        expect("Step", back.Step, r.Step, d.Step);
        expect("Rotation", back.Rotation, r.Rotation, d.Rotation);
        expect("Toggle", back.Toggle, r.Toggle, d.Toggle);
        expect("VarID", back.VarID, r.VarID, d.VarID);
        expect("VarNum", back.VarNum, r.VarNum, d.VarNum);
        expect("VarIndex", back.VarIndex, r.VarIndex, d.VarIndex);
        expect("VarUpdateType", back.VarUpdateType, r.VarUpdateType, d.VarUpdateType);
        expect("MsgValue1", back.MsgValue1, r.MsgValue1, d.MsgValue1);
        expect("MsgValue2", back.MsgValue2, r.MsgValue2, d.MsgValue2);
        expect("FreqX", back.FreqX, r.FreqX, d.FreqX);
        expect("FreqY", back.FreqY, r.FreqY, d.FreqY);
        expect("Points", back.Points, r.Points, d.Points);
    }

    void settingsRoundTrip()
    {
        TDesignSettings s = exampleSettings();
        s.DesktopColor = 0xFF202020;
        s.TargetSerial = QStringLiteral("000123");
        s.TargetNetBios = QStringLiteral("VEXLO & CO");
        s.UpdateInterval = 3600;
        s.DesktopOrientation = 2;
        TLibrary lib = openFresh();
        lib.SaveAppToLibrary(QStringLiteral("S"), s, {});
        // UpdateInterval is written with a decimal part, 3600 as "3600.0", just as the default
        // appears as "0.4".
        QVERIFY(lib.text().contains(QStringLiteral("UpdateInterval=\"3600.0\"")));
        TCollectingSink sink;
        QCOMPARE(lib.LoadAppFromLibrary(QStringLiteral("S"), sink), QString());
        QCOMPARE(sink.appName, QStringLiteral("S"));
        QCOMPARE(sink.settings, s);
        // A full Settings element applies every key, SettingKeyCount of them, unlike the partial
        // one in readingHandWrittenElements.
        QCOMPARE(sink.applied.size(), SettingKeyCount);
    }

    void otNoneControlsAreNotWritten()
    {
        TControlRec none;
        TLibrary lib = openFresh();
        lib.SaveAppToLibrary(QStringLiteral("N"), exampleSettings(), {none, exampleButton(), none});
        // The default-constructed records are dropped at save, so only the button gets a Control
        // element.
        QCOMPARE(lib.text().count(QStringLiteral("<Control ")), 1);
    }

    void readingHandWrittenElements_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("controls");
        QTest::addColumn<QString>("error");
        // Both elements are valid; ok2's unknown attribute is ignored.
        const QString ok1 = QStringLiteral("<Control Type=\"LED\" X=\"1\"/>");
        const QString ok2 = QStringLiteral("<Control Type=\"Label\" Y=\"2\" Unknown=\"q\"/>");
        // Type names are matched case-sensitively, so "button" is skipped silently, as is a
        // Control with no Type, and neither counts as an error.
        QTest::newRow("lower-case type creates nothing")
            << libraryWith({ok1, QStringLiteral("<Control Type=\"button\" X=\"1\"/>"), ok2}) << 2 << QString();
        QTest::newRow("no type creates nothing")
            << libraryWith({QStringLiteral("<Control X=\"1\"/>"), ok1}) << 1 << QString();
        // A bad value throws TLibraryError after the earlier controls have already reached the
        // sink. The control number counts every Control element, so the third one is control 3,
        // and '*' matches any line number.
        QTest::newRow("fractional X stops the load")
            << libraryWith({ok1, ok2, QStringLiteral("<Control Type=\"LED\" X=\"12.5\"/>"), ok1})
            << 2 << QStringLiteral("APP \"Demo\", control 3 (LED), line * X '12.5' is not a valid integer value");
        QTest::newRow("bad boolean stops the load")
            << libraryWith({ok1, QStringLiteral("<Control Type=\"Button\" Toggle=\"maybe\"/>")})
            << 1 << QStringLiteral("APP \"Demo\", control 2 (Button), line * Toggle 'maybe' is not a valid boolean value");
        // Only Control elements directly under the APP count: the Note, the comment and the
        // Control nested in Group are skipped, leaving ok1 alone.
        QTest::newRow("other children skipped")
            << libraryWith({QStringLiteral("<Note/><!-- x -->"), ok1, QStringLiteral("<Group>") + ok2 + QStringLiteral("</Group>")})
            << 1 << QString();
    }
    void readingHandWrittenElements()
    {
        QFETCH(QString, text);
        QFETCH(int, controls);
        QFETCH(QString, error);
        QDir().mkpath(FFolder);
        writeBytes(FFolder + QStringLiteral("/PanelforgeDB.xml"), EncodeLibraryBytes(text));
        TLibrary lib(FFolder);
        QCOMPARE(lib.OpenLibrary(), QString());
        TCollectingSink sink;
        QString thrown;
        // Rows without an error expect an empty return value, while rows with one expect a throw
        // that sets thrown. An empty pattern becomes ^$, so it demands that nothing was thrown.
        try {
            QCOMPARE(lib.LoadAppFromLibrary(QStringLiteral("Demo"), sink), QString());
        } catch (const TLibraryError& e) {
            thrown = e.message();
        }
        // The refusal names the APP, the control, its line and the field.
        QVERIFY2(QRegularExpression(QRegularExpression::wildcardToRegularExpression(
                                        error, QRegularExpression::UnanchoredWildcardConversion)
                                        .prepend(u'^')
                                        .append(u'$'))
                     .match(thrown)
                     .hasMatch(),
                 qPrintable(thrown));
        // Controls read before a failure remain in the sink.
        QCOMPARE(sink.controls.size(), controls);
        // The settings came before the controls and stay, whatever happened after; a missing
        // attribute (AppWidth) is not applied at all.
        QCOMPARE(sink.applied, (QList<TSettingKey>{TSettingKey::DesktopColor, TSettingKey::AppPosX}));
        // DesktopColor "-1" reads back as the unsigned value 0xFFFFFFFF.
        QCOMPARE(sink.settings.DesktopColor, 0xFFFFFFFFu);
        QCOMPARE(sink.settings.AppPosX, 5);
    }

    void loadUnknownName()
    {
        TLibrary lib = openFresh();
        TCollectingSink sink;
        // An unknown name returns a message instead of throwing, and the sink receives nothing,
        // not even the app name.
        QCOMPARE(lib.LoadAppFromLibrary(QStringLiteral("Tank"), sink), QStringLiteral("Tank not found !"));
        QVERIFY(sink.appName.isNull() && sink.controls.isEmpty() && sink.applied.isEmpty());
        lib.SaveAppToLibrary(QStringLiteral("tank"), exampleSettings(), {});
        // Name matching is case-sensitive, so a saved "tank" does not satisfy "Tank".
        QCOMPARE(lib.LoadAppFromLibrary(QStringLiteral("Tank"), sink), QStringLiteral("Tank not found !"));
    }

    void removalMatchesWholeStartTag()
    {
        TLibrary lib = openFresh();
        for (const char* n : {"Demo2", "Demo", "My Demo"})
            lib.SaveAppToLibrary(QString::fromLatin1(n), exampleSettings(), {exampleButton()});
        // Removal matches the whole AppName, so removing "Demo" leaves "Demo2" and "My Demo", and
        // the file is rewritten to match text().
        lib.RemoveAppFromLibrary(QStringLiteral("Demo"));
        QCOMPARE(lib.AppNames(), (QStringList{QStringLiteral("Demo2"), QStringLiteral("My Demo")}));
        QCOMPARE(fileBytes(lib.path()), EncodeLibraryBytes(lib.text()));
        lib.RemoveAppFromLibrary(QStringLiteral("Demo2"));
        lib.RemoveAppFromLibrary(QStringLiteral("My Demo"));
        // Removing does not lower IDCount, so after three saves the emptied library carries
        // IDCount 3 where a fresh one has 0.
        QCOMPARE(lib.text(), TLibrary::EmptyLibraryText().replace(u'0', u'3'));
    }

    void removingAnAbsentNameRewritesFormatted()
    {
        QDir().mkpath(FFolder);
        const QString path = FFolder + QStringLiteral("/PanelforgeDB.xml");
        writeBytes(path, EncodeLibraryBytes(libraryWith({})));
        TLibrary lib(FFolder);
        QCOMPARE(lib.OpenLibrary(), QString());
        QCOMPARE(fileBytes(path), EncodeLibraryBytes(libraryWith({}))); // opening writes nothing
        // Removing an absent name still rewrites the file, now in ReformatXmlText's layout, and
        // the Demo APP stays.
        lib.RemoveAppFromLibrary(QStringLiteral("Nothing"));
        QCOMPARE(fileBytes(path), EncodeLibraryBytes(ReformatXmlText(libraryWith({}))));
        QCOMPARE(lib.AppNames(), QStringList{QStringLiteral("Demo")});
    }

    void duplicateNames()
    {
        QDir().mkpath(FFolder);
        writeBytes(FFolder + QStringLiteral("/PanelforgeDB.xml"),
                   EncodeLibraryBytes(QStringLiteral(
                       "<PanelforgeDB IDCount=\"2\"><APPS>"
                       "<APP AppName=\"Twin\"><Control Type=\"LED\"/></APP>"
                       "<APP AppName=\"Twin\"><Control Type=\"Label\"/><Control Type=\"Label\"/></APP>"
                       "</APPS></PanelforgeDB>")));
        TLibrary lib(FFolder);
        QCOMPARE(lib.OpenLibrary(), QString());
        // Duplicates are listed as they appear. Load and remove both act on the first match only,
        // so after one removal it is the second Twin, with two Label controls, that loads.
        QCOMPARE(lib.AppNames(), (QStringList{QStringLiteral("Twin"), QStringLiteral("Twin")}));
        TCollectingSink first;
        lib.LoadAppFromLibrary(QStringLiteral("Twin"), first);
        QCOMPARE(first.controls.size(), 1);
        lib.RemoveAppFromLibrary(QStringLiteral("Twin"));
        TCollectingSink second;
        lib.LoadAppFromLibrary(QStringLiteral("Twin"), second);
        QCOMPARE(second.controls.size(), 2);
    }

    void namesWithEscapedCharacters_data()
    {
        QTest::addColumn<QString>("name");
        // Each name needs escaping in an XML attribute; an XML parser would turn the tab into a
        // space unless it is written escaped.
        QTest::newRow("ampersand") << "Tom & Jerry";
        QTest::newRow("brackets") << "<b>";
        QTest::newRow("quote and bracket") << "x\">";
        QTest::newRow("tab") << "a\tb";
    }
    void namesWithEscapedCharacters()
    {
        QFETCH(QString, name);
        TLibrary lib = openFresh();
        lib.SaveAppToLibrary(name, exampleSettings(), {exampleButton()});
        // The second save must find the first APP by its escaped name, or two APPs would be
        // listed.
        lib.SaveAppToLibrary(name, exampleSettings(), {exampleButton()});
        QCOMPARE(lib.AppNames(), QStringList{name});
        QVERIFY(!lib.AppElementText(name).isEmpty());
        lib.RemoveAppFromLibrary(name);
        QCOMPARE(lib.AppNames(), QStringList());
    }

    void appElementAtColumnZero()
    {
        TLibrary lib = openFresh();
        lib.SaveAppToLibrary(QStringLiteral("A"), exampleSettings(), {exampleButton()});
        lib.SaveAppToLibrary(QStringLiteral("Tank Demo"), exampleSettings(), {exampleButton(), exampleButton()});
        const QString element = lib.AppElementText(QStringLiteral("Tank Demo"));
        const QStringList lines = element.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.size(), 6); // APP, Settings, two controls, end tag, and the final line end
        // AppElementText shifts the element to column zero, with children indented two spaces and
        // CRLF after every line, so splitting on CRLF ends with an empty piece.
        QCOMPARE(lines[0], QStringLiteral("<APP AppName=\"Tank Demo\">"));
        QVERIFY(lines[1].startsWith(QStringLiteral("  <Settings ")));
        QVERIFY(lines[2].startsWith(QStringLiteral("  <Control Type=\"Button\"")));
        QCOMPARE(lines[4], QStringLiteral("</APP>"));
        QCOMPARE(lines[5], QString());
        // An unknown name gives an empty string; "Tank" does not match "Tank Demo".
        QCOMPARE(lib.AppElementText(QStringLiteral("Tank")), QString());
    }

    void savingNeedsIdCountAndApps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("error");
        QTest::newRow("no IDCount") << "<PanelforgeDB><APPS/></PanelforgeDB>" << "The library has no IDCount.";
        QTest::newRow("bad IDCount") << "<PanelforgeDB IDCount=\"x\"><APPS/></PanelforgeDB>"
                                     << "'x' is not a valid integer value";
        QTest::newRow("no APPS") << "<PanelforgeDB IDCount=\"1\"><APP AppName=\"A\"/></PanelforgeDB>"
                                 << "The library has no APPS element.";
        // APPS must be a direct child of the root, so one nested deeper is not found.
        QTest::newRow("APPS too deep") << "<PanelforgeDB IDCount=\"1\"><X><APPS/></X></PanelforgeDB>"
                                       << "The library has no APPS element.";
    }
    void savingNeedsIdCountAndApps()
    {
        QFETCH(QString, text);
        QFETCH(QString, error);
        QDir().mkpath(FFolder);
        const QString path = FFolder + QStringLiteral("/PanelforgeDB.xml");
        writeBytes(path, EncodeLibraryBytes(text));
        TLibrary lib(FFolder);
        // Opening succeeds on these files; only saving checks IDCount and APPS.
        QCOMPARE(lib.OpenLibrary(), QString());
        const QString before = lib.text();
        try {
            lib.SaveAppToLibrary(QStringLiteral("A"), exampleSettings(), {exampleButton()});
            QFAIL("saved");
        } catch (const TLibraryError& e) {
            QCOMPARE(e.message(), error);
        }
        // A refused save changes neither text() nor the file.
        QCOMPARE(lib.text(), before);
        QCOMPARE(fileBytes(path), EncodeLibraryBytes(text)); // nothing was written
    }

    void unreadableLibraryIsKeptAside_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // The rows cover malformed XML, well-formed XML in plain UTF-8 rather than
        // EncodeLibraryBytes output, five bytes that cannot decode, and an empty file.
        QTest::newRow("malformed") << EncodeLibraryBytes(QStringLiteral("<PanelforgeDB IDCount=\"1\"><APPS>"));
        QTest::newRow("utf-8") << QByteArray("<PanelforgeDB IDCount=\"0\"><APPS/></PanelforgeDB>");
        QTest::newRow("odd length") << QByteArray("\xFF\xFE<\x00\x41", 5);
        QTest::newRow("empty") << QByteArray();
    }
    void unreadableLibraryIsKeptAside()
    {
        QFETCH(QByteArray, bytes);
        QDir().mkpath(FFolder);
        const QString path = FFolder + QStringLiteral("/PanelforgeDB.xml");
        writeBytes(path, bytes);
        TLibrary lib(FFolder);
        // The unreadable file is renamed to a PanelforgeDB.unreadable-*.xml name with its bytes
        // intact, and the notice names that path in native separators. A new empty library is then
        // written in the original file's place.
        const QString notice = lib.OpenLibrary();
        const QStringList aside = QDir(FFolder).entryList({QStringLiteral("PanelforgeDB.unreadable-*.xml")});
        QCOMPARE(aside.size(), 1);
        QCOMPARE(fileBytes(FFolder + u'/' + aside.first()), bytes);
        QVERIFY(notice.contains(QDir::toNativeSeparators(FFolder + u'/' + aside.first())));
        QCOMPARE(lib.text(), TLibrary::EmptyLibraryText());
        QCOMPARE(fileBytes(path), EncodeLibraryBytes(lib.text()));
        // The next start finds a good library and says nothing.
        TLibrary again(FFolder);
        QCOMPARE(again.OpenLibrary(), QString());
    }

    void failedWriteLeavesTheOldFile()
    {
        TLibrary lib = openFresh();
        lib.SaveAppToLibrary(QStringLiteral("Keep"), exampleSettings(), {exampleButton()});
        const QByteArray before = fileBytes(lib.path());
        const QString textBefore = lib.text();
        // The temporary file takes half the bytes, then the device fails.
        const TWriteFaultScope fault({TWriteFault::AtByte, before.size() / 2, EIO, {}});
        QVERIFY_THROWS_EXCEPTION(TLibraryError,
                                 lib.SaveAppToLibrary(QStringLiteral("New"), exampleSettings(), {exampleButton()}));
        // Removal writes through the same path and fails the same way.
        QVERIFY_THROWS_EXCEPTION(TLibraryError, lib.RemoveAppFromLibrary(QStringLiteral("Keep")));
        QCOMPARE(fileBytes(lib.path()), before);
        QCOMPARE(lib.text(), textBefore);
        // No partial temporary file remains; hidden files are listed too, so a dot-named leftover
        // would also show.
        QCOMPARE(QDir(FFolder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("PanelforgeDB.xml")});
    }

    void demoLibrarySeedsOnlyWhenAbsent()
    {
        // SeedDemoLibrary returns true when it writes a library.
        QVERIFY(SeedDemoLibrary(FFolder));
        TLibrary lib(FFolder);
        QCOMPARE(lib.OpenLibrary(), QString());
        QCOMPARE(lib.AppNames(), QStringList{QStringLiteral("Demo")});
        TCollectingSink sink;
        QCOMPARE(lib.LoadAppFromLibrary(QStringLiteral("Demo"), sink), QString());
        QSet<int> kinds;
        for (const TControlRec& r : sink.controls) kinds.insert(r.CompType);
        // The demo APP uses CompTypeCount - 1 distinct kinds and must equal DemoAppControls
        // exactly.
        QCOMPARE(kinds.size(), CompTypeCount - 1); // every kind
        QCOMPARE(sink.controls, DemoAppControls());

        // An existing library, good or not, is left alone.
        lib.SaveAppToLibrary(QStringLiteral("Mine"), exampleSettings(), {});
        const QByteArray mine = fileBytes(lib.path());
        // Once any file is present, valid or not, seeding returns false and writes nothing.
        QVERIFY(!SeedDemoLibrary(FFolder));
        QCOMPARE(fileBytes(lib.path()), mine);
        writeBytes(lib.path(), "garbage");
        QVERIFY(!SeedDemoLibrary(FFolder));
        QCOMPARE(fileBytes(lib.path()), QByteArray("garbage"));
    }

    // Only the temporary files of this program's own writer go, once they are older than the
    // session and held by no writer; anything that merely looks like one stays.
    void interruptedWritesAreRemovedAndNothingElse()
    {
        struct Entry
        {
            const char* name; // "dir/" a folder, "link->" a link to a file outside
            // Whether RemoveInterruptedWrites must delete the entry.
            bool removed;
        };
        // A leftover name is a target file name followed by ".saving-" and exactly six letters of
        // either case; the target is the library file or a window-state file for the given
        // executable name. Digits, other lengths, extra suffixes, a trailing newline, a wrong case
        // in the fixed part or a different prefix disqualify a name, and so does being a folder or
        // a link.
        const Entry entries[] = {
            {"PanelforgeDB.xml.saving-aBcDeF", true},
            {"PanelforgeDB.xml.saving-zzzzzz", true},
            {"~Panelforge_Panelforge.data.saving-QwErTy", true},
            {"~Panelforge_Panelforge-Tank Demo.data.saving-ABCDEF", true},
            {"~Panelforge_Panelforge-a.data.b.data.saving-xYzXyZ", true},
            // the files themselves and what the program keeps beside them
            {"PanelforgeDB.xml", false},
            {"PanelforgeDB.xml.lock", false},
            {"~Panelforge_Panelforge.data", false},
            {"~Panelforge_Panelforge-Tank.data", false},
            {"~Panelforge_Panelforge-x.data.saving-aBcDeF.data", false},
            {"PanelforgeDB.unreadable-20240101-120000.xml", false},
            // the user's own files, whatever their six letters
            {"PanelforgeDB.xml.backup", false},
            {"PanelforgeDB.xml.BACKUP", false},
            {"PanelforgeDB.xml.aBcDeF", false},
            {"~Panelforge_Panelforge.data.before", false},
            // look-alikes
            {"PanelforgeDB.xml.bak", false},
            {"PanelforgeDB.xml.saving-abcde", false},
            {"PanelforgeDB.xml.saving-abcdefg", false},
            {"PanelforgeDB.xml.saving-abc123", false},
            {"PanelforgeDB.xml.saving-aBcDeF.txt", false},
            {"PanelforgeDB.xml.saving-aBcDeF\n", false},
            {"panelforgedb.xml.saving-aBcDeF", false},
            {"xPanelforgeDB.xml.saving-aBcDeF", false},
            {"PanelforgeDBxxml.saving-aBcDeF", false},
            {"~Other_Panelforge.data.saving-aBcDeF", false},
            {"~Panelforge_Other.data.saving-aBcDeF", false},
            {"~Panelforge_Panelforgexdata.saving-aBcDeF", false},
            {"~Panelforge_Panelforge.dat.saving-aBcDeF", false},
            {"Panelforge.data.saving-aBcDeF", false},
            {"PanelforgeDB.xml.saving-dIrEcT/", false},
            {"link->PanelforgeDB.xml.saving-lInKeD", false},
        };
        QDir().mkpath(FFolder);
        const QString outside = FTmp.path() + QStringLiteral("/outside.xml");
        writeBytes(outside, "keep");
        for (const Entry& e : entries) {
            const QString name = QString::fromUtf8(e.name);
            // A trailing slash makes a folder holding a matching name inside; "link->" makes a
            // symlink to a file outside, and both the link and its target must survive.
            if (name.endsWith(u'/')) {
                QVERIFY(QDir(FFolder).mkpath(name + QStringLiteral("inner")));
                writeBytes(FFolder + u'/' + name + QStringLiteral("PanelforgeDB.xml.saving-aBcDeF"), "x");
            } else if (name.startsWith(QLatin1String("link->"))) {
                QVERIFY(QFile::link(outside, FFolder + u'/' + name.mid(6)));
            } else {
                writeBytes(FFolder + u'/' + name, "x");
            }
        }
        // Below the folder and above it nothing is touched.
        QDir().mkpath(FFolder + QStringLiteral("/sub"));
        writeBytes(FFolder + QStringLiteral("/sub/PanelforgeDB.xml.saving-aBcDeF"), "x");
        // Matching names in a subfolder and in the parent folder check that only the folder's own
        // entries are scanned.
        writeBytes(FFolder + QStringLiteral("/../PanelforgeDB.xml.saving-aBcDeF"), "x");
        // The names the writer gives its temporary files, for the library and window-state
        // files, a long APP name's among them: the writer fails after its first bytes, and the
        // file it leaves is what a kill would leave.
        QStringList made;
        const TWindowStateStore store(FFolder, QStringLiteral("Panelforge"));
        for (const QString& target : {FFolder + u'/' + QLatin1String(LibraryFileName),
                                      store.filePath(WindowStateBlockName(QString())),
                                      store.filePath(WindowStateBlockName(QStringLiteral("Tank"))),
                                      store.filePath(WindowStateBlockName(QString(230, u'L')))}) {
            // These names come from LibraryFileName, WindowStateBlockName and TemporaryWriteSuffix
            // rather than literals. That way the cleanup pattern must cover whatever the writer
            // really produces, including the name for a 230-character APP.
            const QString name = QFileInfo(target).fileName() + QLatin1String(TemporaryWriteSuffix)
                + QStringLiteral("kIlLeD");
            writeBytes(FFolder + u'/' + name, "x");
            made << name;
        }

        // One made after the session started and one a running writer holds stay too.
        const QDateTime sessionStart = QDateTime::currentDateTime().addSecs(60);
        const QString held = QStringLiteral("PanelforgeDB.xml.saving-hElDbY");
        const QString fresh = QStringLiteral("PanelforgeDB.xml.saving-nEwOnE");
        writeBytes(FFolder + u'/' + held, "x");
        writeBytes(FFolder + u'/' + fresh, "x");
        QFile freshFile(FFolder + u'/' + fresh);
        QVERIFY(freshFile.open(QIODevice::ReadWrite));
        QVERIFY(freshFile.setFileTime(sessionStart.addSecs(1), QFileDevice::FileModificationTime));
        freshFile.close();
        QFile holder(FFolder + u'/' + held);
        QVERIFY(holder.open(QIODevice::ReadOnly));
        // An exclusive flock marks held as in use by a writer, so it must be skipped while the
        // lock lasts.
        QCOMPARE(::flock(holder.handle(), LOCK_EX), 0);

        QStringList expected = made;
        for (const Entry& e : entries)
            if (e.removed) expected << QString::fromUtf8(e.name);
        // The call returns the names it deleted; sorting makes the comparison independent of
        // directory order.
        QStringList removed = RemoveInterruptedWrites(FFolder, QStringLiteral("Panelforge"), sessionStart);
        removed.sort();
        expected.sort();
        QCOMPARE(removed, expected);
        for (const Entry& e : entries) {
            QString name = QString::fromUtf8(e.name);
            const bool link = name.startsWith(QLatin1String("link->"));
            // For links, isSymLink is checked, because exists follows the link to the outside
            // file, which is still there.
            const QFileInfo info(FFolder + u'/' + (link ? name.mid(6) : name));
            QVERIFY2((link ? info.isSymLink() : info.exists()) == !e.removed, e.name);
        }
        for (const QString& name : made) QVERIFY2(!QFileInfo::exists(FFolder + u'/' + name), qPrintable(name));
        QVERIFY(QFileInfo::exists(FFolder + u'/' + held));
        QVERIFY(QFileInfo::exists(FFolder + u'/' + fresh));
        QVERIFY(QFileInfo::exists(FFolder + QStringLiteral("/PanelforgeDB.xml.saving-dIrEcT/PanelforgeDB.xml.saving-aBcDeF")));
        QVERIFY(QFileInfo::exists(FFolder + QStringLiteral("/sub/PanelforgeDB.xml.saving-aBcDeF")));
        QVERIFY(QFileInfo::exists(FFolder + QStringLiteral("/../PanelforgeDB.xml.saving-aBcDeF")));
        QCOMPARE(fileBytes(outside), QByteArray("keep"));
        // Once the writer lets go, its file is a leftover like the others.
        holder.close();
        // Only held goes now, since fresh is still newer than the session start.
        QCOMPARE(RemoveInterruptedWrites(FFolder, QStringLiteral("Panelforge"), sessionStart),
                 QStringList{held});
        // The window-state files are named after the executable: another name, other leftovers.
        QCOMPARE(RemoveInterruptedWrites(FFolder, QStringLiteral("Other"), sessionStart),
                 QStringList{QStringLiteral("~Other_Panelforge.data.saving-aBcDeF")});
    }

    void writeIntoMissingFolderFails()
    {
        // WriteFileAtomically does not create missing parent folders; it throws TLibraryError
        // instead.
        QVERIFY_THROWS_EXCEPTION(TLibraryError,
                                 WriteFileAtomically(FFolder + QStringLiteral("/no/such/x.xml"), "x"));
    }
};

// Runs the tests without a GUI application object; the moc include supplies the meta-object for
// the class defined in this source file.
QTEST_GUILESS_MAIN(TestLibrary)
#include "tst_library.moc"
