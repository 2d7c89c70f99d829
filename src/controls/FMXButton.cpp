#include "controls/FMXButton.h"

#include "core/ColourMath.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>

TFMXButton::TFMXButton(QGraphicsItem* parent)
    : TFacedControl(parent)
{
    resize(50, 25);
}

void TFMXButton::SetState(bool on)
{
    // While the user holds the button, a state written from outside waits for the release's
    // repaint.
    if (Store(FState, on) && !FMouseDownOnButton)
        Repaint();
}

void TFMXButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF R = rect();
    painter->setRenderHint(QPainter::Antialiasing);
    // The caption lies between the face and the border.
    FillFace(painter, R, FState ? PressedColor(FBackgroundColor) : FBackgroundColor);
    UseTextPen(painter);
    FCaption.Draw(painter, R, R);
    StrokeBorder(painter, R, 2);
}

void TFMXButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    TFacedControl::mousePressEvent(event);
    FMouseDownOnButton = true;
    FState = true;
    Repaint();
    if (OnChanged)
        OnChanged(this, true);
}

void TFMXButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    TFacedControl::mouseReleaseEvent(event);
    if (!FMouseDownOnButton)
        return;
    FState = false;
    Repaint();
    // The host reads BeingUsed during this call to know the release came from the user.
    if (OnChanged)
        OnChanged(this, false);
    FMouseDownOnButton = false;
}
