#include "controls/FMXLinearGauge.h"

#include <QPainter>

TFMXLinearGauge::TFMXLinearGauge(QGraphicsItem* parent)
    : TFMXScaleControl(parent)
{
    SetMarkerColor(0xFF000000);
}

QRectF TFMXLinearGauge::ScaleRect() const
{
    return rect().adjusted(1.5, 1.5, -1.5, -1.5);
}

float TFMXLinearGauge::ValueToPos() const
{
    const QRectF T = ScaleRect();
    return ValueToPosOver(float(Direction() == dVertical ? T.height() : T.width()));
}

QRectF TFMXLinearGauge::LevelRect() const
{
    const float W = Width(), H = Height();
    const float h = ValueToPos() + 1;
    if (Direction() == dVertical)
        return QRectF(QPointF(3, H - h - 1), QPointF(W - 3, H - 1));
    return QRectF(QPointF(1, 0), QPointF(1 + h, H));
}

QRectF TFMXLinearGauge::ValueArea() const
{
    if (!PaintedAsStored() || Width() < 6 || Height() < 6)
        return QRectF();
    // The end's antialiased pixels lie within 2 of it.
    const QRectF L = LevelRect();
    const qreal end = Direction() == dVertical ? L.top() : L.right();
    return BandAcross(end - 2, end + 2);
}

void TFMXLinearGauge::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const qreal opacity = painter->opacity();
    NotePainted();
    painter->setRenderHint(QPainter::Antialiasing);
    // The level bar keeps 3 from each side; a box narrower than that would draw it beyond
    // the control's edges.
    const bool clipped = Width() < 6 || Height() < 6;
    auto clip = [&](QPainter* p) {
        if (clipped)
            p->setClipRect(boundingRect(), Qt::IntersectClip);
    };
    clip(painter);

    FBoxLayer.Draw(painter, boundingRect(), LayerKey(TScaleLayout(), true), OpaqueBox(), [&](QPainter* p) {
        clip(p);
        PaintBox(p, 0);
    });

    // The level bar shows even at the minimum, 1 pixel high.
    FillRect(painter, LevelRect(), FLevelBrush.Get(0xFFFF0000));

    TScaleLayout layout;
    layout.T = ScaleRect();
    layout.len = float(Direction() == dVertical ? layout.T.height() : layout.T.width());
    layout.halfThumb = 0;
    layout.tickColor = OutlineColor();
    layout.labelEnds = false;
    // Equal gauges share the scale: only the first works out whether its labels overlap.
    FScaleLayer.DrawIfExact(painter, boundingRect(), LayerKey(layout, false), [&] { return ScaleIsDisjoint(layout); },
                            [&](QPainter* p) {
                                clip(p);
                                PaintScale(p, layout);
                            });
    painter->setOpacity(opacity);
}
