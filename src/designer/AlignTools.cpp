/*
 * Computes how far to move each selected box so that edges or centres line up, or so that boxes
 * are evenly spaced. AlignShifts first checks the count against AlignMinimum and forms the union
 * of all boxes. Each align mode moves every box's chosen edge or centre onto that union's edge or
 * centre; the two distribute modes use Spread instead. Every shift is then rounded with
 * RoundHalfEven.
 */
#include "designer/AlignTools.h"

#include "core/DesignModel.h"

#include <algorithm>
#include <numeric>

int AlignMinimum(TAlign how)
{
    return how == TAlign::DistributeHorizontally || how == TAlign::DistributeVertically ? 3 : 2;
}

QString AlignCaption(TAlign how)
{
    switch (how) {
    case TAlign::Left: return QStringLiteral("Left Edges");
    case TAlign::Right: return QStringLiteral("Right Edges");
    case TAlign::Top: return QStringLiteral("Top Edges");
    case TAlign::Bottom: return QStringLiteral("Bottom Edges");
    case TAlign::HorizontalCentres: return QStringLiteral("Horizontal Centres");
    case TAlign::VerticalCentres: return QStringLiteral("Vertical Centres");
    case TAlign::DistributeHorizontally: return QStringLiteral("Distribute Horizontally");
    case TAlign::DistributeVertically: return QStringLiteral("Distribute Vertically");
    }
    // Reached only for a value outside the enumerators; it gives an empty caption.
    return QString();
}

namespace {
// Equal gaps along one axis: lo/size give each box's start and length.
QList<double> Spread(const QList<QRectF>& boxes, bool horizontal)
{
    const auto lo = [horizontal](const QRectF& r) { return horizontal ? r.left() : r.top(); };
    const auto len = [horizontal](const QRectF& r) { return horizontal ? r.width() : r.height(); };
    QList<int> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    // Indices are sorted by start. The sort is stable, so boxes with equal starts keep their input
    // order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return lo(boxes[a]) < lo(boxes[b]); });
    const QRectF& first = boxes[order.first()];
    // end becomes the furthest far edge of any box, which is not always the far edge of the last
    // box in order.
    double end = lo(first) + len(first);
    double total = 0;
    for (int i : order) {
        end = std::max(end, lo(boxes[i]) + len(boxes[i]));
        total += len(boxes[i]);
    }
    // Needs at least two boxes; AlignShifts calls this only with three or more. Example: starts 0,
    // 30 and 100, each 10 wide, give end 110 and total 30, so the gap is 40, and the middle box
    // moves by 20 to start at 50. Overlapping boxes can give a negative gap.
    const double gap = (end - lo(first) - total) / (boxes.size() - 1);
    QList<double> shifts(boxes.size(), 0.0);
    double at = lo(first);
    for (int k = 0; k < order.size(); ++k) {
        const int i = order[k];
        // The first and the last box stay where they are.
        if (k > 0 && k < order.size() - 1)
            shifts[i] = at - lo(boxes[i]);
        at += len(boxes[i]) + gap;
    }
    return shifts;
}
} // namespace

QList<QPointF> AlignShifts(TAlign how, const QList<QRectF>& boxes)
{
    QList<QPointF> shifts(boxes.size(), QPointF());
    if (boxes.size() < AlignMinimum(how))
        return shifts;
    // Example: left edges 10 and 40 give a union left of 10, so Left shifts them by 0 and by -30.
    QRectF all = boxes.first();
    for (const QRectF& r : boxes)
        all = all.united(r);
    for (qsizetype i = 0; i < boxes.size(); ++i) {
        const QRectF& r = boxes[i];
        switch (how) {
        case TAlign::Left: shifts[i].setX(all.left() - r.left()); break;
        case TAlign::Right: shifts[i].setX(all.right() - r.right()); break;
        case TAlign::Top: shifts[i].setY(all.top() - r.top()); break;
        case TAlign::Bottom: shifts[i].setY(all.bottom() - r.bottom()); break;
        case TAlign::HorizontalCentres: shifts[i].setX(all.center().x() - r.center().x()); break;
        case TAlign::VerticalCentres: shifts[i].setY(all.center().y() - r.center().y()); break;
        default: break;
        }
    }
    // The switch above leaves these modes at zero; here only the distribute axis is set.
    if (how == TAlign::DistributeHorizontally || how == TAlign::DistributeVertically) {
        const bool horizontal = how == TAlign::DistributeHorizontally;
        const QList<double> d = Spread(boxes, horizontal);
        for (qsizetype i = 0; i < boxes.size(); ++i)
            horizontal ? shifts[i].setX(d[i]) : shifts[i].setY(d[i]);
    }
    for (QPointF& s : shifts)
        s = QPointF(RoundHalfEven(s.x()), RoundHalfEven(s.y()));
    return shifts;
}
