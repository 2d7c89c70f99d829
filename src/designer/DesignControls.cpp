#include "designer/DesignControls.h"

void TDesignControls::Prune() const
{
    // A control freed by its parent (the desktop going away) leaves no hole in the order.
    if (FItems.removeIf([](const QPointer<QGraphicsWidget>& p) { return p.isNull(); }) > 0)
        FIndexed = false;
}

void TDesignControls::Index() const
{
    Prune();
    FByName.clear();
    for (const auto& p : FItems) {
        const QString name = p->objectName();
        if (!name.isEmpty() && !FByName.contains(name)) // the first of a name stays
            FByName.insert(name, p);
    }
    FIndexed = true;
}

void TDesignControls::Append(QGraphicsWidget* control)
{
    if (!control)
        return;
    FItems.append(control);
    QObject::connect(control, &QObject::objectNameChanged, &FRenames, [this] { FIndexed = false; });
    const QString name = control->objectName();
    if (FIndexed && !name.isEmpty() && !FByName.contains(name))
        FByName.insert(name, control);
}

void TDesignControls::Remove(QGraphicsWidget* control)
{
    FItems.removeIf([control](const QPointer<QGraphicsWidget>& p) { return p.data() == control; });
    FIndexed = false; // a later rename of it drops the index once more, which is harmless
    Prune();
}

QGraphicsWidget* TDesignControls::Find(const QString& name) const
{
    if (name.isEmpty())
        return nullptr;
    if (!FIndexed)
        Index();
    auto it = FByName.constFind(name);
    if (it != FByName.cend() && it->isNull()) { // freed since: another may hold the name
        Index();
        it = FByName.constFind(name);
    }
    return it == FByName.cend() ? nullptr : it->data();
}

QGraphicsWidget* TDesignControls::At(int index) const
{
    Prune();
    return index >= 0 && index < FItems.size() ? FItems[index].data() : nullptr;
}

int TDesignControls::Count() const
{
    Prune();
    return int(FItems.size());
}

int TDesignControls::IndexOf(const QGraphicsWidget* control) const
{
    Prune();
    for (int i = 0; i < FItems.size(); ++i)
        if (FItems[i].data() == control)
            return i;
    return -1;
}

QList<QGraphicsWidget*> TDesignControls::Items() const
{
    Prune();
    QList<QGraphicsWidget*> out;
    out.reserve(FItems.size());
    for (const auto& p : FItems)
        out.append(p.data());
    return out;
}

void TDesignControls::Reorder(const QList<QGraphicsWidget*>& order)
{
    Prune();
    QList<QPointer<QGraphicsWidget>> sorted;
    for (QGraphicsWidget* c : order)
        if (IndexOf(c) >= 0)
            sorted.append(c);
    for (const auto& p : FItems)
        if (!order.contains(p.data()))
            sorted.append(p);
    FItems = sorted;
    FIndexed = false; // the first of a name may have changed
    // Siblings of one Z stack in insertion order; a control made again goes back under the
    // controls that came after it.
    for (qsizetype i = FItems.size() - 2; i >= 0; --i)
        if (FItems[i]->parentItem() == FItems[i + 1]->parentItem())
            FItems[i]->stackBefore(FItems[i + 1]);
}

QList<QGraphicsWidget*> StackedOrder(const QList<QGraphicsWidget*>& order,
                                     const QList<QGraphicsWidget*>& chosen, TStacking how)
{
    QList<QGraphicsWidget*> out;
    switch (how) {
    case TStacking::BringToFront:
    case TStacking::SendToBack: {
        QList<QGraphicsWidget*> picked, rest;
        for (QGraphicsWidget* c : order)
            (chosen.contains(c) ? picked : rest).append(c);
        out = how == TStacking::BringToFront ? rest + picked : picked + rest;
        break;
    }
    case TStacking::BringForward:
        out = order;
        // From the top down, so that a chosen control never passes another chosen one.
        for (qsizetype i = out.size() - 2; i >= 0; --i)
            if (chosen.contains(out[i]) && !chosen.contains(out[i + 1])) out.swapItemsAt(i, i + 1);
        break;
    case TStacking::SendBackward:
        out = order;
        for (qsizetype i = 1; i < out.size(); ++i)
            if (chosen.contains(out[i]) && !chosen.contains(out[i - 1])) out.swapItemsAt(i - 1, i);
        break;
    }
    return out;
}
