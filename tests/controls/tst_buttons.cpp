// Mouse handling of the push and toggle buttons through the scene: the events, their order,
// the in-use flags seen during each event, and the click notification.

#include "controls/FMXButton.h"
#include "controls/FMXToggleButton.h"
#include "ControlTestKit.h"

#include <QTest>

namespace {
// One OnChanged report: the state passed to the handler and what BeingUsed returned at that
// moment, so the test can check the in-use flag during each report and not only afterwards.
struct TReport
{
    bool state;
    bool inUse;
};
} // namespace

class TestButtons : public QObject
{
    Q_OBJECT
private slots:
    void pushPressAndRelease();
    void pushReleaseWithoutPressDoesNothing();
    void pushWithoutHandler();
    void toggleClicks_data();
    void toggleClicks();
    void toggleClickNotificationComesBeforeReleaseReport();
    void clickNeedsPressAndReleaseOnTheControl();
};

// Expects the right button to work like the left one. A full press and release gives two reports,
// both made while the button is still in use, and exactly one click.
void TestButtons::pushPressAndRelease()
{
    auto* button = new TFMXButton;
    // The button spans (10, 10) to (60, 35) in the scene, so the point (20, 20) lands inside it at
    // local (10, 10).
    TControlScene scene(button, 50, 25, QPointF(10, 10));
    QList<TReport> reports;
    button->OnChanged = [&](TFMXControl* sender, bool state) {
        QCOMPARE(sender, button);
        reports.append({state, button->BeingUsed()});
    };
    int clicks = 0;
    button->OnClick = [&](TDesktopItem*) { ++clicks; };

    scene.Press(QPointF(20, 20), Qt::RightButton); // any button presses
    QCOMPARE(button->State(), true);
    scene.Release(QPointF(20, 20), Qt::RightButton);
    QCOMPARE(button->State(), false);
    QCOMPARE(button->BeingUsed(), false);
    QCOMPARE(reports.size(), 2);
    QCOMPARE(reports[0].state, true);
    QCOMPARE(reports[0].inUse, true);
    QCOMPARE(reports[1].state, false);
    QCOMPARE(reports[1].inUse, true); // the release is reported while still in use
    QCOMPARE(clicks, 1);
}

// No press comes first, so the release arrives with no buttons held. The test expects no report
// and State left at false.
void TestButtons::pushReleaseWithoutPressDoesNothing()
{
    auto* button = new TFMXButton;
    TControlScene scene(button, 50, 25);
    int reports = 0;
    button->OnChanged = [&](TFMXControl*, bool) { ++reports; };
    scene.Release(QPointF(10, 10));
    QCOMPARE(reports, 0);
    QCOMPARE(button->State(), false);
}

// With neither OnChanged nor OnClick assigned, the press and release must still set and then clear
// State.
void TestButtons::pushWithoutHandler()
{
    auto* button = new TFMXButton;
    TControlScene scene(button, 50, 25);
    scene.Press(QPointF(10, 10));
    QCOMPARE(button->State(), true);
    scene.Release(QPointF(10, 10));
    QCOMPARE(button->State(), false);
}

// Each row clicks twice at the toggle's centre and lists every OnChanged report in order, together
// with the held flag at each report.
void TestButtons::toggleClicks_data()
{
    QTest::addColumn<bool>("active");
    QTest::addColumn<bool>("startState");
    QTest::addColumn<QList<bool>>("states");  // reported states, two clicks
    QTest::addColumn<QList<bool>>("inUse");   // MouseDownOnButton during each report
    QTest::addColumn<bool>("endState");
    // An inactive toggle that starts lit reports once per click, while the face is held, both
    // times false, and ends dark, so it does not flip.
    QTest::newRow("inactive lit goes dark once") << false << true << QList<bool>{false, false}
                                                << QList<bool>{true, true} << false;
    // An active toggle reports twice per click: once while held and once after release, with the
    // same new state. The first click gives true, true, the second false, false, ending at false.
    QTest::newRow("active flips, reports twice per click")
        << true << false << QList<bool>{true, true, false, false}
        << QList<bool>{true, false, true, false} << false;
}

void TestButtons::toggleClicks()
{
    QFETCH(bool, active);
    QFETCH(bool, startState);
    QFETCH(QList<bool>, states);
    QFETCH(QList<bool>, inUse);
    QFETCH(bool, endState);
    auto* toggle = new TFMXToggleButton;
    // The toggle spans (0, 0) to (120, 60), so (60, 30) is its centre.
    TControlScene scene(toggle, 120, 60);
    // Active and State are set before OnChanged is attached, so the setup itself adds nothing to
    // the recorded lists.
    toggle->SetActive(active);
    toggle->SetState(startState);
    QList<bool> gotStates, gotInUse;
    toggle->OnChanged = [&](TFMXControl*, bool state) {
        gotStates.append(state);
        gotInUse.append(toggle->MouseDownOnButton());
    };
    scene.Click(QPointF(60, 30));
    scene.Click(QPointF(60, 30));
    QCOMPARE(gotStates, states);
    QCOMPARE(gotInUse, inUse);
    QCOMPARE(toggle->State(), endState);
    QCOMPARE(toggle->MouseDownOnButton(), false);
}

// Expects this order for one click: the report while held, then OnClick, then the report after
// release.
void TestButtons::toggleClickNotificationComesBeforeReleaseReport()
{
    auto* toggle = new TFMXToggleButton;
    TControlScene scene(toggle, 120, 60);
    toggle->SetActive(true);
    QStringList order;
    toggle->OnChanged = [&](TFMXControl*, bool) { order << QStringLiteral("changed"); };
    toggle->OnClick = [&](TDesktopItem*) { order << QStringLiteral("click"); };
    scene.Click(QPointF(60, 30));
    QCOMPARE(order, (QStringList{"changed", "click", "changed"}));
}

void TestButtons::clickNeedsPressAndReleaseOnTheControl()
{
    auto* toggle = new TFMXToggleButton;
    TControlScene scene(toggle, 120, 60);
    int clicks = 0;
    toggle->OnClick = [&](TDesktopItem*) { ++clicks; };
    scene.Press(QPointF(60, 30));
    // The release falls well outside the 120 x 60 control. The test still expects it to reach the
    // toggle as the scene's mouse grabber, yet not to count as a click.
    scene.Release(QPointF(300, 300)); // dragged off before letting go
    QCOMPARE(clicks, 0);
    // The grabbed release still ends the press: the face is no longer held.
    QCOMPARE(toggle->MouseDownOnButton(), false);
}

// Creates the application object that the scenes and sendEvent need, then runs each private slot
// as a test.
QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"
