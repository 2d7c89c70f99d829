// docshots FOLDER: draws the pictures of docs/ that show the main window (design mode, Edit
// Options, the context menu, a multi-selection being aligned and dragged, the stacking entries
// of the context menu, a control being moved, test and stand-alone play of the demo APP, the device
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
#include "designer/ControlDrag.h"
#include "designer/Designer.h"
#include "designer/Dialogs.h"
#include "designer/Drawer.h"
#include "designer/EditOptionsDrawer.h"
#include "designer/EditorActions.h"
#include "designer/SelectionFrame.h"
#include "designer/SelectionSet.h"
#include "library/DemoLibrary.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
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

void SendOnDesktop(TMainForm& form, QEvent::Type type, QPointF p, Qt::MouseButton b,
                   Qt::MouseButtons bs)
{
    QGraphicsView* view = form.DesktopView();
    const QPoint at = view->mapFromScene(form.Designer().Desktop()->mapToScene(p));
    QMouseEvent e(type, at, view->viewport()->mapToGlobal(at), b, bs, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &e);
}

// Press at from and move to to in ten steps, still holding.
void HoldOnDesktop(TMainForm& form, QPointF from, QPointF to)
{
    SendOnDesktop(form, QEvent::MouseButtonPress, from, Qt::LeftButton, Qt::LeftButton);
    for (int i = 1; i <= 10; ++i)
        SendOnDesktop(form, QEvent::MouseMove, from + (to - from) * (i / 10.0), Qt::NoButton,
                      Qt::LeftButton);
}

void DragOnDesktop(TMainForm& form, QPointF from, QPointF to)
{
    HoldOnDesktop(form, from, to);
    SendOnDesktop(form, QEvent::MouseButtonRelease, to, Qt::LeftButton, Qt::NoButton);
}

// The window with the pointer drawn where it holds the desktop (a grab leaves the pointer out):
// the four-way arrow a press on a control shows.
void ShotWithPointer(TMainForm& form, QPointF desktopPoint, const char* name)
{
    QCoreApplication::processEvents();
    QPixmap picture = form.grab();
    QGraphicsView* view = form.DesktopView();
    const QPointF at = view->viewport()->mapTo(
        &form, view->mapFromScene(form.Designer().Desktop()->mapToScene(desktopPoint)));
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    p.translate(at);
    QPainterPath arrows;
    const qreal l = 13, h = 5, a = 2; // arm length, half the head's width, half the arm's
    for (int quarter = 0; quarter < 4; ++quarter) {
        QTransform turn;
        turn.rotate(90 * quarter);
        QPainterPath arm;
        arm.moveTo(-a, 0);
        arm.lineTo(-a, -l + h);
        arm.lineTo(-h, -l + h);
        arm.lineTo(0, -l);
        arm.lineTo(h, -l + h);
        arm.lineTo(a, -l + h);
        arm.lineTo(a, 0);
        arm.closeSubpath();
        arrows = arrows.united(turn.map(arm));
    }
    p.setPen(QPen(Qt::white, 1.5));
    p.setBrush(Qt::black);
    p.drawPath(arrows);
    p.end();
    const QString path = QDir(g_folder).filePath(QString::fromLatin1(name));
    if (!picture.save(path)) std::fprintf(stderr, "docshots: cannot write %s\n", qPrintable(path));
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
            // To the right of the menu, or over it against the window's edge where the picture
            // has no room, as the platform places a submenu at the screen's edge.
            const int top = menu->actionGeometry(align->menuAction()).top();
            const int right = form.mapToGlobal(QPoint(form.width(), 0)).x();
            const int x =
                qMin(menu->pos().x() + menu->width() - 4, right - align->sizeHint().width());
            align->popup(QPoint(x, menu->pos().y() + top));
            align->move(x, menu->pos().y() + top); // the offscreen screen has room to spare
            align->setActiveAction(align->actions().first());
            ShotWithMenus(form, {menu, align}, "align-menu.png");
            align->close();
            menu->close();

            // Two of them dragged together, caught while the pointer still holds them; then
            // put back (Escape), so the pictures after this one show the demo as it is.
            d.Selection().Select({all.at(1), all.at(4)});
            const QPointF grip = TSelectionSet::ShownRect(all.at(4)).center();
            const QPointF held = grip + QPointF(46, 28);
            HoldOnDesktop(form, grip, held);
            ShotWithPointer(form, held, "drag-move.png");
            d.Drag().Cancel();
            SendOnDesktop(form, QEvent::MouseButtonRelease, held, Qt::LeftButton, Qt::NoButton);

            // The stacking entries of the context menu, over the lamp dragged half under the
            // Pump button; then the drag is undone.
            form.SelectNone();
            const QRectF lamp = TSelectionSet::ShownRect(all.at(1));
            DragOnDesktop(form, lamp.center(), lamp.center() + QPointF(46, 0));
            const QPointF under = TSelectionSet::ShownRect(all.at(1)).topLeft() + QPointF(8, 25);
            menu = d.ShowContextMenu(under, global(under));
            // Below the two, so that the picture shows what the entry is about.
            menu->move(
                global(QPointF(under.x(), TSelectionSet::ShownRect(all.at(1)).bottom() + 8)));
            menu->setActiveAction(d.Actions().BringToFront);
            ShotWithMenus(form, {menu}, "stacking-menu.png");
            menu->close();
            d.UndoStep();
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
