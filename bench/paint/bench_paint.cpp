// Paint cost of each instrument control at the size the designer gives a new one, in the
// look it has while playing, next to the cheapest possible control: a filled rectangle with
// a caption. The "allocs" counter is the number of heap allocations per paint after the
// first (warm-up) paint.
//
// CPU time is the whole process's (every thread): Qt's raster engine hands large span fills to
// its thread pool, so the painting thread's own time would leave part of the work out.

#include "controls/CurveRaster.h"
#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "controls/TextLabel.h"
#include "designer/Desktop.h"
#include "designer/DesktopView.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <atomic>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>

namespace {
std::atomic<long> gAllocations{0};
}

void* operator new(std::size_t size)
{
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

struct TCanvas
{
    QImage image{256, 256, QImage::Format_ARGB32_Premultiplied};
    QStyleOptionGraphicsItem option;
};

void Measure(benchmark::State& state, const std::function<void(QPainter&)>& paint)
{
    TCanvas canvas;
    canvas.image.fill(Qt::white);
    QPainter painter(&canvas.image);
    painter.setRenderHint(QPainter::Antialiasing);
    paint(painter); // warm-up: lazy layouts and caches
    const long before = gAllocations.load();
    long paints = 0;
    for (auto _ : state) {
        paint(painter);
        ++paints;
        benchmark::ClobberMemory();
    }
    state.counters["allocs"] = double(gAllocations.load() - before) / double(paints ? paints : 1);
}

template <class T>
void MeasureItem(benchmark::State& state, T& item)
{
    QStyleOptionGraphicsItem option;
    Measure(state, [&](QPainter& p) { item.paint(&p, &option, nullptr); });
}

// Paints `item` after handing it the next of `values` (through `set`) before every paint, from
// values[first] on, round and round.
template <class T, class Set>
void MeasureChanging(benchmark::State& state, T& item, const QStringList& values, Set&& set, int first = 0)
{
    int next = first;
    QStyleOptionGraphicsItem option;
    Measure(state, [&](QPainter& p) {
        set(values[next]);
        next = (next + 1) % int(values.size());
        item.paint(&p, &option, nullptr);
    });
}

void BM_PlainRectWithCaption(benchmark::State& state)
{
    QFont font;
    font.setPixelSize(14);
    const QString caption = QStringLiteral("Button");
    Measure(state, [&](QPainter& p) {
        p.fillRect(QRectF(0, 0, 120, 60), QColor(0xAA, 0xAA, 0xAA));
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(QRectF(0, 0, 120, 60), Qt::AlignCenter, caption);
    });
}

void BM_LED(benchmark::State& state)
{
    TFMXLED led;
    led.resize(25, 25);
    led.SetBaseColor(0xFFFF0000);
    led.SetState(true);
    MeasureItem(state, led);
}

void BM_Button(benchmark::State& state)
{
    TFMXButton button;
    button.resize(120, 60);
    button.SetBackgroundColor(0xFFAAAAAA);
    button.SetText(QStringLiteral("Button"));
    button.SetFontSize(14);
    MeasureItem(state, button);
}

void BM_ToggleButton(benchmark::State& state)
{
    TFMXToggleButton toggle;
    toggle.resize(120, 60);
    toggle.SetBackgroundColor(0xFFAAAAAA);
    toggle.SetText(QStringLiteral("Button"));
    toggle.SetFontSize(14);
    toggle.SetState(true);
    MeasureItem(state, toggle);
}

void BM_TextBox(benchmark::State& state)
{
    TFMXTextBox box;
    box.resize(100, 20);
    box.SetBackgroundColor(0xFFFFFFFF);
    box.SetText(QStringLiteral("Text"));
    box.SetFontSize(14);
    MeasureItem(state, box);
}

void BM_TrackBar(benchmark::State& state)
{
    TFMXTrackBar bar;
    bar.resize(40, 200);
    bar.SetBackgroundColor(0xFFAAAAAA);
    bar.SetMarkerColor(0xFF000000);
    bar.SetStep(10);
    bar.SetThumbSize(25);
    bar.SetTickMarkSize(5);
    bar.SetValue(40);
    MeasureItem(state, bar);
}

void BM_TrackBarWithLabels(benchmark::State& state)
{
    TFMXTrackBar bar;
    bar.resize(90, 250);
    bar.SetBackgroundColor(0xFFAAAAAA);
    bar.SetMarkerColor(0xFF000000);
    bar.SetShowValues(true);
    bar.SetShowProgress(true);
    bar.SetValue(40);
    MeasureItem(state, bar);
}

void BM_LinearGauge(benchmark::State& state)
{
    TFMXLinearGauge gauge;
    gauge.resize(40, 200);
    gauge.SetBackgroundColor(0xFFAAAAAA);
    gauge.SetStep(10);
    gauge.SetTickMarkSize(5);
    gauge.SetValue(40);
    MeasureItem(state, gauge);
}

// The designer's template graph.
void SetUpTemplateGraph(TFMXGraph& graph)
{
    graph.resize(100, 100);
    graph.SetXAxisFreq(8);
    graph.SetYAxisFreq(32);
    graph.SetXAxisPoints(32);
    graph.SetYAxisMaximum(255);
    graph.SetBackgroundColor(0xFFFFFFFF);
    graph.SetOutlineColor(0xFF000000);
    graph.SetMarkerColor(0xFF000000);
}

void BM_Graph(benchmark::State& state)
{
    TFMXGraph graph;
    SetUpTemplateGraph(graph);
    graph.SetActive(true);
    QString series;
    for (int i = 0; i < 32; ++i)
        series += QChar(char16_t(128 + int(100 * std::sin(i / 4.0))));
    graph.SetGraphData(series);
    MeasureItem(state, graph);
}

// A window graph's series, scrolled on by `shift` points (as a readback moves it on).
QString WindowSeries(int shift)
{
    QString series;
    for (int i = shift; i < 128 + shift; ++i)
        series += QChar(char16_t(128 + int(90 * std::sin(i / 7.0) + 20 * std::sin(i * 1.3))));
    return series;
}

// As in a playing window: 128 points, every slot filled, on a small graph.
void SetUpWindowGraph(TFMXGraph& graph)
{
    SetUpTemplateGraph(graph);
    graph.resize(78, 70);
    graph.SetXAxisPoints(128);
    graph.SetActive(true);
    graph.SetGraphData(WindowSeries(0));
}

void BM_Graph128(benchmark::State& state)
{
    TFMXGraph graph;
    SetUpWindowGraph(graph);
    MeasureItem(state, graph);
}

// The window's graph as play paints it: a new series (scrolled on by one point) before every
// paint, so that nothing kept from the last paint's curve can be reused.
void BM_Graph128Moving(benchmark::State& state)
{
    TFMXGraph graph;
    SetUpWindowGraph(graph);
    QStringList series;
    for (int shift = 0; shift < 64; ++shift)
        series << WindowSeries(shift);
    MeasureChanging(state, graph, series, [&](const QString& s) { graph.SetGraphData(s); }, 1);
}

// The rasteriser alone on the curve of BM_Graph128 (its segments in device pixels), the series
// scrolled on by one point between renders.
void BM_CurveRaster128(benchmark::State& state)
{
    TFMXGraph graph;
    SetUpWindowGraph(graph);
    std::vector<std::vector<QLineF>> curves;
    for (int shift = 0; shift < 2; ++shift) {
        graph.SetGraphData(WindowSeries(shift));
        std::vector<QLineF>& segments = curves.emplace_back();
        for (int i = 1; i < 128; ++i)
            segments.emplace_back(graph.PointPos(i - 1), graph.PointPos(i));
    }
    TCurveRaster raster;
    size_t next = 0;
    for (auto _ : state) {
        raster.Render(curves[next], 2, 0xFFFF0000);
        next ^= 1;
        benchmark::ClobberMemory();
    }
}

// The design look: box and grid only.
void BM_GraphGridOnly(benchmark::State& state)
{
    TFMXGraph graph;
    SetUpTemplateGraph(graph);
    MeasureItem(state, graph);
}

void BM_Label(benchmark::State& state)
{
    TTextLabel label;
    label.resize(120, 100);
    label.SetText(QStringLiteral("Label"));
    MeasureItem(state, label);
}

BENCHMARK(BM_PlainRectWithCaption)->MeasureProcessCPUTime();
BENCHMARK(BM_LED)->MeasureProcessCPUTime();
BENCHMARK(BM_Button)->MeasureProcessCPUTime();
BENCHMARK(BM_ToggleButton)->MeasureProcessCPUTime();
BENCHMARK(BM_TextBox)->MeasureProcessCPUTime();
BENCHMARK(BM_TrackBar)->MeasureProcessCPUTime();
BENCHMARK(BM_TrackBarWithLabels)->MeasureProcessCPUTime();
BENCHMARK(BM_LinearGauge)->MeasureProcessCPUTime();
BENCHMARK(BM_Graph)->MeasureProcessCPUTime();
BENCHMARK(BM_Graph128)->MeasureProcessCPUTime();
BENCHMARK(BM_Graph128Moving)->MeasureProcessCPUTime();
BENCHMARK(BM_CurveRaster128)->MeasureProcessCPUTime();
BENCHMARK(BM_GraphGridOnly)->MeasureProcessCPUTime();
BENCHMARK(BM_Label)->MeasureProcessCPUTime();

// What play does to the window's controls (78 x 70 there): every readback gives the text box a
// new text and flips lamps. The text box cycles through a few hundred values, so a text comes
// back only after many others.
void BM_TextBoxNewText(benchmark::State& state)
{
    TFMXTextBox box;
    box.resize(78, 70);
    box.SetBackgroundColor(0xFFFFFFFF);
    box.SetFontSize(14);
    QStringList texts;
    for (int i = 0; i < 500; ++i)
        texts << QString::number(i * 0.37, 'f', 2);
    MeasureChanging(state, box, texts, [&](const QString& text) { box.SetText(text); });
}

void BM_LEDFlip(benchmark::State& state)
{
    TFMXLED led;
    led.resize(78, 70);
    led.SetBaseColor(0xFFFF0000);
    QStyleOptionGraphicsItem option;
    Measure(state, [&](QPainter& p) {
        led.SetState(!led.State());
        led.paint(&p, &option, nullptr);
    });
}

void BM_ToggleButtonFlip(benchmark::State& state)
{
    TFMXToggleButton toggle;
    toggle.resize(78, 70);
    toggle.SetBackgroundColor(0xFFAAAAAA);
    toggle.SetText(QStringLiteral("Button"));
    toggle.SetFontSize(14);
    QStyleOptionGraphicsItem option;
    Measure(state, [&](QPainter& p) {
        toggle.SetState(!toggle.State());
        toggle.paint(&p, &option, nullptr);
    });
}

// A frame of the played window: 50 controls of 78 x 70 in rows of five (the mix and places of
// bench_window_idle's APP, boxes opaque) repainted through the view into its window (offscreen),
// either all at once (the view's single exposed rectangle around them) or the ten text boxes
// alone (ten exposed rectangles).
void BM_WindowFrame(benchmark::State& state)
{
    QWidget host;
    host.resize(440, 810);
    QGraphicsScene scene;
    auto* desktop = new TDesktop;
    desktop->SetSize(QSizeF(436, 800));
    scene.addItem(desktop);
    scene.setSceneRect(0, 0, 436, 800);
    auto* view = new TDesktopView(&scene, desktop, &host);
    view->setGeometry(0, 0, 436, 800);
    view->setFrameShape(QFrame::NoFrame);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view->setRenderHint(QPainter::Antialiasing, true);
    view->setRenderHint(QPainter::TextAntialiasing, true);
    QRegion textBoxes;
    for (int i = 0; i < 50; ++i) {
        TDesktopItem* item = nullptr;
        switch (i % 6) {
        case 0: item = new TFMXLED; break;
        case 1:
        case 4: {
            auto* t = new TFMXTextBox;
            t->SetFontSize(14);
            t->SetText(QString::number(i * 1.25));
            item = t;
            break;
        }
        case 2: {
            auto* g = new TFMXLinearGauge;
            g->SetBackgroundColor(0xFFFFFFFF);
            g->SetValue(40);
            item = g;
            break;
        }
        case 3: {
            auto* g = new TFMXGraph;
            g->SetBackgroundColor(0xFFFFFFFF);
            g->SetActive(true);
            item = g;
            break;
        }
        default: item = new TFMXToggleButton; break;
        }
        item->setParentItem(desktop);
        item->SetBounds(float(10 + (i % 5) * 84), float(10 + (i / 5) * 78), 78, 70);
        if (i % 6 == 1 || i % 6 == 4)
            textBoxes += item->sceneBoundingRect().toAlignedRect().adjusted(-2, -2, 2, 2);
    }
    host.show();
    QCoreApplication::processEvents();
    const QRegion all = QRect(6, 6, 422, 780);
    const QRegion& region = state.range(0) == 0 ? all : textBoxes;
    view->viewport()->repaint(region);
    for (auto _ : state)
        view->viewport()->repaint(region);
}

BENCHMARK(BM_TextBoxNewText)->MeasureProcessCPUTime();
BENCHMARK(BM_WindowFrame)->ArgName("textBoxesOnly")->Arg(0)->Arg(1)->MeasureProcessCPUTime();
BENCHMARK(BM_LEDFlip)->MeasureProcessCPUTime();
BENCHMARK(BM_ToggleButtonFlip)->MeasureProcessCPUTime();

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
