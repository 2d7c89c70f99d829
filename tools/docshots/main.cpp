// docshots FOLDER: draws the pictures of docs/ that show the main window (design mode, Edit
// Options, the context menu, a multi-selection being aligned, a control being moved, test and stand-alone play of the demo APP, the device
// information page) into FOLDER as PNG files. The window runs on its own temporary home with the
// demo library; play values are replies as the demo unit gives them, handed to the window
// directly. Run it offscreen and without a network:
//   QT_QPA_PLATFORM=offscreen unshare -n build/<yours>/tools/docshots/docshots docs

#include "app/MainForm.h"
#include "app/PlayBinding.h"
#include "app/TargetDeviceSelector.h"
#include "comms/TargetLink.h"
#include "comms/UnitInfo.h"
#include "comms/VexloComms.h"
#include "designer/Designer.h"
#include "designer/Dialogs.h"
#include "designer/Drawer.h"
#include "designer/EditOptionsDrawer.h"
#include "designer/SelectionFrame.h"
#include "designer/SelectionSet.h"
#include "library/DemoLibrary.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QMenu>
#include <QPainter>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

namespace {

class QuietDialogs : public IDialogs
{
public:
    void showMessage(const QString& text) override
    {
        std::fprintf(stderr, "docshots: message: %s\n", qPrintable(text));
    }
    void confirm(const QString&, QMessageBox::StandardButtons, QMessageBox::StandardButton,
                 std::function<void(QMessageBox::StandardButton)>) override
    {
    }
};

QString g_folder;

void Shot(QWidget& w, const char* name)
{
    QCoreApplication::processEvents();
    const QString path = QDir(g_folder).filePath(QString::fromLatin1(name));
    if (!w.grab().save(path)) std::fprintf(stderr, "docshots: cannot write %s\n", qPrintable(path));
}

// One record of a reply: four hex digits of control index, two of length, the value.
QByteArray Record(int index, const QByteArray& value)
{
    return QByteArray::number(index, 16).rightJustified(4, '0').toUpper() +
           QByteArray::number(int(value.size()), 16).rightJustified(2, '0').toUpper() + value;
}

// What the demo unit answers for the demo APP's controls (see DemoAppControls): the blinker
// lit, the lamp on, the counter, the level, the wave and a graph series.
QByteArray DemoReply()
{
    QByteArray series;
    for (int i = 0; i < 64; ++i)
        series.append(char(128 + qRound(100 * std::sin(i * 2 * M_PI / 32))));
    return Record(1, "1") + Record(3, "1") + Record(4, "4") + Record(5, "60") + Record(6, "70") +
           Record(7, series);
}

// The window with its open popup menus drawn where they show on the screen (they are windows
// of their own, which a grab of the main window leaves out).
void ShotWithMenus(QWidget& w, const QList<QMenu*>& menus, const char* name)
{
    QCoreApplication::processEvents();
    QPixmap picture = w.grab();
    QPainter painter(&picture);
    for (QMenu* m : menus)
        painter.drawPixmap(QPointF(m->pos() - w.mapToGlobal(QPoint(0, 0))), m->grab());
    painter.end();
    const QString path = QDir(g_folder).filePath(QString::fromLatin1(name));
    if (!picture.save(path)) std::fprintf(stderr, "docshots: cannot write %s\n", qPrintable(path));
}

void DragOnDesktop(TMainForm& form, QPointF from, QPointF to)
{
    QGraphicsView* view = form.DesktopView();
    auto send = [&](QEvent::Type type, QPointF p, Qt::MouseButton b, Qt::MouseButtons bs) {
        const QPoint at = view->mapFromScene(form.Designer().Desktop()->mapToScene(p));
        QMouseEvent e(type, at, view->viewport()->mapToGlobal(at), b, bs, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i)
        send(QEvent::MouseMove, from + (to - from) * (i / 10.0), Qt::NoButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: docshots FOLDER\n");
        return 2;
    }
    g_folder = QString::fromLocal8Bit(argv[1]);
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    Drawer::setSlideMilliseconds(0);
    const QString data = home.path() + "/data/Kestrune";
    SeedDemoLibrary(data);

    VexloComms comms;
    TUdpLinkTransport link;
    QuietDialogs dialogs;
    TMainForm::Options o;
    o.Comms = &comms;
    o.LinkTransport = &link;
    o.Dialogs = &dialogs;
    o.DataFolder = data;
    o.ImportPath = home.path() + "/Downloads";
    o.DesktopFolder = home.path() + "/Desktop";
    {
        TMainForm form(o);
        form.show();
        form.LoadApp(QString::fromLatin1(DemoAppName));
        form.move(0, 0);
        Shot(form, "design-mode.png");

        // Edit Options of the "Pump" button.
        QGraphicsWidget* pump = form.DesignControlList().at(2);
        form.Designer().Editor().SelectControl(pump->objectName());
        form.Designer().EditOptions()->BuildEditOptions();
        Shot(form, "edit-options.png");
        form.Designer().EditOptions()->close();
        form.SelectNone();

        // The context menu of a control, and three controls selected with Shift+click being
        // aligned from its Align menu.
        {
            TDesigner& d = form.Designer();
            auto global = [&form, &d](QPointF at) {
                return form.DesktopView()->viewport()->mapToGlobal(
                    form.DesktopView()->mapFromScene(d.Desktop()->mapToScene(at)));
            };
            const QList<QGraphicsWidget*> all = form.DesignControlList();
            const QPointF at = all.at(2)->pos() + QPointF(12, 12);
            QMenu* menu = d.ShowContextMenu(at, global(at));
            ShotWithMenus(form, {menu}, "context-menu.png");
            menu->close();
            d.Selection().Select({all.at(1), all.at(4), all.at(7)});
            const QPointF on = all.at(1)->pos() + QPointF(8, 8);
            menu = d.ShowContextMenu(on, global(on));
            QMenu* align = menu->findChild<QMenu*>(QStringLiteral("AlignMenu"));
            menu->setActiveAction(align->menuAction());
            align->popup(menu->pos() + QPoint(menu->width() - 4, menu->actionGeometry(align->menuAction()).top()));
            align->setActiveAction(align->actions().first());
            ShotWithMenus(form, {menu, align}, "align-menu.png");
            align->close();
            menu->close();
            form.SelectNone();
        }

        // The device information page over the device list.
        TVexloUnitInfo unit;
        unit.DevNo = "1";
        unit.SerialNo = "1001";
        unit.NetBiosName = "VEXLO-DEMO";
        unit.MACAddr = "02:56:58:00:00:02";
        unit.IPAddr = "10.231.0.2";
        unit.CoProVer = "7";
        unit.MainProVer = "412";
        unit.BootLoaderVer = "3";
        unit.NumExpDev = "0";
        unit.WifiEnabled = "0";
        unit.ConnectionType = "1";
        unit.HTTPPort = "80";
        unit.FullSerial = MakeFullSerial(unit.DevNo, unit.SerialNo);
        form.Devices()->VexloCommsListChange({unit});
        form.TargetDeviceCombinedPanelClick();
        form.Devices()->DevicesListViewItemClickEx(0, TTargetDeviceSelector::ipAccessory);
        Shot(form, "device-information.png");
        form.DeviceInfoPage()->close();
        form.TargetDeviceSelector()->close();

        // Test mode with the demo unit's answer.
        form.TestButtonClick();
        form.Binding().ApplyReadback(1, DemoReply());
        Shot(form, "test-mode.png");
        form.DoneButtonClick();

        // A new track bar, dragged a few pixels: the frame sits on the snapped control.
        form.RemoveAllControls();
        form.Designer().Editor().AddControl(otTrackBar);
        const QRectF frame = form.Designer().Editor().Selection1()->Bounds();
        DragOnDesktop(form, frame.center(), frame.center() + QPointF(7, -4));
        Shot(form, "move-resize.png");
    }
    {
        o.AppParam = QString::fromLatin1(DemoAppName);
        TMainForm form(o);
        form.show();
        form.move(0, 0);
        form.Binding().ApplyReadback(1, DemoReply());
        Shot(form, "standalone-mode.png");
        form.Timer1().stop();
    }
    return 0;
}
