#pragma once
// The design's controls in creation order: the design's component list. Saving walks it in
// this order, loading appends in file order, and a control's index on the wire while playing
// is its position here. It is also the stacking, bottom to top: a later control lies over an
// earlier one, and changing the stacking in design mode changes this order. Controls are found by
// their unique names ("PanelforgeID" + number).

#include <QGraphicsWidget>
#include <QHash>
#include <QList>
#include <QObject>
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
    // The control of that name (the first in design order), or null.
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
    void Index() const;
    mutable QList<QPointer<QGraphicsWidget>> FItems;
    // Names to controls for Find: making a control asks whether its new name is free, and a
    // scan of every control for each one made loading an APP quadratic (a third of the start
    // of a 2 000-control APP). Built when asked for; a rename, removal or new order drops it,
    // and a control freed meanwhile is found out by its pointer.
    mutable QHash<QString, QPointer<QGraphicsWidget>> FByName;
    mutable bool FIndexed = false;
    QObject FRenames; // hears the controls' renames; its going ends those connections
};
