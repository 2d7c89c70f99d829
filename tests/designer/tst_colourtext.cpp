// Colour keywords, the text a colour is shown as, parsing typed colours and the typing filter.

#include "designer/ColourText.h"

#include <QRandomGenerator>
#include <QtTest>

class TestColourText : public QObject
{
    Q_OBJECT
private slots:
    void keywordTable();
    void colourToText_data();
    void colourToText();
    void parse_data();
    void parse();
    void filter_data();
    void filter();
    void randomInputStaysWithinTheRules();
};

// The table holds 147 opaque entries, each named "cla" plus a capital and then lower case, in
// case-insensitive ascending order.
void TestColourText::keywordTable()
{
    const auto& t = ColourKeywords();
    QCOMPARE(t.size(), 147);
    QCOMPARE(t.first().Name, QStringLiteral("claAliceblue"));
    QCOMPARE(t.first().Value, 0xFFF0F8FFu);
    QCOMPARE(t.last().Name, QStringLiteral("claYellowgreen"));
    QCOMPARE(t.last().Value, 0xFF9ACD32u);
    for (int i = 0; i < t.size(); ++i) {
        const QString n = t[i].Name;
        QVERIFY2(n.startsWith(QStringLiteral("cla")) && n[3].isUpper() && n.mid(4) == n.mid(4).toLower(), qPrintable(n));
        QCOMPARE(qAlpha(t[i].Value), 255);
        if (i > 0)
            QVERIFY2(t[i - 1].Name.compare(n, Qt::CaseInsensitive) < 0, qPrintable(n));
        // Every keyword reads as its value, and its value shows as the first such keyword.
        QCOMPARE(ParseColour(n.mid(3)), std::optional<TAlphaColor>(t[i].Value));
        const QString shown = ColourToText(t[i].Value);
        // Several keywords can share a value, as Aqua and Cyan do. The text shown is the earliest
        // such keyword, so it equals this name or sorts before it.
        QVERIFY(shown == n.mid(3) || shown.compare(n.mid(3), Qt::CaseInsensitive) < 0);
    }
    QVERIFY(!FindColourKeyword(QStringLiteral("claTransparent")));
    QCOMPARE(FindColourKeyword(QStringLiteral("CLAREBECCAPURPLE")).has_value(), false); // not in the SVG 1.1 list
}

// A keyword is shown only for an opaque value. Any other colour shows as "#" and eight upper-case
// hex digits, leading zeros kept.
void TestColourText::colourToText_data()
{
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<QString>("text");
    QTest::newRow("aliceblue") << 0xFFF0F8FFu << "Aliceblue";
    QTest::newRow("aqua before cyan") << 0xFF00FFFFu << "Aqua";
    QTest::newRow("fuchsia before magenta") << 0xFFFF00FFu << "Fuchsia";
    QTest::newRow("gray before grey") << 0xFF808080u << "Gray";
    QTest::newRow("darkslategray") << 0xFF2F4F4Fu << "Darkslategray";
    QTest::newRow("no keyword") << 0xFF123456u << "#FF123456";
    // 0x80FF0000 carries red's RGB, but its alpha is not 0xFF, so it shows as hex.
    QTest::newRow("keyword value but not opaque") << 0x80FF0000u << "#80FF0000";
    QTest::newRow("leading zeros") << 0x00012345u << "#00012345";
}

void TestColourText::colourToText()
{
    QFETCH(quint32, colour);
    QFETCH(QString, text);
    QCOMPARE(ColourToText(colour), text);
}

// Parsing keeps values as written: "255" gives alpha 0, since only the selector makes colours
// opaque.
void TestColourText::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("colour");
    QTest::newRow("keyword") << "cyan" << true << 0xFF00FFFFu;
    QTest::newRow("keyword any case") << "RED" << true << 0xFFFF0000u;
    QTest::newRow("full keyword") << "claNavy" << true << 0xFF000080u;
    QTest::newRow("short prefix") << "clRed" << true << 0xFFFF0000u;
    QTest::newRow("hash hex") << "#80FF0000" << true << 0x80FF0000u;
    QTest::newRow("short hash hex") << "#12345" << true << 0x00012345u;
    QTest::newRow("dollar hex") << "$FF00FF00" << true << 0xFF00FF00u;
    QTest::newRow("x hex") << "xFF0000FF" << true << 0xFF0000FFu;
    QTest::newRow("decimal") << "255" << true << 0x000000FFu;
    // 4294967297 is 2^32 + 1, so only 1 remains in the low 32 bits. In the next row, -1 wraps to
    // all ones.
    QTest::newRow("decimal low 32 bits") << "4294967297" << true << 0x00000001u;
    QTest::newRow("negative") << "-1" << true << 0xFFFFFFFFu;
    // Sixteen hex digits fit in 64 bits and keep their low 32. A seventeenth digit, or a decimal
    // past the 64-bit range, fails.
    QTest::newRow("64-bit hex keeps low half") << "#123456789ABCDEF0" << true << 0x9ABCDEF0u;
    QTest::newRow("beyond 64 bits") << "99999999999999999999" << false << 0u;
    QTest::newRow("hex too long") << "#123456789ABCDEF01" << false << 0u;
    QTest::newRow("filtered Blux") << "B" << false << 0u;
    QTest::newRow("empty") << "" << false << 0u;
    QTest::newRow("bare hash") << "#" << false << 0u;
    QTest::newRow("bad hex digit") << "#12G4" << false << 0u;
    // "Red" is itself a keyword, so it parses even though it starts with neither "cla" nor "cl".
    QTest::newRow("three letters are no short prefix") << "Red" << true << 0xFFFF0000u;
    // Only a lower-case x marks hex.
    QTest::newRow("upper X is not hex") << "XFF" << false << 0u;
}

void TestColourText::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(quint32, colour);
    const auto v = ParseColour(text);
    QCOMPARE(v.has_value(), ok);
    if (ok)
        QCOMPARE(*v, colour);
}

// After the first character, any character that is not '#' or a hex digit is removed, together
// with every copy of it in either case, the first character included. Text such as "cyan" or
// "clRed" is left whole.
void TestColourText::filter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("filtered");
    QTest::newRow("Blux") << "Blux" << "B";
    QTest::newRow("keyword stays") << "cyan" << "cyan";
    QTest::newRow("short prefix stays") << "clRed" << "clRed";
    QTest::newRow("hex stays") << "#80FF0000" << "#80FF0000";
    QTest::newRow("x hex stays") << "xFF" << "xFF";
    QTest::newRow("letter removed everywhere") << "1g2G3g" << "123";
    QTest::newRow("first character goes with a match") << "Gg1" << "1";
    QTest::newRow("first character never examined") << "z12" << "z12";
    QTest::newRow("space removed") << "#FF 00" << "#FF00";
    // The space at index 2 removes both spaces, including the first character, and 'x' goes too,
    // leaving "7".
    QTest::newRow("first goes, next still examined") << " 7 x" << "7";
    QTest::newRow("empty") << "" << "";
}

void TestColourText::filter()
{
    QFETCH(QString, typed);
    QFETCH(QString, filtered);
    QCOMPARE(FilterColourText(typed), filtered);
}

// Random text: the filter either leaves a colour name alone or leaves only the allowed
// characters after the first, and filtering twice changes nothing more; every colour read
// from text is shown as text that reads back to it.
void TestColourText::randomInputStaysWithinTheRules()
{
    // A fixed seed gives every run the same 5000 strings, so a failure reproduces. The alphabet
    // mixes prefix letters, hex digits, signs, a space and a non-ASCII letter.
    QRandomGenerator rng(20261212);
    const QString alphabet = QStringLiteral("#$xXclaRedGgBu0123456789abcdefABCDEF -+\xe9");
    for (int n = 0; n < 5000; ++n) {
        QString s;
        const int len = int(rng.bounded(12));
        for (int i = 0; i < len; ++i)
            s += alphabet[int(rng.bounded(alphabet.size()))];
        const QString f = FilterColourText(s);
        QVERIFY(f.size() <= s.size());
        // The character check applies only when the filter changed the text or the text is no
        // colour name.
        if (f != s || !IsColourName(s))
            for (int i = 1; i < f.size(); ++i)
                QVERIFY2(QStringLiteral("#0123456789abcdef").contains(f[i].toLower()), qPrintable(s));
        // Filtering is idempotent: a second pass removes nothing more.
        QCOMPARE(FilterColourText(f), f);
        // A parsed colour shown as text reads back as the same colour.
        if (const auto a = ParseColour(s))
            QCOMPARE(ParseColour(ColourToText(*a)), a);
    }
}

// Only string functions are tested, so no GUI application object is created.
QTEST_GUILESS_MAIN(TestColourText)
#include "tst_colourtext.moc"
