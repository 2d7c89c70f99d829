#include "designer/ControlDrag.h"

#include "core/DesignModel.h"
#include "designer/Desktop.h"
#include "designer/SelectionFrame.h"
#include "designer/SelectionSet.h"

#include <QApplication>
#include <QGraphicsView>
#include <QGraphicsWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <cmath>
#include <limits>

namespace {
// One axis of DragShift. lo and hi bound the shift that keeps every box on the desktop.
double AxisShift(double lead, double pointer, double lo, double hi, int g, bool snap)
{
    if (!snap) {
        double s = std::round(pointer);
        if (s > hi) s = std::floor(hi);
        if (s < lo) s = std::ceil(lo);
        return s;
    }
    // Grid points are k * g + 2; lead + s is one of them.
    const auto point = [lead, g](double v, double (*round)(double)) {
        return round((lead + v - 2) / g) * g + 2 - lead;
    };
    double s = point(pointer, [](double v) { return RoundHalfEven(v); });
    if (s < lo) s = point(lo, std::ceil);
    if (s > hi) s = point(hi, std::floor);
    if (s < lo) s = point(lo, std::ceil); // wider than the desktop: its left (top) edge stays on it
    return s;
}
} // namespace

QPointF DragShift(QPointF lead, QPointF pointer, const QList<QRectF>& shown, QSizeF desktop,
                  int gridSize, bool snap)
{
    const int g = qMax(1, gridSize);
    constexpr double none = std::numeric_limits<double>::infinity();
    double left = none, top = none, right = -none, bottom = -none;
    for (const QRectF& r : shown) {
        left = qMin(left, r.left());
        top = qMin(top, r.top());
        right = qMax(right, r.right());
        bottom = qMax(bottom, r.bottom());
    }
    if (shown.isEmpty()) left = top = right = bottom = 0;
    const double hiX = desktop.width() > 0 ? desktop.width() - right : none;
    const double hiY = desktop.height() > 0 ? desktop.height() - bottom : none;
    return QPointF(AxisShift(lead.x(), pointer.x(), -left, hiX, g, snap),
                   AxisShift(lead.y(), pointer.y(), -top, hiY, g, snap));
}

TControlDrag::TControlDrag(TAppState& state, TSelectionSet& selection, TDesktop* desktop,
                           QObject* parent)
    : QObject(parent), FState(state), FSelection(selection), FDesktop(desktop)
{
}

TControlDrag::~TControlDrag()
{
    WatchKeys(false);
    if (FView) FView->viewport()->removeEventFilter(this);
}

void TControlDrag::AttachView(QGraphicsView* view)
{
    if (FView) FView->viewport()->removeEventFilter(this);
    FView = view;
    if (FView) FView->viewport()->installEventFilter(this);
}

QPointF TControlDrag::DesktopPoint(QPointF viewportPos) const
{
    if (!FView || !FDesktop) return QPointF();
    return FDesktop->mapFromScene(FView->mapToScene(viewportPos.toPoint()));
}

void TControlDrag::WatchKeys(bool on)
{
    // Escape belongs to the drag while it lasts: it must neither clear the selection nor
    // close a drawer, so the keys are looked at before any widget or shortcut sees them.
    if (on == FWatchingKeys) return;
    FWatchingKeys = on;
    if (on)
        qApp->installEventFilter(this);
    else
        qApp->removeEventFilter(this);
}

void TControlDrag::Reset()
{
    FMode = mIdle;
    FPress.reset();
    FLead.clear();
    FMoved.clear();
    FStart.clear();
    FStartShown.clear();
    if (!FSwallowEscapeRelease) WatchKeys(false);
}

bool TControlDrag::eventFilter(QObject* watched, QEvent* event)
{
    if (FView && watched == FView->viewport()) return ViewportEvent(event);
    if (FWatchingKeys) return KeyEvent(event);
    return false;
}

bool TControlDrag::KeyEvent(QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress && type != QEvent::KeyRelease)
        return false;
    auto* e = static_cast<QKeyEvent*>(event);
    if (e->key() != Qt::Key_Escape) return false;
    switch (type) {
    case QEvent::ShortcutOverride:
        if (FMode != mDragging) return false;
        e->accept(); // no shortcut: the key press comes here instead
        return true;
    case QEvent::KeyPress:
        if (FMode != mDragging) return false;
        Cancel();
        FSwallowEscapeRelease = true;
        return true;
    default: // the release of the Escape that cancelled
        if (!FSwallowEscapeRelease) return false;
        FSwallowEscapeRelease = false;
        if (FMode == mIdle) WatchKeys(false);
        return true;
    }
}

bool TControlDrag::ViewportEvent(QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: { // the second press of a double click
        if (FReplaying) return false;
        auto* e = static_cast<QMouseEvent*>(event);
        if (FMode != mIdle) {
            if (e->button() != Qt::LeftButton) return true; // no context menu under a held control
            if (FMode == mDragging) Finish(); // the release was lost: the drag ended where it was
            Reset();
        }
        if (e->button() != Qt::LeftButton || (e->modifiers() & Qt::ShiftModifier) || !Enabled ||
            !Enabled())
            return false;
        // The grips of the handles take their own presses.
        if (dynamic_cast<TSelectionFrame*>(FView->itemAt(e->position().toPoint()))) return false;
        const QPointF p = DesktopPoint(e->position());
        QGraphicsWidget* hit = FSelection.ControlAt(p);
        if (!hit) return false;
        FPress.reset(static_cast<QMouseEvent*>(e->clone()));
        FPressAt = p;
        FLead = hit;
        FMode = mPressed;
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (FMode == mIdle) {
            // The pointer over a control says a press moves it, whatever the control itself
            // last did with its cursor (a track bar sets the arrow when let go).
            if (e->buttons() == Qt::NoButton && Enabled && Enabled())
                if (QGraphicsWidget* hit = FSelection.ControlAt(DesktopPoint(e->position())))
                    if (hit->cursor().shape() != Qt::SizeAllCursor)
                        hit->setCursor(Qt::SizeAllCursor);
            return false;
        }
        if (!(e->buttons() & Qt::LeftButton)) {
            // The release went elsewhere (the window lost the mouse): the drag ends there.
            if (FMode == mDragging) Finish();
            Reset();
            return false;
        }
        const QPointF p = DesktopPoint(e->position());
        if (FMode == mPressed) {
            if ((p - FPressAt).manhattanLength() < QApplication::startDragDistance()) return true;
            Begin();
        }
        if (FMode == mDragging) Follow(p, !(e->modifiers() & Qt::AltModifier));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (FMode == mIdle || e->button() != Qt::LeftButton) return false;
        if (FMode == mPressed) {
            // A click: the control gets the press it was denied, then this release.
            std::unique_ptr<QMouseEvent> press = std::move(FPress);
            Reset();
            FReplaying = true;
            QCoreApplication::sendEvent(FView->viewport(), press.get());
            FReplaying = false;
            return false;
        }
        if (FMode == mDragging) Finish();
        Reset();
        return true;
    }
    default:
        return false;
    }
}

void TControlDrag::Begin()
{
    QList<QGraphicsWidget*> moved = FSelection.Controls();
    if (!moved.contains(FLead.data())) {
        if (SelectAlone) SelectAlone(FLead);
        moved = FSelection.Controls();
        if (!moved.contains(FLead.data())) moved = {FLead.data()};
    }
    FMode = mDragging;
    for (QGraphicsWidget* c : moved) {
        FMoved.append(c);
        FStart.append(c->pos());
        FStartShown.append(TSelectionSet::ShownRect(c));
    }
    WatchKeys(true);
}

void TControlDrag::Follow(QPointF p, bool snap)
{
    const qsizetype lead = FMoved.indexOf(FLead);
    if (lead < 0 || !FLead) {
        Cancel(); // the control went away under the drag
        return;
    }
    const QSizeF desktop = FDesktop ? FDesktop->Size() : QSizeF();
    const QPointF shift =
        DragShift(FStart[lead], p - FPressAt, FStartShown, desktop, FState.GridSize, snap);
    for (qsizetype i = 0; i < FMoved.size(); ++i)
        if (FMoved[i]) FMoved[i]->setPos(FStart[i] + shift);
    FSelection.Refresh();
    emit moved();
}

void TControlDrag::Cancel()
{
    if (FMode != mDragging) return;
    for (qsizetype i = 0; i < FMoved.size(); ++i)
        if (FMoved[i]) FMoved[i]->setPos(FStart[i]);
    FMode = mCancelled;
    FSelection.Refresh();
    emit moved();
}

void TControlDrag::Finish()
{
    QList<QGraphicsWidget*> moved;
    for (const auto& c : std::as_const(FMoved))
        if (c) moved.append(c);
    FMode = mIdle;
    emit finished(moved);
}
