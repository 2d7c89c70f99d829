#include "designer/Desktop.h"

#include "controls/PaintKit.h"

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
    // On whole pixels antialiasing changes no pixel of the fill, and without it the raster
    // engine fills the rectangles of what is repainted directly, instead of rasterising the
    // desktop's whole height and clipping every line of it to them.
    const QRectF r = boundingRect();
    const bool plain = painter->testRenderHint(QPainter::Antialiasing) && AxisAligned(painter)
        && OnWholePixels(painter, r);
    if (plain)
        painter->setRenderHint(QPainter::Antialiasing, false);
    painter->fillRect(r, QColor::fromRgba(FColor));
    if (plain)
        painter->setRenderHint(QPainter::Antialiasing, true);
}
