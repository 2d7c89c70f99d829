// What the window says when no unit answers: the loss panel keeps its caption and names the
// unit it looks for, the address it last had, this computer's adapter and address and what to
// check; the empty Target Device list says "Searching..." first and then where nothing was
// found; Create Shortcut tells where the launcher went.

#include "app/LibraryFlows.h"
#include "app/MainForm.h"
#include "app/SettingsPage.h"
#include "app/TargetDeviceSelector.h"
#include "app/TrafficPage.h"
#include "comms/DiscoveryDatagram.h"
#include "comms/LinkFrame.h"
#include "comms/TargetLink.h"
#include "common/MainFormHome.h"

#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

namespace {

const QString Hints = QStringLiteral(
    "Check: the unit is powered and on this network; the firewall allows UDP 30303 and 30302; "
    "this computer and the unit are on the same subnet.");

QByteArray UnitReply()
{
    TVexloUnitIdentity unit;
    unit.DevNo = 5;
    unit.SerialNo = 7;
    unit.NetBiosName = "PUMPROOM";
    unit.IPv4 = {10, 231, 0, 2};
    return EncodeDiscoveryReply(unit);
}

} // namespace

class TestGuidance : public QObject
{
    Q_OBJECT

private slots:
    void lossPanelSaysWhatItLooksFor_data();
    void lossPanelSaysWhatItLooksFor();
    void lossPanelFollowsWhatArrives();
    void emptyDeviceListSaysWhereItLooked();
    void createShortcutTellsWhereTheLauncherWent();
};

void TestGuidance::lossPanelSaysWhatItLooksFor_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<bool>("seenBefore"); // the unit answered once, then went silent
    QTest::addColumn<QString>("text");
    QTest::newRow("no target") << "" << false
                               << "Looking for: no target device selected\nLast address: not found since the "
                                  "program started\nThis computer: eth7 10.231.0.1\n" + Hints;
    QTest::newRow("target never seen") << "01-00009999" << false
                                       << "Looking for: Sn 01-00009999 \"TANK\"\nLast address: not found since "
                                          "the program started\nThis computer: eth7 10.231.0.1\n" + Hints;
    QTest::newRow("target gone silent") << "05-00000007" << true
                                        << "Looking for: Sn 05-00000007 \"TANK\"\nLast address: 10.231.0.2\nThis "
                                           "computer: eth7 10.231.0.1\n" + Hints;
}

void TestGuidance::lossPanelSaysWhatItLooksFor()
{
    QFETCH(QString, serial);
    QFETCH(bool, seenBefore);
    QFETCH(QString, text);
    TMainFormHome home;
    home.Enter();
    auto form = home.Make();
    home.Net->Host->Query.Adapters[0].Name = QStringLiteral("eth7");
    form->show();
    form->Settings()->TargetDeviceSerialNumber->setText(serial);
    form->Settings()->TargetDeviceNetbiosName->setText(serial.isEmpty() ? QString() : QStringLiteral("TANK"));
    if (seenBefore) {
        home.Net->Comms->DiscoveryDatagramReceived(UnitReply(), TIpv4Address::fromString(u"10.231.0.2"), DiscoveryPort);
        home.Net->Comms->RestartDiscovery(); // gone from the table: the unit no longer answers
    }
    QTest::mouseClick(form->TestButton(), Qt::LeftButton);
    for (int i = 0; i < 3 * TTargetLink::TicksPerStep; ++i)
        form->Timer1Timer();
    QFrame* panel = form->CommsLossIndicator();
    QVERIFY(panel->isVisible());
    // The caption comes first, as it always did.
    const QList<QLabel*> caption = panel->findChildren<QLabel*>();
    QCOMPARE(caption.size(), 2);
    QCOMPARE(caption[0]->text(), QString("COMMUNICATIONS ERROR !"));
    QCOMPARE(caption[1]->text(), QString("Attempting to re-connect."));
    QLabel* guidance = form->CommsLossGuidance();
    QVERIFY(guidance->isVisible());
    QCOMPARE(guidance->text(), text);
    QVERIFY(guidance->geometry().top() > panel->geometry().top()); // below the caption
    QTest::mouseClick(form->DoneButton(), Qt::LeftButton);
    QVERIFY(!guidance->isVisible());
}

// The unit answers, but every answer has a wrong checksum: the panel says so, with the count,
// and stops sending the user to the power switch and the firewall.
void TestGuidance::lossPanelFollowsWhatArrives()
{
    TMainFormHome home;
    home.Enter();
    auto form = home.Make();
    form->show();
    form->Settings()->TargetDeviceSerialNumber->setText(QStringLiteral("05-00000007"));
    home.Net->Comms->DiscoveryDatagramReceived(UnitReply(), TIpv4Address::fromString(u"10.231.0.2"), DiscoveryPort);
    QTest::mouseClick(form->TestButton(), Qt::LeftButton);
    form->TrafficPage()->open(); // the user watches the wire
    form->Timer1().stop(); // the test ticks: messages go out unanswered until the panel shows
    for (int i = 0; i < TTargetLink::ResendTicks * (TTargetLink::PanelRetry + 1); ++i)
        form->Timer1Timer();
    QLabel* guidance = form->CommsLossGuidance();
    QVERIFY(guidance->isVisible());
    QVERIFY2(guidance->text().contains("answers discovery"), qPrintable(guidance->text()));
    QByteArray bad = BuildLinkFrame(u"00:11:22:33:44:55", 0, QByteArrayView("0000011"));
    bad[bad.size() - 1] = bad.back() == '0' ? '1' : '0';
    for (int i = 0; i < 3; ++i)
        form->Link().receiveDatagram(bad, TIpv4Address::fromString(u"10.231.0.2"), LinkPort);
    QTRY_VERIFY2(guidance->text().contains("3 with a bad checksum"), qPrintable(guidance->text()));
    QVERIFY(!guidance->text().contains("powered"));
    // The panel's two boxes are one width, and the drawer the user opened stays above them.
    QCOMPARE(guidance->width(), form->CommsLossIndicator()->width());
    const QObjectList& stack = form->children(); // bottom to top
    QVERIFY(stack.indexOf(form->TrafficPage()) > stack.indexOf(guidance));
    QVERIFY(stack.indexOf(form->TrafficPage()) > stack.indexOf(form->CommsLossIndicator()));
}

void TestGuidance::emptyDeviceListSaysWhereItLooked()
{
    TMainFormHome home;
    home.Enter();
    auto form = home.Make();
    home.Net->Host->Query.Adapters[0].Name = QStringLiteral("eth7");
    form->show();
    TTargetDeviceSelector* list = form->Devices();
    list->open();
    QLabel* notice = list->EmptyListNotice;
    QVERIFY(notice->isVisible());
    QVERIFY(notice->testAttribute(Qt::WA_TransparentForMouseEvents)); // clicks reach the list
    QCOMPARE(notice->text(), QString("Searching..."));
    QCOMPARE(list->DevicesListView->count(), 0);
    list->EndSearching(); // the first seconds are over
    QCOMPARE(notice->text(), "No Vexlo units found on eth7 10.231.0.1\n" + Hints);
    // With a target chosen, the notice names the unit it looks for.
    form->Settings()->TargetDeviceSerialNumber->setText(QStringLiteral("05-00000007"));
    form->Settings()->TargetDeviceNetbiosName->setText(QStringLiteral("TANK"));
    list->EndSearching();
    QCOMPARE(notice->text(),
             "No Vexlo units found on eth7 10.231.0.1\nLooking for: Sn 05-00000007 \"TANK\"\n" + Hints);
    // A unit answers: the list shows it, and no line stands over it.
    home.Net->Comms->DiscoveryDatagramReceived(UnitReply(), TIpv4Address::fromString(u"10.231.0.2"), DiscoveryPort);
    QCOMPARE(list->DevicesListView->count(), 1);
    QVERIFY(!notice->isVisible());
    QTest::mouseClick(list->RefreshDevicesListButton, Qt::LeftButton);
    QCOMPARE(list->DevicesListView->count(), 0);
    QVERIFY(notice->isVisible());
    QCOMPARE(notice->text(), QString("Searching..."));
}

void TestGuidance::createShortcutTellsWhereTheLauncherWent()
{
    TMainFormHome home;
    home.Enter();
    auto form = home.Make();
    form->Settings()->CurrentAppName->setText("Tank Demo");
    form->Flows().SaveAppButtonClick();
    home.Dialogs.messages.clear();
    form->Flows().CreateAppShortcut("Tank Demo");
    QCOMPARE(home.Dialogs.messages.size(), 1);
    const QString message = home.Dialogs.messages.first();
    const QString prefix = QStringLiteral("APP Design  : Tank Demo\n\r\n\rShortcut written to : \n\r");
    QVERIFY2(message.startsWith(prefix), qPrintable(message));
    const QString path = message.mid(prefix.size());
    QVERIFY2(path.startsWith(home.Home.path() + "/Desktop/"), qPrintable(path));
    QVERIFY(QFile::exists(path));
}

QTEST_MAIN(TestGuidance)
#include "tst_guidance.moc"
