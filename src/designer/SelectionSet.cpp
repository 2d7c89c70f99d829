/*
 * Keeps the multi-selection as a list of control names beside the single current control held in
 * the app state, and handles the desktop view's mouse input for it. Controls() resolves the names
 * against the live controls, falling back to SelectedName when the list is empty. Refresh drops
 * names whose controls are gone, repaints the dashed marks and emits refreshed(). A filter on the
 * view's viewport turns right presses into context-menu requests, Shift-clicks into toggles, and
 * left drags on the empty desktop into a band whose caught controls are selected on release. None
 * of that mouse handling runs until AttachView is given a view.
 */
#include "designer/SelectionSet.h"

#include "designer/ControlFactory.h"
#include "designer/DesignControls.h"
#include "designer/Desktop.h"
#include "designer/SelectionFrame.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QGraphicsRectItem>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>

// The dashed outlines of the set's members, above the controls and below the frame; deaf to
// the mouse.
class TSelectionMarks : public QGraphicsItem
{
public:
    TSelectionMarks(TSelectionSet& set, QGraphicsItem* parent) : QGraphicsItem(parent), FSet(set)
    {
        // This sits just under the frame's 1e6 and above the controls.
        setZValue(1e6 - 1);
        setAcceptedMouseButtons(Qt::NoButton);
    }
    QRectF boundingRect() const override
    {
        // The marks take the parent's whole area, since members may lie anywhere in it.
        return parentItem() ? parentItem()->boundingRect() : QRectF();
    }
    QPainterPath shape() const override { return QPainterPath(); } // never under the mouse
    void paint(QPainter* p, const QStyleOptionGraphicsItem*, QWidget*) override
    {
        if (!FSet.Extended())
            return;
        QPen pen(QColor(0x1E, 0x6F, 0xD9), 1, Qt::DashLine);
        pen.setCosmetic(true);
        p->setPen(pen);
        p->setBrush(Qt::NoBrush);
        for (QGraphicsWidget* c : FSet.Controls())
            p->drawRect(TSelectionSet::ShownRect(c).adjusted(-2.5, -2.5, 2.5, 2.5));
    }

private:
    TSelectionSet& FSet;
};

TSelectionSet::TSelectionSet(TAppState& state, TDesignControls& controls, TDesktop* desktop,
                             QObject* parent)
    : QObject(parent), FState(state), FControls(controls), FDesktop(desktop)
{
    // Marks and band are children of the desktop, so they share coordinates with ShownRect and
    // DesktopPoint.
    FMarks = new TSelectionMarks(*this, desktop);
    FBand = new QGraphicsRectItem(desktop);
    QPen pen(QColor(0x1E, 0x6F, 0xD9), 1, Qt::DashLine);
    pen.setCosmetic(true);
    FBand->setPen(pen);
    FBand->setBrush(QColor(0x1E, 0x6F, 0xD9, 0x30));
    FBand->setZValue(1e6 - 1);
    FBand->setAcceptedMouseButtons(Qt::NoButton);
    FBand->setVisible(false);
}

TSelectionSet::~TSelectionSet()
{
    if (FView)
        FView->viewport()->removeEventFilter(this);
}

void TSelectionSet::AttachView(QGraphicsView* view)
{
    // The filter moves from the old viewport to the new one; a null view detaches the mouse
    // handling.
    if (FView)
        FView->viewport()->removeEventFilter(this);
    FView = view;
    if (FView)
        FView->viewport()->installEventFilter(this);
}

QList<QGraphicsWidget*> TSelectionSet::Controls() const
{
    QList<QGraphicsWidget*> out;
    for (QGraphicsWidget* c : FControls.Items())
        if (FNames.isEmpty() ? c->objectName() == FState.SelectedName : FNames.contains(c->objectName()))
            out.append(c);
    return out;
}

QStringList TSelectionSet::Names() const
{
    QStringList out;
    for (QGraphicsWidget* c : Controls())
        out.append(c->objectName());
    return out;
}

void TSelectionSet::Forget()
{
    FNames.clear();
    Refresh();
}

void TSelectionSet::SetCurrent(QGraphicsWidget* control)
{
    // Both are set together; null clears both.
    FState.SelectedControl = control;
    FState.SelectedName = control ? control->objectName() : QString();
}

void TSelectionSet::Toggle(QGraphicsWidget* control)
{
    if (!control)
        return;
    // The first toggle carries an existing single selection into the list, so Shift-clicking a
    // second control selects both.
    if (FNames.isEmpty() && !FState.SelectedName.isEmpty() && FControls.Find(FState.SelectedName))
        FNames.append(FState.SelectedName);
    const QString name = control->objectName();
    // removeAll returns 0 for a non-member, which is then added and made current. A removed member
    // that was current hands that role to the last remaining name, or to nothing.
    if (FNames.removeAll(name) == 0) {
        FNames.append(name);
        SetCurrent(control);
    } else if (FState.SelectedName == name) {
        SetCurrent(FNames.isEmpty() ? nullptr : FControls.Find(FNames.last()));
    }
    Refresh();
}

void TSelectionSet::Select(const QList<QGraphicsWidget*>& controls, bool add)
{
    // Without add the list restarts. With add, the single selection is carried in first, as in
    // Toggle. Duplicates and nulls are skipped, and the last given control becomes current.
    if (!add)
        FNames.clear();
    else if (FNames.isEmpty() && !FState.SelectedName.isEmpty() && FControls.Find(FState.SelectedName))
        FNames.append(FState.SelectedName);
    for (QGraphicsWidget* c : controls)
        if (c && !FNames.contains(c->objectName()))
            FNames.append(c->objectName());
    if (!controls.isEmpty())
        SetCurrent(controls.last());
    Refresh();
}

void TSelectionSet::Refresh()
{
    // Members that are gone (deleted, undone) leave the set.
    FNames.removeIf([this](const QString& n) { return !FControls.Find(n); });
    if (FMarks)
        FMarks->update();
    emit refreshed();
}

QRectF TSelectionSet::ShownRect(const QGraphicsWidget* c)
{
    // The size is mapped through the control's transform, so a turned control yields the upright
    // box around it.
    return c->mapRectToParent(QRectF(QPointF(0, 0), c->size()));
}

QGraphicsWidget* TSelectionSet::ControlAt(QPointF p) const
{
    const QList<QGraphicsWidget*> items = FControls.Items();
    // Later controls lie on top.
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        QGraphicsWidget* c = *it;
        // Hidden controls and those of kind otNone are skipped. The point is mapped into the
        // control's own coordinates, so a turned control is hit only inside its turned rectangle.
        if (TControlFactory::KindOf(c) == otNone || !c->isVisible())
            continue;
        if (QRectF(QPointF(0, 0), c->size()).contains(c->mapFromParent(p)))
            return c;
    }
    return nullptr;
}

QList<QGraphicsWidget*> TSelectionSet::ControlsIn(const QRectF& r) const
{
    QList<QGraphicsWidget*> out;
    for (QGraphicsWidget* c : FControls.Items())
        if (TControlFactory::KindOf(c) != otNone && c->isVisible() && ShownRect(c).intersects(r))
            out.append(c);
    return out;
}

bool TSelectionSet::Editing() const { return FState.DesignMode && !FState.TestMode; }

QPointF TSelectionSet::DesktopPoint(QPoint viewportPos) const
{
    if (!FView || !FDesktop)
        return QPointF();
    // Maps viewport to scene to desktop; it yields (0, 0) with no view or desktop.
    return FDesktop->mapFromScene(FView->mapToScene(viewportPos));
}

void TSelectionSet::EndBand(bool add)
{
    // The band is read before it is hidden and cleared.
    const QRectF band = FBand->rect();
    FBand->setVisible(false);
    FBanding = false;
    const QList<QGraphicsWidget*> caught = ControlsIn(band);
    // An empty catch without Shift emits bandMissed; with Shift the selection is left as it was.
    if (caught.isEmpty()) {
        if (!add)
            emit bandMissed();
        return;
    }
    Select(caught, add);
}

bool TSelectionSet::eventFilter(QObject* watched, QEvent* event)
{
    if (!FView || watched != FView->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // the second press of a double click
        auto* e = static_cast<QMouseEvent*>(event);
        // Every press clears the three flags, so nothing from an earlier gesture carries over.
        FPressed = FBanding = FShiftClick = false;
        if (e->button() == Qt::RightButton && Editing()) {
            // The context menu, on the press as desktops do; the controls never see it.
            emit contextMenuRequested(DesktopPoint(e->position().toPoint()),
                                      e->globalPosition().toPoint());
            // Swallowing the press keeps it from the controls.
            return true;
        }
        if (e->button() != Qt::LeftButton || !Selectable || !Selectable())
            return false;
        // The grips of the handles take their own presses, also where they stand out of the
        // control onto the empty desktop.
        if (dynamic_cast<TSelectionFrame*>(FView->itemAt(e->position().toPoint()))) return false;
        const QPointF p = DesktopPoint(e->position().toPoint());
        QGraphicsWidget* hit = ControlAt(p);
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        if (hit && shift) {
            // Taken from the control, which would otherwise select itself alone.
            FShiftClick = true;
            Toggle(hit);
            emit toggled();
            return true;
        }
        // Only a press on the empty desktop can start a band; a plain press on a control passes
        // through untouched.
        if (!hit) {
            FPressed = true;
            FPressAt = p;
            FPressModifiers = e->modifiers();
        }
        return false;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (!FPressed || !(e->buttons() & Qt::LeftButton))
            return false;
        const QPointF p = DesktopPoint(e->position().toPoint());
        // The band starts only once the Manhattan distance reaches startDragDistance. With a
        // threshold of 10, a move of (4, 5) stays a click.
        if (!FBanding && (p - FPressAt).manhattanLength() < QApplication::startDragDistance())
            return false;
        FBanding = true;
        // Normalizing keeps the size positive when dragging up or left.
        FBand->setRect(QRectF(FPressAt, p).normalized());
        FBand->setVisible(true);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // While editing, the right release is swallowed to match its swallowed press.
        if (e->button() == Qt::RightButton)
            return Editing();
        if (e->button() != Qt::LeftButton)
            return false;
        if (FShiftClick) {
            FShiftClick = false;
            return true;
        }
        const bool banding = FBanding;
        FPressed = false;
        if (!banding)
            return false; // a click on the empty desktop does what it always did: nothing
        // The band is rebuilt from the release point, so it ends where the button was let go even
        // without a final move.
        FBand->setRect(QRectF(FPressAt, DesktopPoint(e->position().toPoint())).normalized());
        // Shift held at the press, not at the release, decides whether the catch is added.
        EndBand(FPressModifiers & Qt::ShiftModifier);
        return true;
    }
    case QEvent::ContextMenu:
        // Shown on the right press already.
        return Editing() && static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse;

    default:
        return false;
    }
}
