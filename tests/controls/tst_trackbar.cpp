// The track bar: geometry, value mapping and snapping, the range and value setters, drag,
// paging and keys through the scene, and where the layers land in a rendering.

#include "controls/FMXTrackBar.h"
#include "ControlTestKit.h"

#include <QTest>
#include <cmath>

namespace {
struct TEvent
{
    QString kind;
    float value;
    bool beingUsed;
    bool operator==(const TEvent&) const = default;
};

// A track bar with the designer's settings, recording its events.
struct TFixture
{
    TFixture(float w = 60, float h = 200)
        : bar(new TFMXTrackBar)
        , scene(bar, w, h)
    {
        bar->SetThumbSize(25);
        bar->SetTickMarkSize(5);
        bar->OnValueChanging = [this](TFMXControl*, float v) {
            events.append({QStringLiteral("changing"), v, bar->BeingUsed()});
        };
        bar->OnValueChanged = [this](TFMXControl*, float v) {
            events.append({QStringLiteral("changed"), v, bar->BeingUsed()});
        };
    }
    // Scene point of the thumb's centre line.
    QPointF ThumbCentre() const { return bar->ThumbRect().center(); }
    // Scene y at which the thumb centre shows value v (vertical, 0..100).
    qreal YFor(float v) const { return bar->TrackRect().bottom() - v / 100 * bar->TrackLength(); }
    // Pointer y that drags the thumb centre to value v: the drag measures from H - TS/2,
    // half a pixel below the track's end.
    qreal DragYFor(float v) const
    {
        return bar->Height() - bar->ThumbSize() / 2 - v / 100 * bar->TrackLength();
    }

    TFMXTrackBar* bar;
    TControlScene scene;
    QList<TEvent> events;
};
// How a mismatching event shows in a failed comparison.
char* toString(const TEvent& e)
{
    return QTest::toString(QStringLiteral("%1(%2, used=%3)").arg(e.kind).arg(e.value).arg(e.beingUsed));
}
} // namespace

class TestTrackBar : public QObject
{
    Q_OBJECT
private slots:
    void geometry_data();
    void geometry();
    void posToValue_data();
    void posToValue();
    void valueSetters();
    void stepOnlyAbovePositive_data();
    void stepOnlyAbovePositive();
    void tickCount_data();
    void tickCount();
    void dragRaisesChangingThenChanged();
    void dragThatDoesNotMoveStillReports();
    void paging_data();
    void paging();
    void keys_data();
    void keys();
    void keysNeedFocusPermission();
    void paintsThumbRows();
    void paintsProgressAndTicks();
    void degenerateSettingsPaint_data();
    void degenerateSettingsPaint();
};

void TestTrackBar::geometry_data()
{
    QTest::addColumn<float>("w");
    QTest::addColumn<float>("h");
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<float>("value");
    QTest::addColumn<QRectF>("track");
    QTest::addColumn<QRectF>("thumb");
    // The designer's track bar: the track runs from y 13 to y 187; the thumb is 25 high,
    // 7 in from each side.
    QTest::newRow("vertical at minimum") << 60.f << 200.f << true << 0.f
                                         << QRectF(QPointF(0.5, 13), QPointF(59.5, 187))
                                         << QRectF(7, 174.5, 46, 25);
    QTest::newRow("vertical at 50") << 60.f << 200.f << true << 50.f
                                    << QRectF(QPointF(0.5, 13), QPointF(59.5, 187))
                                    << QRectF(7, 187 - 87 - 12.5, 46, 25);
    QTest::newRow("horizontal at maximum") << 200.f << 60.f << false << 100.f
                                           << QRectF(QPointF(13, 0.5), QPointF(187, 59.5))
                                           << QRectF(187 - 12.5, 7, 25, 46);
}

void TestTrackBar::geometry()
{
    QFETCH(float, w);
    QFETCH(float, h);
    QFETCH(bool, vertical);
    QFETCH(float, value);
    QFETCH(QRectF, track);
    QFETCH(QRectF, thumb);
    TFixture f(w, h);
    f.bar->SetDirection(vertical ? dVertical : dHorizontal);
    f.bar->SetValue(value);
    QCOMPARE(f.bar->TrackRect(), track);
    QCOMPARE(f.bar->TrackLength(), float(vertical ? h - 26 : w - 26));
    QCOMPARE(f.bar->ThumbRect(), thumb);
}

void TestTrackBar::posToValue_data()
{
    QTest::addColumn<float>("minimum");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<bool>("snap");
    QTest::addColumn<float>("fraction"); // of the track length
    QTest::addColumn<float>("expected");
    QTest::newRow("plain middle") << 0.f << 100.f << false << 0.5f << 50.f;
    QTest::newRow("beyond the end is limited") << 0.f << 100.f << false << 1.5f << 100.f;
    QTest::newRow("before the start is limited") << 0.f << 100.f << false << -0.5f << 0.f;
    // Multiples of Step counted from zero: 42.2 snaps to 40, not to the tick at 45.
    QTest::newRow("snaps from zero") << 5.f << 95.f << true << (42.2f - 5) / 90 << 40.f;
    QTest::newRow("outside the margin") << 5.f << 95.f << true << (44.2f - 5) / 90 << 44.2f;
    QTest::newRow("empty range") << 50.f << 50.f << false << 0.5f << 0.f;
}

void TestTrackBar::posToValue()
{
    QFETCH(float, minimum);
    QFETCH(float, maximum);
    QFETCH(bool, snap);
    QFETCH(float, fraction);
    QFETCH(float, expected);
    TFixture f;
    f.bar->SetMaximum(maximum);
    f.bar->SetMinimum(minimum);
    f.bar->SetStep(10);
    f.bar->SetSnapMargin(3);
    f.bar->SetSnapToTickMarks(snap);
    const float v = f.bar->PosToValue(fraction * f.bar->TrackLength());
    QVERIFY2(std::fabs(v - expected) < 1e-3f, qPrintable(QString::number(v)));
}

void TestTrackBar::valueSetters()
{
    TFixture f;
    f.bar->SetValue(150); // above Maximum: ignored, not clamped
    QCOMPARE(f.bar->Value(), 0.f);
    QVERIFY(f.events.isEmpty());
    f.bar->SetValue(80);
    QCOMPARE(f.events, (QList<TEvent>{{"changed", 80, false}}));
    f.bar->SetValue(80); // equal: nothing
    QCOMPARE(f.events.size(), 1);
    f.bar->SetMaximum(50); // pulls Value down without an event
    QCOMPARE(f.bar->Value(), 50.f);
    f.bar->SetMinimum(60); // and a minimum above it pulls it up
    QCOMPARE(f.bar->Value(), 60.f);
    QCOMPARE(f.events.size(), 1);
    // Maximum below Minimum: no value passes the range test and the thumb stays at the bottom.
    f.bar->SetValue(55);
    QCOMPARE(f.bar->Value(), 60.f);
    QCOMPARE(f.bar->ValueToPos(), 0.f);
    QCOMPARE(f.bar->PosToValue(50), 0.f);
}

void TestTrackBar::stepOnlyAbovePositive_data()
{
    QTest::addColumn<float>("step");
    QTest::addColumn<float>("stored");
    QTest::newRow("positive") << 5.f << 5.f;
    QTest::newRow("zero") << 0.f << 20.f;
    QTest::newRow("negative") << -5.f << 20.f;
    QTest::newRow("not a number") << float(NAN) << 20.f;
}

void TestTrackBar::stepOnlyAbovePositive()
{
    QFETCH(float, step);
    QFETCH(float, stored);
    TFMXTrackBar bar;
    const int repaints = bar.RepaintRequests();
    bar.SetStep(step);
    QCOMPARE(bar.Step(), stored);
    QCOMPARE(bar.RepaintRequests(), repaints + (stored == step ? 1 : 0));
}

void TestTrackBar::tickCount_data()
{
    QTest::addColumn<float>("minimum");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<float>("step");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("defaults") << 0.f << 100.f << 20.f << 5 << QStringList{"0", "20", "40", "60", "80", "100"};
    QTest::newRow("3.33 rounds to 3") << 0.f << 100.f << 30.f << 3 << QStringList{"0", "30", "60", "90"};
    QTest::newRow("2.5 rounds to even 2") << 0.f << 25.f << 10.f << 2 << QStringList{"0", "10", "20"};
    QTest::newRow("less than half a step gives 1") << 0.f << 4.f << 10.f << 1 << QStringList{"0", "10"};
    QTest::newRow("inverted range draws none") << 0.f << -4.f << 10.f << -1 << QStringList{};
    QTest::newRow("a step far too fine draws none") << 0.f << 1e6f << 1e-3f << -1 << QStringList{};
}

void TestTrackBar::tickCount()
{
    QFETCH(float, minimum);
    QFETCH(float, maximum);
    QFETCH(float, step);
    QFETCH(int, count);
    QFETCH(QStringList, labels);
    TFMXTrackBar bar;
    bar.SetMaximum(maximum);
    bar.SetMinimum(minimum);
    bar.SetStep(step);
    QCOMPARE(bar.TickCount(), count);
    QStringList got;
    for (int i = 0; i <= count; ++i)
        got << bar.TickLabel(i);
    QCOMPARE(got, labels);
}

void TestTrackBar::dragRaisesChangingThenChanged()
{
    TFixture f;
    f.scene.Press(f.ThumbCentre());
    QVERIFY(f.bar->BeingUsed());
    f.scene.Move(QPointF(30, f.DragYFor(50)));
    QCOMPARE(f.bar->Value(), 50.f);
    f.scene.Move(QPointF(31, f.DragYFor(50))); // same value: no second event
    f.scene.Move(QPointF(30, -100)); // beyond the top: limited to the maximum
    f.scene.Release(QPointF(30, -100));
    QCOMPARE(f.bar->BeingUsed(), false);
    const QList<TEvent> expected{{"changing", 50, true}, {"changing", 100, true}, {"changed", 100, true}};
    QCOMPARE(f.events, expected);
}

void TestTrackBar::dragThatDoesNotMoveStillReports()
{
    TFixture f;
    f.bar->SetValue(40);
    f.events.clear();
    f.scene.Click(f.ThumbCentre());
    QCOMPARE(f.events, (QList<TEvent>{{"changed", 40, true}}));
}

void TestTrackBar::paging_data()
{
    QTest::addColumn<bool>("vertical");
    QTest::addColumn<float>("start");
    QTest::addColumn<bool>("beforeThumb"); // above (vertical) or left of (horizontal) it
    QTest::addColumn<float>("result");
    QTest::newRow("above pages up") << true << 40.f << true << 60.f;
    QTest::newRow("below pages down") << true << 40.f << false << 20.f;
    QTest::newRow("crossing the maximum does nothing") << true << 90.f << true << 90.f;
    QTest::newRow("left pages down") << false << 40.f << true << 20.f;
    QTest::newRow("right pages up") << false << 40.f << false << 60.f;
    QTest::newRow("crossing the minimum does nothing") << false << 10.f << true << 10.f;
}

void TestTrackBar::paging()
{
    QFETCH(bool, vertical);
    QFETCH(float, start);
    QFETCH(bool, beforeThumb);
    QFETCH(float, result);
    TFixture f(vertical ? 60 : 200, vertical ? 200 : 60);
    f.bar->SetDirection(vertical ? dVertical : dHorizontal);
    f.bar->SetValue(start);
    f.events.clear();
    const QRectF thumb = f.bar->ThumbRect();
    const QPointF at = vertical ? QPointF(30, beforeThumb ? thumb.top() - 5 : thumb.bottom() + 5)
                                : QPointF(beforeThumb ? thumb.left() - 5 : thumb.right() + 5, 30);
    f.scene.Click(at);
    QCOMPARE(f.bar->Value(), result);
    if (result == start)
        QVERIFY(f.events.isEmpty());
    else
        QCOMPARE(f.events, (QList<TEvent>{{"changed", result, false}}));
}

void TestTrackBar::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<float>("start");
    QTest::addColumn<QList<TEvent>>("events");
    QTest::addColumn<float>("result");
    QTest::newRow("up") << int(Qt::Key_Up) << 40.f
                        << QList<TEvent>{{"changing", 60, false}, {"changed", 60, false}} << 60.f;
    QTest::newRow("left") << int(Qt::Key_Left) << 40.f
                          << QList<TEvent>{{"changing", 20, false}, {"changed", 20, false}} << 20.f;
    QTest::newRow("end") << int(Qt::Key_End) << 40.f
                         << QList<TEvent>{{"changing", 100, false}, {"changed", 100, false}} << 100.f;
    QTest::newRow("home") << int(Qt::Key_Home) << 40.f
                          << QList<TEvent>{{"changing", 0, false}, {"changed", 0, false}} << 0.f;
    // Past the end nothing previews; the release still reports the unchanged value.
    QTest::newRow("right past the end") << int(Qt::Key_Right) << 90.f
                                        << QList<TEvent>{{"changed", 90, false}} << 90.f;
    QTest::newRow("other keys report nothing") << int(Qt::Key_A) << 40.f << QList<TEvent>{} << 40.f;
}

void TestTrackBar::keys()
{
    QFETCH(int, key);
    QFETCH(float, start);
    QFETCH(QList<TEvent>, events);
    QFETCH(float, result);
    TFixture f;
    f.bar->SetCanFocus(true);
    f.bar->SetValue(start);
    f.scene.Activate();
    // A press below the thumb takes focus (and pages once); start again from `start`.
    f.scene.Click(QPointF(30, 195));
    QVERIFY(f.bar->hasFocus());
    f.bar->SetValue(start);
    f.events.clear();
    f.scene.Key(QEvent::KeyPress, key);
    f.scene.Key(QEvent::KeyRelease, key);
    QCOMPARE(f.events, events);
    QCOMPARE(f.bar->Value(), result);
}

void TestTrackBar::keysNeedFocusPermission()
{
    TFixture f;
    f.scene.Activate();
    f.scene.Click(f.ThumbCentre());
    QVERIFY(!f.bar->hasFocus());
    f.events.clear();
    f.scene.Key(QEvent::KeyPress, Qt::Key_Up);
    f.scene.Key(QEvent::KeyRelease, Qt::Key_Up);
    QVERIFY(f.events.isEmpty());
    QCOMPARE(f.bar->Value(), 0.f);
}

void TestTrackBar::paintsThumbRows()
{
    TFixture f;
    f.bar->SetBackgroundColor(0xFFFFFFFF);
    f.bar->SetOutlineColor(0xFF000000);
    f.bar->SetValue(50);
    const QImage image = f.scene.Render();
    const QRectF thumb = f.bar->ThumbRect(); // y 87.5 .. 112.5
    const qreal centreY = thumb.center().y();
    // The centre line is drawn in the contrast colour of the thumb, 3 wide.
    QVERIFY(Near(Pixel(image, 30, centreY), qRgb(255, 255, 255)));
    // Rows inside the thumb above and below the line are the thumb's colour.
    QVERIFY(Near(Pixel(image, 30, thumb.top() + 4), qRgb(0, 0, 0)));
    QVERIFY(Near(Pixel(image, 30, thumb.bottom() - 4), qRgb(0, 0, 0)));
    // Just outside the thumb lies the background; the thumb stops 7 from the sides.
    QVERIFY(Near(Pixel(image, 30, thumb.top() - 3), qRgb(255, 255, 255)));
    QVERIFY(Near(Pixel(image, 4, thumb.top() + 4), qRgb(255, 255, 255)));
    QVERIFY(Near(Pixel(image, 10, thumb.top() + 4), qRgb(0, 0, 0)));
}

void TestTrackBar::paintsProgressAndTicks()
{
    TFixture f;
    f.bar->SetBackgroundColor(0xFFFFFFFF);
    f.bar->SetMarkerColor(0xFF0000FF);
    f.bar->SetShowProgress(true);
    f.bar->SetShowThumb(false);
    f.bar->SetValue(40);
    const QImage image = f.scene.Render();
    const qreal y40 = f.YFor(40);
    QVERIFY(Near(Pixel(image, 30, y40 + 10), qRgb(0x77, 0x88, 0x99))); // filled below the value
    QVERIFY(Near(Pixel(image, 30, y40 - 10), qRgb(255, 255, 255)));  // empty above it
    // Ticks every 20 along both edges, 5 long, in MarkerColor: the one at 100 is above
    // the progress fill.
    const qreal y100 = f.YFor(100);
    // The 1-wide line centred on y lands half in each of the two rows around it.
    auto blueAt = [&](qreal x) {
        const QRgb a = Pixel(image, x, y100 - 0.5), b = Pixel(image, x, y100 + 0.5);
        return qBlue(a) > 200 && qBlue(b) > 200 && qRed(a) < 200 && qRed(b) < 200;
    };
    QVERIFY(blueAt(3));
    QVERIFY(blueAt(57));
    QVERIFY(!blueAt(9)); // 5 long from the edge at 0.5
    QVERIFY(Near(Pixel(image, 30, y100), qRgb(255, 255, 255)));
}

void TestTrackBar::degenerateSettingsPaint_data()
{
    QTest::addColumn<float>("w");
    QTest::addColumn<float>("h");
    QTest::addColumn<float>("minimum");
    QTest::addColumn<float>("maximum");
    QTest::addColumn<float>("step");
    QTest::newRow("empty range") << 60.f << 200.f << 50.f << 50.f << 10.f;
    QTest::newRow("inverted range") << 60.f << 200.f << 50.f << 10.f << 10.f;
    QTest::newRow("shorter than its thumb") << 60.f << 10.f << 0.f << 100.f << 10.f;
    QTest::newRow("zero size") << 0.f << 0.f << 0.f << 100.f << 10.f;
    QTest::newRow("huge range, tiny step") << 60.f << 200.f << -3e38f << 3e38f << 1e-30f;
    QTest::newRow("infinite maximum") << 60.f << 200.f << 0.f << float(INFINITY) << 10.f;
}

void TestTrackBar::degenerateSettingsPaint()
{
    QFETCH(float, w);
    QFETCH(float, h);
    QFETCH(float, minimum);
    QFETCH(float, maximum);
    QFETCH(float, step);
    TFixture f(w, h);
    f.bar->SetShowValues(true);
    f.bar->SetShowProgress(true);
    f.bar->SetMinimum(minimum);
    f.bar->SetMaximum(maximum);
    f.bar->SetStep(step);
    f.scene.Render(QSize(80, 220));
    f.scene.Click(QPointF(5, 5));
    f.scene.Press(f.ThumbCentre());
    f.scene.Move(QPointF(30, 100));
    f.scene.Release(QPointF(30, 100));
    const float v = f.bar->Value();
    QVERIFY(!(v < std::min(minimum, maximum)) && !(v > std::max(minimum, maximum)));
}

QTEST_MAIN(TestTrackBar)
#include "tst_trackbar.moc"
