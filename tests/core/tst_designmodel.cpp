/*
 * Checks the free helpers of core/DesignModel against tables of inputs and expected outputs, with
 * QTest running each test body once per row of its _data slot. The rows pin down exact edge
 * behaviour: case-sensitive type and control names, padding that cuts from the left, grid snapping
 * with truncating arithmetic, angle snapping at the boundaries and for NaN, and half-even
 * rounding. The last slot installs and removes the handler that ShellOpen forwards to, leaving
 * none installed.
 */
#include "core/DesignModel.h"

#include <QTest>
#include <cmath>
#include <limits>

class TestDesignModel : public QObject
{
    Q_OBJECT
private slots:
    // Names 0 to 8 follow the row order; the match is exact and case-sensitive, and any other
    // name, including one with a trailing space or the empty string, gives 255.
    void typeNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("value");
        QTest::newRow("None") << "None" << 0;
        QTest::newRow("Button") << "Button" << 1;
        QTest::newRow("TrackBar") << "TrackBar" << 2;
        QTest::newRow("Label") << "Label" << 3;
        QTest::newRow("LED") << "LED" << 4;
        QTest::newRow("TextBox") << "TextBox" << 5;
        QTest::newRow("LinearGauge") << "LinearGauge" << 6;
        QTest::newRow("Graph") << "Graph" << 7;
        QTest::newRow("ToggleButton") << "ToggleButton" << 8;
        QTest::newRow("lower-case") << "button" << 255;
        QTest::newRow("empty") << "" << 255;
        QTest::newRow("trailing space") << "LED " << 255;
    }
    void typeNames()
    {
        QFETCH(QString, name);
        QFETCH(int, value);
        QCOMPARE(int(CompTypeFromName(name)), value);
        // Only valid rows are checked in reverse, since the invalid rows share the value 255 but
        // carry differing names.
        if (value != 255) QCOMPARE(CompTypeName(quint8(value)), name);
    }

    // Every field changed beforehand must return to its default, and comparing with TControlRec{}
    // ties InitControlRec to the default member values, so the two must change together.
    void initControlRecClearsEverything()
    {
        TControlRec rec;
        rec.CompType = otGraph;
        rec.X = 5;
        rec.MarkerColor = 0x12345678;
        rec.Text = "old";
        rec.MsgValue2 = "x";
        rec.VarID = 'U';
        rec.VarIndex = 3;
        rec.Points = 99;
        rec.Toggle = true;
        InitControlRec(rec);
        QCOMPARE(rec, TControlRec{});
        QCOMPARE(rec.MarkerColor, 0xFF000000u);
        QCOMPARE(rec.LEDColor, 0xFFFF0000u);
        QCOMPARE(rec.BackgroundColor, 0xFFFFFFFFu);
        QCOMPARE(int(rec.VarID), 0x20);
        QCOMPARE(int(rec.VarIndex), 255);
        QCOMPARE(rec.FontSize, 14.f);
        QCOMPARE(rec.MaximumValue, 255.f);
    }

    void designControlNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("design");
        // Anything starting exactly with PanelforgeID counts, whatever follows; other Panelforge
        // names and a lower-case first letter do not.
        QTest::newRow("counter") << "PanelforgeID12" << true;
        QTest::newRow("any suffix") << "PanelforgeIDxyz" << true;
        QTest::newRow("bare prefix") << "PanelforgeID" << true;
        QTest::newRow("library doc") << "PanelforgeDB" << false;
        QTest::newRow("edit rows") << "PanelforgeEditOptions3" << false;
        QTest::newRow("case") << "panelforgeID1" << false;
    }
    void designControlNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, design);
        QCOMPARE(IsDesignControlName(name), design);
    }

    // Short text is filled on the left up to width; longer text keeps its last width characters,
    // so 12345 at width 3 gives 345 and width 0 gives an empty string.
    void padLeft_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QChar>("fill");
        QTest::addColumn<QString>("result");
        QTest::newRow("fill") << "7" << 3 << QChar('0') << "007";
        QTest::newRow("cut") << "12345" << 3 << QChar('0') << "345";
        QTest::newRow("empty") << "" << 2 << QChar(' ') << "  ";
        QTest::newRow("exact") << "abc" << 3 << QChar('x') << "abc";
        QTest::newRow("zero width") << "abc" << 0 << QChar('x') << "";
    }
    void padLeft()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QChar, fill);
        QFETCH(QString, result);
        QCOMPARE(PadLeft(text, width, fill), result);
    }

    // The grid is rounded half to even with 0 becoming 1 (2.5 gives 2), and every result lies on k
    // * grid + 2. The up rows fit the truncated quotient, plus one when v leaves a remainder: 21 /
    // 10 gives 2 + 1, so 32, and -5 gives 0 + 1, so 12. The down rows fit trunc((v - 4) / grid) *
    // grid + 2: 133 gives 12, so 122, while 134 gives 13, so 132.
    void gridRounding_data()
    {
        QTest::addColumn<double>("grid");
        QTest::addColumn<int>("v");
        QTest::addColumn<int>("up");
        QTest::addColumn<int>("down");
        QTest::newRow("10: 20") << 10.0 << 20 << 22 << 12;
        QTest::newRow("10: 21") << 10.0 << 21 << 32 << 12;
        QTest::newRow("10: 0") << 10.0 << 0 << 2 << 2;
        QTest::newRow("10: -5 truncates") << 10.0 << -5 << 12 << 2;
        QTest::newRow("10: 124") << 10.0 << 124 << 132 << 122;
        QTest::newRow("10: 133") << 10.0 << 133 << 142 << 122;
        QTest::newRow("10: 134") << 10.0 << 134 << 142 << 132;
        QTest::newRow("10: 3") << 10.0 << 3 << 12 << 2;
        QTest::newRow("1: 17") << 1.0 << 17 << 19 << 15;
        QTest::newRow("1: -3") << 1.0 << -3 << -1 << -5;
        QTest::newRow("50: 51") << 50.0 << 51 << 102 << 2;
        QTest::newRow("50: 100") << 50.0 << 100 << 102 << 52;
        QTest::newRow("2.5 rounds to 2") << 2.5 << 5 << 8 << 2;
        QTest::newRow("zero grid is 1") << 0.0 << 5 << 7 << 3;
    }
    void gridRounding()
    {
        QFETCH(double, grid);
        QFETCH(int, v);
        QFETCH(int, up);
        QFETCH(int, down);
        QCOMPARE(SnapUpToGrid(v, grid), up);
        QCOMPARE(SnapDownToGrid(v, grid), down);
    }

    // Snapping rounds down to 0, 90, 180 or 270, so 89.9 gives 0 and 359.9 gives 270, while 360,
    // negative angles and NaN give 0. The quadrant is that of the nearest right angle, exact
    // halves 45 and 135 going to the lower one, and 315.1 wraps to quadrant 0.
    void rightAngles_data()
    {
        QTest::addColumn<float>("angle");
        QTest::addColumn<int>("snapped");
        QTest::addColumn<int>("quadrant");
        const float nan = std::numeric_limits<float>::quiet_NaN();
        QTest::newRow("-90") << -90.f << 0 << 0;
        QTest::newRow("0") << 0.f << 0 << 0;
        QTest::newRow("45") << 45.f << 0 << 0;
        QTest::newRow("45.1") << 45.1f << 0 << 1;
        QTest::newRow("89.9") << 89.9f << 0 << 1;
        QTest::newRow("90") << 90.f << 90 << 1;
        QTest::newRow("135") << 135.f << 90 << 1;
        QTest::newRow("180") << 180.f << 180 << 2;
        QTest::newRow("225.5") << 225.5f << 180 << 3;
        QTest::newRow("270") << 270.f << 270 << 3;
        QTest::newRow("315.1") << 315.1f << 270 << 0;
        QTest::newRow("359.9") << 359.9f << 270 << 0;
        QTest::newRow("360") << 360.f << 0 << 0;
        QTest::newRow("nan") << nan << 0 << 0;
    }
    void rightAngles()
    {
        QFETCH(float, angle);
        QFETCH(int, snapped);
        QFETCH(int, quadrant);
        QCOMPARE(SnapToRightAngle(angle), snapped);
        QCOMPARE(AngleToQuadrant(angle), quadrant);
    }

    // Quadrants 0 to 3 give multiples of 90; values outside that range, here -1 and 4, give 0.
    void quadrantToAngle()
    {
        const int in[] = {-1, 0, 1, 2, 3, 4};
        const float out[] = {0, 0, 90, 180, 270, 0};
        for (int i = 0; i < 6; ++i) QCOMPARE(QuadrantToAngle(in[i]), out[i]);
    }

    // Halves go to the even neighbour, negatives too: -2.5 gives -2.
    void roundHalfEven_data()
    {
        QTest::addColumn<double>("v");
        QTest::addColumn<double>("r");
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("1.5") << 1.5 << 2.0;
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("2.6") << 2.6 << 3.0;
    }
    void roundHalfEven()
    {
        QFETCH(double, v);
        QFETCH(double, r);
        QCOMPARE(RoundHalfEven(v), r);
    }

    void shellOpenGoesToHandler()
    {
        // seen is static so the lambda can reach it without a capture; once the handler is set to
        // null, ShellOpen must do nothing, and the test ends with no handler installed.
        static QString seen;
        SetShellOpenHandler([](const QString& t) { seen = t; });
        ShellOpen("https://example.invalid/");
        QCOMPARE(seen, QString("https://example.invalid/"));
        SetShellOpenHandler(nullptr);
        ShellOpen("ignored");
        QCOMPARE(seen, QString("https://example.invalid/"));
    }
};

// QTEST_GUILESS_MAIN runs the slots under a QCoreApplication.
QTEST_GUILESS_MAIN(TestDesignModel)
#include "tst_designmodel.moc"
