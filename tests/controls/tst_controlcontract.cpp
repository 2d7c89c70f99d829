// The contract the instrument controls share: reference text, defaults, and the setter rule
// (an equal value does nothing; a different one is stored and repaints only when the picture
// depends on it), with the colour rules of the lamps and the held push button.

#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "controls/TextLabel.h"
#include "ControlTestKit.h"
#include "core/ColourMath.h"

#include <QRandomGenerator>
#include <QTest>
#include <memory>

using TMaker = std::function<TFMXControl*()>;
// QFETCH and addColumn need the column type registered with the meta-type system, so factories can
// travel as test data.
Q_DECLARE_METATYPE(TMaker)

namespace {

// Each call of the returned factory builds a fresh heap object. Every row therefore gets its own
// control, owned by whoever calls the factory.
template <class T>
TMaker Make()
{
    return [] { return new T; };
}

// Applies one setter by name to a control of any kind, so one table covers them all.
using TSetter = std::function<void(TFMXControl*)>;
// One row of the setter table. Repaints says whether the changed value must add exactly one
// repaint request (true) or none (false).
struct TSetterCase
{
    const char* name;
    TMaker make;
    TSetter set; // writes a value different from the default
    bool repaints;
};

// Binds a member setter and a value into a call that works on any TFMXControl. std::decay_t strips
// const and reference, so a setter taking const QString& keeps its own copy of the string inside
// the closure. The static_cast relies on each row pairing the setter with a maker of that class or
// a subclass.
template <class T, class V>
TSetter Set(void (T::*setter)(V), std::decay_t<V> value)
{
    return [=](TFMXControl* c) { (static_cast<T*>(c)->*setter)(value); };
}

} // namespace
// Registers TSetter so it can be a QTest column, as TMaker is.
Q_DECLARE_METATYPE(TSetter)

class TestControlContract : public QObject
{
    Q_OBJECT
private slots:
    void varRef_data();
    void varRef();
    void defaults();
    void setterRule_data();
    void setterRule();
    void ledColours();
    void toggleLampColours();
    void pushButtonStateWhileHeld();
    void labelNeverInterpretsMarkup();
    void rotationKeepsPlaceAndSize();
    void hitTestOffPassesClicksThrough();
    void degenerateSizesPaint_data();
    void degenerateSizesPaint();
    void randomSettingsPaintAndDrag();
};

// The expected reference is the VarID character followed by VarNum, and for indexed kinds a dot
// and VarIndex unless the index is 255. For example, 0x56 ('V'), 3 and index 2 give "V3.2", while
// index 255 gives just "V3". A space VarID (0x20) means unbound and gives an empty string. A digit
// VarID (0x31) still prints, so 0x31 with 255 gives "1255".
void TestControlContract::varRef_data()
{
    QTest::addColumn<TMaker>("make");
    QTest::addColumn<int>("varID");
    QTest::addColumn<int>("varNum");
    QTest::addColumn<int>("varIndex");
    QTest::addColumn<QString>("ref");
    const std::pair<const char*, TMaker> indexed[] = {
        {"LED", Make<TFMXLED>()}, {"button", Make<TFMXButton>()}, {"toggle", Make<TFMXToggleButton>()}};
    for (const auto& [name, make] : indexed) {
        QTest::addRow("%s V3", name) << make << 0x56 << 3 << 255 << "V3";
        QTest::addRow("%s V3.2", name) << make << 0x56 << 3 << 2 << "V3.2";
        // Index 0 is not treated like 255: it is written out, giving "U10.0".
        QTest::addRow("%s index 0", name) << make << 0x55 << 10 << 0 << "U10.0";
        QTest::addRow("%s unbound", name) << make << 0x20 << 3 << 2 << "";
        QTest::addRow("%s not a letter", name) << make << 0x31 << 255 << 255 << "1255";
    }
    const std::pair<const char*, TMaker> plain[] = {{"track bar", Make<TFMXTrackBar>()},
                                                    {"text box", Make<TFMXTextBox>()},
                                                    {"gauge", Make<TFMXLinearGauge>()},
                                                    {"graph", Make<TFMXGraph>()}};
    // Plain kinds have no index, so "V3" is expected even though the row's index is 2.
    for (const auto& [name, make] : plain) {
        QTest::addRow("%s V3", name) << make << 0x56 << 3 << 2 << "V3";
        QTest::addRow("%s unbound", name) << make << 0x20 << 3 << 255 << "";
    }
}

// No scene is involved, so unique_ptr owns the control. The index is set only when the control
// casts to TFMXIndexedControl, which makes the index column ignored for the plain kinds.
void TestControlContract::varRef()
{
    QFETCH(TMaker, make);
    QFETCH(int, varID);
    QFETCH(int, varNum);
    QFETCH(int, varIndex);
    QFETCH(QString, ref);
    std::unique_ptr<TFMXControl> control(make());
    control->SetVarID(quint8(varID));
    control->SetVarNum(quint8(varNum));
    if (auto* indexed = qobject_cast<TFMXIndexedControl*>(control.get()))
        indexed->SetVarIndex(quint8(varIndex));
    QCOMPARE(control->VarRef(), ref);
}

void TestControlContract::defaults()
{
    TFMXLED led;
    QCOMPARE(led.size(), QSizeF(25, 25));
    QCOMPARE(led.BaseColor(), 0x00000000u);
    QCOMPARE(led.OnColor(), 0xFFFF0000u);
    QCOMPARE(led.OffColor(), 0x4F981B1Bu);
    QCOMPARE(led.State(), false);
    QCOMPARE(led.VarID(), quint8(0));
    QCOMPARE(led.VarIndex(), quint8(0));
    QCOMPARE(led.MsgNum(), 0);
    // VarID 0 is not handled like the space: the expected text is a NUL character followed by
    // VarNum 0 and index 0.
    QCOMPARE(led.VarRef(), QStringLiteral("\u0000" "0.0"));

    TFMXButton button;
    QCOMPARE(button.size(), QSizeF(50, 25));
    QCOMPARE(button.BackgroundColor(), 0xFF808080u);
    QCOMPARE(button.FontSize(), 0.0f);
    QCOMPARE(button.BeingUsed(), false);

    TFMXToggleButton toggle;
    QCOMPARE(toggle.size(), QSizeF(50, 25));
    QCOMPARE(toggle.LEDBaseColor(), 0xFFFF0000u);
    QCOMPARE(toggle.LEDOnColor(), 0xFFFF0000u);
    QCOMPARE(toggle.LEDOffColor(), 0x4F981B1Bu);
    QCOMPARE(toggle.Active(), false);

    TFMXTextBox box;
    QCOMPARE(box.size(), QSizeF(50, 25));
    QCOMPARE(box.UpdateInterval(), 0.0f);

    TFMXTrackBar bar;
    QCOMPARE(bar.size(), QSizeF(90, 250));
    QCOMPARE(bar.ThumbSize(), 35.0f);
    QCOMPARE(bar.Maximum(), 100.0f);
    QCOMPARE(bar.Step(), 20.0f);
    QCOMPARE(bar.ValueFormat(), QStringLiteral("%g"));
    QCOMPARE(bar.TickMarkSize(), 15.0f);
    QCOMPARE(bar.MarkerColor(), 0x00000000u);
    QCOMPARE(bar.Direction(), dVertical);
    QCOMPARE(bar.CanFocus(), false);

    TFMXLinearGauge gauge;
    QCOMPARE(gauge.size(), QSizeF(90, 250));
    QCOMPARE(gauge.MarkerColor(), 0xFF000000u);
    QCOMPARE(gauge.BeingUsed(), false);

    TFMXGraph graph;
    QCOMPARE(graph.YAxisFreq(), 32.0f);
    QCOMPARE(graph.XAxisFreq(), 10.0f);
    QCOMPARE(graph.XAxisPoints(), 0.0f);
    // Every one of the MaxPoints stored points starts at zero.
    for (int i = 0; i < TFMXGraph::MaxPoints; ++i)
        QCOMPARE(graph.Point(i), quint16(0));
}

void TestControlContract::setterRule_data()
{
    QTest::addColumn<TMaker>("make");
    QTest::addColumn<TSetter>("set");
    QTest::addColumn<bool>("repaints");
    const TSetterCase cases[] = {
        {"LED OutlineColor", Make<TFMXLED>(), Set(&TFMXLED::SetOutlineColor, 0xFF0000FFu), true},
        {"LED State", Make<TFMXLED>(), Set(&TFMXLED::SetState, true), true},
        {"LED OffColor", Make<TFMXLED>(), Set(&TFMXLED::SetOffColor, 0xFF00FF00u), true},
        {"LED VarIndex", Make<TFMXLED>(), Set(&TFMXIndexedControl::SetVarIndex, quint8(3)), false},
        {"LED Updateinterval", Make<TFMXLED>(), Set(&TFMXIndexedControl::SetUpdateinterval, 2.0f), false},
        {"button State", Make<TFMXButton>(), Set(&TFMXButton::SetState, true), true},
        {"button Text", Make<TFMXButton>(), Set(&TFMXButton::SetText, QStringLiteral("Go")), true},
        {"button FontColor", Make<TFMXButton>(), Set(&TFMXButton::SetFontColor, 0xFFFFFFFFu), true},
        {"button FontSize", Make<TFMXButton>(), Set(&TFMXButton::SetFontSize, 14.0f), false},
        {"button VarID", Make<TFMXButton>(), Set(&TFMXControl::SetVarID, quint8(0x55)), false},
        {"button MsgNum", Make<TFMXButton>(), Set(&TFMXControl::SetMsgNum, 7), false},
        {"toggle Active", Make<TFMXToggleButton>(), Set(&TFMXToggleButton::SetActive, true), true},
        {"toggle State", Make<TFMXToggleButton>(), Set(&TFMXToggleButton::SetState, true), true},
        {"toggle FontSize", Make<TFMXToggleButton>(), Set(&TFMXToggleButton::SetFontSize, 14.0f), false},
        {"text box Text", Make<TFMXTextBox>(), Set(&TFMXTextBox::SetText, QStringLiteral("12")), true},
        {"text box FontSize", Make<TFMXTextBox>(), Set(&TFMXTextBox::SetFontSize, 14.0f), false},
        {"text box UpdateInterval", Make<TFMXTextBox>(), Set(&TFMXTextBox::SetUpdateInterval, 1.0f), false},
        {"track bar Direction", Make<TFMXTrackBar>(), Set(&TFMXScaleControl::SetDirection, dHorizontal), false},
        {"track bar VarUpdateType", Make<TFMXTrackBar>(), Set(&TFMXTrackBar::SetVarUpdateType, quint8(1)), false},
        {"track bar ThumbSize", Make<TFMXTrackBar>(), Set(&TFMXTrackBar::SetThumbSize, 25.0f), true},
        {"track bar SliderLocked", Make<TFMXTrackBar>(), Set(&TFMXTrackBar::SetSliderLocked, true), true},
        {"track bar TickMarkColor", Make<TFMXTrackBar>(), Set(&TFMXTrackBar::SetTickMarkColor, 0xFF00FF00u), true},
        {"track bar ValueFormat", Make<TFMXTrackBar>(), Set(&TFMXScaleControl::SetValueFormat, QStringLiteral("%.1f")), true},
        {"gauge SnapMargin", Make<TFMXLinearGauge>(), Set(&TFMXScaleControl::SetSnapMargin, 3.0f), true},
        {"gauge ShowInnerBorder", Make<TFMXLinearGauge>(), Set(&TFMXScaleControl::SetShowInnerBorder, true), true},
        {"gauge UpdateInterval", Make<TFMXLinearGauge>(), Set(&TFMXScaleControl::SetUpdateInterval, 1.0f), false},
        {"graph XAxisPoints", Make<TFMXGraph>(), Set(&TFMXGraph::SetXAxisPoints, 32.0f), false},
        {"graph YAxisMaximum", Make<TFMXGraph>(), Set(&TFMXGraph::SetYAxisMaximum, 255.0f), true},
        {"graph Active", Make<TFMXGraph>(), Set(&TFMXGraph::SetActive, true), true},
        {"graph MarkerColor", Make<TFMXGraph>(), Set(&TFMXGraph::SetMarkerColor, 0xFF000000u), true},
    };
    for (const auto& c : cases)
        QTest::newRow(c.name) << c.make << c.set << c.repaints;
}

// The count is read after construction, so only the setter calls are measured. The first write
// must add exactly one request or none, as the row says. An identical second write must add
// nothing, so each setter compares with its stored value before storing or repainting.
void TestControlContract::setterRule()
{
    QFETCH(TMaker, make);
    QFETCH(TSetter, set);
    QFETCH(bool, repaints);
    std::unique_ptr<TFMXControl> control(make());
    const int before = control->RepaintRequests();
    set(control.get());
    QCOMPARE(control->RepaintRequests(), before + (repaints ? 1 : 0));
    // The same value again does nothing at all.
    set(control.get());
    QCOMPARE(control->RepaintRequests(), before + (repaints ? 1 : 0));
}

// On the lamp, the base colour and the on colour mirror each other, while the off colour is only
// ever written directly. Each real change adds one repaint.
void TestControlContract::ledColours()
{
    TFMXLED led;
    int repaints = led.RepaintRequests();
    led.SetBaseColor(0xFFFF0000);
    QCOMPARE(led.OnColor(), 0xFFFF0000u);
    QCOMPARE(led.OffColor(), 0x4F981B1Bu);
    QCOMPARE(led.RepaintRequests(), ++repaints);

    led.SetOnColor(0xFF00FF00);
    QCOMPARE(led.BaseColor(), 0xFF00FF00u);
    QCOMPARE(led.OffColor(), 0x4F981B1Bu); // OnColor leaves the dark colour alone
    QCOMPARE(led.RepaintRequests(), ++repaints);

    // Writing the stored base colour again does nothing, even though OffColor no longer
    // matches it.
    led.SetOffColor(0xFF123456);
    // Re-read after SetOffColor so that only the following SetBaseColor is measured. 0xFF00FF00 is
    // already the base colour, so nothing changes, not even OffColor.
    repaints = led.RepaintRequests();
    led.SetBaseColor(0xFF00FF00);
    QCOMPARE(led.OffColor(), 0xFF123456u);
    QCOMPARE(led.RepaintRequests(), repaints);
}

// Unlike the lamp, the toggle derives its off colour from the base colour through DimmedColor. A
// later SetLEDOnColor changes the base colour but keeps the off colour dimmed from the old base,
// 0xFF808080.
void TestControlContract::toggleLampColours()
{
    TFMXToggleButton toggle;
    toggle.SetLEDBaseColor(0xFF808080);
    QCOMPARE(toggle.LEDOnColor(), 0xFF808080u);
    QCOMPARE(toggle.LEDOffColor(), DimmedColor(0xFF808080u));
    toggle.SetLEDOnColor(0xFF0000FF);
    QCOMPARE(toggle.LEDBaseColor(), 0xFF0000FFu);
    QCOMPARE(toggle.LEDOffColor(), DimmedColor(0xFF808080u));
}

// While the face is held, a written state is stored without repainting. The release repaints at
// least once, which is checked with a greater-than and not an exact count. Once idle, a change
// from false to true adds exactly one request.
void TestControlContract::pushButtonStateWhileHeld()
{
    auto* button = new TFMXButton;
    TControlScene scene(button, 50, 25);
    scene.Press(QPointF(10, 10));
    QVERIFY(button->BeingUsed());
    const int held = button->RepaintRequests();
    button->SetState(false); // a read-back value while held: stored, not shown
    QCOMPARE(button->State(), false);
    QCOMPARE(button->RepaintRequests(), held);
    scene.Release(QPointF(10, 10));
    QVERIFY(button->RepaintRequests() > held);

    const int idle = button->RepaintRequests();
    button->SetState(true);
    QCOMPARE(button->RepaintRequests(), idle + 1);
}

void TestControlContract::labelNeverInterpretsMarkup()
{
    auto* label = new TTextLabel;
    TControlScene scene(label, 200, 30);
    label->SetFontSize(20);
    label->SetTextColor(0xFF000000);
    label->SetText(QStringLiteral("<b></b>"));
    // As plain text the seven characters show; as markup nothing would.
    const QImage image = scene.Render(QSize(200, 30));
    // Counts pixels darker than mid-grey over the whole 200 x 30 image. More than 20 means glyphs
    // were drawn, and an empty render would give none.
    int dark = 0;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 30; ++y)
            dark += qGray(image.pixel(x, y)) < 128;
    QVERIFY2(dark > 20, "the tags were not drawn as text");
}

void TestControlContract::rotationKeepsPlaceAndSize()
{
    auto* led = new TFMXLED;
    TControlScene scene(led, 40, 20, QPointF(100, 50));
    // Turning by 90 degrees must leave pos and size untouched and change only how the item maps to
    // the scene.
    led->SetRotationAngle(90);
    QCOMPARE(led->pos(), QPointF(100, 50));
    QCOMPARE(led->size(), QSizeF(40, 20));
    // Turned about its centre (120, 60): it now spans x 110..130 and y 40..80.
    const QRectF turned = led->mapRectToScene(led->rect());
    QCOMPARE(turned.center(), QPointF(120, 60));
    QVERIFY(qAbs(turned.width() - 20) < 1e-6);
    QVERIFY(qAbs(turned.height() - 40) < 1e-6);
    // A resize keeps the centre as the pivot.
    led->resize(60, 20);
    // pos stays at (100, 50) and the width grows to 60, so the centre moves to (100 + 30, 50 + 10)
    // = (130, 60). The pivot follows the new centre rather than staying at (120, 60).
    QCOMPARE(led->mapRectToScene(led->rect()).center(), QPointF(130, 60));
}

void TestControlContract::hitTestOffPassesClicksThrough()
{
    auto* below = new TFMXButton;
    TControlScene scene(below, 100, 100);
    auto* above = new TFMXLED;
    // Both items have the same z and the lamp is added second, so the scene stacks it above the
    // button and it takes the first click.
    scene.Scene().addItem(above);
    above->SetBounds(0, 0, 100, 100);
    int aboveClicks = 0, belowPresses = 0;
    above->OnClick = [&](TDesktopItem*) { ++aboveClicks; };
    // A bool adds 1 or 0, so only press reports (true) are counted and release reports add
    // nothing.
    below->OnChanged = [&](TFMXControl*, bool state) { belowPresses += state; };
    scene.Click(QPointF(50, 50));
    QCOMPARE(aboveClicks, 1);
    QCOMPARE(belowPresses, 0);
    above->SetHitTest(false);
    QVERIFY(!above->HitTest());
    scene.Click(QPointF(50, 50));
    QCOMPARE(aboveClicks, 1);
    QCOMPARE(belowPresses, 1);
}

// Each kind is tried at zero size, at one pixel, and as thin strips in both directions, where the
// layout has little or no room.
void TestControlContract::degenerateSizesPaint_data()
{
    QTest::addColumn<TMaker>("make");
    QTest::addColumn<QSizeF>("size");
    const std::pair<const char*, TMaker> kinds[] = {
        {"LED", Make<TFMXLED>()},          {"button", Make<TFMXButton>()},
        {"toggle", Make<TFMXToggleButton>()}, {"text box", Make<TFMXTextBox>()},
        {"track bar", Make<TFMXTrackBar>()}, {"gauge", Make<TFMXLinearGauge>()},
        {"graph", Make<TFMXGraph>()}};
    for (const auto& [name, make] : kinds) {
        QTest::addRow("%s 0x0", name) << make << QSizeF(0, 0);
        QTest::addRow("%s 1x1", name) << make << QSizeF(1, 1);
        QTest::addRow("%s 3x300", name) << make << QSizeF(3, 300);
        QTest::addRow("%s 300x3", name) << make << QSizeF(300, 3);
    }
}

void TestControlContract::degenerateSizesPaint()
{
    QFETCH(TMaker, make);
    QFETCH(QSizeF, size);
    TFMXControl* control = make();
    // The control is offset to (5, 5) inside a 320 x 320 render, so stray ink above, left, right
    // or below has room to show.
    TControlScene scene(control, float(size.width()), float(size.height()), QPointF(5, 5));
    // Every kind with text, labels and a curve switched on, so every layer runs.
    if (auto* b = qobject_cast<TFMXButton*>(control)) {
        b->SetText(QStringLiteral("Caption that does not fit"));
        b->SetFontSize(14);
    } else if (auto* t = qobject_cast<TFMXToggleButton*>(control)) {
        t->SetText(QStringLiteral("Caption that does not fit"));
        t->SetFontSize(14);
    } else if (auto* x = qobject_cast<TFMXTextBox*>(control)) {
        x->SetText(QStringLiteral("Text that does not fit"));
        x->SetFontSize(14);
    } else if (auto* s = qobject_cast<TFMXScaleControl*>(control)) {
        s->SetShowValues(true);
        s->SetValue(50);
    } else if (auto* g = qobject_cast<TFMXGraph*>(control)) {
        g->SetXAxisPoints(32);
        g->SetYAxisMaximum(255);
        g->SetActive(true);
        g->SetGraphData(QStringLiteral("abc"));
    }
    const QImage image = scene.Render(QSize(320, 320));
    // Whatever the control draws stays within its area plus the margin for centred strokes.
    const QRectF allowed = QRectF(QPointF(5, 5), size).adjusted(-TDesktopItem::PaintMargin, -TDesktopItem::PaintMargin,
                                                               TDesktopItem::PaintMargin, TDesktopItem::PaintMargin);
    // Pixels are tested at their centres against the area grown by PaintMargin on every side. The
    // first non-white pixel outside it fails the test and reports its coordinates.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (!allowed.contains(QPointF(x + 0.5, y + 0.5)) && image.pixel(x, y) != qRgb(255, 255, 255))
                QFAIL(qPrintable(QString("ink at %1,%2").arg(x).arg(y)));
}

void TestControlContract::randomSettingsPaintAndDrag()
{
    // Settings drawn from the awkward corners of float (zero, negative, huge, tiny, not
    // finite) must never hang, divide by zero into a crash, or convert out of range.
    const float corners[] = {0.f, -0.f, 1.f, -1.f, 0.5f, 2.f, 127.f, 128.f, 255.f, 1e-30f, -1e-30f,
                             3e38f, -3e38f, float(INFINITY), -float(INFINITY), float(NAN), 100.f, 12.5f};
    // A fixed seed makes the same 150 rounds run every time, so a failure repeats.
    QRandomGenerator random(42);
    auto pick = [&] { return corners[random.bounded(int(std::size(corners)))]; };
    for (int round = 0; round < 150; ++round) {
        auto* bar = new TFMXTrackBar;
        TControlScene barScene(bar, 60, 120);
        // Odd rounds are horizontal and even rounds vertical, so both layouts get the random
        // settings.
        bar->SetDirection(round % 2 ? dHorizontal : dVertical);
        bar->SetMinimum(pick());
        bar->SetMaximum(pick());
        bar->SetStep(pick());
        bar->SetValue(pick());
        bar->SetThumbSize(pick());
        bar->SetTickMarkSize(pick());
        bar->SetSnapMargin(pick());
        bar->SetSnapToTickMarks(true);
        bar->SetShowValues(true);
        bar->SetShowProgress(true);
        barScene.Render(QSize(70, 130));
        // The drag starts at the thumb's centre, passes inside the bar, then goes far outside it,
        // and is released inside. Whatever the settings, the press, moves and release all run.
        barScene.Press(bar->ThumbRect().center());
        barScene.Move(QPointF(30, 60));
        barScene.Move(QPointF(-1000, 5000));
        barScene.Release(QPointF(30, 10));

        // Each round builds new scenes. They go out of scope at the end of the round, and their
        // controls go with them.
        auto* gauge = new TFMXLinearGauge;
        TControlScene gaugeScene(gauge, 40, 120);
        gauge->SetMinimum(pick());
        gauge->SetMaximum(pick());
        gauge->SetStep(pick());
        gauge->SetValue(pick());
        gauge->SetShowValues(true);
        gaugeScene.Render(QSize(50, 130));

        auto* graph = new TFMXGraph;
        TControlScene graphScene(graph, 100, 100);
        graph->SetXAxisFreq(pick());
        graph->SetYAxisFreq(pick());
        graph->SetXAxisPoints(pick());
        graph->SetYAxisMinimum(pick());
        graph->SetYAxisMaximum(pick());
        graph->SetActive(true);
        graph->SetGraphData(QStringLiteral("\u0000\u0001\uffff\u00ff\u7fff"));
        graphScene.Render(QSize(110, 110));
    }
}

// Creates the application object the scenes need and runs each private slot as a test.
QTEST_MAIN(TestControlContract)
#include "tst_controlcontract.moc"
