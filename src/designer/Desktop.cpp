#include "designer/Desktop.h"

#include <QPainter>

TDesktop::TDesktop(QGraphicsItem* parent)
    : QGraphicsObject(parent)
{
    setObjectName(QStringLiteral("Desktop"));
    setFlag(ItemClipsChildrenToShape, false);
}

void TDesktop::SetFillColor(TAlphaColor colour)
{
    if (FColor == colour)
        return;
    FColor = colour;
    update();
    emit fillColorChanged(colour);
}

void TDesktop::SetSize(const QSizeF& size)
{
    if (FSize == size)
        return;
    prepareGeometryChange();
    FSize = size;
}

void TDesktop::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    painter->fillRect(boundingRect(), QColor::fromRgba(FColor));
}
