// The linear gauge: level bar geometry and painting, the setters it shares with the track
// bar, and the scale's inner labels.

#include "controls/FMXLinearGauge.h"
#include "ControlTestKit.h"

#include <QTest>

class TestGauge : public QObject
{
    Q_OBJECT
private slots:
    void levelRect_data();
    void levelRect();
    void valueSetter();
    void paintsBarTop();
    void paintsTicksInOutlineColour();
    void innerLabelsOnly();
    void takesNoInput();
};

void TestGauge::levelRect_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<float>("value");
    QTest::addColumn<QRectF>("bar");
    // 40 x 200, 0..100: scale length 197.
    QTest::newRow("at 50") << true << 50.f << QRectF(QPointF(3, 99.5), QPointF(37, 199));
    QTest::newRow("at maximum spans 1..H-1") << true << 100.f << QRectF(QPointF(3, 1), QPointF(37, 199));
    QTest::newRow("at minimum still 1 high") << true << 0.f << QRectF(QPointF(3, 198), QPointF(37, 199));
    // Turned on its side the same box is 40 wide: scale length 37.
    QTest::newRow("horizontal at 50") << false << 50.f << QRectF(QPointF(1, 0), QPointF(1 + 18.5 + 1, 200));
}

void TestGauge::levelRect()
{
    QFETCH(bool, vertical);
    QFETCH(float, value);
    QFETCH(QRectF, bar);
    TFMXLinearGauge gauge;
    gauge.resize(40, 200);
    gauge.SetDirection(vertical ? dVertical : dHorizontal);
    gauge.SetValue(value);
    QCOMPARE(gauge.LevelRect(), bar);
}

void TestGauge::valueSetter()
{
    TFMXLinearGauge gauge;
    QList<float> changed;
    gauge.OnValueChanged = [&](TFMXControl*, float v) { changed << v; };
    gauge.OnValueChanging = [&](TFMXControl*, float) { QFAIL("the gauge never previews"); };
    gauge.SetValue(120); // above the range: ignored, the bar keeps its place
    QVERIFY(changed.isEmpty());
    gauge.SetValue(30);
    QCOMPARE(changed, QList<float>{30});
    gauge.SetMinimum(40); // pulls the value up silently
    QCOMPARE(gauge.Value(), 40.f);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(gauge.BeingUsed(), false);
}

void TestGauge::paintsBarTop()
{
    auto* gauge = new TFMXLinearGauge;
    TControlScene scene(gauge, 40, 200);
    gauge->SetBackgroundColor(0xFFFFFFFF);
    gauge->SetShowTickMarks(false);
    gauge->SetValue(50); // bar from y 99.5 to 199
    const QImage image = scene.Render();
    QVERIFY(Near(Pixel(image, 20, 101), qRgb(255, 0, 0)));
    QVERIFY(Near(Pixel(image, 20, 98), qRgb(255, 255, 255)));
    QVERIFY(Near(Pixel(image, 20, 197), qRgb(255, 0, 0)));
    QVERIFY(Near(Pixel(image, 4, 150), qRgb(255, 0, 0)));   // 3 in from the left
    QVERIFY(Near(Pixel(image, 2.5, 150), qRgb(255, 255, 255), 40) || qRed(Pixel(image, 2.5, 150)) < 100);
}

void TestGauge::paintsTicksInOutlineColour()
{
    auto* gauge = new TFMXLinearGauge;
    TControlScene scene(gauge, 40, 200);
    gauge->SetBackgroundColor(0xFFFFFFFF);
    gauge->SetOutlineColor(0xFF0000FF);
    gauge->SetMarkerColor(0xFF00FF00); // stored only: nothing is drawn in it
    gauge->SetTickMarkSize(5);
    // Ticks every 20: the one for 60 lies at 198.5 - 0.6 * 197 = 80.3.
    const QImage image = scene.Render();
    bool blue = false;
    for (int y = 79; y <= 81; ++y)
        blue = blue || (qBlue(Pixel(image, 4, y)) > 200 && qRed(Pixel(image, 4, y)) < 160);
    QVERIFY(blue);
    QVERIFY(Near(Pixel(image, 20, 80), qRgb(255, 255, 255)));
}

void TestGauge::innerLabelsOnly()
{
    auto* gauge = new TFMXLinearGauge;
    TControlScene scene(gauge, 90, 250);
    gauge->SetBackgroundColor(0xFFFFFFFF);
    gauge->SetShowTickMarks(false);
    gauge->SetShowValues(true);
    gauge->SetFontColor(0xFF000000);
    gauge->SetValue(0);
    QCOMPARE(gauge->TickCount(), 5);
    const QImage image = scene.Render();
    // Dark pixels in a band around each tick's height, away from the bar and the border.
    auto inkNear = [&](qreal y) {
        int ink = 0;
        for (int x = 10; x < 80; ++x)
            for (int dy = -5; dy <= 5; ++dy)
                ink += qGray(Pixel(image, x, y + dy)) < 128;
        return ink;
    };
    const QRectF T = gauge->ScaleRect();
    const qreal spacing = T.height() / 5;
    for (int i = 1; i <= 4; ++i)
        QVERIFY2(inkNear(T.bottom() - i * spacing) > 5, qPrintable(QString("label %1 missing").arg(i)));
    QCOMPARE(inkNear(T.top() + 8), 0);    // no label at the maximum
    QCOMPARE(inkNear(T.bottom() - 12), 0); // nor at the minimum
}

void TestGauge::takesNoInput()
{
    auto* gauge = new TFMXLinearGauge;
    TControlScene scene(gauge, 40, 200);
    int changes = 0;
    gauge->OnValueChanged = [&](TFMXControl*, float) { ++changes; };
    scene.Press(QPointF(20, 20));
    QCOMPARE(gauge->BeingUsed(), false);
    scene.Move(QPointF(20, 100));
    scene.Release(QPointF(20, 100));
    QCOMPARE(changes, 0);
    QCOMPARE(gauge->Value(), 0.f);
}

QTEST_MAIN(TestGauge)
#include "tst_gauge.moc"
