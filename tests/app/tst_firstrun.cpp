// The first start: with the library just seeded, the demo APP opens on the desktop in design
// mode with its target set, Test plays it at once against the demo unit, and saving it again
// asks nothing. A start that finds a library, a workspace or an APP to play leaves the demo
// closed, and the start after the first restores the workspace.

#include "app/FirstRun.h"
#include "app/LibraryFlows.h"
#include "app/MainForm.h"
#include "app/SettingsPage.h"
#include "common/MainFormHome.h"
#include "comms/DiscoveryDatagram.h"
#include "comms/LinkFrame.h"
#include "library/DemoLibrary.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// The demo unit scripts/run starts: the simulator's first unit, 01-00001001.
void announceDemoUnit(TMainFormHome& home)
{
    TVexloUnitIdentity unit;
    unit.DevNo = 1;
    unit.SerialNo = 1001;
    unit.NetBiosName = "VEXLO-DEMO";
    unit.IPv4 = {10, 231, 0, 2};
    home.Net->Comms->DiscoveryDatagramReceived(
        EncodeDiscoveryReply(unit), TIpv4Address::fromString(QStringLiteral("10.231.0.2")), DiscoveryPort);
}

} // namespace

class TestFirstRun : public QObject
{
    Q_OBJECT
private slots:
    void whenTheDemoOpens_data()
    {
        QTest::addColumn<bool>("seeded");      // SeedDemoLibrary wrote the library now
        QTest::addColumn<bool>("workspace");   // a workspace is kept from before
        QTest::addColumn<QString>("appParam"); // stand-alone start
        QTest::addColumn<bool>("opens");
        QTest::newRow("first start") << true << false << QString() << true;
        QTest::newRow("library already there") << false << false << QString() << false;
        QTest::newRow("workspace kept, library gone") << true << true << QString() << false;
        QTest::newRow("stand-alone start") << true << false << QStringLiteral("Demo") << false;
    }
    void whenTheDemoOpens()
    {
        QFETCH(bool, seeded);
        QFETCH(bool, workspace);
        QFETCH(QString, appParam);
        QFETCH(bool, opens);
        TMainFormHome home;
        home.Enter();
        if (workspace) {
            auto before = home.Make();
            TControlRec led;
            led.CompType = otLED;
            before->CreateControl(led);
            before->show();
            before->close();
            before.reset();
            QVERIFY(QFile::remove(home.DataFolder() + QStringLiteral("/PanelforgeDB.xml")));
        }
        QCOMPARE(SeedDemoLibrary(home.DataFolder()), true);

        auto form = appParam.isEmpty() ? home.Make() : nullptr;
        if (!form) {
            // A stand-alone start: the window plays the named APP itself.
            home.Net = std::make_unique<FakeNetwork>();
            TMainForm::Options o;
            o.AppParam = appParam;
            o.Dialogs = &home.Dialogs;
            o.Comms = home.Net->Comms.get();
            o.LinkTransport = &home.Net->Link;
            o.DataFolder = home.DataFolder();
            o.ExecutableBaseName = QStringLiteral("panelforge");
            form = std::make_unique<TMainForm>(o);
        }
        const qsizetype controlsBefore = form->CaptureDesignControls().size();
        QCOMPARE(OpenDemoOnFirstRun(*form, seeded), opens);
        QCOMPARE(form->CaptureDesignControls().size(),
                 opens ? DemoAppControls().size() : controlsBefore);
        if (workspace) QCOMPARE(controlsBefore, 1);
        if (!opens) return;
        QCOMPARE(form->Settings()->CurrentAppName->text(), QStringLiteral("Demo"));
        QCOMPARE(form->Settings()->TargetDeviceSerialNumber->text(),
                 DemoAppSettings().TargetSerial);
        QVERIFY(form->State().DesignMode);
        QVERIFY(!form->State().TestMode);
        QVERIFY(!form->State().AppModified);
        QVERIFY(!form->TestButton()->isHidden());
        QVERIFY(home.Dialogs.messages.isEmpty());
        // The demo's own title tells what to do.
        bool hint = false;
        for (const TControlRec& c : form->CaptureDesignControls())
            hint = hint || (c.CompType == otLabel && c.Text.contains(QStringLiteral("press Test")));
        QVERIFY(hint);
        // A picture of the first start for the documentation, when PANELFORGE_FIRST_RUN_SHOT names
        // a file.
        const QString shot = qEnvironmentVariable("PANELFORGE_FIRST_RUN_SHOT");
        if (!shot.isEmpty()) {
            form->show();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            QVERIFY(form->grab().save(shot));
        }
    }

    // Test right after the first start plays the demo against its unit; the next start keeps
    // the demo as the workspace.
    void playsAtOnceThenRestores()
    {
        TMainFormHome home;
        home.Enter();
        QVERIFY(SeedDemoLibrary(home.DataFolder()));
        {
            auto form = home.Make();
            form->show();
            QVERIFY(OpenDemoOnFirstRun(*form, true));
            announceDemoUnit(home);
            QTest::mouseClick(form->TestButton(), Qt::LeftButton);
            QVERIFY(form->State().TestMode);
            form->Timer1().stop();
            auto& sent = home.Net->Link.Sent;
            for (int i = 0; i < 200 && sent.isEmpty(); ++i)
                form->Timer1Timer();
            QVERIFY(!sent.isEmpty());
            QCOMPARE(sent.first().addr, QStringLiteral("10.231.0.2"));
            QCOMPARE(sent.first().port, LinkPort);
            QTest::mouseClick(form->DoneButton(), Qt::LeftButton);

            // Saving the demo again under its own name replaces it without a question.
            form->Flows().SaveAppButtonClick();
            QVERIFY(home.Dialogs.pending.isEmpty());
            form->close();
        }
        auto next = home.Make();
        QVERIFY(!OpenDemoOnFirstRun(*next, false));
        QCOMPARE(next->CaptureDesignControls().size(), DemoAppControls().size());
        QCOMPARE(next->Settings()->CurrentAppName->text(), QStringLiteral("Demo"));
    }
};

QTEST_MAIN(TestFirstRun)
#include "tst_firstrun.moc"
