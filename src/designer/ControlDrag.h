#pragma once
// Moving controls by dragging them in design mode.
//
// A press on a control is held back from it until the pointer either goes further than the
// platform's start-drag distance, which makes it a drag, or is let go, which hands the control
// the press and the release as they came: a click still selects it and opens Edit Options, as
// it always did, and a drag never shows a control's pressed face, moves its thumb or raises
// its events.
//
// A drag moves the pressed control, or every selected control when it is one of them (a
// control outside the selection becomes the selection first). The pressed control lands on
// the grid points k * grid + 2, as the arrow keys put it, and the others keep their places
// relative to it; with Alt held everything moves by whole pixels. Nothing is moved off the
// desktop. Escape while dragging puts the controls back and the release then does nothing.
// A drag that ends is reported once (finished), for the history to make one step of it.

#include "core/AppState.h"

#include <QEvent>
#include <QGraphicsWidget>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <functional>
#include <memory>

class QGraphicsView;
class QMouseEvent;
class TDesktop;
class TSelectionSet;

// The shift a drag gives the moved controls. lead: the pressed control's position at the
// press; pointer: how far the pointer went; shown: the boxes of all moved controls as they
// showed at the press; desktop: the desktop's size (an empty size sets no right or bottom
// limit). With snap the lead's new position is the grid point nearest to where the pointer
// would put it; every result is in whole pixels and keeps the boxes on the desktop where they
// fit (where they do not, their left or top edge stays on it).
QPointF DragShift(QPointF lead, QPointF pointer, const QList<QRectF>& shown, QSizeF desktop,
                  int gridSize, bool snap);

class TControlDrag : public QObject
{
    Q_OBJECT
public:
    TControlDrag(TAppState& state, TSelectionSet& selection, TDesktop* desktop,
                 QObject* parent = nullptr);
    ~TControlDrag() override;

    // Whether a press on a control may start a drag now (design mode, not testing, no control
    // framed for moving).
    std::function<bool()> Enabled;
    // A control outside the selection is about to be dragged: it becomes the selection.
    std::function<void(QGraphicsWidget* control)> SelectAlone;

    // Watches this view's mouse from now on.
    void AttachView(QGraphicsView* view);

    // A press is held back, or a drag goes on (the mouse still holds a control).
    bool Active() const { return FMode != mIdle; }
    bool Dragging() const { return FMode == mDragging; }
    // Puts the dragged controls back where they were; the rest of the drag does nothing.
    void Cancel();

signals:
    // The moved controls, once, when a drag ends with the release.
    void finished(const QList<QGraphicsWidget*>& moved);
    // The controls followed the pointer (or went back).
    void moved();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum TMode
    {
        mIdle,
        mPressed,
        mDragging,
        mCancelled
    };
    bool ViewportEvent(QEvent* event);
    bool KeyEvent(QEvent* event);
    QPointF DesktopPoint(QPointF viewportPos) const;
    void Begin();
    void Follow(QPointF desktopPoint, bool snap);
    void Finish();
    void Reset();
    void WatchKeys(bool on);

    TAppState& FState;
    TSelectionSet& FSelection;
    QPointer<TDesktop> FDesktop;
    QPointer<QGraphicsView> FView;
    TMode FMode = mIdle;
    std::unique_ptr<QMouseEvent> FPress; // the press held back, handed on for a click
    bool FReplaying = false;
    bool FWatchingKeys = false;
    bool FSwallowEscapeRelease = false;
    QPointF FPressAt; // desktop coordinates
    QPointer<QGraphicsWidget> FLead;
    QList<QPointer<QGraphicsWidget>> FMoved;
    QList<QPointF> FStart;
    QList<QRectF> FStartShown;
};
