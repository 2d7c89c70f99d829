// The program's main window, started in stand-alone mode with an APP of the library, plays
// it against vexlo-sim on the virtual LAN: a bound push
// button pressed with real mouse events on the desktop view puts U3=1 and then U3=0 on the
// wire; variables changed in the simulator light an LED, fill a text box, move a gauge and
// draw a graph after the next readback; a silenced unit brings up the loss panel over a
// faded desktop, and the panel goes when the unit answers again. The window's Timer1 handler
// is ticked by the test (one tick per event-loop turn) so the steps are counted in ticks.

#include "app/SettingsPage.h"
#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"

#include <QFrame>
#include <QGraphicsView>
#include <QLineEdit>

#include "LanWindow.h"

namespace {
const QString UnitSerial = QStringLiteral("05-00000007");

TControlRec Rec(quint8 kind, float x, float y, char id, int num)
{
    TControlRec r;
    InitControlRec(r);
    r.CompType = kind;
    r.X = x;
    r.Y = y;
    r.width = kind == otGraph ? 150 : 80;
    r.height = kind == otLinearGauge ? 150 : 60;
    r.VarID = quint8(id);
    r.VarNum = quint8(num);
    r.MinimumValue = 0;
    r.MaximumValue = 100;
    return r;
}
} // namespace

class TestPlayLan : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void pushButtonWritesOnTheWire();
    void readbackReachesControls();
    void silencedUnitShowsPanelUntilItAnswers();
    void unconvertibleValueDoesNotWedgeTheLink();
    void slowUnitLosesNoWrites();

private:
    void tick() { FLan.Tick(); }
    bool tickUntil(const std::function<bool()>& done) { return FLan.TickUntil(done); }
    bool control(const QString& command) { return FLan.Control(command); }
    template <class T>
    T* controlAt(int index) const
    {
        return qobject_cast<T*>(FLan.Form->DesignControlList().value(index));
    }
    void mouse(QGraphicsWidget* item, bool press);

    TLanWindow FLan;
};

void TestPlayLan::initTestCase()
{
    if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1")
        QSKIP("needs the private virtual LAN (scripts/isolated-lan)");
    QVERIFY2(FLan.Start(QStringLiteral("dev=5,serial=7,name=PLAYTEST")), "vexlo-sim did not start");

    // The APP in the library: a push button, an LED, a text box, a gauge and a graph.
    TDesignSettings settings;
    settings.TargetSerial = UnitSerial;
    settings.TargetNetBios = QStringLiteral("PLAYTEST");
    settings.UpdateInterval = 0.4;
    TControlRec button = Rec(otButton, 20, 20, 'U', 3);
    button.VarIndex = 255;
    TControlRec led = Rec(otLED, 120, 20, 'U', 10);
    led.VarIndex = 255;
    QVERIFY(FLan.SaveApp(QStringLiteral("LanPlay"), settings,
                         {button, led, Rec(otTextBox, 220, 20, 'S', 9), Rec(otLinearGauge, 20, 120, 'W', 9),
                          Rec(otGraph, 120, 120, 'F', 9)}));

    // The program's own discovery module and link socket, on the real (virtual) network;
    // stand-alone: the APP loads and plays at once.
    FLan.Open(QStringLiteral("LanPlay"));
    FLan.Form->resize(600, 700);
    FLan.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(FLan.Form.get()));
    QVERIFY2(FLan.Dialogs.messages.isEmpty(), qPrintable(FLan.Dialogs.messages.join(" | ")));
    QCOMPARE(FLan.Form->DesignControlList().size(), 5);
    QVERIFY(FLan.Form->Timer1().isActive());
    FLan.Form->Timer1().stop(); // the test ticks the window's handler itself
    QCOMPARE(FLan.Form->Link().readbackRequest(), QString("000002U3000103U10000202S9000302W9000402F9"));
    QVERIFY(tickUntil([this] { return FLan.Form->Link().linkState() == TTargetLink::lsLinked; }));
    QCOMPARE(FLan.Form->Link().targetIPAddr(), FLan.UnitAddr);
    QVERIFY(tickUntil([this] { return !FLan.Form->CommsLossIndicator()->isVisible(); }));
}

void TestPlayLan::cleanupTestCase() { FLan.Close(); }

void TestPlayLan::mouse(QGraphicsWidget* item, bool press) { FLan.Mouse(item, press); }

void TestPlayLan::pushButtonWritesOnTheWire()
{
    auto* button = controlAt<TFMXButton>(0);
    QVERIFY(button);
    mouse(button, true);
    QVERIFY(button->BeingUsed());
    QVERIFY(tickUntil([this] { return FLan.Sim.receivedRecords(0).contains("U3=1"); }));
    mouse(button, false);
    QVERIFY(!button->BeingUsed());
    QVERIFY(tickUntil([this] { return FLan.Sim.receivedRecords(0).contains("U3=0"); }));
    const QStringList writes = FLan.Sim.receivedRecords(0).filter(QStringLiteral("="));
    QCOMPARE(writes, (QStringList{"U3=1", "U3=0"}));
}

void TestPlayLan::readbackReachesControls()
{
    auto* led = controlAt<TFMXLED>(1);
    auto* box = controlAt<TFMXTextBox>(2);
    auto* gauge = controlAt<TFMXLinearGauge>(3);
    auto* graph = controlAt<TFMXGraph>(4);
    QVERIFY(led && box && gauge && graph);
    QVERIFY(graph->Active());
    QVERIFY(control(QStringLiteral("set %1 U10 1").arg(FLan.UnitAddr)));
    QVERIFY(control(QStringLiteral("set %1 S9 pump on").arg(FLan.UnitAddr)));
    QVERIFY(control(QStringLiteral("set %1 W9 62.5").arg(FLan.UnitAddr)));
    QVERIFY(control(QStringLiteral("set %1 F9 (((AAA").arg(FLan.UnitAddr)));
    QVERIFY(tickUntil([&] {
        return led->State() && box->Text() == "pump on" && gauge->Value() == 62.5f && graph->Point(5) == quint16('A');
    }));
    QCOMPARE(graph->Point(0), quint16('('));
    QCOMPARE(graph->Point(6), TFMXGraph::NoPoint);
}

void TestPlayLan::silencedUnitShowsPanelUntilItAnswers()
{
    QFrame* panel = FLan.Form->CommsLossIndicator();
    QVERIFY(!panel->isVisible());
    QVERIFY(control(QStringLiteral("silence %1").arg(FLan.UnitAddr)));
    QVERIFY(tickUntil([&] { return panel->isVisible(); }));
    QVERIFY(FLan.Form->Link().commsLoss());
    QVERIFY(control(QStringLiteral("resume %1").arg(FLan.UnitAddr)));
    QVERIFY(tickUntil([&] { return !panel->isVisible(); }));
    QVERIFY(control(QStringLiteral("set %1 S9 back again").arg(FLan.UnitAddr)));
    QVERIFY(tickUntil([&] { return controlAt<TFMXTextBox>(2)->Text() == "back again"; }));
}

// The LED cannot read a track bar's value as a whole number: that record is skipped, the
// rest of every reply still applies, and writes still go out at once.
void TestPlayLan::unconvertibleValueDoesNotWedgeTheLink()
{
    auto* led = controlAt<TFMXLED>(1);
    auto* box = controlAt<TFMXTextBox>(2);
    const bool ledBefore = led->State();
    QVERIFY(control(QStringLiteral("set %1 U10 86.6847839355469").arg(FLan.UnitAddr)));
    QVERIFY(control(QStringLiteral("set %1 S9 still here").arg(FLan.UnitAddr)));
    QVERIFY(tickUntil([&] { return box->Text() == "still here"; }));
    QVERIFY(FLan.Form->Link().counters().SkippedRecords > 0);
    QCOMPARE(led->State(), ledBefore);
    QVERIFY(!FLan.Form->CommsLossIndicator()->isVisible());
    // A press reaches the unit within a second (50 ticks).
    auto* button = controlAt<TFMXButton>(0);
    const int writesBefore = FLan.Sim.receivedRecords(0).filter(QStringLiteral("=")).size();
    mouse(button, true);
    int ticks = 0;
    QVERIFY(tickUntil([&] {
        ++ticks;
        return FLan.Sim.receivedRecords(0).filter(QStringLiteral("=")).size() > writesBefore;
    }));
    QVERIFY2(ticks <= 50, qPrintable(QString::number(ticks)));
    mouse(button, false);
    QVERIFY(tickUntil([&] { return FLan.Sim.receivedRecords(0).filter(QStringLiteral("=")).size() > writesBefore + 1; }));
    QVERIFY(control(QStringLiteral("set %1 U10 0").arg(FLan.UnitAddr)));
}

// Every answer 500 ms late for a minute of real play (Timer1 on its own clock): readback
// requests do not crowd out the user's writes, and every write arrives, in order.
void TestPlayLan::slowUnitLosesNoWrites()
{
    auto* button = controlAt<TFMXButton>(0);
    const QStringList before = FLan.Sim.receivedRecords(0).filter(QStringLiteral("="));
    QVERIFY(control(QStringLiteral("delay 500 %1").arg(FLan.UnitAddr)));
    auto* pacer = FLan.Form->findChild<TLinkPacer*>();
    QVERIFY(pacer);
    pacer->start();
    QStringList expected;
    for (int i = 0; i < 20; ++i) {
        mouse(button, true);
        QTest::qWait(200);
        mouse(button, false);
        expected << "U3=1" << "U3=0";
        QTest::qWait(2800);
    }
    QVERIFY(control(QStringLiteral("delay 0 %1").arg(FLan.UnitAddr)));
    QTRY_VERIFY_WITH_TIMEOUT(FLan.Sim.receivedRecords(0).filter(QStringLiteral("=")).size() >= before.size() + 40
                                 && FLan.Form->Link().queue().count() <= 1,
                             30000);
    FLan.Form->Timer1().stop();
    QCOMPARE(FLan.Form->Link().counters().WritesRefused, quint64(0));
    QVERIFY(FLan.Form->Link().counters().ReadbacksHeldBack > 0);
    // A resend of a write shows as the same record twice in a row; writes alternate.
    QStringList got;
    for (const QString& w : FLan.Sim.receivedRecords(0).filter(QStringLiteral("=")).mid(before.size()))
        if (got.isEmpty() || got.last() != w)
            got.append(w);
    QCOMPARE(got, expected);
}

QTEST_MAIN(TestPlayLan)
#include "tst_play_lan.moc"
