#pragma once
// A small stand-in for the main window: a 436 x 560 window whose desktop (below the 50-pixel
// header) is a graphics view at scale 1, with the designer wired in. Mouse helpers send real
// mouse events to the view's viewport at desktop coordinates.

#include "core/AppState.h"
#include "designer/Designer.h"
#include "designer/Desktop.h"
#include "designer/Drawer.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QMouseEvent>
#include <QWidget>

struct TDesignerFixture
{
    QWidget window;
    TAppState state;
    QGraphicsScene scene;
    QGraphicsView* view;
    TDesigner* designer;

    TDesignerFixture()
    {
        Drawer::setSlideMilliseconds(0);
        window.resize(436, 560);
        state.DesktopCentreX = 436 / 2;
        state.DesktopCentreY = 560 / 2;
        state.GridSize = 10;
        view = new QGraphicsView(&scene, &window);
        view->setGeometry(0, 50, 436, 510);
        view->setFrameShape(QFrame::NoFrame);
        view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        view->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        designer = new TDesigner(state, &window);
        scene.addItem(designer->Desktop());
        designer->Desktop()->SetSize(QSizeF(436, 510));
        scene.setSceneRect(0, 0, 436, 510);
        window.show();
    }

    TControlFactory& factory() { return designer->Factory(); }
    TDesktopEditor& editor() { return designer->Editor(); }

    QPoint ToView(QPointF desktopPoint) const
    {
        return view->mapFromScene(designer->Desktop()->mapToScene(desktopPoint));
    }

    void Send(QEvent::Type type, QPointF desktopPoint, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        const QPointF p = ToView(desktopPoint);
        QMouseEvent e(type, p, view->viewport()->mapToGlobal(p), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(view->viewport(), &e);
    }
    void Press(QPointF p) { Send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    void Move(QPointF p) { Send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void Release(QPointF p) { Send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    void Click(QPointF p)
    {
        Press(p);
        Release(p);
    }
    // Press at from and move in single steps of at most one pixel to to, still holding.
    void Hold(QPointF from, QPointF to)
    {
        Press(from);
        const QPointF d = to - from;
        const int steps = qMax(1, int(qMax(qAbs(d.x()), qAbs(d.y()))));
        for (int i = 1; i <= steps; ++i)
            Move(from + d * (qreal(i) / steps));
    }
    // Hold, then release at to.
    void Drag(QPointF from, QPointF to)
    {
        Hold(from, to);
        Release(to);
    }
};
