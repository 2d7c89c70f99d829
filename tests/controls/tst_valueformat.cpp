// Formatting of the scale labels: the general "%g" format with 15 significant digits and the
// locale's decimal separator, the other one-argument float formats, and formats that cannot
// take a float (empty labels).

#include "controls/FMXScaleControl.h"

#include <QLocale>
#include <QRandomGenerator>
#include <QTest>
#include <cmath>

// Each slot drives FormatValue(format, value, out), which returns whether the format can take
// exactly one float and, when it can, writes the finished label to out.
class TestValueFormat : public QObject
{
    Q_OBJECT
private slots:
    // init and cleanup both reset the default locale to C, so the German locale that
    // localeSeparator sets cannot change the separators expected by any other slot, whatever order
    // they run in.
    void init() { QLocale::setDefault(QLocale::c()); }
    void cleanup() { QLocale::setDefault(QLocale::c()); }
    void formats_data();
    void formats();
    void localeSeparator();
    void randomFormatsNeverOverrun();
};

// Each row gives a format, a value, whether FormatValue should succeed, and the label expected
// when it does.
void TestValueFormat::formats_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");
    QTest::newRow("g whole") << "%g" << 100.0 << true << "100";
    QTest::newRow("g zero") << "%g" << 0.0 << true << "0";
    QTest::newRow("g negative fraction") << "%g" << -2.5 << true << "-2.5";
    QTest::newRow("g trailing zeros go") << "%g" << 0.25 << true << "0.25";
    // A float label carries the float's own digits, up to 15 of them.
    QTest::newRow("g float 0.1") << "%g" << double(0.1f) << true << "0.100000001490116";
    // These %g rows fix where scientific form starts: between 0.00001 and 0.000001, and between 15
    // and 16 integer digits, with the exponent written as E without sign padding.
    QTest::newRow("g small stays fixed") << "%g" << 0.00001 << true << "0.00001";
    QTest::newRow("g smaller goes scientific") << "%g" << 0.000001 << true << "1E-6";
    QTest::newRow("g 15 digits fixed") << "%g" << 123456789012345.0 << true << "123456789012345";
    // Cut to 15 significant digits, 1.234567890123456 rounds its last kept digit up: ...45
    // followed by 6 becomes ...46.
    QTest::newRow("g 16 digits scientific") << "%g" << 1234567890123456.0 << true << "1.23456789012346E15";
    QTest::newRow("g precision") << "%.3g" << 3.14159 << true << "3.14";
    // Plain %f gives two decimals here, not six.
    QTest::newRow("f default two decimals") << "%f" << 2.0 << true << "2.00";
    QTest::newRow("f one decimal") << "%.1f" << -0.25 << true << "-0.2";
    QTest::newRow("f no decimals") << "%.0f" << 41.6 << true << "42";
    // -0.01 rounds to zero and is written without a minus sign.
    QTest::newRow("f negative rounding to zero") << "%.1f" << -0.01 << true << "0.0";
    // Default %e precision keeps 15 significant digits, and the exponent always carries a sign and
    // three digits.
    QTest::newRow("e") << "%e" << 100.0 << true << "1.00000000000000E+002";
    QTest::newRow("e precision") << "%.3e" << -0.00123 << true << "-1.23E-003";
    QTest::newRow("n groups thousands") << "%n" << 1234567.0 << true << "1,234,567.00";
    QTest::newRow("text around") << "%g V" << 12.0 << true << "12 V";
    QTest::newRow("percent sign") << "%g%%" << 50.0 << true << "50%";
    QTest::newRow("width pads left") << "%5g" << 7.0 << true << "    7";
    QTest::newRow("minus pads right") << "%-5g|" << 7.0 << true << "7    |";
    QTest::newRow("index 0") << "%0:g" << 7.0 << true << "7";
    // Any width above 255 is cut to 255, so the 7 follows 255 spaces.
    QTest::newRow("absurd width is capped") << "%99999g" << 7.0 << true << QString(255, ' ') + "7";
    QTest::newRow("no argument used") << "level" << 7.0 << true << "level";
    QTest::newRow("infinite") << "%g" << double(INFINITY) << true << "INF";
    // For the failing rows the expected text is empty and never compared.
    QTest::newRow("integer format fails") << "%d" << 7.0 << false << "";
    QTest::newRow("string format fails") << "%s" << 7.0 << false << "";
    QTest::newRow("two arguments fail") << "%g %g" << 7.0 << false << "";
    // Index 0 is the only argument, so index 1 has nothing to refer to.
    QTest::newRow("index 1 fails") << "%1:g" << 7.0 << false << "";
    QTest::newRow("dangling percent fails") << "50%" << 7.0 << false << "";
    QTest::newRow("unknown type fails") << "%q" << 7.0 << false << "";
}

void TestValueFormat::formats()
{
    QFETCH(QString, format);
    QFETCH(double, value);
    QFETCH(bool, ok);
    QFETCH(QString, text);
    QString out;
    QCOMPARE(FormatValue(format, value, out), ok);
    if (ok)
        QCOMPARE(out, text);
}

void TestValueFormat::localeSeparator()
{
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QString out;
    QVERIFY(FormatValue(QStringLiteral("%g"), 2.5, out));
    QCOMPARE(out, QStringLiteral("2,5"));
    QVERIFY(FormatValue(QStringLiteral("%n"), 1234.5, out));
    QCOMPARE(out, QStringLiteral("1.234,50"));
}

void TestValueFormat::randomFormatsNeverOverrun()
{
    // Formats built from the characters the parser reacts to, with every kind of value:
    // each call must return, and a successful one must produce bounded text.
    const QString alphabet = QStringLiteral("%%%gfenmdsx.-:0123456789* aZ");
    const double values[] = {0.0, -0.0, 1.0, -123.456, 1e300, -1e-300, double(INFINITY), double(NAN), 1e15, 99999.5};
    // A fixed seed builds the same formats on every run, and QVERIFY2 prints the one that fails.
    QRandomGenerator random(1234);
    for (int round = 0; round < 20000; ++round) {
        QString format;
        const int length = int(random.bounded(12));
        for (int i = 0; i < length; ++i)
            format += alphabet[int(random.bounded(alphabet.size()))];
        QString out;
        // bounded(12) gives formats of 0 to 11 characters; the limit 12 * 256 leaves room for one
        // 255-wide padded field per format character.
        if (FormatValue(format, values[random.bounded(int(std::size(values)))], out))
            QVERIFY2(out.size() <= 12 * 256, qPrintable(format));
    }
}

// QTEST_APPLESS_MAIN runs the slots without creating any application object.
QTEST_APPLESS_MAIN(TestValueFormat)
#include "tst_valueformat.moc"
