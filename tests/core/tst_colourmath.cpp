/*
 * Checks the colour helpers of core/ColourMath on 32-bit ARGB values with alpha in the top byte.
 * DimmedColor, PressedColor and ContrastColor are each driven by a table of input and expected
 * colours, and RgbToHsl followed by HslToRgb must give back the exact colour.
 */
#include "core/ColourMath.h"

#include <QTest>

class TestColourMath : public QObject
{
    Q_OBJECT
private slots:
    void dimmed_data();
    void dimmed();
    void pressed_data();
    void pressed();
    void contrast_data();
    void contrast();
    void hslRoundTrip_data();
    void hslRoundTrip();
};

void TestColourMath::dimmed_data()
{
    QTest::addColumn<quint32>("in");
    QTest::addColumn<quint32>("out");
    // Red is S 1, L 0.5; dimming scales both by 0.7 to S 0.7, L 0.35, which puts the channels at
    // 0.595 and 0.105 of 255, so 152 (0x98) and 27 (0x1B).
    QTest::newRow("red") << 0xFFFF0000u << 0x4F981B1Bu;
    // Alpha of the input plays no part; the result is always 0x4F.
    QTest::newRow("transparent red") << 0x00FF0000u << 0x4F981B1Bu;
    // Grey has no saturation: only L shrinks, 128/255 * 0.7 * 255 = 89.6 -> 90.
    QTest::newRow("grey") << 0xFF808080u << 0x4F5A5A5Au;
    QTest::newRow("black") << 0xFF000000u << 0x4F000000u;
    // White: L 1 -> 0.7, 178.5 rounds half to even -> 178 (0xB2).
    QTest::newRow("white") << 0xFFFFFFFFu << 0x4FB2B2B2u;
}

void TestColourMath::dimmed()
{
    QFETCH(quint32, in);
    QFETCH(quint32, out);
    QCOMPARE(DimmedColor(in), out);
}

void TestColourMath::pressed_data()
{
    QTest::addColumn<quint32>("in");
    QTest::addColumn<quint32>("out");
    // Pressing scales L by 0.75 and forces alpha to 0xFF: 128 * 0.75 = 96 (0x60).
    QTest::newRow("grey") << 0xFF808080u << 0xFF606060u;
    QTest::newRow("half-transparent grey is opaque") << 0x80808080u << 0xFF606060u;
    QTest::newRow("black stays") << 0xFF000000u << 0xFF000000u;
    // L 0.5 -> 0.375 keeps S 1: red 0.75 * 255 = 191.25 -> 191.
    QTest::newRow("red") << 0xFFFF0000u << 0xFFBF0000u;
}

void TestColourMath::pressed()
{
    QFETCH(quint32, in);
    QFETCH(quint32, out);
    QCOMPARE(PressedColor(in), out);
}

void TestColourMath::contrast_data()
{
    QTest::addColumn<quint32>("in");
    QTest::addColumn<quint32>("out");
    QTest::newRow("black") << 0xFF000000u << 0xFFFFFFFFu;
    QTest::newRow("white") << 0xFFFFFFFFu << 0xFF000000u;
    // Pure blue and pure green have the same channel sum but opposite results, so the darkness
    // test weights the channels instead of averaging them.
    QTest::newRow("pure blue is dark") << 0xFF0000FFu << 0xFFFFFFFFu;
    QTest::newRow("pure green is light") << 0xFF00FF00u << 0xFF000000u;
    // The two greys either side of the middle: d = 0.502 and d = 0.498.
    QTest::newRow("grey 127 is dark") << 0xFF7F7F7Fu << 0xFFFFFFFFu;
    QTest::newRow("grey 128 is light") << 0xFF808080u << 0xFF000000u;
    // Fully transparent black still counts as black and gets white.
    QTest::newRow("alpha ignored") << 0x00000000u << 0xFFFFFFFFu;
}

void TestColourMath::contrast()
{
    QFETCH(quint32, in);
    QFETCH(quint32, out);
    QCOMPARE(ContrastColor(in), out);
}

void TestColourMath::hslRoundTrip_data()
{
    QTest::addColumn<quint32>("color");
    for (quint32 c : {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFF123456u, 0xFFFEDCBAu, 0xFF778899u,
                      0xFF010203u, 0xFFFFFF00u})
        QTest::newRow(qPrintable(QString::number(c, 16))) << c;
}

void TestColourMath::hslRoundTrip()
{
    QFETCH(quint32, color);
    // Every channel must come back exactly, down to near-black 0x010203.
    QCOMPARE(HslToRgb(RgbToHsl(color)), color);
}

QTEST_APPLESS_MAIN(TestColourMath)
#include "tst_colourmath.moc"
