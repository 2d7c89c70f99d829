// The graph's curve drawn by our own rasteriser (TCurveRaster): its coverage at chosen pixels,
// joints that take the larger coverage instead of adding up, inputs that must never write
// outside its image, every pixel of a picture against the rule worked out pixel by pixel, the
// portable loops against the vector ones, a render after another against a fresh one; and
// through the graph, that a kept curve is drawn again only while nothing it follows from
// changed, that the rasterised curve lies where Qt's own line drawing puts it, under every
// transform the graph meets, and that the transforms it cannot take go to Qt's line drawing.

#include "controls/CurveRaster.h"
#include "controls/FMXGraph.h"
#include "ControlTestKit.h"
#include "TemplateGraph.h"

#include <QTest>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <vector>

using TSegments = std::vector<QLineF>;
Q_DECLARE_METATYPE(TSegments)
Q_DECLARE_METATYPE(QRgb)

namespace {

constexpr QRgb Red = 0xFFFF0000;
constexpr qreal NaN = std::numeric_limits<qreal>::quiet_NaN();
constexpr qreal Inf = std::numeric_limits<qreal>::infinity();

QString Series(int count, const std::function<int(int)>& value)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(char16_t(value(i)));
    return text;
}

// How much of the curve's red covers a pixel over white, 0..255 (the green channel falls from
// 255 to 0 as red covers it; the template graph without a grid colour has no grid).
int RedCover(const QImage& image, int x, int y)
{
    if (x < 0 || y < 0 || x >= image.width() || y >= image.height())
        return 0;
    const QRgb c = image.pixel(x, y);
    return qRed(c) > qGreen(c) ? 255 - qGreen(c) : 0;
}

// Pixels that are clearly red in `a` (over 3/4 covered) with no red within one pixel in `b`.
int RedMissingFrom(const QImage& a, const QImage& b)
{
    int missing = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            if (RedCover(a, x, y) < 192)
                continue;
            int best = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    best = std::max(best, RedCover(b, x + dx, y + dy));
            missing += best < 64;
        }
    return missing;
}

int RedPixels(const QImage& image)
{
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            red += RedCover(image, x, y) > 0;
    return red;
}

// How far the red of `a`, moved by (dx, dy), is from the red of `b`: the sum of the
// differences in cover.
long RedDistance(const QImage& a, const QImage& b, int dx, int dy)
{
    long sum = 0;
    for (int y = 0; y < b.height(); ++y)
        for (int x = 0; x < b.width(); ++x)
            sum += std::abs(RedCover(a, x - dx, y - dy) - RedCover(b, x, y));
    return sum;
}

// A scene of one graph, rendered into an image of `ratio` device pixels per point.
struct TGraphScene
{
    TFMXGraph* graph;
    TControlScene scene;

    TGraphScene(TFMXGraph* g, float w, float h, QPointF at)
        : graph(g)
        , scene(g, w, h, at)
    {
    }

    QImage Render(qreal ratio, bool byQt)
    {
        TFMXGraph::CurveByQt = byQt;
        QImage image(QSize(150, 150) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        scene.Scene().render(&painter, QRectF(0, 0, 150, 150), QRectF(0, 0, 150, 150));
        painter.end();
        TFMXGraph::CurveByQt = false;
        return image.convertToFormat(QImage::Format_ARGB32);
    }
};

// The level 0..255 the per-pixel rule gives the pixel centred at (px, py) for one segment
// (worked out in double, pixel by pixel, with nothing skipped).
int ReferenceLevel(const QLineF& s, qreal halfWidth, qreal px, qreal py)
{
    const qreal length = std::hypot(s.dx(), s.dy());
    if (!(length > 0))
        return 0;
    const qreal ux = s.dx() / length, uy = s.dy() / length;
    const qreal fx = px - s.center().x(), fy = py - s.center().y();
    const qreal along = fx * ux + fy * uy, across = fy * ux - fx * uy;
    const qreal A = length / 2 + halfWidth + 0.5, B = halfWidth + 0.5;
    const int full = int(std::min<qreal>(1, 2 * halfWidth) * 255 + 0.5);
    const int lw = std::clamp(int(std::floor(A * 256 + 0.5 - std::fabs(along) * 256)), 0, 256);
    const int cw = std::clamp(int(std::floor(B * 255 + 0.5 - std::fabs(across) * 255)), 0, full);
    return (lw * cw) >> 8;
}

// The same origin, size and pixels.
bool SamePicture(const TCurveRaster& a, const TCurveRaster& b)
{
    if (a.Origin() != b.Origin() || a.Size() != b.Size())
        return false;
    for (int y = 0; y < a.Size().height(); ++y)
        for (int x = 0; x < a.Size().width(); ++x)
            if (a.Image().pixel(x, y) != b.Image().pixel(x, y))
                return false;
    return true;
}

// The points of the window's graph (128 on 78 x 70) as segments.
TSegments DenseCurve(qreal dx = 0, qreal dy = 0)
{
    TSegments segments;
    auto at = [&](int i) {
        const int v = 128 + int(90 * std::sin(i / 7.0) + 20 * std::sin(i * 1.3));
        return QPointF(i * 74.0 / 127 + 2 + dx, 68 - v * 66.0 / 255 + dy);
    };
    for (int i = 1; i < 128; ++i)
        segments.emplace_back(at(i - 1), at(i));
    return segments;
}

} // namespace

class TestGraphCurve : public QObject
{
    Q_OBJECT
private slots:
    void coverage_data();
    void coverage();
    void jointTakesLargerCoverage();
    void degenerateInputs_data();
    void degenerateInputs();
    void curves_data();
    void everyPixelByTheRule();
    void everyPixelByTheRule_data() { curves_data(); }
    void portableLoopDrawsTheSame();
    void portableLoopDrawsTheSame_data() { curves_data(); }
    void repeatedRenders_data();
    void repeatedRenders();
    void keptCurveFollowsChanges_data();
    void keptCurveFollowsChanges();
    void graphLikeQt_data();
    void graphLikeQt();
    void breaksUnderTurns_data();
    void breaksUnderTurns();
    void tinyBoxClipsCurve_data();
    void tinyBoxClipsCurve();
    void unusualCurvesGoToQt_data();
    void unusualCurvesGoToQt();
};

void TestGraphCurve::coverage_data()
{
    QTest::addColumn<QLineF>("segment");
    QTest::addColumn<QPoint>("pixel");
    QTest::addColumn<int>("alpha");
    // Horizontal along y 10.5: rows 9 and 11 are half covered, row 10 fully.
    const QLineF across(10, 10.5, 30, 10.5);
    QTest::newRow("horizontal centre") << across << QPoint(20, 10) << 255;
    QTest::newRow("horizontal half row above") << across << QPoint(20, 9) << 128;
    QTest::newRow("horizontal half row below") << across << QPoint(20, 11) << 128;
    QTest::newRow("horizontal 2 px away") << across << QPoint(20, 8) << 0;
    QTest::newRow("horizontal 2 px below") << across << QPoint(20, 12) << 0;
    // The square cap reaches one pixel beyond each end.
    QTest::newRow("horizontal cap") << across << QPoint(30, 10) << 255;
    QTest::newRow("horizontal past the cap") << across << QPoint(31, 10) << 0;
    QTest::newRow("horizontal cap at the start") << across << QPoint(9, 10) << 255;
    QTest::newRow("horizontal before the cap") << across << QPoint(8, 10) << 0;
    // On whole pixels: exactly two rows.
    const QLineF onEdge(10, 10, 30, 10);
    QTest::newRow("on edge row above") << onEdge << QPoint(20, 9) << 255;
    QTest::newRow("on edge row below") << onEdge << QPoint(20, 10) << 255;
    QTest::newRow("on edge 2 rows above") << onEdge << QPoint(20, 8) << 0;
    const QLineF down(15.5, 5, 15.5, 40);
    QTest::newRow("vertical centre") << down << QPoint(15, 20) << 255;
    QTest::newRow("vertical half column") << down << QPoint(14, 20) << 128;
    QTest::newRow("vertical 2 px away") << down << QPoint(17, 20) << 0;
    QTest::newRow("vertical 2 px left") << down << QPoint(13, 20) << 0;
    QTest::newRow("vertical cap") << down << QPoint(15, 40) << 255;
    QTest::newRow("vertical past the cap") << down << QPoint(15, 41) << 0;
    const QLineF diagonal(10, 10, 40, 40);
    QTest::newRow("diagonal centre") << diagonal << QPoint(20, 20) << 255;
    // Centre (21.5, 20.5) is 0.71 from the line: 1.5 - 0.71 covered.
    QTest::newRow("diagonal beside") << diagonal << QPoint(21, 20) << 202;
    QTest::newRow("diagonal 2 px away") << diagonal << QPoint(22, 18) << 0;
    QTest::newRow("diagonal 2 px other side") << diagonal << QPoint(18, 22) << 0;
    // A rising, shallow segment: its middle (25, 20.5) in the middle of a pixel.
    const QLineF shallow(5, 15.5, 45, 25.5);
    QTest::newRow("shallow centre") << shallow << QPoint(25, 20) << 255;
    QTest::newRow("shallow 3 rows off") << shallow << QPoint(25, 23) << 0;
}

void TestGraphCurve::coverage()
{
    QFETCH(QLineF, segment);
    QFETCH(QPoint, pixel);
    QFETCH(int, alpha);
    TCurveRaster raster;
    QVERIFY(raster.Render(std::span(&segment, 1), 2, Red));
    const QRgb p = raster.PixelAt(pixel);
    QVERIFY2(std::abs(qAlpha(p) - alpha) <= 3, qPrintable(QString::number(qAlpha(p))));
    // Premultiplied red: the red channel follows the coverage, the others stay empty.
    QCOMPARE(qRed(p), qAlpha(p));
    QCOMPARE(qGreen(p) + qBlue(p), 0);
}

void TestGraphCurve::jointTakesLargerCoverage()
{
    // Two segments meeting end to end along y 10.5, and one crossing them: row 9 is half
    // covered by each of them around the joint, and stays half covered.
    const TSegments segments = {QLineF(10, 10.5, 20, 10.5), QLineF(20, 10.5, 30, 10.5), QLineF(25.5, 0, 25.5, 9)};
    TCurveRaster raster;
    QVERIFY(raster.Render(segments, 2, Red));
    for (int x : {19, 20, 21})
        QVERIFY2(std::abs(qAlpha(raster.PixelAt(QPoint(x, 9))) - 128) <= 3, qPrintable(QString::number(x)));
    // Column 26 holds the crossing segment's half-covered column, and its cap's end reaches row 9.
    QVERIFY(std::abs(qAlpha(raster.PixelAt(QPoint(26, 5))) - 128) <= 3);
    QCOMPARE(qAlpha(raster.PixelAt(QPoint(25, 9))), 255);
    QVERIFY(std::abs(qAlpha(raster.PixelAt(QPoint(26, 9))) - 128) <= 3);
}

void TestGraphCurve::degenerateInputs_data()
{
    QTest::addColumn<TSegments>("segments");
    QTest::addColumn<qreal>("width");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("drawn");
    const QLineF normal(10, 10, 30, 20);
    QTest::newRow("nothing") << TSegments{} << 2.0 << true << false;
    QTest::newRow("zero length") << TSegments{QLineF(5, 5, 5, 5)} << 2.0 << true << false;
    QTest::newRow("all points equal") << TSegments(127, QLineF(40.25, 7.5, 40.25, 7.5)) << 2.0 << true << false;
    QTest::newRow("zero length beside one") << TSegments{QLineF(-3, -3, -3, -3), normal} << 2.0 << true << true;
    QTest::newRow("NaN x") << TSegments{normal, QLineF(NaN, 1, 2, 3)} << 2.0 << false << false;
    QTest::newRow("NaN y") << TSegments{QLineF(1, 2, 3, NaN), normal} << 2.0 << false << false;
    QTest::newRow("inf") << TSegments{QLineF(0, 0, Inf, 0)} << 2.0 << false << false;
    QTest::newRow("minus inf") << TSegments{QLineF(0, -Inf, 0, 0)} << 2.0 << false << false;
    QTest::newRow("huge coordinate") << TSegments{QLineF(1e30, 0, 1e30 + 5, 0)} << 2.0 << false << false;
    QTest::newRow("huge and far off") << TSegments{QLineF(-1e15, -1e15, -1e15 + 3, -1e15)} << 2.0 << false << false;
    QTest::newRow("far off but small") << TSegments{QLineF(-5e6, 4e6, -5e6 + 3, 4e6 + 2)} << 2.0 << true << true;
    QTest::newRow("too long") << TSegments{QLineF(0, 0, 5000, 0)} << 2.0 << false << false;
    QTest::newRow("too large an area") << TSegments{QLineF(0, 0, 3000, 3000)} << 2.0 << false << false;
    QTest::newRow("apart, too large") << TSegments{normal, QLineF(4000, 4000, 4001, 4001)} << 2.0 << false << false;
    QTest::newRow("long but thin") << TSegments{QLineF(-2000, 0.5, 2000, 0.5)} << 2.0 << true << true;
    QTest::newRow("width zero") << TSegments{normal} << 0.0 << false << false;
    QTest::newRow("width negative") << TSegments{normal} << -2.0 << false << false;
    QTest::newRow("width NaN") << TSegments{normal} << NaN << false << false;
    QTest::newRow("width inf") << TSegments{normal} << Inf << false << false;
    QTest::newRow("width huge") << TSegments{normal} << 1e9 << false << false;
    QTest::newRow("width tiny") << TSegments{normal} << 1e-9 << true << true;
    QTest::newRow("width widest") << TSegments{normal} << TCurveRaster::MaxWidth << true << true;
    QTest::newRow("almost flat") << TSegments{QLineF(0, 0, 100, 1e-7)} << 2.0 << true << true;
    QTest::newRow("almost upright") << TSegments{QLineF(0, 0, 1e-7, 100)} << 2.0 << true << true;
    QTest::newRow("sub-pixel") << TSegments{QLineF(0.1, 0.1, 0.1000001, 0.1)} << 2.0 << true << true;
    QTest::newRow("at the coordinate limit") << TSegments{QLineF(1e7 - 3, -1e7, 1e7, -1e7 + 1)} << 2.0 << true << true;
    QTest::newRow("beyond the coordinate limit") << TSegments{QLineF(1e7, 0, 1.1e7, 0)} << 2.0 << false << false;
}

void TestGraphCurve::degenerateInputs()
{
    QFETCH(TSegments, segments);
    QFETCH(qreal, width);
    QFETCH(bool, accepted);
    QFETCH(bool, drawn);
    TCurveRaster raster;
    // A picture before, larger than most rows' own: what it leaves behind must not count.
    const QLineF before(0, 0, 200, 150);
    QVERIFY(raster.Render(std::span(&before, 1), 2, Red));
    QCOMPARE(raster.Render(segments, width, Red), accepted);
    const QSize size = raster.Size();
    QCOMPARE(!size.isEmpty(), drawn);
    QVERIFY(size.width() <= raster.Image().width() && size.height() <= raster.Image().height());
    QVERIFY(qint64(size.width()) * size.height() <= TCurveRaster::MaxArea);
    if (!drawn)
        return;
    // Every drawn pixel is a shade of red; the picture's frame (the margin around the ramp)
    // stays empty.
    int covered = 0;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x) {
            const QRgb p = raster.Image().pixel(x, y);
            QCOMPARE(qRed(p), qAlpha(p));
            covered += qAlpha(p) > 0;
            if (x == 0 || y == 0 || x == size.width() - 1 || y == size.height() - 1)
                QCOMPARE(p, QRgb(0));
        }
    QVERIFY(covered > 0 || width < 0.01);
}

void TestGraphCurve::curves_data()
{
    QTest::addColumn<TSegments>("segments");
    QTest::addColumn<qreal>("width");
    QTest::newRow("the window's graph") << DenseCurve() << 2.0;
    QTest::newRow("the window's graph, ratio 2") << DenseCurve(0.25, 0.5) << 4.0;
    QTest::newRow("long and flat") << TSegments{QLineF(3.3, 10.7, 200.2, 14.1)} << 2.0;
    QTest::newRow("long and diagonal") << TSegments{QLineF(5, 5, 120.5, 97.3)} << 2.0;
    QTest::newRow("long and steep") << TSegments{QLineF(40.2, 3, 43.9, 150)} << 2.0;
    QTest::newRow("upright on a pixel edge") << TSegments{QLineF(20, 3, 20, 60)} << 2.0;
    QTest::newRow("level on a pixel centre") << TSegments{QLineF(-7, 8.5, 60, 8.5)} << 2.0;
    QTest::newRow("backwards, negative") << TSegments{QLineF(-3.7, -20.2, -50.1, -31.9)} << 2.0;
    QTest::newRow("thinner than a pixel") << TSegments{QLineF(1, 1, 30, 17), QLineF(30, 17, 33, 60)} << 0.5;
    QTest::newRow("wide") << TSegments{QLineF(10, 10, 30, 12), QLineF(30, 12, 31, 40), QLineF(31, 40, 70, 5)} << 9.0;
    QTest::newRow("widest") << TSegments{QLineF(10, 10, 30, 20)} << TCurveRaster::MaxWidth;
    QTest::newRow("sub-pixel steps") << TSegments{QLineF(5.1, 5.2, 5.3, 5.25), QLineF(5.3, 5.25, 5.35, 6.1)} << 2.0;
    TSegments zigzag;
    for (int i = 0; i < 40; ++i)
        zigzag.emplace_back(QPointF(3.1 * i, (i % 3) * 7.3 * (i % 5)), QPointF(3.1 * i + (i % 4) * 2.7, 11.9 * (i % 2)));
    QTest::newRow("every slope and length") << zigzag << 2.0;
}

// Every pixel of the picture is the largest level any segment gives it by the rule, worked
// out pixel by pixel; so no pixel a stroke reaches is left out of its walk.
void TestGraphCurve::everyPixelByTheRule()
{
    QFETCH(TSegments, segments);
    QFETCH(qreal, width);
    TCurveRaster raster;
    QVERIFY(raster.Render(segments, width, Red));
    QVERIFY(!raster.Size().isEmpty());
    int covered = 0;
    for (int y = 0; y < raster.Size().height(); ++y)
        for (int x = 0; x < raster.Size().width(); ++x) {
            const QPoint device = raster.Origin() + QPoint(x, y);
            int level = 0;
            for (const QLineF& s : segments)
                level = std::max(level, ReferenceLevel(s, width / 2, device.x() + 0.5, device.y() + 0.5));
            const int alpha = qAlpha(raster.PixelAt(device));
            // Float against double: a level may round the other way.
            QVERIFY2(std::abs(alpha - level) <= 1,
                     qPrintable(QStringLiteral("%1, %2: %3 against %4").arg(device.x()).arg(device.y()).arg(alpha).arg(level)));
            covered += level > 0;
        }
    QVERIFY(covered > 0);
}

// The one-pixel-at-a-time loops (all a CPU without SSE2 has) and the vector loops give the same
// picture to the bit, in colours whose every channel counts, opaque or not.
void TestGraphCurve::portableLoopDrawsTheSame()
{
    QFETCH(TSegments, segments);
    QFETCH(qreal, width);
    for (const QRgb colour : {Red, QRgb(0xFF3C9AE1), QRgb(0xFFFFFFFF), QRgb(0x80FF8020)}) {
        TCurveRaster vector, portable;
        QVERIFY(vector.Render(segments, width, colour));
        TCurveRaster::Portable = true;
        const bool accepted = portable.Render(segments, width, colour);
        TCurveRaster::Portable = false;
        QVERIFY(accepted);
        QVERIFY2(SamePicture(vector, portable), qPrintable(QString::number(colour, 16)));
    }
}

void TestGraphCurve::repeatedRenders_data()
{
    QTest::addColumn<TSegments>("first");
    QTest::addColumn<QRgb>("firstColour");
    QTest::addColumn<TSegments>("then");
    QTest::addColumn<qreal>("thenWidth");
    QTest::addColumn<QRgb>("thenColour");
    const TSegments curve = DenseCurve();
    TSegments lastMoved = curve;
    lastMoved.back().setP2(lastMoved.back().p2() + QPointF(0, 0.25));
    TSegments fewer(curve.begin(), curve.end() - 1);
    QTest::newRow("the same") << curve << Red << curve << 2.0 << Red;
    QTest::newRow("the last end moved a little") << curve << Red << lastMoved << 2.0 << Red;
    QTest::newRow("one segment fewer") << curve << Red << fewer << 2.0 << Red;
    QTest::newRow("the whole curve moved") << curve << Red << DenseCurve(0.5, 0) << 2.0 << Red;
    QTest::newRow("wider") << curve << Red << curve << 3.0 << Red;
    QTest::newRow("another colour") << curve << Red << curve << 2.0 << QRgb(0x800000FF);
    QTest::newRow("back to red") << curve << QRgb(0xFF00FF00) << curve << 2.0 << Red;
    QTest::newRow("nothing, then the curve") << TSegments{} << Red << curve << 2.0 << Red;
    QTest::newRow("the curve, then nothing") << curve << Red << TSegments{} << 2.0 << Red;
    // A smaller picture over a larger one's pixels, and the other way round.
    const TSegments start(curve.begin(), curve.begin() + 20);
    QTest::newRow("the curve, then its start") << curve << Red << start << 2.0 << Red;
    QTest::newRow("its start, then the curve") << start << Red << curve << 2.0 << Red;
    const TSegments large = {QLineF(0, 0, 300, 40), QLineF(300, 40, 10, 200)};
    QTest::newRow("a larger picture, then the curve") << large << Red << curve << 2.0 << Red;
    QTest::newRow("the curve, then a larger picture") << curve << Red << large << 2.0 << Red;
}

// A render after another gives what a render of its own does, whether or not anything changed.
void TestGraphCurve::repeatedRenders()
{
    QFETCH(TSegments, first);
    QFETCH(QRgb, firstColour);
    QFETCH(TSegments, then);
    QFETCH(qreal, thenWidth);
    QFETCH(QRgb, thenColour);
    TCurveRaster again, fresh;
    QVERIFY(again.Render(first, 2, firstColour));
    QVERIFY(again.Render(then, thenWidth, thenColour));
    QVERIFY(fresh.Render(then, thenWidth, thenColour));
    QVERIFY(SamePicture(again, fresh));
    // And once more, unchanged.
    QVERIFY(again.Render(then, thenWidth, thenColour));
    QVERIFY(SamePicture(again, fresh));
}

void TestGraphCurve::keptCurveFollowsChanges_data()
{
    QTest::addColumn<QString>("change");
    for (const char* change : {"none", "one point", "y range", "x points", "size", "half a pixel to the right",
                               "turned 90", "ratio 2"})
        QTest::newRow(change) << QString::fromLatin1(change);
}

// A graph painted before and then changed shows what a graph painted only after the change
// shows: the kept picture of its curve is drawn again only while nothing it follows from changed.
void TestGraphCurve::keptCurveFollowsChanges()
{
    QFETCH(QString, change);
    const QString wave = Series(32, [](int i) { return 128 + int(100 * std::sin(i / 4.0)); });
    auto setUp = [&](TFMXGraph* graph) {
        graph->SetActive(true);
        graph->SetGraphData(wave);
        graph->setTransformOriginPoint(50, 50);
    };
    auto* graph = TemplateGraph();
    TGraphScene before(graph, 100, 100, QPointF(20, 15));
    setUp(graph);
    const QImage first = before.Render(1, false);
    QVERIFY(graph->CurveRastered());

    auto apply = [&](TFMXGraph* g) {
        if (change == QLatin1String("one point")) {
            QString moved = wave;
            moved[17] = QChar(char16_t(moved[17].unicode() + 3));
            g->SetGraphData(moved);
        } else if (change == QLatin1String("y range")) {
            g->SetYAxisMaximum(300);
        } else if (change == QLatin1String("x points")) {
            g->SetXAxisPoints(30);
        } else if (change == QLatin1String("size")) {
            g->SetBounds(20, 15, 90, 100);
        } else if (change == QLatin1String("half a pixel to the right")) {
            g->SetBounds(20.5, 15, 100, 100);
        } else if (change == QLatin1String("turned 90")) {
            g->setRotation(90);
        }
    };
    apply(graph);
    const qreal ratio = change == QLatin1String("ratio 2") ? 2 : 1;
    const QImage again = before.Render(ratio, false);
    QVERIFY(graph->CurveRastered());

    auto* fresh = TemplateGraph();
    TGraphScene after(fresh, 100, 100, QPointF(20, 15));
    setUp(fresh);
    apply(fresh);
    QCOMPARE(again, after.Render(ratio, false));
    QCOMPARE(again == first, change == QLatin1String("none"));
}

void TestGraphCurve::graphLikeQt_data()
{
    QTest::addColumn<QString>("series");
    QTest::addColumn<int>("points");
    QTest::addColumn<QSizeF>("size");
    QTest::addColumn<qreal>("ratio");
    QTest::addColumn<qreal>("rotation");
    QTest::addColumn<qreal>("opacity");
    QTest::addColumn<bool>("rasterised");
    const QString wave = Series(32, [](int i) { return 128 + int(100 * std::sin(i / 4.0)); });
    const QString steps = Series(32, [](int i) { return (i / 4) % 2 ? 250 : 5; });
    const QString breaks = Series(32, [](int i) { return i % 7 == 3 ? 300 : 60 + 5 * i; });
    const QString dense = Series(128, [](int i) { return 128 + int(90 * std::sin(i / 7.0) + 20 * std::sin(i * 1.3)); });
    const QSizeF square(100, 100), small(78, 70);
    QTest::newRow("wave") << wave << 32 << square << 1.0 << 0.0 << 1.0 << true;
    QTest::newRow("steep steps") << steps << 32 << square << 1.0 << 0.0 << 1.0 << true;
    QTest::newRow("breaks") << breaks << 32 << square << 1.0 << 0.0 << 1.0 << true;
    QTest::newRow("128 points on 78 x 70") << dense << 128 << small << 1.0 << 0.0 << 1.0 << true;
    QTest::newRow("128 points, ratio 2") << dense << 128 << small << 2.0 << 0.0 << 1.0 << true;
    QTest::newRow("wave, ratio 1.5") << wave << 32 << square << 1.5 << 0.0 << 1.0 << true;
    QTest::newRow("steps turned 90") << steps << 32 << square << 1.0 << 90.0 << 1.0 << true;
    QTest::newRow("breaks turned 270, ratio 2") << breaks << 32 << square << 2.0 << 270.0 << 1.0 << true;
    QTest::newRow("wave at half opacity") << wave << 32 << square << 1.0 << 0.0 << 0.5 << true;
    QTest::newRow("wave turned 30: Qt") << wave << 32 << square << 1.0 << 30.0 << 1.0 << false;
    QTest::newRow("breaks turned 30: Qt") << breaks << 32 << square << 1.0 << 30.0 << 1.0 << false;
}

// The same graph painted by our rasteriser and by Qt's line drawing: every clearly red pixel
// of either has red at or beside it in the other, and the red areas are of like size.
void TestGraphCurve::graphLikeQt()
{
    QFETCH(QString, series);
    QFETCH(int, points);
    QFETCH(QSizeF, size);
    QFETCH(qreal, ratio);
    QFETCH(qreal, rotation);
    QFETCH(qreal, opacity);
    QFETCH(bool, rasterised);
    auto* graph = TemplateGraph();
    TGraphScene s(graph, float(size.width()), float(size.height()), QPointF(20.25, 15));
    graph->SetXAxisPoints(float(points));
    graph->SetActive(true);
    graph->SetGraphData(series);
    graph->setTransformOriginPoint(size.width() / 2, size.height() / 2);
    graph->setRotation(rotation);
    graph->setOpacity(opacity);

    const QImage ours = s.Render(ratio, false);
    QCOMPARE(graph->CurveRastered(), rasterised);
    const QImage qt = s.Render(ratio, true);
    QVERIFY(!graph->CurveRastered());
    if (opacity == 1) {
        QCOMPARE(RedMissingFrom(ours, qt), 0);
        QCOMPARE(RedMissingFrom(qt, ours), 0);
    }
    // Drawn in place: moving ours by a pixel in any direction matches Qt's worse.
    const long inPlace = RedDistance(ours, qt, 0, 0);
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if (dx || dy)
                QVERIFY2(inPlace < RedDistance(ours, qt, dx, dy), qPrintable(QStringLiteral("%1, %2").arg(dx).arg(dy)));
    const int a = RedPixels(ours), b = RedPixels(qt);
    QVERIFY2(a > 0 && std::abs(a - b) <= b / 8, qPrintable(QStringLiteral("%1 against %2").arg(a).arg(b)));
}

void TestGraphCurve::breaksUnderTurns_data()
{
    QTest::addColumn<qreal>("rotation");
    QTest::addColumn<bool>("rasterised");
    QTest::newRow("unturned") << 0.0 << true;
    QTest::newRow("90") << 90.0 << true;
    QTest::newRow("180") << 180.0 << true;
    QTest::newRow("30: Qt") << 30.0 << false;
}

// The curve and its breaks where the graph's own geometry puts them, turned with the graph.
void TestGraphCurve::breaksUnderTurns()
{
    QFETCH(qreal, rotation);
    QFETCH(bool, rasterised);
    auto* graph = TemplateGraph();
    TGraphScene s(graph, 100, 100, QPointF(25, 25));
    graph->setTransformOriginPoint(50, 50);
    graph->setRotation(rotation);
    graph->SetActive(true);
    // Point 3 is above the range and slot 6 on holds no point: 0-1, 1-2 and 4-5 are drawn.
    graph->SetGraphData(Series(6, [](int i) { return std::array{50, 100, 150, 300, 200, 150}[size_t(i)]; }));
    const QImage image = s.Render(1, false);
    QCOMPARE(graph->CurveRastered(), rasterised);
    auto coverAt = [&](QPointF local) {
        const QPointF p = graph->mapToScene(local);
        int best = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                best = std::max(best, RedCover(image, int(p.x()) + dx, int(p.y()) + dy));
        return best;
    };
    auto mid = [&](int a, int b) { return (graph->PointPos(a) + graph->PointPos(b)) / 2; };
    QVERIFY(coverAt(mid(0, 1)) > 200);
    QVERIFY(coverAt(mid(1, 2)) > 200);
    QVERIFY(coverAt(mid(4, 5)) > 200);
    // Nothing along the gap around point 3, nor past point 5.
    auto redInColumns = [&](qreal x0, qreal x1) {
        int red = 0;
        for (qreal x = x0; x <= x1; x += 0.5)
            for (qreal y = 3; y <= 97; y += 0.5) {
                const QPoint p = graph->mapToScene(QPointF(x, y)).toPoint();
                red += RedCover(image, p.x(), p.y()) > 0;
            }
        return red;
    };
    QCOMPARE(redInColumns(graph->PointPos(2).x() + 3, graph->PointPos(4).x() - 3), 0);
    QCOMPARE(redInColumns(graph->PointPos(5).x() + 3, 97), 0);
}

void TestGraphCurve::tinyBoxClipsCurve_data()
{
    QTest::addColumn<bool>("byQt");
    QTest::newRow("rasterised") << false;
    QTest::newRow("Qt") << true;
}

// A box under 4 wide or high would put the curve beyond its edges: it stays inside (but for
// the faint fringe, under 8 of 255, that Qt's antialiased clip leaves one pixel out).
void TestGraphCurve::tinyBoxClipsCurve()
{
    QFETCH(bool, byQt);
    auto* graph = TemplateGraph();
    graph->SetOutlineColor(0xFFFFFFFF);
    TGraphScene s(graph, 3, 40, QPointF(30, 30));
    graph->SetActive(true);
    graph->SetGraphData(Series(32, [](int i) { return i % 2 ? 250 : 5; }));
    const QImage image = s.Render(1, byQt);
    QCOMPARE(graph->CurveRastered(), !byQt);
    int inside = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const bool inBox = x >= 30 && x < 33 && y >= 30 && y < 70;
            if (inBox)
                inside += RedCover(image, x, y) > 0;
            else
                QVERIFY2(RedCover(image, x, y) < 8, qPrintable(QStringLiteral("%1, %2").arg(x).arg(y)));
        }
    QVERIFY(inside > 0);
}

void TestGraphCurve::unusualCurvesGoToQt_data()
{
    QTest::addColumn<float>("w");
    QTest::addColumn<float>("yMin");
    QTest::addColumn<bool>("rasterised");
    QTest::newRow("ordinary") << 100.f << 0.f << true;
    // Every point's height is not a number.
    QTest::newRow("minimum minus infinity") << 100.f << -INFINITY << false;
    QTest::newRow("wider than a picture may be") << 5000.f << 0.f << false;
}

// What the rasteriser refuses is stroked by Qt, as before; painting goes on either way.
void TestGraphCurve::unusualCurvesGoToQt()
{
    QFETCH(float, w);
    QFETCH(float, yMin);
    QFETCH(bool, rasterised);
    auto* graph = TemplateGraph();
    TGraphScene s(graph, w, 100, QPointF(10, 10));
    graph->SetYAxisMinimum(yMin);
    graph->SetActive(true);
    graph->SetGraphData(Series(32, [](int i) { return 20 + 7 * i; }));
    const QImage image = s.Render(1, false);
    QCOMPARE(graph->CurveRastered(), rasterised);
    if (std::isfinite(yMin))
        QVERIFY(RedPixels(image) > 0);
}

QTEST_MAIN(TestGraphCurve)
#include "tst_graphcurve.moc"
