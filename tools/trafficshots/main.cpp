// trafficshots FOLDER: draws the pictures of docs/ that show what the program says about the
// wire: the empty Target Device list, the loss panel with its guidance while vexlo-sim is
// silenced, and the Traffic drawer after the unit answered again. The window plays against
// vexlo-sim on the virtual LAN with its real sockets and timers, so run it there:
//   scripts/isolated-lan env QT_QPA_PLATFORM=offscreen PANELFORGE_BUILD_DIR=$PWD/build/<yours>
//       build/<yours>/tools/trafficshots/trafficshots docs   (one command line)

#include "app/MainForm.h"
#include "app/TargetDeviceSelector.h"
#include "app/TrafficPage.h"
#include "comms/PayloadRecord.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"
#include "designer/Dialogs.h"
#include "designer/Drawer.h"
#include "library/Library.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFrame>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

namespace {

// Dialog sink for the forms: showMessage prints the text to standard error with a "trafficshots:"
// prefix, and confirm does nothing with its arguments.
class QuietDialogs : public IDialogs
{
public:
    void showMessage(const QString& text) override { std::fprintf(stderr, "trafficshots: %s\n", qPrintable(text)); }
    void confirm(const QString&, QMessageBox::StandardButtons, QMessageBox::StandardButton,
                 std::function<void(QMessageBox::StandardButton)>) override
    {
    }
};

// Folder the pictures are written to; main sets it from the first argument before any Shot.
QString g_folder;

// Runs pending events once before grabbing, then saves the widget's picture as NAME inside
// g_folder; a failed save only prints a line and the run goes on.
void Shot(QWidget& w, const char* name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(g_folder).filePath(QString::fromLatin1(name));
    if (!w.grab().save(path))
        std::fprintf(stderr, "trafficshots: cannot write %s\n", qPrintable(path));
}

// Busy-waits for ms milliseconds while still handling events in slices of at most 10 ms, so the
// form's sockets and timers keep working while the tool waits.
void Run(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// Like Run, but returns as soon as done() holds. done is checked once more after the loop, so a
// condition met in the last slice still counts. The default limit is 15 s.
bool RunUntil(const std::function<bool()>& done, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

// One control for the saved app: a linear gauge is 60 wide and 150 high, any other kind 100 by 60.
// id and num fill VarID and VarNum (for example 'U', 3), VarIndex is 255 and the range is 0..100.
TControlRec Rec(quint8 kind, float x, float y, char id, int num)
{
    TControlRec r;
    InitControlRec(r);
    r.CompType = kind;
    r.X = x;
    r.Y = y;
    r.width = kind == otLinearGauge ? 60 : 100;
    r.height = kind == otLinearGauge ? 150 : 60;
    r.VarID = quint8(id);
    r.VarNum = quint8(num);
    r.VarIndex = 255;
    r.MinimumValue = 0;
    r.MaximumValue = 100;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // A folder must be given and PANELFORGE_ISOLATED_LAN must be exactly "1"; anything else prints
    // the usage and exits with 2.
    if (argc < 2 || qgetenv("PANELFORGE_ISOLATED_LAN") != "1") {
        std::fprintf(stderr, "usage (inside scripts/isolated-lan): trafficshots FOLDER\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    // HOME and the XDG folders point into a temporary directory, so the library and settings
    // written below stay inside it and are removed with it.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    Drawer::setSlideMilliseconds(0);
    // The first address in the space-separated list is the one the simulator is started with
    // below.
    const QString unit = qEnvironmentVariable("PANELFORGE_LAN_UNIT_ADDRS").section(u' ', 0, 0);
    const QString data = home.path() + "/data/Kestrune";
    QDir().mkpath(data);
    {
        // Saves "Pump House" with four controls and the target serial and name that the
        // simulator's unit is given below. The library object is gone before any form is made.
        TDesignSettings s;
        s.TargetSerial = QStringLiteral("05-00000007");
        s.TargetNetBios = QStringLiteral("PUMPHOUSE");
        s.UpdateInterval = 0.4;
        TLibrary library(data);
        library.OpenLibrary();
        library.SaveAppToLibrary(QStringLiteral("Pump House"), s,
                                 {Rec(otButton, 20, 20, 'U', 3), Rec(otLED, 140, 20, 'U', 10),
                                  Rec(otTextBox, 20, 100, 'S', 9), Rec(otLinearGauge, 140, 100, 'W', 9)});
    }
    QuietDialogs dialogs;
    VexloComms comms;
    TUdpLinkTransport transport;
    TMainForm::Options o;
    o.Dialogs = &dialogs;
    o.Comms = &comms;
    o.LinkTransport = &transport;
    o.DataFolder = data;
    o.ImportPath = home.path();
    o.DesktopFolder = home.path();

    // No unit on the network yet: the Target Device list says where it looked.
    {
        // No simulator is running yet, so the selector's search finds nothing. It is shot once 200
        // ms into the search and again after the full search time plus 300 ms.
        TMainForm form(o);
        form.resize(436, 640);
        form.show();
        form.TargetDeviceSelector()->open();
        Run(200);
        Shot(form, "target-device-searching.png");
        Run(TTargetDeviceSelector::SearchMilliseconds + 300);
        Shot(form, "target-device-empty.png");
    }

    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const QStringList exec = qEnvironmentVariable("PANELFORGE_LAN_EXEC").split(u' ', Qt::SkipEmptyParts);
    // Starts vexlo-sim through the command words in PANELFORGE_LAN_EXEC, with demo values and one
    // unit at the chosen address, device 5, serial 7, name PUMPHOUSE.
    sim.start(exec.first(), exec.mid(1) + QStringList{qEnvironmentVariable("PANELFORGE_BUILD_DIR")
                                                          + QStringLiteral("/tools/vexlo-sim/vexlo-sim"),
                                                      QStringLiteral("--demo"), QStringLiteral("--unit"),
                                                      unit + QStringLiteral(",dev=5,serial=7,name=PUMPHOUSE")});
    QByteArray out;
    // Waits for "ready" in the simulator's output, or until 10 s pass with nothing new to read;
    // the link check below reports a unit that never shows up.
    while (!out.contains("ready") && sim.waitForReadyRead(10000))
        out += sim.readAllStandardOutput();

    o.AppParam = QStringLiteral("Pump House");
    TMainForm form(o);
    form.resize(900, 640);
    form.show();
    // Within RunUntil's 15 s default the link must reach lsLinked and report no comms loss, or the
    // tool exits with 1.
    if (!RunUntil([&] { return form.Link().linkState() == TTargetLink::lsLinked && !form.Link().commsLoss(); })) {
        std::fprintf(stderr, "trafficshots: the unit was not found\n");
        return 1;
    }
    Run(1500);
    // Writes U3 on and then off as record 0, so the traffic view has messages that carry records.
    for (const char* w : {"U3=1", "U3=0"}) {
        form.Link().queueMessage(EncodePayloadRecord(0, QString::fromLatin1(w)), true);
        Run(600);
    }
    // The simulator reads control lines on its standard input; silence makes the unit stop
    // answering, so the loss panel shows and is shot.
    sim.write(QStringLiteral("silence %1\n").arg(unit).toLatin1());
    RunUntil([&] { return form.CommsLossIndicator()->isVisible(); });
    Run(300);
    Shot(form, "comms-loss-guidance.png");
    // resume lets the unit answer again. The tool waits for the panel to hide and then opens the
    // Traffic drawer.
    sim.write(QStringLiteral("resume %1\n").arg(unit).toLatin1());
    RunUntil([&] { return !form.CommsLossIndicator()->isVisible(); });
    Run(900);
    form.TrafficPage()->open();
    Run(400);
    Shot(form, "traffic-view.png");
    // quit makes the simulator leave its event loop; it is given up to three seconds to finish.
    sim.write("quit\n");
    sim.waitForFinished(3000);
    return 0;
}
