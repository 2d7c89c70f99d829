#pragma once
// The design's controls in creation order: the design's component list. Saving walks it in
// this order, loading appends in file order, and a control's index on the wire while playing
// is its position here. Controls are found by their unique names ("PanelforgeID" + number).

#include <QGraphicsWidget>
#include <QList>
#include <QPointer>
#include <QString>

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
