// With parts on (TDesktopItem::PartialRepaints; the window keeps them off, whole repaints
// measured cheaper there), a new value repaints only the part of a control that shows it (the
// gauge's level end, the track bar's thumb and progress edge, the text box's old and new text,
// the toggle button's lamp). Every pixel that the change alters must lie inside what the scene
// was asked to repaint, or the window would keep stale pixels; and the part must be smaller
// than the control, or nothing was saved. Turned by other than a right angle, a control
// repaints whole (a slanted edge's antialiased pixels depend on the whole edge).

#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "ControlTestKit.h"

#include <QGraphicsView>
#include <QPaintEvent>
#include <QTest>
#include <functional>

namespace {

struct TCase
{
    const char* name;
    std::function<TDesktopItem*()> make;
    float w, h;
    std::function<void(TDesktopItem*)> change;
    enum { Part, Whole, Either } asks; // less than the whole control, all of it, or either
};

template <class T>
std::function<void(TDesktopItem*)> On(std::function<void(T*)> f)
{
    return [f](TDesktopItem* item) { f(static_cast<T*>(item)); };
}

TFMXTrackBar* Bar(float value, bool progress, TFMXTrackBarDirection direction = dVertical)
{
    auto* t = new TFMXTrackBar;
    t->SetThumbSize(25);
    t->SetTickMarkSize(5);
    t->SetMarkerColor(0xFF000000);
    t->SetBackgroundColor(0xFFFFFFFF);
    t->SetShowValues(true);
    t->SetShowProgress(progress);
    t->SetDirection(direction);
    t->SetValue(value);
    return t;
}

TFMXLinearGauge* Gauge(float value, TFMXTrackBarDirection direction = dVertical)
{
    auto* g = new TFMXLinearGauge;
    g->SetTickMarkSize(5);
    g->SetBackgroundColor(0xFFFFFFFF);
    g->SetShowValues(true);
    g->SetDirection(direction);
    g->SetValue(value);
    return g;
}

TFMXToggleButton* Toggle(bool state)
{
    auto* t = new TFMXToggleButton;
    t->SetBackgroundColor(0xFFAAAAAA);
    t->SetText(QStringLiteral("Toggle"));
    t->SetFontSize(14);
    t->SetActive(true);
    t->SetState(state);
    return t;
}

const std::vector<TCase>& Cases()
{
    using B = TFMXTrackBar;
    using L = TFMXLinearGauge;
    using X = TFMXTextBox;
    using T = TFMXToggleButton;
    static const std::vector<TCase> cases = {
        {"gauge up", [] { return Gauge(40); }, 60, 200, On<L>([](L* g) { g->SetValue(75); }), TCase::Part},
        {"gauge down to the minimum", [] { return Gauge(40); }, 60, 200, On<L>([](L* g) { g->SetValue(0); }), TCase::Part},
        {"gauge horizontal", [] { return Gauge(35, dHorizontal); }, 200, 50, On<L>([](L* g) { g->SetValue(90); }), TCase::Part},
        {"gauge turned the other way since its last paint", [] { return Gauge(40); }, 120, 120,
         On<L>([](L* g) {
             g->SetDirection(dHorizontal);
             g->SetValue(60);
         }),
         TCase::Whole},
        {"track bar", [] { return Bar(40, false); }, 60, 200, On<B>([](B* t) { t->SetValue(80); }), TCase::Part},
        {"track bar with progress up", [] { return Bar(40, true); }, 60, 200, On<B>([](B* t) { t->SetValue(90); }), TCase::Part},
        {"track bar with progress down", [] { return Bar(90, true); }, 60, 200, On<B>([](B* t) { t->SetValue(60); }), TCase::Part},
        {"track bar with progress, horizontal", [] { return Bar(40, true, dHorizontal); }, 250, 60,
         On<B>([](B* t) { t->SetValue(55); }), TCase::Part},
        {"track bar with progress, no thumb", [] {
             auto* t = Bar(40, true);
             t->SetShowThumb(false);
             return t;
         }, 60, 200, On<B>([](B* t) { t->SetValue(41); }), TCase::Part},
        {"text box longer", [] { return TextBox(QStringLiteral("12")); }, 120, 60,
         On<X>([](X* t) { t->SetText(QStringLiteral("12345")); }), TCase::Part},
        {"text box shorter", [] { return TextBox(QStringLiteral("123456789")); }, 120, 60,
         On<X>([](X* t) { t->SetText(QStringLiteral("7")); }), TCase::Part},
        {"text box wrapped", [] { return TextBox(QStringLiteral("1")); }, 120, 60,
         On<X>([](X* t) { t->SetText(QStringLiteral("a long text that wraps over lines")); }), TCase::Either},
        {"text box emptied", [] { return TextBox(QStringLiteral("W")); }, 120, 60,
         On<X>([](X* t) { t->SetText(QString()); }), TCase::Part},
        {"text box filled", [] { return TextBox(QString()); }, 120, 60,
         On<X>([](X* t) { t->SetText(QStringLiteral("Wj")); }), TCase::Part},
        {"text box, larger font since its last paint", [] { return TextBox(QStringLiteral("88")); }, 120, 60,
         On<X>([](X* t) {
             t->SetFontSize(30);
             t->SetText(QStringLiteral("89"));
         }),
         TCase::Part},
        {"toggle lamp on", [] { return Toggle(false); }, 120, 60, On<T>([](T* t) { t->SetState(true); }), TCase::Part},
        {"toggle lamp off", [] { return Toggle(true); }, 120, 60, On<T>([](T* t) { t->SetState(false); }), TCase::Part},
    };
    return cases;
}

struct TPlacement
{
    const char* name;
    QPointF at;
    float rotation;
};

const TPlacement Placements[] = {
    {"whole pixels", QPointF(20, 15), 0},
    {"fractions", QPointF(20.5, 15.25), 0},
    {"turned 90", QPointF(90, 80), 90},
    {"turned 30", QPointF(90.3, 80.6), 30},
};

// What the window's view repaints: the regions of its viewport's paint events.
class TPaintRecorder : public QObject
{
public:
    QRegion region;
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

QImage Render(QGraphicsScene& scene)
{
    QImage image(420, 420, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(0, 0, 420, 420), QRectF(0, 0, 420, 420));
    return image;
}

} // namespace

class TestPartialRepaint : public QObject
{
    Q_OBJECT
private slots:
    // The window repaints whole controls (cheaper there); what is checked here is that the
    // parts each kind names are right, for whoever turns parts on.
    void initTestCase() { TDesktopItem::PartialRepaints = true; }
    void changedPixelsLieInTheRepaintedPart_data();
    void changedPixelsLieInTheRepaintedPart();
    void equalValueRepaintsNothing();
};

void TestPartialRepaint::changedPixelsLieInTheRepaintedPart_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("placement");
    for (int c = 0; c < int(Cases().size()); ++c)
        for (int p = 0; p < int(std::size(Placements)); ++p)
            QTest::addRow("%s, %s", Cases()[size_t(c)].name, Placements[p].name) << c << p;
}

void TestPartialRepaint::changedPixelsLieInTheRepaintedPart()
{
    QFETCH(int, index);
    QFETCH(int, placement);
    const TCase& c = Cases()[size_t(index)];
    const TPlacement& at = Placements[placement];
    TDesktopItem* item = c.make();
    TControlScene stage(item, c.w, c.h, at.at);
    item->SetRotationAngle(at.rotation);
    QGraphicsScene& scene = stage.Scene();
    scene.setSceneRect(0, 0, 420, 420);
    // The scene shown in a view the way the window shows it, unscaled at its top left: view
    // and scene coordinates agree.
    QGraphicsView view(&scene);
    view.setFrameShape(QFrame::NoFrame);
    view.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view.setRenderHint(QPainter::Antialiasing, true);
    view.setViewportUpdateMode(QGraphicsView::MinimalViewportUpdate);
    view.resize(420, 420);
    TPaintRecorder recorder;
    view.viewport()->installEventFilter(&recorder);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTRY_VERIFY(!recorder.region.isEmpty());
    const QImage before = Render(scene);
    // The window's activation leaves a repaint of the whole item pending until its next
    // update: let that one pass first.
    recorder.region = QRegion();
    item->update();
    QTRY_VERIFY(!recorder.region.isEmpty());
    recorder.region = QRegion();

    c.change(item);
    QTRY_VERIFY(!recorder.region.isEmpty());
    const QRegion repainted = recorder.region;
    const QImage after = Render(scene);

    int changed = 0;
    for (int y = 0; y < after.height(); ++y)
        for (int x = 0; x < after.width(); ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            ++changed;
            QVERIFY2(repainted.contains(QPoint(x, y)), qPrintable(QStringLiteral("pixel (%1, %2) changed outside the repainted part").arg(x).arg(y)));
        }
    QVERIFY2(changed > 0, "the change must change the picture");
    const QRectF asked = repainted.boundingRect();
    const QRectF whole = item->sceneBoundingRect();
    // Turned by other than a right angle, a control repaints whole.
    const bool square = int(at.rotation) % 90 == 0;
    if (c.asks == TCase::Part && square)
        QVERIFY2(asked.width() * asked.height() < 0.8 * whole.width() * whole.height(),
                 "a value change repaints a part of the control");
    else if (c.asks == TCase::Whole || !square)
        QVERIFY(asked.contains(whole));
}

void TestPartialRepaint::equalValueRepaintsNothing()
{
    TFMXLinearGauge* gauge = Gauge(40);
    TControlScene stage(gauge, 60, 200);
    TFMXTextBox* box = TextBox(QStringLiteral("12"));
    stage.Scene().addItem(box);
    TFMXToggleButton* toggle = Toggle(true);
    stage.Scene().addItem(toggle);
    TFMXTrackBar* bar = Bar(40, true);
    stage.Scene().addItem(bar);
    Render(stage.Scene());
    const int requests = gauge->RepaintRequests() + box->RepaintRequests() + toggle->RepaintRequests()
        + bar->RepaintRequests();
    gauge->SetValue(40);
    box->SetText(QStringLiteral("12"));
    toggle->SetState(true);
    bar->SetValue(40);
    QCOMPARE(gauge->RepaintRequests() + box->RepaintRequests() + toggle->RepaintRequests() + bar->RepaintRequests(),
             requests);
    // A value that does change asks once.
    gauge->SetValue(41);
    box->SetText(QStringLiteral("13"));
    toggle->SetState(false);
    bar->SetValue(41);
    QCOMPARE(gauge->RepaintRequests() + box->RepaintRequests() + toggle->RepaintRequests() + bar->RepaintRequests(),
             requests + 4);
}

QTEST_MAIN(TestPartialRepaint)
#include "tst_partialrepaint.moc"
