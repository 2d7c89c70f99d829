#pragma once
// The design's controls in creation order: the design's component list. Saving walks it in
// this order, loading appends in file order, and a control's index on the wire while playing
// is its position here. It is also the stacking, bottom to top: a later control lies over an
// earlier one, and changing the stacking in design mode changes this order. Controls are found by
// their unique names ("PanelforgeID" + number).

#include <QGraphicsWidget>
#include <QList>
#include <QPointer>
#include <QString>

// Changes of the stacking: the chosen controls to the top, one step up (each past the next
// control that is not chosen), one step down, to the bottom.
enum class TStacking
{
    BringToFront,
    BringForward,
    SendBackward,
    SendToBack
};

// The design order (bottom to top) after a stacking change; the chosen controls keep their
// order among themselves.
QList<QGraphicsWidget*> StackedOrder(const QList<QGraphicsWidget*>& order,
                                     const QList<QGraphicsWidget*>& chosen, TStacking how);

class TDesignControls
{
public:
    void Append(QGraphicsWidget* control);
    // Forgets the control (it is not freed here).
    void Remove(QGraphicsWidget* control);
    // The control of that name, or null.
    QGraphicsWidget* Find(const QString& name) const;
    bool Contains(const QString& name) const { return Find(name) != nullptr; }
    // The control at a position, or null when the position holds none.
    QGraphicsWidget* At(int index) const;
    int Count() const;
    int IndexOf(const QGraphicsWidget* control) const;
    // Puts the listed controls into this order, each on top of the one before it on the
    // desktop, as loading them in this order would; controls not listed keep their places
    // after them.
    void Reorder(const QList<QGraphicsWidget*>& order);
    // The live controls in design order, for the play binding and for saving.
    QList<QGraphicsWidget*> Items() const;

private:
    void Prune() const;
    mutable QList<QPointer<QGraphicsWidget>> FItems;
};
