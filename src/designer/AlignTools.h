#pragma once
// Aligning and distributing selected controls. Works on the boxes the controls show on the
// desktop (turned with them), so a turned track bar lines up by what the user sees; the result
// is a shift per control, in whole pixels.
//
//   AlignShifts(how, boxes)  one shift per box, in the same order; all zero when `how` needs
//                            more boxes than given (two to align, three to distribute).
//   Distribute*: the outermost two stay, the others are spaced with equal gaps between them,
//   in the order of their left (top) edges.

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

enum class TAlign {
    Left,
    Right,
    Top,
    Bottom,
    HorizontalCentres, // centres on one vertical line
    VerticalCentres,   // centres on one horizontal line
    DistributeHorizontally,
    DistributeVertically,
};

inline constexpr TAlign AllAligns[] = {TAlign::Left,
                                       TAlign::Right,
                                       TAlign::Top,
                                       TAlign::Bottom,
                                       TAlign::HorizontalCentres,
                                       TAlign::VerticalCentres,
                                       TAlign::DistributeHorizontally,
                                       TAlign::DistributeVertically};

// How many controls it takes: 2 to align, 3 to distribute.
int AlignMinimum(TAlign how);
// "Left Edges", "Distribute Horizontally", ...
QString AlignCaption(TAlign how);
QList<QPointF> AlignShifts(TAlign how, const QList<QRectF>& boxes);
