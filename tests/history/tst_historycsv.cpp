// CSV and JSON lines out of the history: RFC 4180 quoting, ISO 8601 UTC times with
// milliseconds, one row per change, the times --history accepts, and which texts are kept
// as numbers.

#include "history/HistoryCsv.h"

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>
#include <cstring>
#include <limits>

namespace {
// The rule HistoryTextNumber keeps, written the slow way: parse, and keep the number only
// when it reads back as the same text.
std::optional<double> ParsedTextNumber(const QString& text)
{
    bool ok = false;
    const double d = text.toDouble(&ok);
    // The number counts only if formatting it gives back the exact text. For example, "12.50"
    // parses to 12.5 but formats as "12.5", so it is rejected.
    if (ok && HistoryNumberText(d) == text) return d;
    return std::nullopt;
}

// Both empty counts as a match. Compared byte for byte rather than with ==, so a NaN matches
// another NaN with the same bits.
bool SameNumber(const std::optional<double>& a, const std::optional<double>& b)
{
    if (a.has_value() != b.has_value()) return false;
    return !a || std::memcmp(&*a, &*b, sizeof(double)) == 0; // -0 and 0 differ here
}
} // namespace

// Each slot with a _data twin runs once per row, and QFETCH and QTEST read that row's columns by
// name.
class TestHistoryCsv : public QObject
{
    Q_OBJECT

private slots:
    void textNumbers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("number");
        QTest::addColumn<double>("value");
        QTest::newRow("digit") << "7" << true << 7.0;
        QTest::newRow("zero") << "0" << true << 0.0;
        QTest::newRow("negative") << "-42" << true << -42.0;
        QTest::newRow("counter") << "123456789" << true << 123456789.0;
        QTest::newRow("fifteen digits") << "999999999999999" << true << 999999999999999.0;
        // 12345678901234567 is not exactly representable as a double, so the value read back
        // formats as different digits and is rejected.
        QTest::newRow("seventeen digits") << "12345678901234567" << false << 0.0;
        QTest::newRow("round thousand") << "1000" << true << 1000.0;
        QTest::newRow("written with exponent") << "1e+05" << true << 1e5;
        // The shortest text for 1e5 uses an exponent, as the row above shows, so the plain
        // spelling does not round-trip.
        QTest::newRow("round, but not as written") << "100000" << false << 0.0;
        QTest::newRow("decimal") << "12.5" << true << 12.5;
        QTest::newRow("trailing zero") << "12.50" << false << 0.0;
        QTest::newRow("leading zero") << "05" << false << 0.0;
        QTest::newRow("minus zero") << "-0" << false << 0.0;
        QTest::newRow("plus sign") << "+5" << false << 0.0;
        QTest::newRow("space") << " 5" << false << 0.0;
        QTest::newRow("capital E") << "1E+05" << false << 0.0;
        QTest::newRow("minus alone") << "-" << false << 0.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("word") << "PUMPHOUSE up 12 s" << false << 0.0;
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("Arabic-Indic digits") << QString(QChar(0x0663)) << false << 0.0;
        // A long run of non-ASCII characters must still give no number.
        QTest::newRow("graph series") << QString(128, QChar(0x80)) << false << 0.0;
    }
    void textNumbers()
    {
        QFETCH(QString, text);
        QFETCH(bool, number);
        QFETCH(double, value);
        const std::optional<double> got = HistoryTextNumber(text);
        QCOMPARE(got.has_value(), number);
        if (number) QCOMPARE(*got, value);
        // Checking against the slow rule as well keeps the table's expectations and the reference
        // rule from drifting apart.
        QVERIFY(SameNumber(got, ParsedTextNumber(text)));
    }

    // The quick paths never answer otherwise than parsing and formatting would.
    void textNumbersAgreeWithParsing()
    {
        QStringList texts;
        // Every integer in this range is covered, including the switch from plain digits to an
        // exponent around 100000.
        for (qint64 i = -2000; i <= 200000; ++i) texts << QString::number(i);
        for (int e = 0; e <= 18; ++e) {
            // Covers powers of ten up to 1e18, which still fits in qint64, with neighbours on both
            // sides. For e = 0 the values are 1, 0, -1 and 8.
            const qint64 p = qint64(std::pow(10.0, e));
            texts << QString::number(p) << QString::number(p - 1) << QString::number(-p) << QString::number(p + 7);
        }
        // A fixed seed makes a failing text reproducible from run to run.
        QRandomGenerator random(20261213);
        for (int i = 0; i < 20000; ++i) {
            // A value in [-0.5, 0.5) is scaled by 10^k, with k from -12 to 21 because bounded
            // excludes the upper end.
            const double d = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-12, 22));
            const QString shortest = HistoryNumberText(d);
            // Each value yields its shortest text, which is usually accepted, and four variants
            // that often are not: fixed decimals, a truncated integer, an appended zero and a
            // leading zero.
            texts << shortest << QString::number(d, 'f', random.bounded(0, 6))
                  << QString::number(qint64(d)) << shortest + QLatin1Char('0') << QLatin1Char('0') + shortest;
        }
        for (const char* odd : {"1e5", "1.0", "0.0", "-0.0", "00", "--1", "1-", "1e", "e1", ".5", "5.", "0.5",
                                "1e-04", "0.0001", "1e+20", "100000000000000000000", "-9223372036854775808"})
            texts << QLatin1String(odd);
        int numbers = 0;
        for (const QString& t : texts) {
            const std::optional<double> got = HistoryTextNumber(t);
            // The failing text is printed so the case can be found.
            QVERIFY2(SameNumber(got, ParsedTextNumber(t)), qPrintable(t));
            numbers += got.has_value();
        }
        // Both answers were well represented.
        QVERIFY(numbers > texts.size() / 10);
        // At least a tenth of the texts must land on each side, so the agreement check cannot pass
        // with only one kind of answer.
        QVERIFY(texts.size() - numbers > texts.size() / 10);
    }

    void fields_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << "Pump" << "Pump";
        QTest::newRow("empty") << "" << "";
        // A field is quoted only when it holds a comma, a quote, CR or LF.
        QTest::newRow("comma") << "Pump, main" << "\"Pump, main\"";
        QTest::newRow("quote") << "the \"big\" one" << "\"the \"\"big\"\" one\"";
        QTest::newRow("line feed") << "two\nlines" << "\"two\nlines\"";
        QTest::newRow("carriage return") << "a\r\nb" << "\"a\r\nb\"";
        // A lone quote gives four: the opening quote, the inner quote doubled, and the closing
        // quote.
        QTest::newRow("only a quote") << "\"" << "\"\"\"\"";
        QTest::newRow("spaces stay") << " x " << " x ";
        // Only the comma separates fields, so a semicolon needs no quotes.
        QTest::newRow("semicolon is plain") << "a;b" << "a;b";
    }
    void fields()
    {
        QFETCH(QString, text);
        QTEST(CsvField(text), "field");
    }

    void times_data()
    {
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        QTest::newRow("epoch") << qint64(0) << "1970-01-01T00:00:00.000Z";
        QTest::newRow("ms kept") << qint64(1714564800250) << "2024-05-01T12:00:00.250Z";
        // 1714564800000 is noon, and 43199999 ms more gives 23:59:59.999 of the same day.
        QTest::newRow("last ms of a day") << qint64(1714607999999) << "2024-05-01T23:59:59.999Z";
    }
    void times()
    {
        QFETCH(qint64, ms);
        QTEST(HistoryTimeText(ms), "text");
    }

    void parseTimes_data()
    {
        // A fixed "now" makes the relative times deterministic. For example, -5m is 5 × 60000 =
        // 300000 ms before it.
        const qint64 now = 1714564800000; // 2024-05-01T12:00:00Z
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("now") << "now" << true << now;
        QTest::newRow("5 minutes ago") << "-5m" << true << now - 300000;
        QTest::newRow("an hour ago") << "-1h" << true << now - 3600000;
        QTest::newRow("a week ago") << "-7d" << true << now - 7 * 86400000LL;
        QTest::newRow("seconds") << "-30s" << true << now - 30000;
        QTest::newRow("ISO with Z") << "2024-05-01T12:00:00Z" << true << now;
        QTest::newRow("ISO with ms") << "2024-05-01T12:00:00.250Z" << true << now + 250;
        QTest::newRow("ISO with offset") << "2024-05-01T14:00:00+02:00" << true << now;
        QTest::newRow("no zone is UTC") << "2024-05-01T12:00:00" << true << now;
        QTest::newRow("date and minutes") << "2024-05-01 12:00" << true << now;
        // A bare date means midnight UTC, which is 12 hours before the noon "now".
        QTest::newRow("a date") << "2024-05-01" << true << now - 12 * 3600000LL;
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("words") << "yesterday" << false << qint64(0);
        QTest::newRow("no unit") << "-5" << false << qint64(0);
        QTest::newRow("bad month") << "2024-13-01" << false << qint64(0);
        QTest::newRow("huge") << "-99999999999d" << false << qint64(0);
    }
    void parseTimes()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        // The second argument is the "now" that relative texts count back from.
        const auto got = ParseHistoryTime(text, 1714564800000);
        // The result converts to bool, so a failed parse shows up as an empty result.
        QCOMPARE(bool(got), ok);
        if (ok) QTEST(*got, "ms");
    }

    // Two series; a heartbeat repeating every value makes no row; a column keeps its value
    // until it changes; captions with commas, quotes and line breaks in the header.
    void csvTable()
    {
        QBuffer out;
        // The table writes into an in-memory buffer, so the exact bytes can be compared
        // afterwards.
        out.open(QIODevice::WriteOnly);
        // The column indices passed to add refer to these captions in order.
        THistoryTable table(out, THistoryTable::Csv, {QStringLiteral("U3"), QStringLiteral("Pump, \"main\"\nline 2")});
        table.add(1000, 0, QStringLiteral("1"), false);
        table.add(1000, 1, QStringLiteral("on, off"), true);
        // Column 0 already holds "1", so nothing changes here and the expected output has no row
        // at 2000.
        table.add(2000, 0, QStringLiteral("1"), false); // heartbeat: no row
        table.add(2500, 1, QStringLiteral("x"), true);
        table.add(3000, 0, QStringLiteral("2.5"), false);
        table.finish();
        QVERIFY(table.ok());
        // Three rows come out, at 1000, 2500 and 3000. The two adds at 1000 share one row.
        QCOMPARE(table.rows(), 3);
        // Lines end in CRLF, the header is quoted like any field, and column 0 keeps showing 1 on
        // the 2500 row.
        QCOMPARE(QString::fromUtf8(out.data()),
                 QStringLiteral("time,U3,\"Pump, \"\"main\"\"\nline 2\"\r\n"
                                "1970-01-01T00:00:01.000Z,1,\"on, off\"\r\n"
                                "1970-01-01T00:00:02.500Z,1,x\r\n"
                                "1970-01-01T00:00:03.000Z,2.5,x\r\n"));
    }

    void jsonLines()
    {
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        THistoryTable table(out, THistoryTable::JsonLines, {QStringLiteral("U3"), QStringLiteral("S1")});
        table.add(1000, 0, QStringLiteral("0.25"), false);
        table.add(2000, 1, QStringLiteral("a \"b\"\n"), true);
        table.finish();
        // Splitting on '\n' gives three parts: two records and the empty piece after the final
        // newline.
        const QList<QByteArray> lines = out.data().split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[2], QByteArray());
        const QJsonObject first = QJsonDocument::fromJson(lines[0]).object();
        QCOMPARE(first.value(QStringLiteral("time")).toString(), QStringLiteral("1970-01-01T00:00:01.000Z"));
        // "0.25" comes out as a JSON number, not a string.
        QCOMPARE(first.value(QStringLiteral("U3")).toDouble(), 0.25);
        // S1 has no value yet at time 1000, so its key is left out.
        QVERIFY(!first.contains(QStringLiteral("S1")));
        const QJsonObject second = QJsonDocument::fromJson(lines[1]).object();
        QCOMPARE(second.value(QStringLiteral("S1")).toString(), QStringLiteral("a \"b\"\n"));
        // U3 keeps its earlier value on the second line.
        QCOMPARE(second.value(QStringLiteral("U3")).toDouble(), 0.25);
    }

    void numbers_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 120.0 << "120";
        QTest::newRow("fraction") << 0.1 << "0.1";
        // 0.1f widened to double keeps float precision, so its shortest round-trip text needs 17
        // significant digits.
        QTest::newRow("float of 0.1") << double(0.1f) << "0.10000000149011612";
        QTest::newRow("negative") << -3.5 << "-3.5";
    }
    void numbers()
    {
        QFETCH(double, v);
        QTEST(HistoryNumberText(v), "text");
    }
};

// The .moc include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestHistoryCsv)
#include "tst_historycsv.moc"
