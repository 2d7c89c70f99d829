#pragma once
// Base of the tests that edit the desktop as a user does: main windows on a temporary home
// with recorded dialogs and no network, and real key and mouse events sent to the desktop
// view at desktop coordinates. The test class derives from it and calls ResetHome() in init().

#include "app/MainForm.h"
#include "common/FakeNetwork.h"
#include "common/RecordingDialogs.h"
#include "core/WindowState.h"
#include "designer/Designer.h"
#include "designer/Desktop.h"
#include "designer/SelectionSet.h"

#include <QAction>
#include <QApplication>
#include <QGraphicsView>
#include <QMenu>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <vector>

class TEditingWindowTest : public QObject
{
protected:
    std::unique_ptr<QTemporaryDir> FHome;
    RecordingDialogs FDialogs;
    std::vector<std::unique_ptr<FakeNetwork>> FNets;

    static TControlRec Rec(quint8 kind, float x, float y, float w, float h)
    {
        TControlRec r;
        r.CompType = kind;
        r.X = x;
        r.Y = y;
        r.width = w;
        r.height = h;
        r.Text = QStringLiteral("caption");
        return r;
    }
    // The controls many tests start from, all on the grid of 10: PanelforgeID1, a button at
    // (22, 22) 120 x 60; PanelforgeID2, a button at (22, 112) 100 x 40; PanelforgeID3, an LED at
    // (202, 22) 30 x 30.
    static void AddStartControls(TMainForm& f)
    {
        f.CreateControl(Rec(otButton, 22, 22, 120, 60));
        f.CreateControl(Rec(otButton, 22, 112, 100, 40));
        f.CreateControl(Rec(otLED, 202, 22, 30, 30));
        f.SelectNone(); // clickable, as after a load
    }

    // A fresh home and no dialogs left over.
    void ResetHome()
    {
        FHome = std::make_unique<QTemporaryDir>();
        QVERIFY(FHome->isValid());
        FDialogs.clear();
    }

    std::unique_ptr<TMainForm> Make(const QString& appParam = QString(),
                                    const QString& folder = "data")
    {
        FNets.push_back(std::make_unique<FakeNetwork>());
        TMainForm::Options o;
        o.AppParam = appParam;
        o.Dialogs = &FDialogs;
        o.Comms = FNets.back()->Comms.get();
        o.LinkTransport = &FNets.back()->Link;
        o.DataFolder = FHome->path() + "/" + folder + "/Kestrune";
        o.ImportPath = FHome->path() + "/Downloads";
        o.DesktopFolder = FHome->path() + "/Desktop";
        o.ExecutableBaseName = QStringLiteral("Panelforge");
        auto form = std::make_unique<TMainForm>(o);
        form->show();
        Activate(*form);
        return form;
    }
    static void Activate(TMainForm& f)
    {
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.DesktopView()->setFocus();
    }
    // The workspace as the program keeps it between runs.
    static QByteArray Stream(TMainForm& f)
    {
        f.SaveWindowState();
        return f.StateStore().load(f.WindowStateBlock());
    }
    static void Key(TMainForm& f, int key, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::keyClick(f.DesktopView()->viewport(), Qt::Key(key), m);
    }
    static void Mouse(TMainForm& f, QEvent::Type type, QPointF desktopPoint, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QGraphicsView* v = f.DesktopView();
        const QPointF p = v->mapFromScene(f.Designer().Desktop()->mapToScene(desktopPoint));
        QMouseEvent e(type, p, v->viewport()->mapToGlobal(p), button, buttons, m);
        QApplication::sendEvent(v->viewport(), &e);
    }
    static void Press(TMainForm& f, QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Mouse(f, QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton, m);
    }
    static void MoveHeld(TMainForm& f, QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Mouse(f, QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, m);
    }
    static void Release(TMainForm& f, QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Mouse(f, QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton, m);
    }
    static void Click(TMainForm& f, QPointF p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Press(f, p, m);
        Release(f, p, m);
    }
    // Press at from, ten moves to to, still holding.
    static void Hold(TMainForm& f, QPointF from, QPointF to,
                     Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Press(f, from, m);
        const int steps = 10;
        for (int i = 1; i <= steps; ++i)
            MoveHeld(f, from + (to - from) * (qreal(i) / steps), m);
    }
    static void Drag(TMainForm& f, QPointF from, QPointF to,
                     Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        Hold(f, from, to, m);
        Release(f, to, m);
    }
    static QMenu* RightClick(TMainForm& f, QPointF p)
    {
        Mouse(f, QEvent::MouseButtonPress, p, Qt::RightButton, Qt::RightButton);
        Mouse(f, QEvent::MouseButtonRelease, p, Qt::RightButton, Qt::NoButton);
        return f.findChild<QMenu*>(QStringLiteral("DesktopContextMenu"));
    }
    static QAction* MenuAction(QMenu* menu, const QString& text)
    {
        QList<QMenu*> menus = menu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly);
        menus.prepend(menu);
        for (QMenu* m : menus)
            for (QAction* a : m->actions())
                if (a->text().section(u'\t', 0, 0) == text) return a;
        return nullptr;
    }
    static QStringList Selected(TMainForm& f) { return f.Designer().Selection().Names(); }
    static QStringList Names(TMainForm& f)
    {
        QStringList out;
        for (QGraphicsWidget* c : f.DesignControlList())
            out << c->objectName();
        return out;
    }
};
