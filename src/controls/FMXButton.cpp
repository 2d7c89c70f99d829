#include "controls/FMXButton.h"

#include "core/ColourMath.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

TFMXButton::TFMXButton(QGraphicsItem* parent)
    : TFMXIndexedControl(parent)
{
    resize(50, 25);
}

void TFMXButton::SetBackgroundColor(TAlphaColor c)
{
    StoreAndRepaint(FBackgroundColor, c);
}

void TFMXButton::SetOutlineColor(TAlphaColor c)
{
    StoreAndRepaint(FOutlineColor, c);
}

void TFMXButton::SetFontColor(TAlphaColor c)
{
    StoreAndRepaint(FFontColor, c);
}

void TFMXButton::SetState(bool on)
{
    // While the user holds the button, a state written from outside waits for the release's
    // repaint.
    if (Store(FState, on) && !FMouseDownOnButton)
        Repaint();
}

void TFMXButton::SetText(const QString& text)
{
    if (FCaption.SetText(text))
        Repaint();
}

void TFMXButton::SetFontSize(float size)
{
    FCaption.SetFontSize(size);
}

void TFMXButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF R = rect();
    painter->setRenderHint(QPainter::Antialiasing);
    FillRect(painter, R, FFaceBrush.Get(FState ? PressedColor(FBackgroundColor) : FBackgroundColor));
    painter->setPen(FTextPen.Get(FFontColor, 1));
    FCaption.Draw(painter, R, R);
    StrokeRect(painter, R, FOutlinePen.Get(FOutlineColor, 2));
}

void TFMXButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    TFMXIndexedControl::mousePressEvent(event);
    FMouseDownOnButton = true;
    FState = true;
    Repaint();
    if (OnChanged)
        OnChanged(this, true);
}

void TFMXButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    TFMXIndexedControl::mouseReleaseEvent(event);
    if (!FMouseDownOnButton)
        return;
    FState = false;
    Repaint();
    // The host reads BeingUsed during this call to know the release came from the user.
    if (OnChanged)
        OnChanged(this, false);
    FMouseDownOnButton = false;
}
