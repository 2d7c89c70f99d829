#include "controls/PaintKit.h"

#include <QPainter>

const QPen& TPenSlot::Get(TAlphaColor color, qreal width)
{
    if (color != FColor || width != FWidth) {
        FPen = QPen(QBrush(QColor::fromRgba(color)), width, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
        FColor = color;
        FWidth = width;
    }
    return FPen;
}

const QBrush& TBrushSlot::Get(TAlphaColor color)
{
    if (!FBuilt || color != FColor) {
        FBrush = QBrush(QColor::fromRgba(color));
        FColor = color;
        FBuilt = true;
    }
    return FBrush;
}

void FillRect(QPainter* canvas, const QRectF& r, const QBrush& brush)
{
    canvas->setPen(Qt::NoPen);
    canvas->setBrush(brush);
    canvas->drawRect(r);
}

void StrokeRect(QPainter* canvas, const QRectF& r, const QPen& pen)
{
    canvas->setPen(pen);
    canvas->setBrush(Qt::NoBrush);
    canvas->drawRect(r);
}

void FillEllipse(QPainter* canvas, const QRectF& r, const QBrush& brush)
{
    canvas->setPen(Qt::NoPen);
    canvas->setBrush(brush);
    canvas->drawEllipse(r);
}

void StrokeEllipse(QPainter* canvas, const QRectF& r, const QPen& pen)
{
    canvas->setPen(pen);
    canvas->setBrush(Qt::NoBrush);
    canvas->drawEllipse(r);
}
