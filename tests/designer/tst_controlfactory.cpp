// The control factory: names and counter, record -> control -> record, the mode looks,
// removing everything, and what the controls' events do in design mode and in play.

#include "DesignerFixture.h"

#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "controls/TextLabel.h"
#include "designer/EditOptionsDrawer.h"
#include "designer/SelectionFrame.h"

#include <QGraphicsRectItem>
#include <QtTest>

// Registers the record type with Qt's meta-type system so QTest data rows can carry a whole
// TControlRec through QFETCH.
Q_DECLARE_METATYPE(TControlRec)

namespace {

// Builds a record of the given kind with every field set to a distinct non-default value, so a
// capture that drops a field, or keeps one it should not, differs from the expectation; Rotation
// is left at its default and set by the tests that need it.
TControlRec Rec(quint8 kind)
{
    TControlRec r;
    r.CompType = kind;
    r.X = 22;
    r.Y = 42;
    r.width = 120;
    r.height = 60;
    r.BackgroundColor = 0xFF112233;
    r.OutlineColor = 0xFF445566;
    r.MarkerColor = 0xFF778899;
    r.TextColor = 0xFF0000AA;
    r.LEDColor = 0xFF00FF00;
    r.Text = QStringLiteral("Hello");
    r.FontSize = 18;
    r.MinimumValue = 5;
    r.MaximumValue = 200;
    r.Step = 15;
    r.VarID = 'U';
    r.VarNum = 7;
    r.VarIndex = 3;
    r.VarUpdateType = 1;
    r.FreqX = 4;
    r.FreqY = 16;
    r.Points = 64;
    return r;
}

// What a capture gives back for a record of a kind: only the fields the kind uses.
TControlRec Expected(const TControlRec& in)
{
    // Starting from a default record means every field the kind does not use must come back at its
    // default, so the whole-record comparison in roundTrip catches stray fields.
    TControlRec e;
    e.CompType = in.CompType;
    e.X = in.X;
    e.Y = in.Y;
    e.width = in.width;
    e.height = in.height;
    const quint8 k = in.CompType;
    // These six kinds keep the background colour; labels and LEDs come back with the default one.
    const bool colours3 = k == otButton || k == otToggleButton || k == otTrackBar || k == otTextBox
                          || k == otLinearGauge || k == otGraph;
    if (colours3)
        e.BackgroundColor = in.BackgroundColor;
    if (k != otLabel)
        e.OutlineColor = in.OutlineColor;
    if (k == otTrackBar || k == otLinearGauge || k == otGraph)
        e.MarkerColor = in.MarkerColor;
    // The comma operator puts both assignments under the one condition; the same holds for the
    // other comma lines below.
    if (k == otButton || k == otToggleButton || k == otLabel || k == otTextBox)
        e.TextColor = in.TextColor, e.FontSize = in.FontSize;
    if (k == otButton || k == otToggleButton || k == otLabel)
        e.Text = in.Text;
    if (k == otToggleButton || k == otLED)
        e.LEDColor = in.LEDColor;
    if (k == otTrackBar || k == otLinearGauge || k == otGraph)
        e.MinimumValue = in.MinimumValue, e.MaximumValue = in.MaximumValue, e.Rotation = in.Rotation;
    if (k == otLabel)
        e.Rotation = in.Rotation;
    if (k == otTrackBar || k == otLinearGauge)
        e.Step = in.Step;
    // Every kind but the label keeps the variable id and number.
    if (k != otLabel)
        e.VarID = in.VarID, e.VarNum = in.VarNum;
    if (k == otButton || k == otToggleButton || k == otLED)
        e.VarIndex = in.VarIndex;
    if (k == otTrackBar)
        e.VarUpdateType = in.VarUpdateType;
    if (k == otGraph)
        e.FreqX = in.FreqX, e.FreqY = in.FreqY, e.Points = in.Points;
    return e;
}

} // namespace

class TestControlFactory : public QObject
{
    Q_OBJECT
private slots:
    void namesAndCounter();
    void unknownKindCreatesNothingButAdvances();
    void nameInUseIsSkipped();
    void roundTrip_data();
    void roundTrip();
    void captureRounding_data();
    void captureRounding();
    void newControlIsDisabledAndDeaf();
    void createSetsTheKindsOwnSettings();
    void captureOfNothing();
    void modeLooks();
    void removeAllLeavesEverythingElse();
    void designClickOpensEditOptions_data();
    void designClickOpensEditOptions();
    void buttonReleaseOpensEditOptions();
    void playPassesEventsToHooks();
};

void TestControlFactory::namesAndCounter()
{
    TDesignerFixture f;
    QStringList names;
    for (int i = 0; i < 3; ++i)
        names << f.factory().CreateControl(Rec(otLED));
    // Names are the prefix plus a counter that starts at 1.
    QCOMPARE(names, (QStringList{"PanelforgeID1", "PanelforgeID2", "PanelforgeID3"}));
    f.editor().RemoveControl(QStringLiteral("PanelforgeID2"));
    // Removing ID2 does not free its number: the counter stays at 3, so the next name is ID4.
    QCOMPARE(f.factory().CreateControl(Rec(otLED)), QStringLiteral("PanelforgeID4"));
    // The design list is in creation order.
    QStringList order;
    // The design list drops the removed control and keeps the rest in creation order.
    for (QGraphicsWidget* w : f.designer->DesignControlList())
        order << w->objectName();
    QCOMPARE(order, (QStringList{"PanelforgeID1", "PanelforgeID3", "PanelforgeID4"}));
    QVERIFY(f.state.AppModified);
}

void TestControlFactory::unknownKindCreatesNothingButAdvances()
{
    // The test treats each of these values as a kind the factory does not make; a fresh fixture
    // per value keeps the counter from carrying over.
    for (quint8 kind : {quint8(255), quint8(0), quint8(9)}) {
        TDesignerFixture f;
        QCOMPARE(f.factory().CreateControl(Rec(otButton)), QStringLiteral("PanelforgeID1"));
        // Cleared so the next check shows that a failed create leaves the modified flag alone.
        f.state.AppModified = false;
        QCOMPARE(f.factory().CreateControl(Rec(kind)), QString());
        QVERIFY(!f.state.AppModified);
        QCOMPARE(f.designer->Controls().Count(), 1);
        // The failed create still used up a number: ID1 comes first, the unknown kind takes 2
        // without making a control, so the next control is ID3.
        QCOMPARE(f.factory().CreateControl(Rec(otButton)), QStringLiteral("PanelforgeID3"));
    }
}

void TestControlFactory::nameInUseIsSkipped()
{
    TDesignerFixture f;
    f.factory().CreateControl(Rec(otLED));
    f.factory().CreateControl(Rec(otLED));
    f.state.ControlNameCounter = 0; // as after a restore that kept old names
    // With the counter at 0 the factory steps past ID1 and ID2, both in use, hands out ID3 and
    // leaves the counter at 3.
    QCOMPARE(f.factory().CreateControl(Rec(otLED)), QStringLiteral("PanelforgeID3"));
    QCOMPARE(f.state.ControlNameCounter, 3);
}

void TestControlFactory::roundTrip_data()
{
    QTest::addColumn<TControlRec>("rec");
    // Covers every kind from otButton through otToggleButton; the four kinds that capture a
    // rotation get 90 so rotation is checked too.
    for (quint8 k = otButton; k <= otToggleButton; ++k) {
        TControlRec r = Rec(k);
        if (k == otTrackBar || k == otLabel || k == otLinearGauge || k == otGraph)
            r.Rotation = 90;
        QTest::newRow(qPrintable(CompTypeNames[k])) << r;
    }
    TControlRec turned = Rec(otGraph);
    turned.Rotation = 270;
    // A second graph row checks that a rotation of 270 also survives the round trip.
    QTest::newRow("graph at 270") << turned;
}

void TestControlFactory::roundTrip()
{
    QFETCH(TControlRec, rec);
    TDesignerFixture f;
    const QString name = f.factory().CreateControl(rec);
    QVERIFY(!name.isEmpty());
    // KindOf must give back the kind the record asked for.
    QCOMPARE(TControlFactory::KindOf(f.designer->Controls().Find(name)), rec.CompType);
    // Index 0 is the only control in this fresh fixture.
    const TControlRec back = f.factory().CaptureControl(0);
    const TControlRec want = Expected(rec);
    // The single-field compares name the field that differs before the whole-record check below.
    QCOMPARE(back.CompType, want.CompType);
    QCOMPARE(back.Text, want.Text); // a text box's text is not captured
    QCOMPARE(back.VarIndex, want.VarIndex);
    QCOMPARE(back.Rotation, want.Rotation);
    QVERIFY(back == want);
    // CaptureDesignControls returns one record per control, here exactly one.
    QCOMPARE(f.designer->CaptureDesignControls().size(), 1);
}

void TestControlFactory::captureRounding_data()
{
    QTest::addColumn<quint8>("kind");
    QTest::addColumn<float>("rotation");
    QTest::addColumn<float>("minimum");
    QTest::addColumn<float>("step");
    QTest::addColumn<float>("wantRotation");
    QTest::addColumn<float>("wantMinimum");
    QTest::addColumn<float>("wantStep");
    // The rows trace the rounding: rotation goes down to a multiple of 90 (135 gives 90, 359.9
    // gives 270, 89.9 gives 0); a linear gauge's minimum and step round half to even (2.5 gives 2,
    // 3.5 gives 4), while a track bar keeps 2.5.
    QTest::newRow("track bar 135, range kept") << quint8(otTrackBar) << 135.f << 2.5f << 2.5f << 90.f << 2.5f << 2.5f;
    QTest::newRow("gauge 2.5 to even") << quint8(otLinearGauge) << 0.f << 2.5f << 2.5f << 0.f << 2.f << 2.f;
    QTest::newRow("gauge 3.5 to even") << quint8(otLinearGauge) << 359.9f << 3.5f << 3.5f << 270.f << 4.f << 4.f;
    QTest::newRow("label 270") << quint8(otLabel) << 270.f << 0.f << 10.f << 270.f << 0.f << 10.f;
    QTest::newRow("graph 89.9") << quint8(otGraph) << 89.9f << 0.f << 10.f << 0.f << 0.f << 10.f;
}

void TestControlFactory::captureRounding()
{
    QFETCH(quint8, kind);
    QFETCH(float, rotation);
    QFETCH(float, minimum);
    QFETCH(float, step);
    QFETCH(float, wantRotation);
    QFETCH(float, wantMinimum);
    QFETCH(float, wantStep);
    TDesignerFixture f;
    TControlRec r = Rec(kind);
    r.Rotation = rotation;
    r.MinimumValue = minimum;
    r.Step = step;
    f.factory().CreateControl(r);
    const TControlRec back = f.factory().CaptureControl(0);
    QCOMPARE(back.Rotation, wantRotation);
    // A label captures no minimum or step, and a graph captures a minimum but no step, matching
    // Expected.
    if (kind != otLabel) {
        QCOMPARE(back.MinimumValue, wantMinimum);
        if (kind != otGraph)
            QCOMPARE(back.Step, wantStep);
    }
}

void TestControlFactory::newControlIsDisabledAndDeaf()
{
    TDesignerFixture f;
    // One fixture serves all kinds, so each control gets a new name and Find picks the one just
    // made.
    for (quint8 k = otButton; k <= otToggleButton; ++k) {
        auto* c = f.designer->Controls().Find(f.factory().CreateControl(Rec(k)));
        QVERIFY(c);
        // A new control starts disabled and accepts no mouse buttons.
        QVERIFY(!c->isEnabled());
        QCOMPARE(c->acceptedMouseButtons(), Qt::NoButton);
        QVERIFY(c->isVisible());
        // The control is parented to the desktop item, at the record's X, Y and size (22, 42 and
        // 120 by 60 from Rec).
        QCOMPARE(c->parentItem(), f.designer->Desktop());
        QCOMPARE(c->pos(), QPointF(22, 42));
        QCOMPARE(c->size(), QSizeF(120, 60));
    }
}

void TestControlFactory::createSetsTheKindsOwnSettings()
{
    TDesignerFixture f;
    auto& list = f.designer->Controls();
    auto* toggle = qobject_cast<TFMXToggleButton*>(list.Find(f.factory().CreateControl(Rec(otToggleButton))));
    // A toggle button starts with State on but not active, and its LED on colour comes from the
    // record's LEDColor.
    QVERIFY(toggle->State());
    QVERIFY(!toggle->Active());
    QCOMPARE(toggle->LEDOnColor(), 0xFF00FF00u);
    auto* track = qobject_cast<TFMXTrackBar*>(list.Find(f.factory().CreateControl(Rec(otTrackBar))));
    // The track bar gets fixed settings (thumb 25, tick marks 5, ticks and thumb shown, values and
    // progress hidden), while VarUpdateType comes from the record (1).
    QCOMPARE(track->ThumbSize(), 25.f);
    QCOMPARE(track->TickMarkSize(), 5.f);
    QVERIFY(!track->ShowValues() && !track->ShowProgress() && track->ShowTickMarks() && track->ShowThumb());
    QCOMPARE(track->VarUpdateType(), quint8(1));
    auto* gauge = qobject_cast<TFMXLinearGauge*>(list.Find(f.factory().CreateControl(Rec(otLinearGauge))));
    QCOMPARE(gauge->TickMarkSize(), 5.f);
    QVERIFY(!gauge->ShowValues());
    auto* led = qobject_cast<TFMXLED*>(list.Find(f.factory().CreateControl(Rec(otLED))));
    QVERIFY(led->State());
    QCOMPARE(led->OnColor(), 0xFF00FF00u);
    auto* text = qobject_cast<TFMXTextBox*>(list.Find(f.factory().CreateControl(Rec(otTextBox))));
    QCOMPARE(text->Text(), QStringLiteral("Hello"));
    auto* button = qobject_cast<TFMXButton*>(list.Find(f.factory().CreateControl(Rec(otButton))));
    QVERIFY(!button->State());
    // The variable reference joins VarID, VarNum and VarIndex from Rec: 'U', 7 and 3 give "U7.3".
    QCOMPARE(button->VarRef(), QStringLiteral("U7.3"));
    // Rotation turns about the centre.
    TControlRec r = Rec(otTrackBar);
    r.Rotation = 90;
    auto* turned = list.Find(f.factory().CreateControl(r));
    // The origin is the centre of the 120 by 60 box, (60, 30), so the control turns in place.
    QCOMPARE(turned->transformOriginPoint(), QPointF(60, 30));
    QCOMPARE(turned->rotation(), 90.0);
}

void TestControlFactory::captureOfNothing()
{
    TDesignerFixture f;
    TControlRec none;
    // With no controls, index 0 and a negative index both give a default record.
    QVERIFY(f.factory().CaptureControl(0) == none);
    QVERIFY(f.factory().CaptureControl(-1) == none);
    TControlRec r = Rec(otButton);
    // The static overload with a null control resets the record it is given rather than leaving
    // its old contents.
    TControlFactory::CaptureControl(nullptr, r);
    QVERIFY(r == none); // starts from the defaults, nothing of the old record left
}

void TestControlFactory::modeLooks()
{
    TDesignerFixture f;
    for (quint8 k = otButton; k <= otToggleButton; ++k)
        f.factory().CreateControl(Rec(k));
    auto& list = f.designer->Controls();
    // Creation order fills the list, so At(0) to At(7) follow the kinds; the control at index 2 is
    // not checked here.
    auto* button = qobject_cast<TFMXButton*>(list.At(0));
    auto* track = qobject_cast<TFMXTrackBar*>(list.At(1));
    auto* led = qobject_cast<TFMXLED*>(list.At(3));
    auto* text = qobject_cast<TFMXTextBox*>(list.At(4));
    auto* gauge = qobject_cast<TFMXLinearGauge*>(list.At(5));
    auto* graph = qobject_cast<TFMXGraph*>(list.At(6));
    auto* toggle = qobject_cast<TFMXToggleButton*>(list.At(7));
    // Values and active flags are moved away from the reset look so the reset has something to
    // undo.
    track->SetValue(50);
    gauge->SetValue(50);
    graph->SetActive(true);
    toggle->SetActive(true);
    QCOMPARE(text->Text(), QStringLiteral("Hello")); // shown until the next reset

    // With the fixture's starting flags (TestMode false) the reset turns button, LED and toggle
    // state on, clears the active flags, puts both bars at their minimum and empties the text box.
    f.factory().ResetControlsForMode();
    QVERIFY(button->State() && led->State() && toggle->State());
    QVERIFY(!toggle->Active() && !graph->Active());
    QCOMPARE(track->Value(), track->Minimum());
    QCOMPARE(gauge->Value(), gauge->Minimum());
    QCOMPARE(text->Text(), QString());

    // Test mode gives the other look: states go off, while the track bar still returns to its
    // minimum, 5 from Rec.
    f.state.TestMode = true;
    track->SetValue(50);
    f.factory().ResetControlsForMode();
    QVERIFY(!button->State() && !led->State() && !toggle->State());
    QCOMPARE(track->Value(), 5.f);

    f.state.TestMode = false;
    f.state.DesignMode = false; // stand-alone: the play look too
    led->SetState(true);
    f.factory().ResetControlsForMode();
    QVERIFY(!led->State());
}

void TestControlFactory::removeAllLeavesEverythingElse()
{
    TDesignerFixture f;
    for (quint8 k = otButton; k <= otToggleButton; ++k)
        f.factory().CreateControl(Rec(k));
    // A plain item on the desktop that is not a control, to check that removal leaves it in place.
    auto* other = new QGraphicsRectItem(0, 0, 10, 10, f.designer->Desktop());
    f.state.SelectedName = QStringLiteral("PanelforgeID1");
    f.state.SelectedControl = f.designer->Controls().At(0);
    f.designer->EditOptions()->BuildEditOptions();
    // Counted before removal to show that RemoveAllControls leaves the Edit Options rows alone.
    const int rows = f.designer->EditOptions()->RowArea()->findChildren<QWidget*>().size();
    QVERIFY(rows > 0);
    // Saved to show that removal does not reset the name counter.
    const int counter = f.state.ControlNameCounter;

    f.factory().RemoveAllControls();
    QCOMPARE(f.designer->Controls().Count(), 0);
    QVERIFY(f.designer->DesignControlList().isEmpty());
    QCOMPARE(f.designer->EditOptions()->RowArea()->findChildren<QWidget*>().size(), rows);
    QVERIFY(f.designer->EditOptions()->FindEditOption(QStringLiteral("FontSize")));
    QVERIFY(other->parentItem() == f.designer->Desktop());
    // The selection frame is not a control and stays on the desktop.
    QVERIFY(f.editor().Selection1()->parentItem() == f.designer->Desktop());
    QCOMPARE(f.state.ControlNameCounter, counter);
    QCOMPARE(f.state.SelectedName, QStringLiteral("PanelforgeID1")); // the caller clears it
    QCOMPARE(f.state.SelectedControl, nullptr);                       // but it never dangles
    // Naming continues from the saved counter, so no removed name comes back.
    QCOMPARE(f.factory().CreateControl(Rec(otLED)), QStringLiteral("PanelforgeID%1").arg(counter + 1));
}

void TestControlFactory::designClickOpensEditOptions_data()
{
    QTest::addColumn<quint8>("kind");
    // Every kind but the button, which opens Edit Options on release instead (see
    // buttonReleaseOpensEditOptions).
    for (quint8 k : {otToggleButton, otTrackBar, otLabel, otLED, otTextBox, otLinearGauge, otGraph})
        QTest::newRow(qPrintable(CompTypeNames[k])) << k;
}

void TestControlFactory::designClickOpensEditOptions()
{
    QFETCH(quint8, kind);
    TDesignerFixture f;
    f.factory().CreateControl(Rec(otLED)); // another control, to see the right one is chosen
    TControlRec r = Rec(kind);
    // At 200, 200 with Rec's 120 by 60 size the control covers 200 to 320, so the click at 230,
    // 230 lands on it and misses the LED at 22, 42 to 142, 102.
    r.X = 200;
    r.Y = 200;
    const QString name = f.factory().CreateControl(r);
    f.editor().SelectControl(QString()); // makes the controls clickable
    // The reset runs after the selection change and before clicking.
    f.factory().ResetControlsForMode();
    QVERIFY(!f.designer->EditOptions()->isOpen());
    f.Click(QPointF(230, 230));
    QCOMPARE(f.state.SelectedName, name);
    QCOMPARE(f.state.SelectedControl, f.designer->Controls().Find(name));
    QVERIFY(f.designer->EditOptions()->isOpen());
    // A label is exempt from the OutlineColor check, matching Expected, which gives labels no
    // outline colour.
    QVERIFY(f.designer->EditOptions()->FindEditOption(QStringLiteral("OutlineColor"))
            || kind == otLabel);
}

void TestControlFactory::buttonReleaseOpensEditOptions()
{
    TDesignerFixture f;
    const QString name = f.factory().CreateControl(Rec(otButton));
    f.editor().SelectControl(QString());
    auto* button = qobject_cast<TFMXButton*>(f.designer->Controls().Find(name));
    // The point 50, 60 lies inside the button's box, 22, 42 to 142, 102.
    f.Press(QPointF(50, 60));
    QVERIFY(!f.designer->EditOptions()->isOpen()); // the press alone does nothing
    QVERIFY(f.state.SelectedName.isEmpty());
    f.Release(QPointF(50, 60));
    QCOMPARE(f.state.SelectedName, name);
    QVERIFY(f.designer->EditOptions()->isOpen());
    // After a design-mode release the button's state is off.
    QVERIFY(!button->State());

    // A release reported for a name that is not found still rebuilds: with no selection the
    // old rows go and the drawer is not opened again.
    f.designer->EditOptions()->close();
    // A null control names nothing, so the rebuild runs with no selection.
    f.factory().MyFMXButtonOnChanged(nullptr, false);
    QVERIFY(f.state.SelectedName.isEmpty());
    QVERIFY(!f.designer->EditOptions()->FindEditOption(QStringLiteral("Text")));
    QVERIFY(!f.designer->EditOptions()->isOpen());
}

void TestControlFactory::playPassesEventsToHooks()
{
    TDesignerFixture f;
    QStringList seen;
    // Each hook appends a line, so the list records which hooks ran and in what order.
    f.factory().Hooks.ButtonChanged = [&](TFMXControl* c, bool s) { seen << QStringLiteral("button %1 %2").arg(c->objectName()).arg(s); };
    f.factory().Hooks.ToggleButtonChanged = [&](TFMXControl*, bool s) { seen << QStringLiteral("toggle %1").arg(s); };
    f.factory().Hooks.TrackBarValueChanged = [&](TFMXControl*, float v) { seen << QStringLiteral("changed %1").arg(v); };
    f.factory().Hooks.TrackBarValueChanging = [&](TFMXControl*, float v) { seen << QStringLiteral("changing %1").arg(v); };
    TControlRec b = Rec(otButton);
    const QString name = f.factory().CreateControl(b);
    TControlRec t = Rec(otToggleButton);
    // At x 250 the toggle covers 250 to 370, apart from the button at 22 to 142, so clicks at x 50
    // and x 300 each hit one control.
    t.X = 250;
    f.factory().CreateControl(t);
    f.editor().SelectControl(QString());

    // Design mode: no writes.
    f.factory().MyFMXToggleButtonOnChanged(nullptr, true);
    f.factory().MyFMXTrackBarOnValueChanged(nullptr, 3);
    QVERIFY(seen.isEmpty());

    f.state.TestMode = true;
    f.factory().ResetControlsForMode();
    // In test mode the click reaches the button hook twice, the press as 1 and then the release as
    // 0, and the track bar handlers pass their values straight on.
    f.Click(QPointF(50, 60));
    f.factory().MyFMXTrackBarOnValueChanged(nullptr, 3);
    f.factory().MyFMXTrackBarOnValueChanging(nullptr, 4);
    QCOMPARE(seen, (QStringList{QStringLiteral("button %1 1").arg(name), QStringLiteral("button %1 0").arg(name),
                                "changed 3", "changing 4"}));
    QVERIFY(f.state.SelectedName.isEmpty());
    QVERIFY(!f.designer->EditOptions()->isOpen());
    f.Click(QPointF(300, 60)); // toggle: a click in play does not select either
    // Either state is accepted; the check is only that the toggle hook ran.
    QVERIFY(seen.contains(QStringLiteral("toggle 0")) || seen.contains(QStringLiteral("toggle 1")));
    QVERIFY(f.state.SelectedName.isEmpty());
}

QTEST_MAIN(TestControlFactory)
#include "tst_controlfactory.moc"
