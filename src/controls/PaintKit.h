#pragma once
// The few canvas operations the controls draw with, and pens and brushes that are built
// once per colour rather than once per frame (constructing a QPen or a solid QBrush
// allocates; copying a built one does not).

#include "core/DesignModel.h"

#include <QBrush>
#include <QPen>

class QPainter;
class QRectF;

class TPenSlot
{
public:
    // A solid pen of this colour and width; rebuilt only when either changes.
    const QPen& Get(TAlphaColor color, qreal width);

private:
    QPen FPen;
    TAlphaColor FColor = 0;
    qreal FWidth = -1;
};

class TBrushSlot
{
public:
    const QBrush& Get(TAlphaColor color);

private:
    QBrush FBrush;
    TAlphaColor FColor = 0;
    bool FBuilt = false;
};

// Square-cornered rectangle and inscribed ellipse, filled without an outline or outlined
// without a fill; outlines are centred on the shape's edge.
void FillRect(QPainter* canvas, const QRectF& r, const QBrush& brush);
void StrokeRect(QPainter* canvas, const QRectF& r, const QPen& pen);
void FillEllipse(QPainter* canvas, const QRectF& r, const QBrush& brush);
void StrokeEllipse(QPainter* canvas, const QRectF& r, const QPen& pen);
