#pragma once
// The program's main window playing an APP of its own library in stand-alone mode against
// vexlo-sim on the virtual LAN, with the program's real discovery module and link socket. The
// test ticks the window's Timer1 handler itself (one tick per event-loop turn, a discovery tick
// every 25), so steps are counted in ticks.

#include "app/MainForm.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"
#include "common/RecordingDialogs.h"
#include "designer/Drawer.h"
#include "library/Library.h"

#include <QDir>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include "tst_link_lan_sim.h"

#include <functional>
#include <memory>

struct TLanWindow
{
    static constexpr int MaxTicks = 3000; // hang guard only

    QTemporaryDir Home;
    RecordingDialogs Dialogs;
    LanSim Sim;
    QString UnitAddr;
    std::unique_ptr<VexloComms> Comms;
    std::unique_ptr<TUdpLinkTransport> Transport;
    std::unique_ptr<TMainForm> Form;
    int Ticks = 0;

    QString DataFolder() const { return Home.path() + "/data/Kestrune"; }

    // A private home, the C locale and drawers that slide at once; then vexlo-sim with one unit
    // on the first LAN-side address (unitOptions as "dev=5,serial=7,..."). False when either fails.
    bool Start(const QString& unitOptions)
    {
        if (!Home.isValid())
            return false;
        qputenv("HOME", Home.path().toUtf8());
        qputenv("XDG_DATA_HOME", (Home.path() + "/data").toUtf8());
        qputenv("XDG_CONFIG_HOME", (Home.path() + "/config").toUtf8());
        QLocale::setDefault(QLocale::c());
        Drawer::setSlideMilliseconds(0);
        UnitAddr = qEnvironmentVariable("PANELFORGE_LAN_UNIT_ADDRS").section(QLatin1Char(' '), 0, 0);
        return !UnitAddr.isEmpty() && Sim.start(UnitAddr + u',' + unitOptions);
    }

    // Puts an APP into the library; true when the library then holds it.
    bool SaveApp(const QString& name, const TDesignSettings& settings, const QList<TControlRec>& controls)
    {
        QDir().mkpath(DataFolder());
        TLibrary library(DataFolder());
        library.OpenLibrary();
        library.SaveAppToLibrary(name, settings, controls);
        return library.AppNames().contains(name);
    }

    // Starts the window in stand-alone mode with that APP (it loads and plays at once).
    void Open(const QString& app, QIODevice* trafficLog = nullptr)
    {
        Comms = std::make_unique<VexloComms>(std::make_unique<SystemHostNetwork>(),
                                             std::make_unique<UdpDiscoveryTransport>(),
                                             VexloComms::TimerMode::Manual);
        Transport = std::make_unique<TUdpLinkTransport>();
        TMainForm::Options o;
        o.AppParam = app;
        o.Dialogs = &Dialogs;
        o.Comms = Comms.get();
        o.LinkTransport = Transport.get();
        o.DataFolder = DataFolder();
        o.ImportPath = Home.path() + "/Downloads";
        o.DesktopFolder = Home.path() + "/Desktop";
        o.TrafficLog = trafficLog;
        Form = std::make_unique<TMainForm>(o);
    }

    void Close()
    {
        Form.reset();
        Transport.reset();
        Comms.reset();
        Sim.stop();
    }

    void Tick()
    {
        ++Ticks;
        Form->Timer1Timer();
        if (Ticks % 25 == 0)
            Comms->Timer1Timer();
        QTest::qWait(1);
    }

    bool TickUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < MaxTicks; ++i) {
            if (done())
                return true;
            Tick();
        }
        return done();
    }

    // A real mouse press or release on the desktop view, where the control is drawn.
    void Mouse(QGraphicsWidget* item, bool press)
    {
        QGraphicsView* view = Form->DesktopView();
        const QPoint at = view->mapFromScene(item->mapToScene(item->rect().center()));
        if (press)
            QTest::mousePress(view->viewport(), Qt::LeftButton, {}, at);
        else
            QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    }

    // A simulator control command, ticking until the simulator acknowledges it.
    bool Control(const QString& command) { return Sim.control(command, [this] { Tick(); }); }
};
