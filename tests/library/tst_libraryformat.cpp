/*
 * Tests the library's text format: value conversions and their error messages, the attribute list
 * for each control kind, the reformat pass, and the fast layout check that lets reading skip that
 * pass. They also cover UTF-16 bytes, clipboard control text, numeric limits and entity-expansion
 * caps. Many tests compare two routes that must agree: the fast check against ReformatXmlText,
 * pasted controls against a library's Control lines, and an .ADF import against a library load.
 * The randomised tests use fixed seeds and mutate a seed text, checking that each result is either
 * read or refused with TLibraryError.
 */
#include "PasteText.h"
#include "library/AppFiles.h"
#include "library/Library.h"
#include "library/LibraryFormat.h"

#include <QTemporaryDir>

#include <QRandomGenerator>
#include <QTest>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

// Scans all SettingKeyCount keys for the one whose attribute name matches; returns -1 when no
// setting uses that name, as for a Control attribute.
static int settingKeyOf(const QString& attribute)
{
    for (int k = 0; k < SettingKeyCount; ++k)
        if (SettingAttributeName(TSettingKey(k)) == attribute) return k;
    return -1;
}

class TestLibraryFormat : public QObject
{
    Q_OBJECT
private slots:
    void colours_data()
    {
        QTest::addColumn<quint32>("colour");
        QTest::addColumn<QString>("text");
        // A colour is written as the signed 32-bit reading of its ARGB word: 0xFFFFFFFF is -1 and
        // 0xFF000000 is -16777216, while an alpha below 0x80, as in 0x7F123456, stays positive.
        QTest::newRow("white") << 0xFFFFFFFFu << "-1";
        QTest::newRow("black") << 0xFF000000u << "-16777216";
        QTest::newRow("red") << 0xFFFF0000u << "-65536";
        QTest::newRow("new desktop") << 0xFFF0F0FFu << "-986881";
        QTest::newRow("transparent") << 0x00000000u << "0";
        QTest::newRow("half alpha") << 0x7F123456u << "2131899478";
    }
    void colours()
    {
        QFETCH(quint32, colour);
        QFETCH(QString, text);
        QCOMPARE(FormatColor(colour), text);
        // Parsing the text must give back the same colour, so the mapping runs both ways.
        QCOMPARE(ParseColor(text), colour);
    }

    void floatFields_data()
    {
        QTest::addColumn<float>("value");
        QTest::addColumn<QString>("text");
        // Whole floats are written with no decimal point. 16777216 is 2^24, up to which a 32-bit
        // float holds every integer exactly.
        QTest::newRow("whole") << 120.0f << "120";
        QTest::newRow("zero") << 0.0f << "0";
        QTest::newRow("negative") << -30.0f << "-30";
        QTest::newRow("large") << 16777216.0f << "16777216";
    }
    void floatFields()
    {
        QFETCH(float, value);
        QFETCH(QString, text);
        QCOMPARE(FormatFloatField(value), text);
        QCOMPARE(ParseFloatField(text), value);
    }

    void intervals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Intervals are written with one decimal. 3599.9 comes out as "3600.0", so the round trip
        // below parses the text rather than the value.
        QTest::newRow("new APP") << 0.4 << "0.4";
        QTest::newRow("maximum") << 3600.0 << "3600.0";
        QTest::newRow("one decimal") << 12.3 << "12.3";
        QTest::newRow("four digits win") << 3599.9 << "3600.0";
        QTest::newRow("whole") << 2.0 << "2.0";
    }
    void intervals()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(FormatInterval(value), text);
        QCOMPARE(ParseInterval(text), text.toDouble());
    }

    void intervalReadsEitherSeparator()
    {
        // A comma or a point is taken as the decimal separator.
        QCOMPARE(ParseInterval(QStringLiteral("0,4")), 0.4);
        QCOMPARE(ParseInterval(QStringLiteral("1.5")), 1.5);
    }

    void booleans_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("value");
        // True and false are read in any case, and numbers too: 0 is false, and nonzero ones such
        // as -1 and 2 are true. Writing always gives lowercase.
        QTest::newRow("true") << "true" << true;
        QTest::newRow("TRUE") << "TRUE" << true;
        QTest::newRow("False") << "False" << false;
        QTest::newRow("0") << "0" << false;
        QTest::newRow("-1") << "-1" << true;
        QTest::newRow("2") << "2" << true;
    }
    void booleans()
    {
        QFETCH(QString, text);
        QFETCH(bool, value);
        QCOMPARE(ParseBool(text), value);
        QCOMPARE(FormatBool(value), value ? QStringLiteral("true") : QStringLiteral("false"));
    }

    void conversionErrors_data()
    {
        QTest::addColumn<int>("kind"); // 0 integer, 1 boolean, 2 interval
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Each message quotes the input in single quotes. A leading space, a fraction and
        // 2147483648, one past the 32-bit maximum, are all refused.
        QTest::newRow("fraction") << 0 << "12.5" << "'12.5' is not a valid integer value";
        QTest::newRow("empty") << 0 << "" << "'' is not a valid integer value";
        QTest::newRow("space") << 0 << " 1" << "' 1' is not a valid integer value";
        QTest::newRow("too big") << 0 << "2147483648" << "'2147483648' is not a valid integer value";
        QTest::newRow("yes") << 1 << "yes" << "'yes' is not a valid boolean value";
        QTest::newRow("interval") << 2 << "abc" << "'abc' is not a valid floating point value";
    }
    void conversionErrors()
    {
        QFETCH(int, kind);
        QFETCH(QString, text);
        QFETCH(QString, message);
        try {
            if (kind == 0) ParseInteger(text);
            else if (kind == 1) ParseBool(text);
            else ParseInterval(text);
            // Reached only when the conversion did not throw.
            QFAIL("no conversion error");
        } catch (const TLibraryError& e) {
            QCOMPARE(e.message(), message);
        }
    }

    void attributeSets_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("names");
        // Every real kind starts with these five geometry names. QCOMPARE compares the lists in
        // order, so the order of the names is pinned down too.
        const QString geo = QStringLiteral("Type X Y Width Height ");
        QTest::newRow("None") << int(otNone) << QString();
        QTest::newRow("Button") << int(otButton)
            << geo + "BackgroundColor OutlineColor TextColor Text FontSize Toggle MsgValue1 "
                     "MsgValue2 VarID VarNum VarIndex VarUpdateType";
        QTest::newRow("TrackBar") << int(otTrackBar)
            << geo + "BackgroundColor OutlineColor MarkerColor TextColor MinimumValue MaximumValue "
                     "Step Rotation MsgValue1 MsgValue2 VarID VarNum VarIndex VarUpdateType";
        QTest::newRow("Label") << int(otLabel) << geo + "TextColor Text FontSize Rotation";
        QTest::newRow("LED") << int(otLED)
            << geo + "OutlineColor LEDColor MsgValue1 MsgValue2 VarID VarNum VarIndex VarUpdateType";
        QTest::newRow("TextBox") << int(otTextBox)
            << geo + "BackgroundColor OutlineColor TextColor Text FontSize MsgValue1 MsgValue2 "
                     "VarID VarNum VarIndex VarUpdateType";
        QTest::newRow("LinearGauge") << int(otLinearGauge)
            << geo + "BackgroundColor OutlineColor MarkerColor MinimumValue MaximumValue Step "
                     "Rotation VarID VarNum";
        QTest::newRow("Graph") << int(otGraph)
            << geo + "BackgroundColor OutlineColor MarkerColor MinimumValue MaximumValue Rotation "
                     "MsgValue1 MsgValue2 VarID VarNum VarUpdateType FreqX FreqY Points";
        QTest::newRow("ToggleButton") << int(otToggleButton)
            << geo + "BackgroundColor OutlineColor LEDColor TextColor Text FontSize VarID VarNum "
                     "VarIndex";
        // Both None and an unknown kind value of 255 have no attributes.
        QTest::newRow("unknown") << 255 << QString();
    }
    void attributeSets()
    {
        QFETCH(int, kind);
        QFETCH(QString, names);
        QCOMPARE(ControlAttributeNames(quint8(kind)), names.split(u' ', Qt::SkipEmptyParts));
    }

    void reformat_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("output");
        // The pass indents by two spaces, ends every line with CRLF, collapses an empty element to
        // <e/> and keeps an element that holds only text on one line.
        QTest::newRow("layout") << "<a x=\"1\" y=\"2\"><b/><c>t</c><d><e></e></d></a>"
                                << "<a x=\"1\" y=\"2\">\r\n  <b/>\r\n  <c>t</c>\r\n  <d>\r\n    <e/>\r\n  </d>\r\n</a>\r\n";
        // Whitespace-only text is dropped, so <b> </b> becomes <b/>.
        QTest::newRow("whitespace dropped") << "\n<a>\n\t <b> </b>\r\n</a>\n"
                                            << "<a>\r\n  <b/>\r\n</a>\r\n";
        QTest::newRow("declaration kept") << "<?xml version=\"1.0\" encoding=\"UTF-16\"?><a/>"
                                          << "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\r\n<a/>\r\n";
        QTest::newRow("comment kept") << "<a><!-- c --><b/></a>" << "<a>\r\n  <!-- c -->\r\n  <b/>\r\n</a>\r\n";
        // The escapes come back as they went in, and the apostrophe stays literal.
        QTest::newRow("escapes") << "<a t=\"&amp;&lt;&gt;&quot;'\">&lt;&amp;</a>"
                                 << "<a t=\"&amp;&lt;&gt;&quot;'\">&lt;&amp;</a>\r\n";
        // CDATA is written out as escaped text.
        QTest::newRow("cdata as text") << "<a><![CDATA[<x>]]></a>" << "<a>&lt;x&gt;</a>\r\n";
    }
    void reformat()
    {
        QFETCH(QString, input);
        QFETCH(QString, output);
        QCOMPARE(ReformatXmlText(input), output);
        QCOMPARE(ReformatXmlText(output), output); // the layout is a fixed point
    }

    void reformatRaisesParseErrors_data()
    {
        QTest::addColumn<QString>("input");
        // Each of these inputs makes the pass throw TLibraryError; none of them gives back text.
        QTest::newRow("empty") << "";
        QTest::newRow("unclosed") << "<a><b></a>";
        QTest::newRow("two roots") << "<a/><b/>";
        QTest::newRow("text only") << "hello";
    }
    void reformatRaisesParseErrors()
    {
        QFETCH(QString, input);
        QVERIFY_THROWS_EXCEPTION(TLibraryError, ReformatXmlText(input));
    }

    // Reading a library skips the full pass for text already in the layout; the result must
    // be what the pass gives, and text the pass would change must still get it.
    void layoutFastPath_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<bool>("inLayout");
        // A one-APP library in the layout, with every escape the writer uses and non-ASCII text,
        // which the check must accept as it stands.
        const QString lib = QStringLiteral(
            "<PanelforgeDB IDCount=\"2\">\r\n  <APPS>\r\n    <APP AppName=\"A &amp; &lt;B&gt; &quot;q&quot; 'x'\">\r\n"
            "      <Settings DesktopColor=\"-1\" UpdateInterval=\"0.4\"/>\r\n"
            "      <Control Type=\"Button\" Text=\"é €\">1 &lt; 2 &amp;&amp; &quot;x&quot;</Control>\r\n"
            "    </APP>\r\n  </APPS>\r\n</PanelforgeDB>\r\n");
        QTest::newRow("library") << lib << true;
        QTest::newRow("empty element") << "<a/>\r\n" << true;
        QTest::newRow("text element") << "<a>t</a>\r\n" << true;
        // Spaces around real text are kept, since the text is not whitespace only.
        QTest::newRow("spaces around text") << "<a>  t </a>\r\n" << true;
        QTest::newRow("escapes between spaces") << "<a x=\"&amp; &amp;\">&amp; &lt;</a>\r\n" << true;
        QTest::newRow("empty attribute") << "<a x=\"\"/>\r\n" << true;
        // Not in the layout: the pass changes the text.
        QTest::newRow("no line breaks") << "<a><b/></a>" << false;
        QTest::newRow("LF only") << "<a>\n  <b/>\n</a>\n" << false;
        QTest::newRow("no final line break") << "<a/>" << false;
        QTest::newRow("indent 4") << "<a>\r\n    <b/>\r\n</a>\r\n" << false;
        QTest::newRow("open and close") << "<a></a>\r\n" << false;
        QTest::newRow("open, close on next line") << "<a>\r\n</a>\r\n" << false;
        QTest::newRow("space before />") << "<a x=\"1\" />\r\n" << false;
        QTest::newRow("single quotes") << "<a x='1'/>\r\n" << false;
        QTest::newRow("literal >") << "<a x=\">\"/>\r\n" << false;
        QTest::newRow("literal > in text") << "<a>1 > 0</a>\r\n" << false;
        QTest::newRow("literal quote in text") << "<a>\"</a>\r\n" << false;
        QTest::newRow("apos escape") << "<a x=\"&apos;\"/>\r\n" << false;
        QTest::newRow("character reference") << "<a>&#65;</a>\r\n" << false;
        // Whitespace-only text would be dropped by the pass, so the text cannot already be in the
        // layout.
        QTest::newRow("white space text") << "<a>  </a>\r\n" << false;
        QTest::newRow("tab in value") << "<a x=\"\t\"/>\r\n" << false;
        QTest::newRow("blank line") << "<a>\r\n\r\n  <b/>\r\n</a>\r\n" << false;
        QTest::newRow("declaration") << "<?xml version=\"1.0\"?>\r\n<a/>\r\n" << false;
        QTest::newRow("comment") << "<a>\r\n  <!-- c -->\r\n</a>\r\n" << false;
        // Attributes x0 to x69 on one element, more than the check reads, so it must decline.
        QString many = QStringLiteral("<a");
        for (int k = 0; k < 70; ++k)
            many += QStringLiteral(" x%1=\"1\"").arg(k);
        QTest::newRow("more attributes than the check reads") << many + QStringLiteral("/>\r\n") << false;
        // Not well-formed: the pass throws, and so must reading.
        QTest::newRow("mismatched end") << "<a>\r\n  <b/>\r\n</c>\r\n" << false;
        QTest::newRow("unclosed") << "<a>\r\n  <b/>\r\n" << false;
        QTest::newRow("two roots") << "<a/>\r\n<b/>\r\n" << false;
        QTest::newRow("repeated attribute") << "<a x=\"1\" x=\"2\"/>\r\n" << false;
        QTest::newRow("bare ampersand") << "<a>&</a>\r\n" << false;
        QTest::newRow("empty") << "" << false;
    }
    void layoutFastPath()
    {
        QFETCH(QString, input);
        QFETCH(bool, inLayout);
        // IsInLibraryLayout is the check alone; InLibraryLayout gives the text in the layout.
        QCOMPARE(IsInLibraryLayout(input), inLayout);
        QString expected;
        // The pass supplies the expected text; if it throws, the check must not have accepted the
        // input and InLibraryLayout must throw as well.
        try {
            expected = ReformatXmlText(input);
        } catch (const TLibraryError&) {
            QVERIFY(!inLayout);
            QVERIFY_THROWS_EXCEPTION(TLibraryError, InLibraryLayout(input));
            return;
        }
        QCOMPARE(InLibraryLayout(input), expected);
        // Accepted text is left unchanged by the pass, so the fast path may return it as it is.
        if (inLayout) QCOMPARE(expected, input);
    }

    void layoutFastPathNeverDiffersFromThePass()
    {
        // Whatever the check accepts, the full pass reads and gives back unchanged.
        const QString seed = QStringLiteral(
            "<PanelforgeDB IDCount=\"2\">\r\n  <APPS>\r\n    <APP AppName=\"A &amp; B\">\r\n"
            "      <Settings DesktopColor=\"-1\" UpdateInterval=\"0.4\"/>\r\n"
            "      <Control Type=\"Button\" X=\"1\" VarID=\"U\">a &lt; b</Control>\r\n"
            "      <Control Type=\"LED\" Text=\"&quot;\"/>\r\n"
            "    </APP>\r\n  </APPS>\r\n</PanelforgeDB>\r\n");
        QVERIFY(IsInLibraryLayout(seed));
        // Mutations use characters that matter to XML syntax and layout, plus a few ordinary ones.
        const QString alphabet = QStringLiteral("<>/&\"'= ;\r\n\tax:!?-.#0");
        QRandomGenerator rng(7);
        int accepted = 0;
        for (int i = 0; i < 4000; ++i) {
            QString s = seed;
            // One to three edits, each a replace, insert or delete of one character at a random
            // position.
            for (int k = int(rng.bounded(3)) + 1; k > 0; --k) {
                const int at = int(rng.bounded(s.size()));
                const QChar c = alphabet[int(rng.bounded(alphabet.size()))];
                switch (rng.bounded(3)) {
                case 0: s[at] = c; break;
                case 1: s.insert(at, c); break;
                default: s.remove(at, 1); break;
                }
            }
            // Only accepted mutants are checked: a refusal just sends the text through the full
            // pass, but an accepted text the pass would change or refuse breaks the fast path.
            if (!IsInLibraryLayout(s)) continue;
            ++accepted;
            QString again;
            try {
                again = ReformatXmlText(s);
            } catch (const TLibraryError& e) {
                QFAIL(qPrintable(QStringLiteral("accepted, but the pass refuses: ") + e.message() + u'\n' + s));
            }
            if (again != s) QFAIL(qPrintable(QStringLiteral("accepted, but the pass changes it:\n") + s));
        }
        // At least 100 of the 4000 mutants must still be accepted, so the check is really
        // exercised.
        QVERIFY(accepted > 100);
    }

    void utf16Bytes()
    {
        const QString text = QStringLiteral("<a t=\"é\"/>\r\n");
        const QByteArray b = EncodeLibraryBytes(text);
        // Bytes are UTF-16 little-endian after the mark FF FE, so '<' is 3C 00. "é" is one UTF-16
        // unit, so the size is 2 + 2 per character.
        QCOMPARE(b.left(4), QByteArray("\xFF\xFE<\x00", 4));
        QCOMPARE(b.size(), 2 + 2 * text.size());
        QCOMPARE(DecodeLibraryBytes(b), text);
        QCOMPARE(DecodeLibraryBytes(b.mid(2)), text); // the mark is optional
        // Five bytes end halfway through a unit, and 00 D8 is the lone high surrogate D800; both
        // are refused.
        QVERIFY_THROWS_EXCEPTION(TLibraryError, DecodeLibraryBytes(b.left(5)));
        QVERIFY_THROWS_EXCEPTION(TLibraryError, DecodeLibraryBytes(QByteArray("\xFF\xFE\x00\xD8", 4)));
    }

    void escapedStartTag()
    {
        // The name is escaped for an attribute: &, <, > and " become entities.
        QCOMPARE(EscapedAppStartTag(QStringLiteral("Demo")), QStringLiteral("<APP AppName=\"Demo\">"));
        QCOMPARE(EscapedAppStartTag(QStringLiteral("a&<>\"b")),
                 QStringLiteral("<APP AppName=\"a&amp;&lt;&gt;&quot;b\">"));
    }

    // Controls on the clipboard: the library's own Control lines, without the save number.
    void controlsTextIsTheLibrarysControlXml()
    {
        QList<TControlRec> recs;
        // One record for each kind value from otButton to otToggleButton. Its fields are set from
        // the kind, and its text needs escaping.
        for (quint8 kind = otButton; kind <= otToggleButton; ++kind) {
            TControlRec r;
            r.CompType = kind;
            r.X = 10 * kind;
            r.Y = 22;
            r.width = 120;
            r.height = 60;
            r.Text = QStringLiteral("a&b <%1>").arg(kind);
            r.VarID = 'U';
            r.VarNum = kind;
            r.VarIndex = 3;
            r.BackgroundColor = 0xFF102030;
            recs.append(r);
        }
        const QString text = WriteControlsText(recs);
        QString app;
        QXmlStreamWriter w(&app);
        // The same writer settings the library uses; FinishLayout then turns the output into the
        // CRLF layout, so the two texts can be compared line by line.
        w.setAutoFormatting(true);
        w.setAutoFormattingIndent(2);
        WriteAppElement(w, QStringLiteral("A"), TDesignSettings{}, recs, 7);
        const QStringList appLines = FinishLayout(app).split(QStringLiteral("\r\n"));
        const QStringList lines = text.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.first(), QStringLiteral("<PanelforgeControls>"));
        // The split gives the root line, one line per control, the end tag, and an empty string
        // after the final CRLF.
        QCOMPARE(lines.size(), recs.size() + 3); // root, controls, end tag, final line end
        for (int i = 0; i < recs.size(); ++i) {
            // appLines[0] is the APP start tag and [1] its Settings line, so the controls start at
            // index 2.
            QString saved = appLines[2 + i];
            saved.replace(QStringLiteral(">7</Control>"), QStringLiteral("/>"));
            QCOMPARE(lines[1 + i], saved);
        }
        QList<TControlRec> read;
        QVERIFY(ReadControlsText(text, read));
        QCOMPARE(read.size(), recs.size());
        QCOMPARE(read[0].Text, recs[0].Text);
        // VarNum was set to the kind value, and the fourth record's kind is 4.
        QCOMPARE(read[3].VarNum, quint8(4));
        // Writing what was read gives the same text back, so the clipboard form is a round trip.
        QCOMPARE(WriteControlsText(read), text);
    }

    void controlsTextReadsLibraryPieces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("controls");
        // Every row starts with this LED control, which the checks below rely on.
        const QString one = QStringLiteral("<Control Type=\"LED\" X=\"2\" Y=\"2\" Width=\"30\" Height=\"30\">3</Control>");
        QTest::newRow("one control line") << one << 1;
        QTest::newRow("control lines of a library file") << "    " + one + "\r\n    " + one + "\r\n" << 2;
        // Controls are found inside an APP or a whole library, after a declaration too; the
        // Settings element is not counted.
        QTest::newRow("an APP element") << "<APP AppName=\"T\"><Settings DesktopColor=\"-1\"/>" + one + one + "</APP>" << 2;
        QTest::newRow("a library with a declaration")
            << "<?xml version=\"1.0\"?><PanelforgeDB IDCount=\"1\"><APPS><APP AppName=\"T\">" + one + "</APP></APPS></PanelforgeDB>" << 1;
        // Type "button" in lowercase is not a known kind, so that control is skipped and the paste
        // still succeeds with one control.
        QTest::newRow("a control of no kind is skipped") << one + "<Control Type=\"button\"/>" << 1;
    }
    void controlsTextReadsLibraryPieces()
    {
        QFETCH(QString, text);
        QFETCH(int, controls);
        QList<TControlRec> read;
        QVERIFY(ReadControlsText(text, read));
        QCOMPARE(read.size(), controls);
        QCOMPARE(read[0].CompType, quint8(otLED));
        QCOMPARE(read[0].width, 30.f);
    }

    // Not valid controls: nothing at all, never the controls before the fault.
    void controlsTextRefusesAllOrNothing_data()
    {
        QTest::addColumn<QString>("text");
        const QString one = QStringLiteral("<Control Type=\"Button\" X=\"2\"/>");
        QTest::newRow("empty") << QString();
        QTest::newRow("words") << "Tank pressure 42";
        QTest::newRow("other XML") << "<html><b>bold</b></html>";
        QTest::newRow("no real kind") << "<Control Type=\"Knob\" X=\"1\"/>";
        QTest::newRow("second control does not convert") << one + "<Control Type=\"Button\" X=\"12.5\"/>";
        QTest::newRow("cut short") << one + "<Control Type=\"But";
        QTest::newRow("unknown entity") << one + "<Control Type=\"Button\" Text=\"&bogus;\"/>";
        // Nested entities give 10, 100, 1000 and then 10 000 characters, so the six &d; references
        // ask for 60 000 characters.
        QTest::newRow("entities expanding past the reader's limit")
            << "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">"
               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\"><!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]><r><Control Type=\"Button\" Text=\"&d;&d;&d;&d;&d;&d;\"/></r>";
        // One control past MaxControlsText refuses the whole paste.
        QTest::newRow("too many") << one.repeated(MaxControlsText + 1);
    }
    void controlsTextRefusesAllOrNothing()
    {
        QFETCH(QString, text);
        // The list starts non-empty, so the test sees that a refusal clears it.
        QList<TControlRec> read{TControlRec{}};
        QVERIFY(!ReadControlsText(text, read));
        QVERIFY(read.isEmpty());
    }

    void pastedTextFuzzSmoke()
    {
        // Same entry point as fuzz_library: mutated clipboard texts never break its promises.
        const QByteArray seeds[] = {
            WriteControlsText({TControlRec{otButton, 2, 2, 30, 60}, TControlRec{otGraph, 40, 2, 50, 50}}).toUtf8(),
            QByteArray("<APP AppName=\"A\"><Control Type=\"LED\" X=\"1\" VarID=\"U\" VarIndex=\"9\">1</Control></APP>"),
        };
        QRandomGenerator rng(1313);
        int pasted = 0;
        for (const QByteArray& seed : seeds) {
            for (int i = 0; i < 1500; ++i) {
                // Half the time the whole seed is used, otherwise a prefix of 0 to size bytes;
                // then up to three random bytes are overwritten.
                QByteArray d = rng.bounded(2) ? seed : seed.left(int(rng.bounded(seed.size() + 1)));
                for (int k = int(rng.bounded(4)); k > 0 && !d.isEmpty(); --k)
                    d[int(rng.bounded(d.size()))] = char(rng.bounded(256));
                QVERIFY2(PasteTextHolds(d), d.constData());
                QList<TControlRec> read;
                // Counts the mutants that still paste.
                pasted += ReadControlsText(QString::fromUtf8(d), read) ? 1 : 0;
            }
        }
        // At least one mutant must still paste, so the reading path is not only ever refusing.
        QVERIFY(pasted > 0);
    }

    // Every numeric attribute at its limits, read from an .ADF and from a library. A value
    // that is taken is written back as the same text; a refused one names the APP, the
    // control (or Settings), the field and the line: the import takes nothing, the library
    // load leaves just that control or setting out and reads the rest.
    void valuesAtTheirLimits_data()
    {
        QTest::addColumn<QString>("element"); // a Control or Settings element
        QTest::addColumn<QString>("attribute");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("refusal"); // empty: taken and written back the same
        auto row = [](const char* name, const QString& element, const QString& attribute,
                      const QString& value, const QString& refusal = QString()) {
            QTest::newRow(name) << element << attribute << value << refusal;
        };
        const QString button = QStringLiteral("Control Type=\"Button\"");
        const QString graph = QStringLiteral("Control Type=\"Graph\"");
        const QString settings = QStringLiteral("Settings");
        // VarNum takes 0..127, while VarIndex and VarUpdateType take 0..255.
        const QString range127 = QStringLiteral("out of range (0 to 127)");
        const QString range255 = QStringLiteral("out of range (0 to 255)");
        const QString inexact = QStringLiteral("a 32-bit float does not hold it exactly");
        row("VarNum 0", button, "VarNum", "0");
        row("VarNum 127", button, "VarNum", "127");
        row("VarNum 128", button, "VarNum", "128", range127);
        row("VarNum 300", button, "VarNum", "300", range127);
        row("VarNum -1", button, "VarNum", "-1", range127);
        row("VarNum -5", button, "VarNum", "-5", range127);
        row("VarIndex 255", button, "VarIndex", "255");
        row("VarIndex 256", button, "VarIndex", "256", range255);
        row("VarIndex -1", button, "VarIndex", "-1", range255);
        row("VarUpdateType 255", graph, "VarUpdateType", "255");
        row("VarUpdateType 256", graph, "VarUpdateType", "256", range255);
        row("VarID U", button, "VarID", "U");
        // VarID is one character: U+00FF is the last Latin-1 character and U+0100 the first
        // outside it. A character outside the BMP, a surrogate pair in UTF-16, is refused too.
        row("VarID y with diaeresis", button, "VarID", QStringLiteral("\u00FF"));
        row("VarID U+0100", button, "VarID", QStringLiteral("\u0100"), "is not a Latin-1 character");
        row("VarID outside the BMP", button, "VarID", QStringLiteral("\U0001F600"), "is not a Latin-1 character");
        // These integer fields are held as 32-bit floats. 16777216 (2^24) is exact and 16777217 is
        // not. 2147483520 is a float and is exact, but 2147483647 is not, and 2147483648 is past
        // the signed 32-bit range.
        row("X 16777216", button, "X", "16777216");
        row("X -16777216", button, "X", "-16777216");
        row("X 16777217", button, "X", "16777217", inexact);
        row("X 2147483520, a float", button, "X", "2147483520");
        row("X 2147483647", button, "X", "2147483647", inexact);
        row("X 2147483648", button, "X", "2147483648", "not a valid integer value");
        row("X 22.5", button, "X", "22.5", "not a valid integer value");
        row("Y -2147483648, a float", button, "Y", "-2147483648");
        row("Width 2147483647", button, "Width", "2147483647", inexact);
        row("Height 16777217", button, "Height", "16777217", inexact);
        row("FontSize 33554431", button, "FontSize", "33554431", inexact);
        // 1073741824 is 2^30, which a float holds exactly.
        row("MinimumValue 1073741824", graph, "MinimumValue", "1073741824");
        row("MaximumValue 2147483647", graph, "MaximumValue", "2147483647", inexact);
        row("Rotation 270", graph, "Rotation", "270");
        row("FreqX 16777219", graph, "FreqX", "16777219", inexact);
        row("FreqY -16777217", graph, "FreqY", "-16777217", inexact);
        row("Points 128", graph, "Points", "128");
        // Colours take the full signed 32-bit range; 4294967295, the same bits written as
        // unsigned, is refused.
        row("BackgroundColor max", button, "BackgroundColor", "2147483647");
        row("BackgroundColor min", button, "BackgroundColor", "-2147483648");
        row("OutlineColor 4294967295", button, "OutlineColor", "4294967295", "not a valid integer value");
        row("AppPosX min", settings, "AppPosX", "-2147483648");
        row("AppPosY max", settings, "AppPosY", "2147483647");
        row("AppHeight max", settings, "AppHeight", "2147483647");
        row("AppWidth max", settings, "AppWidth", "2147483647");
        row("AppWidth 2147483648", settings, "AppWidth", "2147483648", "not a valid integer value");
        row("DesktopOrientation 2", settings, "DesktopOrientation", "2");
        row("DesktopOrientation 3", settings, "DesktopOrientation", "3", "out of range (0 to 2)");
        row("DesktopOrientation -1", settings, "DesktopOrientation", "-1", "out of range (0 to 2)");
        row("DesktopColor min", settings, "DesktopColor", "-2147483648");
        // UpdateInterval takes 0.4 to 3600; nan and inf are not read as floating point values at
        // all.
        row("UpdateInterval 0.4", settings, "UpdateInterval", "0.4");
        row("UpdateInterval 3600.0", settings, "UpdateInterval", "3600.0");
        row("UpdateInterval 0.3", settings, "UpdateInterval", "0.3", "out of range (0.4 to 3600)");
        row("UpdateInterval 3600.1", settings, "UpdateInterval", "3600.1", "out of range (0.4 to 3600)");
        row("UpdateInterval nan", settings, "UpdateInterval", "nan", "not a valid floating point value");
        row("UpdateInterval inf", settings, "UpdateInterval", "inf", "not a valid floating point value");
    }
    void valuesAtTheirLimits()
    {
        QFETCH(QString, element);
        QFETCH(QString, attribute);
        QFETCH(QString, value);
        QFETCH(QString, refusal);
        // Only a double quote needs escaping among these values, because the value sits in a
        // double-quoted attribute.
        QString escaped = value;
        escaped.replace(u'"', QStringLiteral("&quot;"));
        // The element under test on line 2, a plain label after it on line 3.
        const QString app = QStringLiteral("<APP AppName=\"Limits\">\r\n<%1 %2=\"%3\"/>\r\n"
                                           "<Control Type=\"Label\" X=\"4\"/>\r\n</APP>\r\n")
                                .arg(element, attribute, escaped);
        const bool isControl = element.startsWith(u"Control");
        auto where = [&](int line) {
            return QStringLiteral("APP \"Limits\", %1, line %2: %3 '")
                .arg(isControl ? QStringLiteral("control 1 (%1)").arg(element.section(u'"', 1, 1))
                               : QStringLiteral("Settings"))
                .arg(line)
                .arg(attribute);
        };

        // As an .ADF file: all or nothing.
        TCollectingSink imported;
        try {
            // An import either takes the whole APP or throws; after a throw the sink must still be
            // empty.
            QVERIFY(ReadImportedApp(EncodeLibraryBytes(app), QStringLiteral("limits.ADF"), imported));
            QVERIFY2(refusal.isEmpty(), "a value out of range was imported");
        } catch (const TLibraryError& e) {
            QVERIFY2(!refusal.isEmpty(), qPrintable(e.message()));
            QVERIFY2(e.message().startsWith(where(2)) && e.message().contains(refusal), qPrintable(e.message()));
            QVERIFY(imported.appName.isEmpty() && imported.controls.isEmpty() && imported.applied.isEmpty());
        }
        if (refusal.isEmpty()) {
            // Written back, the attribute holds the same text.
            QString saved;
            QXmlStreamWriter w(&saved);
            WriteAppElement(w, imported.appName, imported.settings, imported.controls, 1);
            QVERIFY2(saved.contains(QStringLiteral(" %1=\"%2\"").arg(attribute, escaped)), qPrintable(saved));
        }

        // As a library: the refused control or setting is left out, the rest is read.
        QTemporaryDir dir;
        // The library file is written without line breaks, so the load reformats it first; the
        // line numbers in its messages refer to the reformatted text.
        TLibrary library(dir.path());
        {
            QFile f(library.path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(EncodeLibraryBytes(QStringLiteral("<PanelforgeDB IDCount=\"1\"><APPS>") + app +
                                       QStringLiteral("</APPS></PanelforgeDB>")));
        }
        // OpenLibrary reports trouble as a message and gives an empty string on success.
        QVERIFY(library.OpenLibrary().isEmpty());
        // This sink records each refused value and returns true to skip that control or setting
        // and read on.
        struct : TCollectingSink
        {
            QStringList refused;
            bool skipRefusedValue(const QString& message) override
            {
                refused << message;
                return true;
            }
        } loaded;
        QCOMPARE(library.LoadAppFromLibrary(QStringLiteral("Limits"), loaded), QString());
        QCOMPARE(loaded.refused.size(), refusal.isEmpty() ? 0 : 1);
        if (!refusal.isEmpty()) {
            // The library is in its own layout: the element is on line 4.
            QVERIFY2(loaded.refused[0].startsWith(where(4)) && loaded.refused[0].contains(refusal),
                     qPrintable(loaded.refused[0]));
            // A refused setting must not be marked as applied.
            QVERIFY(!loaded.applied.contains(TSettingKey(settingKeyOf(attribute))));
        }
        // A refused control leaves only the Label, a taken one gives two controls, and a Settings
        // row always gives the single Label.
        QCOMPARE(loaded.controls.size(), isControl && !refusal.isEmpty() ? 1 : (isControl ? 2 : 1));
        QCOMPARE(loaded.controls.last().CompType, quint8(otLabel));
        if (refusal.isEmpty()) {
            // When nothing is refused, the load and the import must read the same controls and
            // settings.
            QCOMPARE(loaded.controls, imported.controls);
            QCOMPARE(loaded.settings, imported.settings);
        }
    }

    // Entities: each one, all of them together and nested ones count; a text may grow a few
    // times its size (at least 64 K characters), never past the hard cap.
    void entityExpansion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("read");
        const QString dtd = QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE APP [%1]>");
        // Puts the text in a Label's Text attribute, so the expansion lands in one control.
        auto app = [](const QString& text) {
            return QStringLiteral("<APP AppName=\"E\"><Control Type=\"Label\" Text=\"%1\"/></APP>").arg(text);
        };
        const QString big = QStringLiteral("<!ENTITY a \"%1\">").arg(QString(4000, u'x'));
        QTest::newRow("one small entity") << dtd.arg("<!ENTITY a \"Tank\">") + app("&a; &a;") << true;
        // 15 × 4000 = 60 000 characters are read, while 20 × 4000 = 80 000 are refused; the two
        // lie on either side of the 64 K minimum.
        QTest::newRow("one entity of 4000, used 15 times") << dtd.arg(big) + app(QStringLiteral("&a;").repeated(15)) << true;
        QTest::newRow("one entity of 4000, used 20 times") << dtd.arg(big) + app(QStringLiteral("&a;").repeated(20)) << false;
        // 20 000 references would expand to 80 million characters.
        QTest::newRow("20 000 references (the 120 KB file)") << dtd.arg(big) + app(QStringLiteral("&a;").repeated(20000)) << false;
        QTest::newRow("references in a long file, within four times its size")
            << dtd.arg("<!ENTITY a \"xxxxxxxxxx\">") + app(QStringLiteral("&a;").repeated(10000)) << true;
        QTest::newRow("references in a long file, past four times its size")
            << dtd.arg("<!ENTITY a \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\">") + app(QStringLiteral("&a;").repeated(10000)) << false;
        const QString nested = QStringLiteral("<!ENTITY a \"xxxxxxxxxx\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                                              "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">");
        // &c; expands to 1000 characters, so 60 uses give 60 000 and are read, and 70 uses give 70
        // 000 and are refused.
        QTest::newRow("nested, 1 000 characters each, 60 times") << dtd.arg(nested) + app(QStringLiteral("&c;").repeated(60)) << true;
        QTest::newRow("nested, 1 000 characters each, 70 times") << dtd.arg(nested) + app(QStringLiteral("&c;").repeated(70)) << false;
        QTest::newRow("nested in the name and the text")
            << dtd.arg(nested + "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">") +
                   QStringLiteral("<APP AppName=\"&d;&d;&d;\"><Control Type=\"Label\" Text=\"&d;&d;&d;&d;\"/></APP>")
            << false;
        // Two entities that refer to each other are refused.
        QTest::newRow("a cycle") << dtd.arg("<!ENTITY a \"&b;\"><!ENTITY b \"&a;\">") + app("&a;") << false;
    }
    void entityExpansion()
    {
        QFETCH(QString, text);
        QFETCH(bool, read);
        TCollectingSink sink;
        bool imported = false;
        QString message;
        try {
            imported = ReadImportedApp(EncodeLibraryBytes(text), QStringLiteral("e.ADF"), sink);
        } catch (const TLibraryError& e) {
            message = e.message();
        }
        QCOMPARE(imported, read);
        if (read) {
            QVERIFY(!sink.controls.isEmpty());
            // The expanded text must stay within the limit for this file's size.
            QVERIFY(sink.controls[0].Text.size() <= ExpandedTextLimit(text.size()));
        } else {
            QVERIFY(sink.controls.isEmpty());
        }
        // The same rule for pasted text.
        QList<TControlRec> pasted;
        QString why;
        // Pasted text follows the same rule. A reason is left empty only when the text was read,
        // or when the import failed with an XML error, meaning text that is simply not controls.
        QCOMPARE(ReadControlsText(text, pasted, &why), read);
        QCOMPARE(why.isEmpty(), read || message.contains(u"XML error"));
    }

    void entityLimitIsAFewTimesTheTextUnderAHardCap()
    {
        // Small texts get MinExpansionRoom, larger ones four times their size (1 000 000 gives 4
        // 000 000), and no text gets more than MaxExpandedText.
        QCOMPARE(ExpandedTextLimit(100), MinExpansionRoom);
        QCOMPARE(ExpandedTextLimit(1000000), 4000000);
        QCOMPARE(ExpandedTextLimit(100000000), MaxExpandedText);
        // A text longer than the hard cap is refused outright.
        QVERIFY_THROWS_EXCEPTION(TLibraryError, CheckEntityExpansion(QString(MaxExpandedText + 1, u' ')));
    }

    // A refused paste says why, naming the control and the field; text that holds no
    // controls at all is just not controls.
    void refusedPasteSaysWhy_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("why");
        const QString one = QStringLiteral("<Control Type=\"Button\" X=\"2\"/>");
        QTest::newRow("1001 controls") << one.repeated(MaxControlsText + 1)
                                       << "More than 1000 controls: at most 1000 are pasted at once.";
        // Messages for a paste name the control by its position and Type, then the line, the field
        // and the value.
        QTest::newRow("VarNum 300") << one + "<Control Type=\"LED\" VarNum=\"300\"/>"
                                    << "control 2 (LED), line 1: VarNum '300' is out of range (0 to 127)";
        QTest::newRow("VarID U+0100") << QStringLiteral("<Control Type=\"LED\" VarID=\"\u0100\"/>")
                                      << QStringLiteral("control 1 (LED), line 1: VarID '\u0100' is not a Latin-1 character");
        QTest::newRow("X 22.5") << "<Control X=\"22.5\" Type=\"Button\"/>"
                                << "control 1 (Button), line 1: X '22.5' is not a valid integer value";
        QTest::newRow("no known kind") << "<Control Type=\"Knob\"/>" << "No control of a known Type.";
        // Text that holds no controls is refused with an empty reason.
        QTest::newRow("words") << "Tank pressure 42" << "";
        QTest::newRow("other XML") << "<html><b>bold</b></html>" << "";
    }
    void refusedPasteSaysWhy()
    {
        QFETCH(QString, text);
        QFETCH(QString, why);
        QList<TControlRec> out;
        // said starts as "stale", so the test sees that it is overwritten even when the reason is
        // empty.
        QString said = QStringLiteral("stale");
        QVERIFY(!ReadControlsText(text, out, &said));
        QVERIFY(out.isEmpty());
        QCOMPARE(said, why);
    }

    void mutatedInputsAreRejectedOrRead()
    {
        // Same entry points as the fuzz target: garbage either raises TLibraryError or reads.
        const QString seed = QStringLiteral(
            "<APP AppName=\"A\"><Settings DesktopColor=\"-1\" UpdateInterval=\"0.4\"/>"
            "<Control Type=\"Button\" X=\"1\" Toggle=\"true\" VarID=\"U\">1</Control></APP>");
        QRandomGenerator rng(99);
        int read = 0;
        for (int i = 0; i < 2000; ++i) {
            QString s = seed;
            for (int k = int(rng.bounded(3)) + 1; k > 0; --k)
                s[int(rng.bounded(s.size()))] = QChar(char16_t(rng.bounded(128)));
            try {
                // The text goes through the same chain as a file read: UTF-16 bytes and back,
                // reformat, and then ReadAppElement on each APP start element the loop finds.
                const QString text = ReformatXmlText(DecodeLibraryBytes(EncodeLibraryBytes(s)));
                QXmlStreamReader r(text);
                TCollectingSink sink;
                while (!r.atEnd())
                    if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == u"APP")
                        ReadAppElement(r, sink);
                ++read;
            } catch (const TLibraryError&) {
            }
        }
        // At least one of the 2000 mutants must read without error.
        QVERIFY(read > 0);
    }
};

QTEST_GUILESS_MAIN(TestLibraryFormat)
#include "tst_libraryformat.moc"
