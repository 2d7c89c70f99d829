/*
 * Implements a latching button drawn as one cached picture of face, border, caption and a round
 * lamp whose colour follows State. The lamp colour setters keep the base, on and off colours
 * linked, and SetState repaints only around the lamp. paint gathers everything the picture depends
 * on into FKey and lets FLooks draw or reuse it. A press shows the pressed face and flips or
 * clears State and reports it; the matching release restores the face and reports again only when
 * Active.
 */
#include "controls/FMXToggleButton.h"

#include "core/ColourMath.h"

#include <QGraphicsSceneMouseEvent>
#include <QPainter>
#include <algorithm>

TFMXToggleButton::TFMXToggleButton(QGraphicsItem* parent)
    : TFacedControl(parent)
{
    resize(50, 25);
    // Goes through the setter so the on colour and the dimmed off colour are derived from this red
    // too.
    SetLEDBaseColor(0xFFFF0000);
}

void TFMXToggleButton::SetLEDBaseColor(TAlphaColor c)
{
    if (!Store(FLEDBaseColor, c))
        return;
    FLEDOnColor = c;
    // The off colour is re-derived only here; writing LEDOnColor later leaves it as it was.
    FLEDOffColor = DimmedColor(c);
    Repaint();
}

void TFMXToggleButton::SetLEDOnColor(TAlphaColor c)
{
    if (!Store(FLEDOnColor, c))
        return;
    FLEDBaseColor = c;
    Repaint();
}

void TFMXToggleButton::SetLEDOffColor(TAlphaColor c)
{
    StoreAndRepaint(FLEDOffColor, c);
}

void TFMXToggleButton::SetActive(bool on)
{
    StoreAndRepaint(FActive, on);
}

void TFMXToggleButton::SetState(bool on)
{
    // Only the lamp shows the state.
    if (Store(FState, on))
        RepaintPart(LampRect().adjusted(-1, -1, 1, 1));
}

QRectF TFMXToggleButton::LampRect() const
{
    // For 50 x 25: s = min(15, 6.67) = 6.67 and o = 1.33; for 100 x 100, s = 31.67, s / 5 = 6.33,
    // so o is capped at 5.
    const float s = std::min((Width() - 5) / 3, (Height() - 5) / 3);
    const float o = s / 5 >= 5 ? 5.0f : s / 5;
    return QRectF(o, o, s, s);
}

void TFMXToggleButton::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF R = rect();
    const TAlphaColor face = FButtonState ? PressedColor(FBackgroundColor) : FBackgroundColor;
    const TAlphaColor lamp = FState ? FLEDOnColor : FLEDOffColor;
    painter->setRenderHint(QPainter::Antialiasing);
    // Caption and lamp lie on the face and the border: a copy equals painting where the face
    // and border are opaque and fill whole pixels.
    const bool exact = qAlpha(face) == 255 && qAlpha(FOutlineColor) == 255 && OnWholePixels(painter, R);
    FKey.W = Width();
    FKey.H = Height();
    FKey.Face = face;
    FKey.Outline = FOutlineColor;
    FKey.Font = FFontColor;
    FKey.Lamp = lamp;
    FKey.FontSize = FontSize();
    FKey.Text = FCaption.Text();
    FLooks.Draw(painter, boundingRect(), FKey, exact, [&](QPainter* p) {
        FillFace(p, R, face);
        StrokeBorder(p, R, 2);

        UseTextPen(p);
        FCaption.Draw(p, QRectF(QPointF(5, 5), QPointF(Width(), Height())), R);

        const QRectF lampRect = LampRect();
        // Also catches a negative size when Width or Height is under 5.
        if (!(lampRect.width() > 0))
            return; // too small for a lamp
        FillEllipse(p, lampRect, FLampBrush.Get(lamp));
        StrokeEllipse(p, lampRect, FRimPen.Get(FOutlineColor, 1));
    });
}

void TFMXToggleButton::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    TFacedControl::mousePressEvent(event);
    RequestFocus();
    FMouseDownOnButton = InLocalRect(event->pos());
    FButtonState = true;
    // Only an active button toggles; an inactive press always clears State.
    FState = FActive ? !FState : false;
    Repaint();
    if (OnChanged)
        OnChanged(this, FState);
    // The accepted press makes this item the mouse grabber until the release.
}

void TFMXToggleButton::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    TFacedControl::mouseReleaseEvent(event);
    // A press that began outside the control leaves the release without effect.
    if (!FMouseDownOnButton)
        return;
    FButtonState = false;
    FMouseDownOnButton = false;
    Repaint();
    if (FActive && OnChanged)
        OnChanged(this, FState);
}
