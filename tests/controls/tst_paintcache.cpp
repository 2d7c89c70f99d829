// The graph, the track bar and the linear gauge keep their box, grid and scale as a kept image
// (TLayerCache), the text box its face and border, the LED and the toggle button one image per
// look they flip between (TLayerSlots). Every picture painted through the kept image must equal, pixel for pixel, the
// one painted directly (TLayerImage::Bypass), at whole and fractional positions, turned, at a
// device pixel ratio of 2 and in a view; and after any setting that changes the layer, the
// next picture must be the new one. Equal controls share their kept images: a control that
// differs from one painted before in any one setting must still get its own picture.

#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "controls/PaintKit.h"
#include "ControlTestKit.h"
#include "TemplateGraph.h"

#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// Fill of the desktop rectangle under every control, so translucent parts of a control blend over
// one known colour in both the direct and the kept picture.
constexpr TAlphaColor DesktopColor = 0xFFF0F0FF;

// Builds a graph series as a string with one character per point, whose code unit is value(i) for
// i from 0 to count - 1; count 0 gives an empty string. Each value is cast to char16_t, so it must
// lie in 0..65535; 300 in "graph broken at 300" stays 300.
QString Series(int count, const std::function<int(int)>& value)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(char16_t(value(i)));
    return text;
}

// The template graph with its grid drawn, showing `series`.
TFMXGraph* ActiveGraph(const QString& series)
{
    auto* g = TemplateGraph();
    g->SetMarkerColor(0xFF000000);
    // The series is set after the graph is made active; the design-look row turns Active off again
    // afterwards, so both looks carry the same data.
    g->SetActive(true);
    g->SetGraphData(series);
    return g;
}

// 32 points swinging 100 either side of 128, so every value stays in 28..228; i = 0 gives 128, and
// i = 6 gives 128 + int(100 * sin 1.5) = 128 + 99 = 227.
QString Wave()
{
    return Series(32, [](int i) { return 128 + int(100 * std::sin(i / 4.0)); });
}

// The settings the designer gives every track bar.
TFMXTrackBar* DesignTrackBar(float value)
{
    // Returns a new, unparented track bar; TStage later parents it to the desktop rectangle, and
    // from then on the scene owns it.
    auto* t = new TFMXTrackBar;
    t->SetThumbSize(25);
    t->SetTickMarkSize(5);
    t->SetMarkerColor(0xFF000000);
    t->SetBackgroundColor(0xFFFFFFFF);
    t->SetValue(value);
    return t;
}

// Every gauge row starts from these three settings and changes at most a few more, so two rows
// differ only where they say.
TFMXLinearGauge* Gauge(float value)
{
    auto* g = new TFMXLinearGauge;
    g->SetTickMarkSize(5);
    g->SetBackgroundColor(0xFFFFFFFF);
    g->SetValue(value);
    return g;
}

// The LED rows in Pictures and Changes start from this, with State choosing between the two looks
// the LED flips between.
TFMXLED* Led(bool on)
{
    auto* l = new TFMXLED;
    l->SetBaseColor(0xFF00C000);
    l->SetState(on);
    return l;
}

// Toggle button with caption "Pump" at font size 12, made active; State picks which of its kept
// looks is drawn.
TFMXToggleButton* Toggle(bool on)
{
    auto* t = new TFMXToggleButton;
    t->SetBackgroundColor(0xFFC0C0C0);
    t->SetFontSize(12);
    t->SetText(QStringLiteral("Pump"));
    t->SetActive(true);
    t->SetState(on);
    return t;
}

// A press in the middle of the control, delivered through its scene (the held look).
void PressMiddle(TDesktopItem* item)
{
    // Scene, screen and button-down positions all point at the middle, so the handler sees a press
    // inside the control whichever of them it reads.
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
    const QPointF at = item->mapToScene(QPointF(item->Width() / 2, item->Height() / 2));
    event.setScenePos(at);
    event.setScreenPos(at.toPoint());
    event.setButton(Qt::LeftButton);
    event.setButtons(Qt::LeftButton);
    event.setButtonDownScenePos(Qt::LeftButton, at);
    // Sent through the scene rather than to the item, so the scene picks the receiver as it would
    // for a real click; the item must already be in a scene, as TStage ensures, or scene() is
    // null.
    QApplication::sendEvent(item->scene(), &event);
}

// One row of the gallery: a name for the test row, a factory that builds a fresh control on each
// call, and the width and height TStage gives it.
struct TPicture
{
    const char* name;
    std::function<TDesktopItem*()> make;
    float w, h;
};

// The gallery's graphs, track bars and gauges.
const std::vector<TPicture>& Pictures()
{
    // Static, so the table is built once on first use; each make still returns a new control, so
    // no two stages ever share an item.
    static const std::vector<TPicture> pictures = {
        {"graph design look",
         [] {
             // The graph is built active with its series and then turned inactive, so this row
             // paints the design look of a graph that has data.
             auto* g = ActiveGraph(Wave());
             g->SetActive(false);
             return g;
         },
         100, 100},
        {"graph active", [] { return ActiveGraph(Wave()); }, 100, 100},
        {"graph broken at 300",
         [] { return ActiveGraph(Series(32, [](int i) { return i == 12 ? 300 : 20 + i * 6; })); }, 100, 100},
        {"graph 3 points", [] { return ActiveGraph(Series(3, [](int i) { return 10 * (i + 1); })); }, 100, 100},
        {"graph 200x120 100..200",
         [] {
             // Every eighth point from i = 4 is 50, below the axis minimum of 100; the rest are
             // 100 + (i * 37) % 101, in 100..200; i = 1 gives 137 and i = 3 gives 100 + 111 % 101
             // = 110.
             auto* g = ActiveGraph(Series(32, [](int i) { return i % 8 == 4 ? 50 : 100 + (i * 37) % 101; }));
             g->SetYAxisMinimum(100);
             g->SetYAxisMaximum(200);
             g->SetYAxisFreq(20);
             return g;
         },
         200, 120},
        {"graph points 0, freq 1",
         [] {
             // An empty series with zero X axis points and a Y frequency of 1 covers the edge of a
             // graph with nothing to plot.
             auto* g = ActiveGraph(QString());
             g->SetXAxisPoints(0);
             g->SetYAxisFreq(1);
             return g;
         },
         100, 100},
        {"graph translucent box",
         [] {
             auto* g = ActiveGraph(Wave());
             // Translucent box and outline let the desktop show through, so any difference in how
             // the kept image is blended onto the desktop shows up in the comparison.
             g->SetBackgroundColor(0x80FFFF00);
             g->SetOutlineColor(0x600000FF);
             return g;
         },
         100, 100},
        {"graph 3x3", [] { return ActiveGraph(Wave()); }, 3, 3},
        {"track bar designer settings", [] { return DesignTrackBar(40); }, 60, 200},
        {"track bar ShowValues",
         [] {
             auto* t = DesignTrackBar(60);
             t->SetShowValues(true);
             return t;
         },
         90, 250},
        {"track bar step 30",
         [] {
             auto* t = DesignTrackBar(100);
             t->SetShowValues(true);
             t->SetStep(30);
             return t;
         },
         90, 250},
        {"track bar ShowProgress",
         [] {
             auto* t = DesignTrackBar(70);
             t->SetShowProgress(true);
             t->SetShowValues(true);
             return t;
         },
         60, 200},
        {"track bar constructor defaults",
         [] {
             // No designer settings here: only the value is set, so the control's own defaults
             // decide the rest of the look.
             auto* t = new TFMXTrackBar;
             t->SetValue(20);
             return t;
         },
         90, 250},
        {"track bar %.1f -1..1",
         [] {
             // Range -1..1 in steps of 0.5, with labels formatted by the printf-style pattern
             // "%.1f".
             auto* t = DesignTrackBar(0);
             t->SetMinimum(-1);
             t->SetMaximum(1);
             t->SetStep(0.5f);
             t->SetValueFormat(QStringLiteral("%.1f"));
             t->SetShowValues(true);
             return t;
         },
         90, 250},
        {"track bar horizontal labels",
         [] {
             auto* t = DesignTrackBar(40);
             t->SetDirection(dHorizontal);
             t->SetShowValues(true);
             t->SetShowProgress(true);
             return t;
         },
         250, 60},
        {"track bar labels spill",
         [] {
             // Tick marks of 40 on a bar 20 wide, so the labels reach beyond the control's bounds.
             auto* t = DesignTrackBar(40);
             t->SetShowValues(true);
             t->SetTickMarkSize(40);
             return t;
         },
         20, 120},
        {"track bar progress, labels over ticks",
         [] {
             auto* t = DesignTrackBar(40);
             t->SetShowValues(true);
             t->SetShowProgress(true);
             t->SetTickMarkSize(14);
             t->SetStep(5);
             t->SetFontColor(0xC0FF00FF);
             return t;
         },
         30, 160},
        {"track bar max below min",
         [] {
             // Maximum set below the default minimum while the value is 0, an inverted range the
             // layer must still paint the same both ways.
             auto* t = DesignTrackBar(0);
             t->SetMaximum(-10);
             return t;
         },
         60, 200},
        {"track bar too short for thumb", [] { return DesignTrackBar(50); }, 60, 20},
        {"gauge at minimum", [] { return Gauge(0); }, 40, 200},
        {"gauge at 50", [] { return Gauge(50); }, 40, 200},
        {"gauge at maximum", [] { return Gauge(100); }, 40, 200},
        {"gauge ShowValues",
         [] {
             auto* g = Gauge(65);
             g->SetShowValues(true);
             return g;
         },
         90, 250},
        {"gauge horizontal",
         [] {
             auto* g = Gauge(35);
             g->SetDirection(dHorizontal);
             g->SetShowValues(true);
             return g;
         },
         250, 50},
        {"gauge labels over ticks",
         [] {
             auto* g = Gauge(45);
             g->SetShowValues(true);
             g->SetTickMarkSize(12);
             g->SetStep(4);
             return g;
         },
         28, 150},
        {"gauge translucent",
         [] {
             auto* g = Gauge(35);
             g->SetShowValues(true);
             g->SetBackgroundColor(0x40FFFFFF);
             g->SetOutlineColor(0x900000FF);
             g->SetFontColor(0xA0008000);
             return g;
         },
         90, 250},
        {"text box", [] { return TextBox(QStringLiteral("123.45")); }, 78, 70},
        {"text box wrapped past its height",
         [] { return TextBox(QStringLiteral("a long reply that wraps over more lines than fit")); }, 60, 30},
        {"text box translucent",
         [] {
             auto* t = TextBox(QStringLiteral("7"));
             t->SetBackgroundColor(0x80FFFF00);
             t->SetOutlineColor(0x600000FF);
             return t;
         },
         50, 25},
        {"text box empty", [] { return TextBox(QString()); }, 50, 25},
        {"LED on", [] { return Led(true); }, 25, 25},
        {"LED off", [] { return Led(false); }, 25, 25},
        {"LED off 78x70", [] { return Led(false); }, 78, 70},
        {"LED translucent rim",
         [] {
             auto* l = Led(true);
             l->SetOnColor(0xC0FF8000);
             l->SetOutlineColor(0x80000080);
             return l;
         },
         31, 19},
        {"toggle on", [] { return Toggle(true); }, 78, 70},
        {"toggle off", [] { return Toggle(false); }, 50, 25},
        {"toggle caption too long",
         [] {
             auto* t = Toggle(true);
             t->SetText(QStringLiteral("Pressure relief valve"));
             return t;
         },
         50, 25},
        {"toggle translucent face",
         [] {
             auto* t = Toggle(true);
             t->SetBackgroundColor(0x80C0C0C0);
             return t;
         },
         78, 70},
    };
    return pictures;
}

// Where and how the control sits: position on the desktop, rotation in degrees, the device pixel
// ratio of the offscreen image, and whether a view paints it instead; ratio is not used on the
// view path.
struct TPlacement
{
    const char* name;
    QPointF at;
    float rotation;
    qreal ratio;
    bool view; // painted by a QGraphicsView into its window rather than by QGraphicsScene::render
};

// Tests pick rows by index: changeRepaintsLayer uses 1 and 6, neighbourGetsItsOwnPicture 0 and 6,
// and the text-box tests 0, so reordering this table changes what those tests cover.
const TPlacement Placements[] = {
    {"whole pixels", QPointF(12, 9), 0, 1, false},
    {"fractions", QPointF(12.5, 9.25), 0, 1, false},
    {"turned 90", QPointF(40, 30), 90, 1, false},
    {"turned 270 at fractions", QPointF(40.5, 30.75), 270, 1, false},
    {"turned 180", QPointF(12, 9), 180, 1, false},
    {"turned 30", QPointF(60.3, 40.6), 30, 1, false},
    {"ratio 2", QPointF(12.5, 9), 0, 2, false},
    {"ratio 2 turned 90", QPointF(40, 30), 90, 2, false},
    {"in a view", QPointF(12.5, 9), 0, 1, true},
};

// The desktop with one control on it, painted the way the window or the gallery paints it.
class TStage
{
public:
    // Each stage has its own scene holding a 420 x 420 desktop rectangle; the control becomes its
    // child, so the scene deletes both when the stage goes. Bounds are set before the rotation
    // angle.
    TStage(TDesktopItem* item, float w, float h, const TPlacement& placement)
        : FItem(item), FPlacement(placement)
    {
        FDesktop = new QGraphicsRectItem(0, 0, 420, 420);
        FDesktop->setPen(Qt::NoPen);
        FDesktop->setBrush(QColor::fromRgba(DesktopColor));
        FScene.addItem(FDesktop);
        item->setParentItem(FDesktop);
        item->SetBounds(float(placement.at.x()), float(placement.at.y()), w, h);
        item->SetRotationAngle(placement.rotation);
        // A fixed scene rect keeps the painted area the same whatever the items' bounding rects
        // are, for instance a rotated control reaching past the desktop.
        FScene.setSceneRect(0, 0, 420, 420);
    }

    // The control passed in, so changes can be applied to it after the stage is built.
    TDesktopItem* Item() { return FItem; }

    // Turns the global Bypass on for a direct paint and off for a kept one, for this paint only,
    // and resets it before returning; a false paint goes through whatever kept images earlier
    // paints left.
    QImage Paint(bool direct)
    {
        TLayerImage::Bypass = direct;
        QImage image;
        if (FPlacement.view) {
            // The view is made on the first view paint and kept, so later paints reuse it and the
            // kept images drawn for it.
            if (!FView) {
                FView = std::make_unique<QGraphicsView>(&FScene);
                FView->setFrameShape(QFrame::NoFrame);
                FView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                FView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
                FView->setAlignment(Qt::AlignLeft | Qt::AlignTop);
                FView->setRenderHint(QPainter::Antialiasing, true);
                FView->resize(420, 420);
            }
            // grab() paints the whole viewport into a pixmap; with the left-top alignment and no
            // frame or scroll bars, scene point (0, 0) lands at the image's top left.
            image = FView->grab().toImage();
        } else {
            const qreal r = FPlacement.ratio;
            // The image is 420 * r pixels a side with device pixel ratio r, so scene coordinates
            // 0..420 still cover it; at ratio 2 it is 840 x 840.
            image = QImage(QSize(420, 420) * r, QImage::Format_ARGB32_Premultiplied);
            image.setDevicePixelRatio(r);
            image.fill(Qt::white);
            QPainter painter(&image);
            painter.setRenderHint(QPainter::Antialiasing);
            // Source and target rectangles are both 0..420 in scene units, so the only scaling is
            // the one from the device pixel ratio.
            FScene.render(&painter, QRectF(0, 0, 420, 420), QRectF(0, 0, 420, 420));
        }
        // Reset here so that code run after this paint, including the next test row, starts with
        // kept images in use.
        TLayerImage::Bypass = false;
        return image;
    }

private:
    // Declared first, so it is destroyed last: the view, declared last, goes before the scene it
    // shows, and the scene then deletes the desktop rectangle and the control.
    QGraphicsScene FScene;
    // Owned by the scene once added; the stage only keeps the pointer.
    QGraphicsRectItem* FDesktop = nullptr;
    TDesktopItem* FItem;
    TPlacement FPlacement;
    std::unique_ptr<QGraphicsView> FView;
};

// Empty when equal, else where and how the two differ.
QString Difference(const QImage& a, const QImage& b)
{
    // Images of different sizes are reported without a pixel count; at ratio 2 both images are 840
    // x 840, so they still compare.
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    // Both images are converted to one format, so a view grab and an offscreen render are compared
    // as the same kind of 32-bit ARGB values.
    const QImage x = a.convertToFormat(QImage::Format_ARGB32);
    const QImage y = b.convertToFormat(QImage::Format_ARGB32);
    int count = 0;
    QString first;
    for (int row = 0; row < x.height(); ++row)
        for (int col = 0; col < x.width(); ++col)
            if (x.pixel(col, row) != y.pixel(col, row)) {
                // Every differing pixel is counted, but only the first, in row order, is
                // described, e.g. "3 pixels differ, first at (5, 7): ..." with each colour as
                // eight hex digits.
                if (count++ == 0)
                    first = QStringLiteral("(%1, %2): %3 against %4")
                                .arg(col)
                                .arg(row)
                                .arg(x.pixel(col, row), 8, 16, QLatin1Char('0'))
                                .arg(y.pixel(col, row), 8, 16, QLatin1Char('0'));
            }
    return count == 0 ? QString() : QStringLiteral("%1 pixels differ, first at %2").arg(count).arg(first);
}

// The do/while makes the macro one statement; QVERIFY2 returns from the test function on failure,
// so the remaining checks of that row do not run.
#define COMPARE_PICTURES(actual, expected)                                                         \
    do {                                                                                           \
        const QString diff = Difference(actual, expected);                                         \
        QVERIFY2(diff.isEmpty(), qPrintable(diff));                                                \
    } while (false)

// A control factory and its size, plus a change applied to the built control; the change must
// alter the direct picture, or the checks in changeRepaintsLayer and neighbourGetsItsOwnPicture
// fail.
struct TChange
{
    const char* name;
    std::function<TDesktopItem*()> make;
    float w, h;
    std::function<void(TDesktopItem*)> change;
};

// Adapts a lambda written for one control class to the TDesktopItem* signature TChange stores; the
// cast is a static_cast, so each change must be paired with a make that builds a T.
template <class T>
std::function<void(TDesktopItem*)> On(std::function<void(T*)> f)
{
    return [f](TDesktopItem* item) { f(static_cast<T*>(item)); };
}

const std::vector<TChange>& Changes()
{
    // Factories shared by many rows below; each call still builds a new control, so rows do not
    // affect each other's items.
    static const auto graph = [] { return ActiveGraph(Wave()); };
    static const auto bar = [] {
        auto* t = DesignTrackBar(40);
        t->SetShowValues(true);
        return t;
    };
    static const auto progress = [] {
        auto* t = DesignTrackBar(40);
        t->SetShowValues(true);
        t->SetShowProgress(true);
        return t;
    };
    static const auto gauge = [] {
        auto* g = Gauge(40);
        g->SetShowValues(true);
        return g;
    };
    static const auto textBox = [] { return TextBox(QStringLiteral("12.5")); };
    static const auto led = [] { return Led(true); };
    static const auto toggle = [] { return Toggle(true); };
    using G = TFMXGraph;
    using B = TFMXTrackBar;
    using L = TFMXLinearGauge;
    using X = TFMXTextBox;
    using D = TFMXLED;
    using T = TFMXToggleButton;
    // Built once, on the first call; each row names the one setting it changes, so a failure
    // points at the setting whose change the kept layer missed.
    static const std::vector<TChange> changes = {
        {"graph MarkerColor", graph, 100, 100, On<G>([](G* g) { g->SetMarkerColor(0xFF0000FF); })},
        {"graph BackgroundColor", graph, 100, 100, On<G>([](G* g) { g->SetBackgroundColor(0xFFFFFF80); })},
        {"graph OutlineColor", graph, 100, 100, On<G>([](G* g) { g->SetOutlineColor(0xFF00A000); })},
        {"graph XAxisFreq", graph, 100, 100, On<G>([](G* g) { g->SetXAxisFreq(4); })},
        {"graph YAxisFreq", graph, 100, 100, On<G>([](G* g) { g->SetYAxisFreq(64); })},
        {"graph XAxisPoints", graph, 100, 100, On<G>([](G* g) {
             g->SetXAxisPoints(64);
             g->update();
         })},
        {"graph YAxisMaximum", graph, 100, 100, On<G>([](G* g) { g->SetYAxisMaximum(400); })},
        {"graph YAxisMinimum", graph, 100, 100, On<G>([](G* g) { g->SetYAxisMinimum(60); })},
        {"graph size", graph, 100, 100, On<G>([](G* g) { g->resize(130, 90); })},
        {"graph rotation", graph, 100, 100, On<G>([](G* g) { g->SetRotationAngle(90); })},
        {"graph moved by a fraction", graph, 100, 100, On<G>([](G* g) { g->setPos(g->pos() + QPointF(0.5, 0.25)); })},
        {"graph moved by whole pixels", graph, 100, 100, On<G>([](G* g) { g->setPos(g->pos() + QPointF(7, 3)); })},
        {"graph series", graph, 100, 100, On<G>([](G* g) { g->SetGraphData(Series(32, [](int i) { return 8 * i; })); })},
        {"graph inactive", graph, 100, 100, On<G>([](G* g) { g->SetActive(false); })},
        {"track bar Step", bar, 90, 250, On<B>([](B* t) { t->SetStep(25); })},
        {"track bar Minimum", bar, 90, 250, On<B>([](B* t) { t->SetMinimum(-50); })},
        {"track bar Maximum", bar, 90, 250, On<B>([](B* t) { t->SetMaximum(200); })},
        {"track bar ValueFormat", bar, 90, 250, On<B>([](B* t) { t->SetValueFormat(QStringLiteral("%.1f")); })},
        {"track bar Font", bar, 90, 250, On<B>([](B* t) {
             QFont f = t->Font();
             f.setPixelSize(16);
             t->SetFont(f);
         })},
        {"track bar ShowValues", bar, 90, 250, On<B>([](B* t) { t->SetShowValues(false); })},
        {"track bar ShowTickMarks", bar, 90, 250, On<B>([](B* t) { t->SetShowTickMarks(false); })},
        {"track bar TickMarkSize", bar, 90, 250, On<B>([](B* t) { t->SetTickMarkSize(20); })},
        {"track bar FontColor", bar, 90, 250, On<B>([](B* t) { t->SetFontColor(0xFFC00000); })},
        {"track bar MarkerColor", bar, 90, 250, On<B>([](B* t) { t->SetMarkerColor(0xFF0000C0); })},
        {"track bar BackgroundColor", bar, 90, 250, On<B>([](B* t) { t->SetBackgroundColor(0xFFFFE0E0); })},
        {"track bar OutlineColor", bar, 90, 250, On<B>([](B* t) { t->SetOutlineColor(0xFF008000); })},
        {"track bar ThumbSize", bar, 90, 250, On<B>([](B* t) { t->SetThumbSize(50); })},
        {"track bar Direction", bar, 90, 250, On<B>([](B* t) {
             t->SetDirection(dHorizontal);
             t->update();
         })},
        {"track bar size", bar, 90, 250, On<B>([](B* t) { t->resize(70, 180); })},
        {"track bar Value", bar, 90, 250, On<B>([](B* t) { t->SetValue(80); })},
        {"track bar ShowProgress", bar, 90, 250, On<B>([](B* t) { t->SetShowProgress(true); })},
        {"track bar with progress Value", progress, 90, 250, On<B>([](B* t) { t->SetValue(90); })},
        {"track bar with progress Step", progress, 90, 250, On<B>([](B* t) { t->SetStep(10); })},
        {"track bar with progress BackgroundColor", progress, 90, 250,
         On<B>([](B* t) { t->SetBackgroundColor(0xFFE0FFE0); })},
        {"track bar rotation", bar, 90, 250, On<B>([](B* t) { t->SetRotationAngle(270); })},
        {"gauge Value", gauge, 90, 250, On<L>([](L* g) { g->SetValue(75); })},
        {"gauge Step", gauge, 90, 250, On<L>([](L* g) { g->SetStep(10); })},
        {"gauge Maximum", gauge, 90, 250, On<L>([](L* g) { g->SetMaximum(50); })},
        {"gauge OutlineColor", gauge, 90, 250, On<L>([](L* g) { g->SetOutlineColor(0xFF0000C0); })},
        {"gauge BackgroundColor", gauge, 90, 250, On<L>([](L* g) { g->SetBackgroundColor(0xFFE0E0FF); })},
        {"gauge FontColor", gauge, 90, 250, On<L>([](L* g) { g->SetFontColor(0xFF008000); })},
        {"gauge TickMarkSize", gauge, 90, 250, On<L>([](L* g) { g->SetTickMarkSize(30); })},
        {"gauge size", gauge, 90, 250, On<L>([](L* g) { g->resize(60, 200); })},
        {"gauge rotation", gauge, 90, 250, On<L>([](L* g) { g->SetRotationAngle(90); })},
        {"text box Text", textBox, 78, 70, On<X>([](X* t) { t->SetText(QStringLiteral("13.75")); })},
        {"text box BackgroundColor", textBox, 78, 70, On<X>([](X* t) { t->SetBackgroundColor(0xFFFFE0E0); })},
        {"text box OutlineColor", textBox, 78, 70, On<X>([](X* t) { t->SetOutlineColor(0xFF0000C0); })},
        {"text box FontColor", textBox, 78, 70, On<X>([](X* t) { t->SetFontColor(0xFF008000); })},
        {"text box size", textBox, 78, 70, On<X>([](X* t) { t->resize(60, 40); })},
        {"text box rotation", textBox, 78, 70, On<X>([](X* t) { t->SetRotationAngle(90); })},
        {"LED State", led, 25, 25, On<D>([](D* l) { l->SetState(false); })},
        {"LED OnColor", led, 25, 25, On<D>([](D* l) { l->SetOnColor(0xFF0000FF); })},
        {"LED OffColor", led, 25, 25, On<D>([](D* l) {
             // The state is turned off as well, so the picture shows the off look drawn with the
             // new off colour.
             l->SetState(false);
             l->SetOffColor(0xFF404040);
         })},
        {"LED BaseColor", led, 25, 25, On<D>([](D* l) { l->SetBaseColor(0xFFFFFF00); })},
        {"LED OutlineColor", led, 25, 25, On<D>([](D* l) { l->SetOutlineColor(0xFFFF00FF); })},
        {"LED size", led, 25, 25, On<D>([](D* l) { l->resize(40, 30); })},
        {"LED moved by a fraction", led, 25, 25, On<D>([](D* l) { l->setPos(l->pos() + QPointF(0.5, 0.25)); })},
        {"toggle State", toggle, 78, 70, On<T>([](T* t) { t->SetState(false); })},
        {"toggle pressed", toggle, 78, 70, On<T>([](T* t) { PressMiddle(t); })},
        {"toggle Text", toggle, 78, 70, On<T>([](T* t) { t->SetText(QStringLiteral("Fan")); })},
        {"toggle FontSize", toggle, 78, 70, On<T>([](T* t) {
             t->SetFontSize(20);
             t->update();
         })},
        {"toggle FontColor", toggle, 78, 70, On<T>([](T* t) { t->SetFontColor(0xFFC00000); })},
        {"toggle BackgroundColor", toggle, 78, 70, On<T>([](T* t) { t->SetBackgroundColor(0xFFE0E0FF); })},
        {"toggle OutlineColor", toggle, 78, 70, On<T>([](T* t) { t->SetOutlineColor(0xFF008000); })},
        {"toggle LEDOnColor", toggle, 78, 70, On<T>([](T* t) { t->SetLEDOnColor(0xFF0000FF); })},
        {"toggle LEDOffColor", toggle, 78, 70, On<T>([](T* t) {
             t->SetState(false);
             t->SetLEDOffColor(0xFF00FF00);
         })},
        {"toggle size", toggle, 78, 70, On<T>([](T* t) { t->resize(100, 50); })},
    };
    return changes;
}

} // namespace

// Each slot below is a data-driven test; QtTest runs cleanup after every row.
class TestPaintCache : public QObject
{
    Q_OBJECT
private slots:
    void keptPictureEqualsDirect_data();
    void keptPictureEqualsDirect();
    void changeRepaintsLayer_data();
    void changeRepaintsLayer();
    void flipsEqualDirect_data();
    void flipsEqualDirect();
    void returnedTextDrawsAsNew_data();
    void returnedTextDrawsAsNew();
    void neighbourGetsItsOwnPicture_data();
    void neighbourGetsItsOwnPicture();
    void textShownByAnotherBoxDrawsAsItsOwn_data();
    void textShownByAnotherBoxDrawsAsItsOwn();
    void inkRectHoldsEveryPixelNotZero_data();
    void inkRectHoldsEveryPixelNotZero();
    // Clears the global Bypass after each row, so no row starts with direct painting switched on.
    void cleanup() { TLayerImage::Bypass = false; }
};

// One row per picture and placement: 38 pictures by 9 placements gives 342 rows.
void TestPaintCache::keptPictureEqualsDirect_data()
{
    QTest::addColumn<int>("picture");
    QTest::addColumn<int>("placement");
    for (int p = 0; p < int(Pictures().size()); ++p)
        for (int q = 0; q < int(std::size(Placements)); ++q)
            QTest::addRow("%s, %s", Pictures()[size_t(p)].name, Placements[q].name) << p << q;
}

void TestPaintCache::keptPictureEqualsDirect()
{
    QFETCH(int, picture);
    QFETCH(int, placement);
    const TPicture& p = Pictures()[size_t(picture)];
    TStage stage(p.make(), p.w, p.h, Placements[placement]);
    // The direct paint runs first with Bypass on; the two kept paints that follow then start from
    // whatever kept images the direct paint left.
    const QImage direct = stage.Paint(true);
    // The first paint fills the kept image, the second copies it.
    COMPARE_PICTURES(stage.Paint(false), direct);
    COMPARE_PICTURES(stage.Paint(false), direct);
}

// Each change runs at placement 1 (fractional position) and at 6 (ratio 2).
void TestPaintCache::changeRepaintsLayer_data()
{
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("placement");
    for (int c = 0; c < int(Changes().size()); ++c) {
        QTest::addRow("%s", Changes()[size_t(c)].name) << c << 1;
        QTest::addRow("%s, ratio 2", Changes()[size_t(c)].name) << c << 6;
    }
}

// Order matters: the kept paint after the change comes before the direct one, so it has to pick up
// the change by itself rather than follow a fresh direct repaint.
void TestPaintCache::changeRepaintsLayer()
{
    QFETCH(int, change);
    QFETCH(int, placement);
    const TChange& c = Changes()[size_t(change)];
    TStage stage(c.make(), c.w, c.h, Placements[placement]);
    // The control's look before the change; the kept paint right after fills its kept image from
    // this state.
    const QImage before = stage.Paint(true);
    COMPARE_PICTURES(stage.Paint(false), before);
    c.change(stage.Item());
    const QImage kept = stage.Paint(false);
    const QImage direct = stage.Paint(true);
    // Guards the row itself: a change that left the picture as it was would pass the final
    // comparison without testing anything.
    QVERIFY2(!Difference(direct, before).isEmpty(), "the change must change the picture");
    COMPARE_PICTURES(kept, direct);
}

// Played values flip the LED and the toggle button's lamp back and forth, and text boxes show
// a new value or one seen before: every picture of the run must be the direct one.
void TestPaintCache::flipsEqualDirect_data()
{
    // kind 0 is the LED, 1 the toggle button and 2 the text box; 3 kinds by 9 placements gives 27
    // rows.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("placement");
    const char* kinds[] = {"LED", "toggle", "text box"};
    for (int k = 0; k < 3; ++k)
        for (int q = 0; q < int(std::size(Placements)); ++q)
            QTest::addRow("%s, %s", kinds[k], Placements[q].name) << k << q;
}

void TestPaintCache::flipsEqualDirect()
{
    QFETCH(int, kind);
    QFETCH(int, placement);
    // All three kinds are painted at 78 x 70, starting on, on, and with the text "0".
    TDesktopItem* item = kind == 0 ? static_cast<TDesktopItem*>(Led(true))
        : kind == 1               ? static_cast<TDesktopItem*>(Toggle(true))
                                  : static_cast<TDesktopItem*>(TextBox(QStringLiteral("0")));
    TStage stage(item, 78, 70, Placements[placement]);
    QImage previous = stage.Paint(true);
    // LED and toggle start on, so after four flips they are on again at step 5, where the new on
    // colour or the press makes a third look; steps 6 and 7 flip once more from there.
    for (int step = 1; step <= 7; ++step) {
        // Steps 1..4 flip between two looks; 5 brings a third (a held button, a new colour).
        if (kind == 0) {
            auto* led = static_cast<TFMXLED*>(item);
            if (step == 5)
                led->SetOnColor(0xFF0000FF);
            else
                led->SetState(!led->State());
        } else if (kind == 1) {
            auto* toggle = static_cast<TFMXToggleButton*>(item);
            if (step == 5)
                PressMiddle(toggle);
            else
                toggle->SetState(!toggle->State());
        } else {
            // step % 3 * 11.5 gives 11.5, 23, 0, 11.5, 23, 0, 11.5 for steps 1..7, shown as
            // "11.5", "23" and "0"; each text differs from the one before, and step 3 comes back
            // to the starting "0".
            static_cast<TFMXTextBox*>(item)->SetText(QString::number(step % 3 * 11.5));
        }
        const QImage kept = stage.Paint(false);
        const QImage direct = stage.Paint(true);
        // Every step must change the picture; otherwise a kept image that stayed stale would still
        // match.
        QVERIFY2(!Difference(direct, previous).isEmpty(), qPrintable(QStringLiteral("step %1 changes nothing").arg(step)));
        COMPARE_PICTURES(kept, direct);
        // The next step's change is checked against this step's direct picture, not against the
        // first one.
        previous = direct;
    }
}

// The text box keeps the layouts of its last few texts: one that comes back, after others, a
// new font size or a new width, must be drawn as a box that shows it for the first time.
void TestPaintCache::returnedTextDrawsAsNew_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<float>("fontSize");
    QTest::addColumn<float>("width");
    // "12.5" is laid out, then "13", then "12.5" again.
    const QStringList cycle = {QStringLiteral("12.5"), QStringLiteral("13"), QStringLiteral("12.5")};
    QTest::newRow("back after one") << cycle << 14.0f << 78.0f;
    // Seven texts, with "a" returning after five others.
    QTest::newRow("back after more than are kept")
        << QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d"),
                       QStringLiteral("e"), QStringLiteral("f"), QStringLiteral("a")}
        << 14.0f << 78.0f;
    QTest::newRow("empty and back") << QStringList{QStringLiteral("on"), QString(), QStringLiteral("on")} << 14.0f
                                    << 78.0f;
    QTest::newRow("new font size") << cycle << 20.0f << 78.0f;
    QTest::newRow("new width, wraps") << QStringList{QStringLiteral("pump one running"), QStringLiteral("x"),
                                                     QStringLiteral("pump one running")}
                                      << 14.0f << 40.0f;
}

void TestPaintCache::returnedTextDrawsAsNew()
{
    QFETCH(QStringList, texts);
    QFETCH(float, fontSize);
    QFETCH(float, width);
    const TPlacement& at = Placements[0];
    // The box is built with the first text, which the loop sets again before the first paint.
    auto* box = TextBox(texts.first());
    TStage stage(box, 78, 70, at);
    for (const QString& text : texts) {
        box->SetText(text);
        // Only kept paints here, so every text in the list is laid out and kept before the
        // settings change.
        stage.Paint(false);
    }
    // The size and width change after the texts were laid out at the old ones.
    box->SetFontSize(fontSize);
    // Only the width changes; the height stays 70 in both boxes.
    box->resize(width, 70);
    box->update();
    // A box that never showed the earlier texts, built with the final text, font size and width;
    // its kept paint is the picture the returning text must match.
    auto* fresh = TextBox(texts.last());
    fresh->SetFontSize(fontSize);
    TStage first(fresh, width, 70, at);
    COMPARE_PICTURES(stage.Paint(false), first.Paint(false));
}

// Two controls, the second differing from the first in one setting: the second must not be
// given the first's kept image, and the first's must stay its own.
void TestPaintCache::neighbourGetsItsOwnPicture_data()
{
    // Rows at placement 0 (whole pixels) and at 6 (ratio 2).
    QTest::addColumn<int>("change");
    QTest::addColumn<int>("placement");
    for (int c = 0; c < int(Changes().size()); ++c) {
        QTest::addRow("%s", Changes()[size_t(c)].name) << c << 0;
        QTest::addRow("%s, ratio 2", Changes()[size_t(c)].name) << c << 6;
    }
}

// Three stages, each in its own scene, live at once; the first fills its kept image, the neighbour
// differs in one setting, and the third matches the first again.
void TestPaintCache::neighbourGetsItsOwnPicture()
{
    QFETCH(int, change);
    QFETCH(int, placement);
    const TChange& c = Changes()[size_t(change)];
    TStage first(c.make(), c.w, c.h, Placements[placement]);
    const QImage firstDirect = first.Paint(true);
    // After this the first control's kept image exists and can be found by any equal control.
    COMPARE_PICTURES(first.Paint(false), firstDirect);

    TStage neighbour(c.make(), c.w, c.h, Placements[placement]);
    // The change is applied before the neighbour's first paint, so any kept image it gets can only
    // come from what it shares with the first.
    c.change(neighbour.Item());
    const QImage kept = neighbour.Paint(false);
    const QImage direct = neighbour.Paint(true);
    QVERIFY2(!Difference(direct, firstDirect).isEmpty(), "the change must change the picture");
    COMPARE_PICTURES(kept, direct);
    // A third like the first, after both: the first's look again.
    TStage third(c.make(), c.w, c.h, Placements[placement]);
    // The third is never painted directly: its kept paint must equal the first's direct picture,
    // so the first's kept image has to stay as the first drew it.
    COMPARE_PICTURES(third.Paint(false), firstDirect);
}

// Text boxes showing the same text share its layout. A box whose text another box shows at
// another font size or width draws it as it does once that other box is gone.
void TestPaintCache::textShownByAnotherBoxDrawsAsItsOwn_data()
{
    // Font size and width of the other box; the box under test is always 78 wide at its default
    // font size.
    QTest::addColumn<float>("otherFontSize");
    QTest::addColumn<float>("otherWidth");
    // The other box at the width of the box under test.
    QTest::newRow("the same box") << 14.0f << 78.0f;
    QTest::newRow("another font size") << 20.0f << 78.0f;
    QTest::newRow("another width, wraps elsewhere") << 14.0f << 50.0f;
}

// The other box lays the text out first; the box under test paints it while the other still
// exists, then after the other is gone it shows other texts and comes back, and must draw as it
// did beside the other.
void TestPaintCache::textShownByAnotherBoxDrawsAsItsOwn()
{
    QFETCH(float, otherFontSize);
    QFETCH(float, otherWidth);
    const QString text = QStringLiteral("pump 2 running");
    // Held in a unique_ptr so the whole stage, and with it the other box, can be destroyed halfway
    // through the test.
    auto other = std::make_unique<TStage>(TextBox(text), otherWidth, 70, Placements[0]);
    static_cast<TFMXTextBox*>(other->Item())->SetFontSize(otherFontSize);
    other->Paint(false);
    TStage box(TextBox(text), 78, 70, Placements[0]);
    // The reference: the text as the box under test drew it while the other box was still showing
    // it.
    const QImage beside = box.Paint(false);
    // Destroying the stage destroys its scene, which deletes the other text box.
    other.reset();
    // A new text and back: the box lays it out again, now with no other box showing it.
    auto* t = static_cast<TFMXTextBox*>(box.Item());
    t->SetText(QStringLiteral("a"));
    // "a" is set without a paint; only "b" to "e" are painted, so these texts are laid out and
    // kept in turn before the original text returns.
    for (const char* step : {"b", "c", "d", "e"}) {
        t->SetText(QString::fromLatin1(step));
        box.Paint(false);
    }
    t->SetText(text);
    COMPARE_PICTURES(box.Paint(false), beside);
}

// A kept layer is copied only inside its ink: every pixel outside must be all zero (blending it
// leaves the target as it is), including a transparent pixel that still carries colour, which
// source-over adds to the target.
void TestPaintCache::inkRectHoldsEveryPixelNotZero_data()
{
    // Where to write, the raw 32-bit value written at each of those points, and the rectangle
    // InkRect must return.
    QTest::addColumn<QList<QPoint>>("marks");
    QTest::addColumn<QRgb>("mark");
    QTest::addColumn<QRect>("ink");
    // No pixel set: the expected result is an empty QRect.
    QTest::newRow("blank") << QList<QPoint>{} << QRgb(0xFF000000) << QRect();
    QTest::newRow("one pixel inside") << QList<QPoint>{{7, 3}} << QRgb(0x80402010) << QRect(7, 3, 1, 1);
    // Marks at opposite corners give the whole 20 x 10 image.
    QTest::newRow("corners") << QList<QPoint>{{0, 0}, {19, 9}} << QRgb(0xFF000000) << QRect(0, 0, 20, 10);
    // Two marks in the last column, rows 0 and 4, give a rectangle one column wide and five rows
    // tall.
    QTest::newRow("last column, first row") << QList<QPoint>{{19, 0}, {19, 4}} << QRgb(0x01010101)
                                            << QRect(19, 0, 1, 5);
    // Marks at (2, 8) and (11, 6) give columns 2..11 and rows 6..8, so QRect(2, 6, 10, 3); the
    // mark still counts as not zero.
    QTest::newRow("colour without alpha") << QList<QPoint>{{2, 8}, {11, 6}} << QRgb(0x00100000) << QRect(2, 6, 10, 3);
}

void TestPaintCache::inkRectHoldsEveryPixelNotZero()
{
    QFETCH(QList<QPoint>, marks);
    QFETCH(QRgb, mark);
    QFETCH(QRect, ink);
    // A 20 x 10 image filled with zero, so every pixel not marked is all zero.
    QImage image(20, 10, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    for (const QPoint& p : marks)
        reinterpret_cast<QRgb*>(image.scanLine(p.y()))[p.x()] = mark;
    // The expected rectangle is the bounding box of all marks, with width and height counting both
    // end pixels.
    QCOMPARE(TLayerImage::InkRect(image), ink);
}

// QTEST_MAIN creates the application object that the scenes, views and sent mouse events need, and
// runs every test row.
QTEST_MAIN(TestPaintCache)
#include "tst_paintcache.moc"
