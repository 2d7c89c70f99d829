#include "app/AppIcon.h"

#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <algorithm>

QIcon PanelforgeIcon()
{
    QIcon icon;
    for (int size : PanelforgeIconSizes)
        icon.addFile(QStringLiteral(":/icons/panelforge-%1.png").arg(size), QSize(size, size));
    return icon;
}

namespace {
class TDetailsIconEngine final : public QIconEngine
{
public:
    explicit TDetailsIconEngine(const QColor& colour) : FColour(colour) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State) override
    {
        // Dots an eighth of the icon across, their centres a third of it apart, all centred:
        // the proportions of the vertical ellipsis glyph the button showed before.
        const qreal side = std::min(rect.width(), rect.height());
        const qreal d = std::max<qreal>(2, side / 8);
        const qreal gap = side / 3;
        const QPointF centre = QRectF(rect).center();
        QColor c = FColour;
        if (mode == QIcon::Disabled) c.setAlphaF(c.alphaF() * 0.4);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        painter->setBrush(c);
        for (int i = -1; i <= 1; ++i)
            painter->drawEllipse(QPointF(centre.x(), centre.y() + i * gap), d / 2, d / 2);
        painter->restore();
    }

    // `size` is in device pixels: QIcon asks for the size times the pixel ratio and sets the
    // ratio on what it gets back.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override
    {
        if (size.isEmpty()) return QPixmap();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            paint(&p, QRect(QPoint(0, 0), size), mode, state);
        }
        return QPixmap::fromImage(std::move(image));
    }

    QIconEngine* clone() const override { return new TDetailsIconEngine(FColour); }
    QString key() const override { return QStringLiteral("PanelforgeDetails"); }

private:
    QColor FColour;
};
} // namespace

QIcon DetailsIcon(const QColor& colour) { return QIcon(new TDetailsIconEngine(colour)); }
