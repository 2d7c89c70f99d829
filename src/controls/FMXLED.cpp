/*
 * Draws an indicator lamp and keeps its colours linked: writing BaseColor resets both lamp
 * colours, and writing OnColor copies back into BaseColor. Each paint copies in a kept fill for
 * the current colour, then strokes the rim directly over it.
 */
#include "controls/FMXLED.h"

#include "core/ColourMath.h"

#include <QPainter>

TFMXLED::TFMXLED(QGraphicsItem* parent)
    : TFMXIndexedControl(parent)
{
    resize(25, 25);
}

void TFMXLED::SetBaseColor(TAlphaColor c)
{
    if (!Store(FBaseColor, c))
        return;
    // OffColor is derived from the new base; a later SetOffColor overrides it until BaseColor is
    // written again.
    FOnColor = c;
    FOffColor = DimmedColor(c);
    Repaint();
}

void TFMXLED::SetOnColor(TAlphaColor c)
{
    if (!Store(FOnColor, c))
        return;
    // BaseColor follows without being dimmed again, so OffColor keeps its earlier value.
    FBaseColor = c;
    Repaint();
}

void TFMXLED::SetOffColor(TAlphaColor c)
{
    StoreAndRepaint(FOffColor, c);
}

void TFMXLED::SetOutlineColor(TAlphaColor c)
{
    StoreAndRepaint(FOutlineColor, c);
}

void TFMXLED::SetState(bool on)
{
    StoreAndRepaint(FState, on);
}

void TFMXLED::LEDDraw(QPainter* canvas, const QRectF& R, const QRectF&) const
{
    canvas->setRenderHint(QPainter::Antialiasing);
    FillEllipse(canvas, R, FLampBrush.Get(FState ? FOnColor : FOffColor));
    StrokeEllipse(canvas, R, FRimPen.Get(FOutlineColor, 1));
}

void TFMXLED::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // The same two shapes as LEDDraw.
    const QRectF R = rect();
    const TAlphaColor lamp = FState ? FOnColor : FOffColor;
    painter->setRenderHint(QPainter::Antialiasing);
    FLampLayers.Draw(painter, boundingRect(), TLampKey{Width(), Height(), lamp}, true,
                     [&](QPainter* p) { FillEllipse(p, R, FLampBrush.Get(lamp)); });
    StrokeEllipse(painter, R, FRimPen.Get(FOutlineColor, 1));
}
