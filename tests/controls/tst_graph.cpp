// The graph: axis setters, the point buffer, grid positions for the designer's template,
// degenerate grids, and where the curve is and is not drawn.

#include "controls/FMXGraph.h"
#include "ControlTestKit.h"
#include "TemplateGraph.h"

#include <QTest>
#include <cmath>

namespace {
// Packs each value into one UTF-16 code unit, the form SetGraphData reads its points in:
// Series({10, 20, 30}) gives a three-character string that Point(0) to Point(2) read back as 10,
// 20 and 30.
QString Series(std::initializer_list<int> values)
{
    QString s;
    for (int v : values)
        s += QChar(char16_t(v));
    return s;
}

// Searches the 3 x 3 block around p rather than p alone, so the check holds wherever antialiasing
// or rounding of a point position puts the strongest red.
bool RedAt(const QImage& image, QPointF p)
{
    // The 2-wide curve covers the pixels around its line.
    for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy) {
            const QRgb c = Pixel(image, p.x() + dx, p.y() + dy);
            // Strict thresholds: only a pixel that is nearly pure red counts, so blends with the
            // light blue grid or the white background do not pass.
            if (qRed(c) > 200 && qGreen(c) < 80 && qBlue(c) < 80)
                return true;
        }
    return false;
}
// Red pixels anywhere in the columns x0..x1.
int RedInColumns(const QImage& image, qreal x0, qreal x1)
{
    int red = 0;
    // The columns run from ceil(x0) up to int(x1): x0 12.3 and x1 40.7 give columns 13 to 40.
    for (int x = int(std::ceil(x0)); x <= int(x1); ++x)
        for (int y = 0; y < image.height(); ++y) {
            const QRgb c = Pixel(image, x, y);
            // Looser thresholds than RedAt, so faint antialiased edges count as well and the tests
            // that expect zero red are the stricter for it.
            red += qRed(c) > 200 && qGreen(c) < 120 && qBlue(c) < 120;
        }
    return red;
}
} // namespace

class TestGraph : public QObject
{
    Q_OBJECT
private slots:
    void axisFreqSetter_data();
    void axisFreqSetter();
    void setGraphData();
    void templateGrid();
    void degenerateGrids_data();
    void degenerateGrids();
    void curveSegmentsAndBreaks();
    void curveScaleOverRange();
    void inactiveDrawsNoCurve();
};

// In these rows 1.5 and 127 are kept as written, while 1, 128 and any negative value read back as
// 0.
void TestGraph::axisFreqSetter_data()
{
    QTest::addColumn<float>("written");
    QTest::addColumn<float>("stored");
    QTest::newRow("8") << 8.f << 8.f;
    QTest::newRow("1 means none") << 1.f << 0.f;
    QTest::newRow("1.5") << 1.5f << 1.5f;
    QTest::newRow("127") << 127.f << 127.f;
    QTest::newRow("128 means none") << 128.f << 0.f;
    QTest::newRow("negative means none") << -4.f << 0.f;
}

void TestGraph::axisFreqSetter()
{
    QFETCH(float, written);
    QFETCH(float, stored);
    TFMXGraph graph;
    graph.SetXAxisFreq(written);
    graph.SetYAxisFreq(written);
    QCOMPARE(graph.XAxisFreq(), stored);
    QCOMPARE(graph.YAxisFreq(), stored);
}

void TestGraph::setGraphData()
{
    TFMXGraph graph;
    graph.SetGraphData(Series({10, 20, 30}));
    QCOMPARE(graph.Point(0), quint16(10));
    QCOMPARE(graph.Point(2), quint16(30));
    // The buffer holds 128 slots, and those past the given series read as NoPoint.
    for (int i = 3; i < 128; ++i)
        QCOMPARE(graph.Point(i), TFMXGraph::NoPoint);

    QString longSeries;
    // The values run from 1 to 200, so slot 127 holds 128, the last value kept.
    for (int i = 0; i < 200; ++i)
        longSeries += QChar(char16_t(i + 1));
    graph.SetGraphData(longSeries);
    QCOMPARE(graph.Point(127), quint16(128)); // only the first 128 count
    QCOMPARE(graph.Point(128), TFMXGraph::NoPoint);

    // Repaints are counted from this baseline, because the earlier SetGraphData calls have already
    // asked for some.
    const int repaints = graph.RepaintRequests();
    graph.SetGraphData(QString());
    QCOMPARE(graph.Point(0), TFMXGraph::NoPoint);
    QCOMPARE(graph.RepaintRequests(), repaints + 1);

    // A series equal to the one shown, however it is spelled (past 128 points, or ending
    // where the empty slots begin), asks for no repaint.
    graph.SetGraphData(QString());
    QCOMPARE(graph.RepaintRequests(), repaints + 1);
    graph.SetGraphData(longSeries);
    QCOMPARE(graph.RepaintRequests(), repaints + 2);
    // The first 128 characters match what is stored and the rest is dropped, so the stored points
    // do not change.
    graph.SetGraphData(longSeries.left(128) + QStringLiteral("xyz"));
    QCOMPARE(graph.RepaintRequests(), repaints + 2);
    graph.SetGraphData(Series({10, 20}));
    // The trailing NoPoint matches the empty slot already there, so only the call above counts
    // toward repaints + 3.
    graph.SetGraphData(Series({10, 20}) + QChar(char16_t(TFMXGraph::NoPoint)));
    QCOMPARE(graph.RepaintRequests(), repaints + 3);
    graph.SetGraphData(Series({10, 21}));
    QCOMPARE(graph.RepaintRequests(), repaints + 4);
    QCOMPARE(graph.Point(1), quint16(21));
}

void TestGraph::templateGrid()
{
    auto* graph = TemplateGraph();
    TControlScene scene(graph, 100, 100);
    const std::vector<float> xs = graph->VerticalGridLines();
    // Exact comparison: with the template's settings on a 100 x 100 box these four positions come
    // out exactly representable.
    QCOMPARE(xs, (std::vector<float>{25.5f, 50.f, 74.5f, 99.f}));
    const std::vector<float> ys = graph->HorizontalGridLines();
    const double expected[] = {85.65, 73.31, 60.96, 48.61, 36.27, 23.92, 11.57};
    // Seven horizontal lines, about 12.35 apart, each checked to within 0.01.
    QCOMPARE(ys.size(), std::size(expected));
    for (size_t i = 0; i < ys.size(); ++i)
        QVERIFY2(std::fabs(ys[i] - expected[i]) < 0.01, qPrintable(QString::number(ys[i])));

    graph->SetMarkerColor(0xFF0000FF);
    const QImage image = scene.Render();
    // Grid in MarkerColor at alpha 0x70 over white: a light blue.
    auto gridAt = [&](qreal x, qreal y) {
        const QRgb c = Pixel(image, x, y);
        // A red channel between 80 and 230 separates the blend of blue at alpha 0x70 over white
        // from plain white (red 255) and from opaque blue.
        return qBlue(c) > 230 && qRed(c) < 230 && qRed(c) > 80;
    };
    QVERIFY(gridAt(50, 30)); // the vertical line at x 50 (from 49.5 to 50.5)
    QVERIFY(!gridAt(40, 30));
    QVERIFY(Near(Pixel(image, 40, 30), qRgb(255, 255, 255)));
}

void TestGraph::degenerateGrids_data()
{
    QTest::addColumn<float>("w");
    QTest::addColumn<float>("points");
    QTest::addColumn<float>("yMin");
    QTest::addColumn<float>("yMax");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<int>("horizontal");
    // In these rows a bad point count or a width of 2 gives no vertical lines but keeps the 7
    // horizontal ones, and a bad Y range gives no horizontal lines but keeps the 4 vertical ones.
    QTest::newRow("no points across") << 100.f << 0.f << 0.f << 255.f << 0 << 7;
    QTest::newRow("negative points") << 100.f << -5.f << 0.f << 255.f << 0 << 7;
    QTest::newRow("width 2") << 2.f << 32.f << 0.f << 255.f << 0 << 7;
    QTest::newRow("range minus one is zero") << 100.f << 32.f << 0.f << 1.f << 4 << 0;
    QTest::newRow("inverted range") << 100.f << 32.f << 255.f << 0.f << 4 << 0;
    QTest::newRow("range not finite") << 100.f << 32.f << 0.f << float(INFINITY) << 4 << 0;
    QTest::newRow("points tiny positive") << 100.f << 1e-30f << 0.f << 255.f << 0 << 7;
    QTest::newRow("points huge") << 100.f << 1e30f << 0.f << 255.f << 0 << 7;
}

void TestGraph::degenerateGrids()
{
    QFETCH(float, w);
    QFETCH(float, points);
    QFETCH(float, yMin);
    QFETCH(float, yMax);
    QFETCH(int, vertical);
    QFETCH(int, horizontal);
    auto* graph = TemplateGraph();
    TControlScene scene(graph, w, 100);
    graph->SetXAxisPoints(points);
    graph->SetYAxisMinimum(yMin);
    graph->SetYAxisMaximum(yMax);
    // Active, with data, so the curve path is painted too under the degenerate settings.
    graph->SetActive(true);
    graph->SetGraphData(Series({1, 2, 3, 4}));
    QCOMPARE(int(graph->VerticalGridLines().size()), vertical);
    QCOMPARE(int(graph->HorizontalGridLines().size()), horizontal);
    // The image is not checked: the row passes if painting returns without a crash or a hang.
    scene.Render(QSize(110, 110)); // and painting ends
}

void TestGraph::curveSegmentsAndBreaks()
{
    auto* graph = TemplateGraph();
    TControlScene scene(graph, 100, 100);
    graph->SetActive(true);
    // Point 3 is above the range: segments 2-3 and 3-4 are left out, 0-1, 1-2 and 4-5 drawn.
    graph->SetGraphData(Series({50, 100, 150, 300, 200, 150}));
    const QImage image = scene.Render();
    auto mid = [&](int a, int b) { return (graph->PointPos(a) + graph->PointPos(b)) / 2; };
    QVERIFY(RedAt(image, mid(0, 1)));
    QVERIFY(RedAt(image, mid(1, 2)));
    // The 2-pixel margins keep the capped ends of the drawn segments 1-2 and 4-5 out of the
    // counted columns.
    QCOMPARE(RedInColumns(image, graph->PointPos(2).x() + 2, graph->PointPos(4).x() - 2), 0);
    QVERIFY(RedAt(image, mid(4, 5)));
    // Slot 6 on holds no point: nothing past point 5.
    QCOMPARE(RedInColumns(image, graph->PointPos(5).x() + 2, 98), 0);
    // Point 0 sits at x 2; 50 of 255 at H - 2 - 50 * 96/255.
    QCOMPARE(graph->PointPos(0), QPointF(2, 98 - 50 * 96.0f / 255));
}

void TestGraph::curveScaleOverRange()
{
    auto* graph = TemplateGraph();
    TControlScene scene(graph, 100, 100);
    // A narrowed range, so 50 falls below it while 100 and 200 sit exactly on its edges.
    graph->SetYAxisMinimum(100);
    graph->SetYAxisMaximum(200);
    graph->SetActive(true);
    graph->SetGraphData(Series({100, 100, 200, 200, 50, 200}));
    QCOMPARE(graph->PointPos(0).y(), 98.0);  // the minimum at H - 2
    QCOMPARE(graph->PointPos(2).y(), 2.0);   // the maximum at 2
    const QImage image = scene.Render();
    QVERIFY(RedAt(image, (graph->PointPos(0) + graph->PointPos(1)) / 2));
    QVERIFY(RedAt(image, (graph->PointPos(2) + graph->PointPos(3)) / 2));
    // 50 is below the range: the curve breaks around point 4.
    QCOMPARE(RedInColumns(image, graph->PointPos(3).x() + 2, graph->PointPos(5).x() - 2), 0);
}

void TestGraph::inactiveDrawsNoCurve()
{
    auto* graph = TemplateGraph();
    TControlScene scene(graph, 100, 100);
    // SetActive is never called, so the data is set but no curve is drawn.
    graph->SetGraphData(Series({50, 100, 150}));
    const QImage image = scene.Render();
    QVERIFY(!RedAt(image, (graph->PointPos(0) + graph->PointPos(1)) / 2));
}

QTEST_MAIN(TestGraph)
#include "tst_graph.moc"
