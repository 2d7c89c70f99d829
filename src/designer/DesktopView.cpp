#include "designer/DesktopView.h"

#include "designer/Desktop.h"

#include <QPainter>
#include <cmath>

TDesktopView::TDesktopView(QGraphicsScene* scene, TDesktop* desktop, QWidget* parent)
    : QGraphicsView(scene, parent), FDesktop(desktop)
{
    // Every pixel is painted by drawBackground and the items; Qt need not clear first.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

bool TDesktopView::DesktopIsOpaque() const
{
    return FDesktop && FDesktop->isVisible() && FDesktop->scene() == scene()
           && qAlpha(FDesktop->FillColor()) == 255 && FDesktop->effectiveOpacity() >= 1.0;
}

void TDesktopView::drawBackground(QPainter* painter, const QRectF& rect)
{
    // The colour the viewport used to clear to.
    const QBrush brush = viewport()->palette().brush(viewport()->backgroundRole());
    const QTransform T = painter->worldTransform();
    if (!DesktopIsOpaque() || T.isRotating()) {
        painter->fillRect(rect, brush);
        return;
    }
    // In device pixels: everything but the pixels the desktop covers whole (its antialiased
    // edge is painted over the window colour, as before).
    const QRectF desktop = T.mapRect(FDesktop->sceneBoundingRect());
    const QRect inner(QPoint(int(std::ceil(desktop.left())), int(std::ceil(desktop.top()))),
                      QPoint(int(std::floor(desktop.right())) - 1, int(std::floor(desktop.bottom())) - 1));
    const QRegion outside = QRegion(T.mapRect(rect).toAlignedRect()).subtracted(inner);
    if (outside.isEmpty())
        return;
    painter->save();
    painter->resetTransform();
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (const QRect& r : outside)
        painter->fillRect(r, brush);
    painter->restore();
}
