#pragma once
// Several controls selected at once. The designer's own selection (SelectedName and
// SelectedControl) stays the control clicked last, which Edit Options shows; this set adds the
// others that Shift+click, a rubber band on the empty desktop, Select All or a paste chose.
// Delete, copy, nudge and align act on all of them. A plain click replaces the set by the one
// control it selects, exactly as before the set existed (Forget()).
//
// The set watches the desktop view's mouse: Shift+click toggles a control, a drag that starts
// on the empty desktop pulls a rubber band. A plain click reaches the controls untouched, and
// a click on the empty desktop without a drag does nothing. Members are marked with a dashed
// outline while the set holds more than the plain selection.

#include "core/AppState.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QStringList>
#include <functional>

class QGraphicsRectItem;
class QGraphicsView;
class QGraphicsWidget;
class TDesignControls;
class TDesktop;
class TSelectionMarks;

class TSelectionSet : public QObject
{
    Q_OBJECT
public:
    TSelectionSet(TAppState& state, TDesignControls& controls, TDesktop* desktop,
                  QObject* parent = nullptr);
    ~TSelectionSet() override;

    // Whether the mouse may select now (design mode, not testing, nothing being moved).
    std::function<bool()> Selectable;

    // Watches this view's mouse from now on.
    void AttachView(QGraphicsView* view);

    // The controls acted on, in design order: the set, else the selected control.
    QList<QGraphicsWidget*> Controls() const;
    QStringList Names() const;
    // True when the set holds more than a plain click would select.
    bool Extended() const { return !FNames.isEmpty(); }

    // The plain selection took over: the set is emptied.
    void Forget();
    // Shift+click: the control joins the set (and becomes the selected control) or leaves it.
    void Toggle(QGraphicsWidget* control);
    // The set becomes these controls (with add: these join it); the last becomes the
    // selected control.
    void Select(const QList<QGraphicsWidget*>& controls, bool add = false);
    // Repaints the marks after the members moved (or the selection changed).
    void Refresh();

    // The topmost design control under a desktop point, or null.
    QGraphicsWidget* ControlAt(QPointF desktopPoint) const;
    // The design controls a desktop rectangle touches, in design order.
    QList<QGraphicsWidget*> ControlsIn(const QRectF& desktopRect) const;
    // A control's box as it shows on the desktop (turned with it).
    static QRectF ShownRect(const QGraphicsWidget* control);

signals:
    // The set or the place of its members may have changed (Refresh).
    void refreshed();
    // Shift+click changed the selected control.
    void toggled();
    // A rubber band touched nothing: the selection is to be cleared.
    void bandMissed();
    // A right-click on the desktop, at this desktop point and screen position.
    void contextMenuRequested(QPointF desktopPoint, QPoint globalPos);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void SetCurrent(QGraphicsWidget* control);
    // Design mode, not testing: the desktop is being edited.
    bool Editing() const;
    QPointF DesktopPoint(QPoint viewportPos) const;
    void EndBand(bool add);

    TAppState& FState;
    TDesignControls& FControls;
    QPointer<TDesktop> FDesktop;
    QPointer<QGraphicsView> FView;
    QStringList FNames;
    TSelectionMarks* FMarks = nullptr;
    QGraphicsRectItem* FBand = nullptr;
    bool FPressed = false;     // a press on the empty desktop, not yet a band
    bool FBanding = false;     // the band is being pulled
    bool FShiftClick = false;  // the press was a Shift+click, taken from the controls
    QPointF FPressAt;
    Qt::KeyboardModifiers FPressModifiers;
};
