// The main window's modes: what the toolbar and the settings page show in each, Test and DONE,
// the resize rules, the Back key order and the exit confirmation.

#include "app/MainForm.h"
#include "app/SettingsFields.h"
#include "app/SettingsPage.h"
#include "app/ShareDrawer.h"
#include "library/Library.h"
#include "library/PreloadedApp.h"
#include "common/FakeNetwork.h"
#include "common/RecordingDialogs.h"
#include "common/ShareInProcess.h"
#include "designer/Designer.h"
#include "designer/Desktop.h"
#include "designer/Drawer.h"
#include "web/WebShare.h"

#include <QCheckBox>
#include <QSpinBox>
#include <QDoubleSpinBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <memory>

class TestMainForm : public QObject
{
    Q_OBJECT

    QTemporaryDir FHome;
    RecordingDialogs FDialogs;
    std::unique_ptr<FakeNetwork> FNet;

    std::unique_ptr<TMainForm> Make(const QString& appParam = QString(), const TPreloadedApp* preloaded = nullptr)
    {
        FNet = std::make_unique<FakeNetwork>();
        TMainForm::Options o;
        o.AppParam = appParam;
        if (preloaded) o.PreloadedApp = [preloaded] { return preloaded; };
        o.Dialogs = &FDialogs;
        o.Comms = FNet->Comms.get();
        o.LinkTransport = &FNet->Link;
        o.DataFolder = FHome.path() + "/data/Kestrune";
        o.ImportPath = FHome.path() + "/Downloads";
        o.DesktopFolder = FHome.path() + "/Desktop";
        auto form = std::make_unique<TMainForm>(o);
        form->show();
        return form;
    }

    struct Look
    {
        bool add, done, test, settings, logo, options, timer;
    };
    static Look LookOf(TMainForm& f)
    {
        return {f.AddButton()->isVisible(),      f.DoneButton()->isVisible(),
                f.TestButton()->isVisible(),     f.SettingsButton()->isVisible(),
                f.KestruneLogo()->isVisible(),   f.PlayModeOptionsButton()->isVisible(),
                f.Timer1().isActive()};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.isValid());
        qputenv("HOME", FHome.path().toUtf8());
        qputenv("XDG_DATA_HOME", (FHome.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (FHome.path() + "/config").toUtf8());
        Drawer::setSlideMilliseconds(0);
    }
    void init()
    {
        FDialogs.messages.clear();
        FDialogs.pending.clear();
    }

    void visibilityByMode_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QList<bool>>("expected"); // add done test settings logo options timer
        QTest::newRow("design") << "design" << QList<bool>{true, false, true, true, false, false, false};
        QTest::newRow("test") << "test" << QList<bool>{false, true, false, false, true, false, true};
        QTest::newRow("test then DONE") << "done"
                                        << QList<bool>{true, false, true, true, false, false, false};
        QTest::newRow("stand-alone") << "standalone"
                                     << QList<bool>{false, false, false, false, true, true, true};
    }
    void visibilityByMode()
    {
        QFETCH(QString, mode);
        QFETCH(QList<bool>, expected);
        auto form = Make(mode == "standalone" ? QStringLiteral("Tank") : QString());
        if (mode == "test" || mode == "done") QTest::mouseClick(form->TestButton(), Qt::LeftButton);
        if (mode == "done") QTest::mouseClick(form->DoneButton(), Qt::LeftButton);
        const Look l = LookOf(*form);
        const QList<bool> got{l.add, l.done, l.test, l.settings, l.logo, l.options, l.timer};
        QCOMPARE(got, expected);
        QCOMPARE(form->State().TestMode, mode == "test");
        QCOMPARE(form->State().DesignMode, mode != "standalone");
        // The options button is a details icon without a caption; screen readers get a name.
        QToolButton* options = form->PlayModeOptionsButton();
        QVERIFY(options->text().isEmpty());
        QVERIFY(!options->icon().isNull());
        QCOMPARE(options->accessibleName(), QStringLiteral("Options"));
    }

    // Played stand-alone the header is coloured without a style sheet; it must look as it does
    // in design mode: the same colour, the wordmark at the left, the details icon's white dots.
    void standAloneHeaderLooksAsInDesignMode()
    {
        // Grabbed from the window, so a header that paints no background of its own shows the
        // window's instead.
        const auto header = [](TMainForm& f) { return f.grab(f.MainformHeaderPanel()->geometry()).toImage(); };
        auto design = Make();
        const QImage designed = header(*design);
        design.reset();
        auto form = Make(QStringLiteral("Tank"));
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const QImage played = header(*form);
        const QColor panel(0x2f, 0x36, 0x40);
        const QPoint gap(designed.width() / 2, 3); // between the wordmark and the buttons
        QCOMPARE(designed.pixelColor(gap).rgb(), panel.rgb());
        QCOMPARE(played.pixelColor(gap).rgb(), panel.rgb());
        QCOMPARE(played.pixelColor(played.width() / 2, played.height() / 2).rgb(), panel.rgb());
        // The wordmark is drawn over the panel in both modes where it shows.
        QVERIFY(form->KestruneLogo()->isVisible());
        QVERIFY(!form->KestruneLogo()->pixmap().isNull());
        // Down the options button's middle: three white dots on the panel.
        QToolButton* options = form->PlayModeOptionsButton();
        const QImage button =
            form->grab(QRect(options->mapTo(form.get(), QPoint(0, 0)), options->size())).toImage();
        int dots = 0;
        bool inDot = false;
        for (int y = 0; y < button.height(); ++y) {
            const QColor c = button.pixelColor(button.width() / 2, y);
            const bool white = c.red() > 200 && c.green() > 200 && c.blue() > 200;
            if (white && !inDot) ++dots;
            inDot = white;
        }
        QCOMPARE(dots, 3);
        QCOMPARE(button.pixelColor(2, 2).rgb(), panel.rgb());
    }

    void settingsGroupsByMode_data()
    {
        QTest::addColumn<bool>("standAlone");
        QTest::newRow("design") << false;
        QTest::newRow("stand-alone") << true;
    }
    void settingsGroupsByMode()
    {
        QFETCH(bool, standAlone);
        auto form = Make(standAlone ? QStringLiteral("Tank") : QString());
        if (standAlone)
            QTest::mouseClick(form->PlayModeOptionsButton(), Qt::LeftButton);
        else
            QTest::mouseClick(form->SettingsButton(), Qt::LeftButton);
        auto* page = qobject_cast<TSettingsPage*>(form->SettingsPage());
        QVERIFY(page);
        QVERIFY(page->isOpen());
        QCOMPARE(page->DesignPanel->isVisible(), !standAlone);
        QCOMPARE(page->CurrentAppPanel->isVisible(), !standAlone);
        QCOMPARE(page->AppLibraryPanel->isVisible(), !standAlone);
        QVERIFY(page->CommunicationsPanel->isVisible());
        QVERIFY(page->AboutPanel->isVisible());
        QCOMPARE(page->ExitApplicationPanel->isVisible(), standAlone);
    }

    void resizeRules()
    {
        auto form = Make();
        form->resize(437, 600);
        QCOMPARE(form->State().DesktopCentreX, 218);
        QCOMPARE(form->State().DesktopCentreY, 300);
        QFrame* panel = form->CommsLossIndicator();
        QCOMPARE(panel->pos(), QPoint(218 - 257 / 2, 300 - 81 / 2));
        form->resize(200, 600);
        QCOMPARE(form->width(), 280); // logo 205 + DONE 65 + 10
    }

    void backKeyClosesTopDrawerInOrder()
    {
        auto form = Make();
        // A drawer never built cannot be open: it is in the order as null.
        QList<Drawer*> order = form->BackKeyOrder();
        QCOMPARE(order.size(), 7);
        QCOMPARE(order.count(nullptr), 7); // every drawer waits for its first use
        QVERIFY(!form->BackKey());
        for (Drawer* d : {form->LibrarySelector(), form->ImportSelector(), form->ColourSelector(),
                          form->AddOptions(), form->DeviceInfoPage(), form->EditOptions(), form->SettingsPage()})
            QVERIFY(d);
        order = form->BackKeyOrder();
        QCOMPARE(order.count(nullptr), 0);
        QCOMPARE(order.first()->title(), QString("APP Library"));
        QCOMPARE(order.last()->title(), QString("Settings"));
        for (Drawer* d : order) d->open();
        form->TargetDeviceSelector()->open();
        for (Drawer* expectedClosed : order) {
            QTest::keyClick(form.get(), Qt::Key_Back);
            QVERIFY2(!expectedClosed->isOpen(), qPrintable(expectedClosed->title()));
            for (Drawer* later : order.mid(order.indexOf(expectedClosed) + 1))
                QVERIFY2(later->isOpen(), qPrintable(later->title()));
        }
        // Not in the list: the device selector stays open and the key is passed on.
        QVERIFY(!form->BackKey());
        QVERIFY(form->TargetDeviceSelector()->isOpen());
    }

    // The window keeps the settings without its settings page; the page, built when first
    // needed, shows what was set before and after, and what the user edits reaches the window.
    void settingsPageBuiltOnFirstUseFollowsTheWindow()
    {
        auto form = Make();
        QVERIFY(!form->findChild<TSettingsPage*>());
        TSettingsFields& fields = form->Fields();
        fields.SetAppName(QStringLiteral("Pump house"));
        fields.SetUpdateInterval(2.25);
        fields.SetTargetSerial(QStringLiteral("05-00000007"));
        QCOMPARE(form->CurrentSettings().UpdateInterval, 2.3);
        QVERIFY(!form->findChild<TSettingsPage*>());

        TSettingsPage* page = form->Settings();
        QCOMPARE(page->CurrentAppName->text(), QStringLiteral("Pump house"));
        QCOMPARE(page->UpdateInterval->value(), 2.3);
        QCOMPARE(page->TargetDeviceSerialNumber->text(), QStringLiteral("05-00000007"));
        QCOMPARE(page->GridSize->value(), form->State().GridSize);
        // No unit answers here: the target fields show greyed.
        QVERIFY(!page->TargetDeviceSerialNumber->isEnabled());

        page->GridSize->setValue(7);
        QCOMPARE(form->State().GridSize, 7);
        page->UpdateInterval->setValue(1.5);
        QCOMPARE(form->CurrentSettings().UpdateInterval, 1.5);
        page->CurrentAppName->setText(QStringLiteral("Fan"));
        QCOMPARE(fields.AppName(), QStringLiteral("Fan"));
        QVERIFY(form->windowTitle().startsWith(QStringLiteral("Fan")));

        fields.SetAppName(QStringLiteral("Boiler"));
        fields.SetDesktopOrientation(2);
        QCOMPARE(page->CurrentAppName->text(), QStringLiteral("Boiler"));
        QCOMPARE(page->DesktopOrientation->currentIndex(), 2);
        QCOMPARE(form->findChildren<TSettingsPage*>().size(), 1);
    }

    // Start-up reads the played APP ahead; the window plays that only while the library still
    // holds what it was read from.
    void standAloneTakesTheAppReadAheadWhileCurrent()
    {
        const QString folder = FHome.path() + "/data/Kestrune";
        TControlRec led;
        led.CompType = otLED;
        led.width = led.height = 30;
        {
            TLibrary library(folder);
            QVERIFY(library.OpenLibrary().isEmpty());
            library.SaveAppToLibrary(QStringLiteral("Tank"), TDesignSettings{}, {led});
        }
        // Told apart from the file by an extra control.
        TPreloadedApp ahead = PreloadApp(folder, QStringLiteral("Tank"));
        QCOMPARE(ahead.Read.controls.size(), 1);
        ahead.Read.controls << ahead.Read.controls.first();
        QCOMPARE(Make(QStringLiteral("Tank"), &ahead)->CaptureDesignControls().size(), 2);

        TLibrary(folder).SaveAppToLibrary(QStringLiteral("Tank"), TDesignSettings{}, {led, led, led});
        QCOMPARE(Make(QStringLiteral("Tank"), &ahead)->CaptureDesignControls().size(), 3);
        QCOMPARE(FDialogs.messages.size(), 0);
    }

    // The share drawer waits for its first use, unless sharing is to start with the window.
    void shareDrawerBuiltOnFirstUseOrWhenLeftOn()
    {
        {
            auto form = Make();
            QVERIFY(!form->findChild<TShareDrawer*>());
            // On the settings page, built when first needed.
            QVERIFY(!form->findChild<QPushButton*>(QStringLiteral("ShareButton")));
            auto* open = form->SettingsPage()->findChild<QPushButton*>(QStringLiteral("ShareButton"));
            QVERIFY(open);
            open->click();
            auto* drawer = form->findChild<TShareDrawer*>();
            QVERIFY(drawer);
            QVERIFY(drawer->isOpen());
            QCOMPARE(form->ShareDrawer(), drawer);
            QVERIFY(!drawer->ShareSwitch->isChecked());
        }
        // A port of its own on the loopback, so that nothing else serving can refuse it.
        quint16 port = 0;
        {
            QTcpServer probe;
            QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
            port = probe.serverPort();
        }
        QSettings settings(QStringLiteral("Kestrune"), QStringLiteral("Panelforge"));
        settings.setValue(TWebShare::ShareKey, true);
        settings.setValue(TWebShare::BindKey, QStringLiteral("127.0.0.1"));
        settings.setValue(TWebShare::PortKey, port);
        settings.sync();
        {
            auto form = Make();
            // Sharing starts once the window is up, not while it is built.
            QVERIFY(!form->findChild<TShareDrawer*>());
            QTRY_VERIFY(form->findChild<TShareDrawer*>());
            auto* drawer = form->findChild<TShareDrawer*>();
            QVERIFY(!drawer->isOpen());
            QVERIFY2(drawer->ShareSwitch->isChecked(), qPrintable(drawer->ErrorText->text()));
        }
        for (const QString& key : {TWebShare::ShareKey, TWebShare::BindKey, TWebShare::PortKey})
            settings.remove(key);
    }

    void commsLossPanelDimsTheDesktopUntilDone()
    {
        auto form = Make();
        form->Settings()->TargetDeviceSerialNumber->setText("01-00009999"); // no such unit
        QTest::mouseClick(form->TestButton(), Qt::LeftButton);
        QVERIFY(form->Timer1().isActive());
        for (int i = 0; i < 3 * TTargetLink::TicksPerStep; ++i) form->Timer1Timer();
        QVERIFY(!form->CommsLossIndicator()->isHidden());
        QCOMPARE(form->Designer().Desktop()->opacity(), 0.2);
        QVERIFY(!form->Designer().Desktop()->isEnabled());
        QTest::mouseClick(form->DoneButton(), Qt::LeftButton);
        QVERIFY(form->CommsLossIndicator()->isHidden());
        QCOMPARE(form->Designer().Desktop()->opacity(), 1.0);
        QVERIFY(form->Designer().Desktop()->isEnabled());
        QVERIFY(!form->Timer1().isActive());
    }

    // A write the link cannot queue is lost: the window says so, with a count, until DONE.
    void lostWritesAreShownUntilDone()
    {
        auto form = Make();
        form->Settings()->TargetDeviceSerialNumber->setText("01-00009999"); // no such unit
        QTest::mouseClick(form->TestButton(), Qt::LeftButton);
        QVERIFY(form->WritesLostNotice()->isHidden());
        QCOMPARE(form->Link().queueMessage(QStringLiteral("000004U3=1"), true), 0);
        QCOMPARE(form->Link().queueMessage(QStringLiteral("000004U3=0"), true), 0);
        QVERIFY(!form->WritesLostNotice()->isHidden());
        QVERIFY(form->WritesLostNotice()->text().startsWith(QLatin1String("2 ")));
        QTest::mouseClick(form->DoneButton(), Qt::LeftButton);
        QVERIFY(form->WritesLostNotice()->isHidden());
    }

    void exitConfirmation_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("terminated");
        QTest::newRow("OK") << int(QMessageBox::Ok) << true;
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false;
        QTest::newRow("closed") << int(QMessageBox::NoButton) << false;
    }
    void exitConfirmation()
    {
        QFETCH(int, answer);
        QFETCH(bool, terminated);
        auto form = Make(QStringLiteral("Tank"));
        bool ended = false;
        form->OnTerminate = [&] { ended = true; };
        form->ExitApplicationButtonClick();
        QCOMPARE(FDialogs.pending.size(), 1);
        QCOMPARE(FDialogs.pending.first().text, QString("Exit Panelforge?"));
        QCOMPARE(FDialogs.pending.first().defaultButton, QMessageBox::Cancel);
        QVERIFY(!ended);
        FDialogs.answer(QMessageBox::StandardButton(answer));
        QCOMPARE(ended, terminated);
    }
};

QTEST_MAIN(TestMainForm)
#include "tst_mainform.moc"
