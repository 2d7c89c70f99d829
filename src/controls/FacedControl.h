#pragma once
// What the push button, the toggle button and the text box share: a face, a border and a
// text, with the same defaults and setter behaviour.
//
// Public API (defaults after construction)
//   BackgroundColor 0xFF808080, OutlineColor 0xFF000000, FontColor 0xFF000000 (repaint)
//   Text ""       repaints
//   FontSize 0    pixels; stored without a repaint (the new size shows at the next one)

#include "controls/Caption.h"
#include "controls/FMXControl.h"
#include "controls/PaintKit.h"

#include <QPainter>

template <class Base>
class TFacedControl : public Base
{
public:
    using Base::Base;

    TAlphaColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TAlphaColor c) { this->StoreAndRepaint(FBackgroundColor, c); }
    TAlphaColor OutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TAlphaColor c) { this->StoreAndRepaint(FOutlineColor, c); }
    TAlphaColor FontColor() const { return FFontColor; }
    void SetFontColor(TAlphaColor c) { this->StoreAndRepaint(FFontColor, c); }
    QString Text() const { return FCaption.Text(); }
    void SetText(const QString& text)
    {
        if (FCaption.SetText(text))
            RepaintText();
    }
    float FontSize() const { return FCaption.FontSize(); }
    void SetFontSize(float size) { FCaption.SetFontSize(size); }

protected:
    // A new text repaints the control; a kind that knows where its text lies repaints less.
    virtual void RepaintText() { this->Repaint(); }
    // The face in the given colour (plain or pressed), and the border in OutlineColor.
    void FillFace(QPainter* canvas, const QRectF& R, TAlphaColor face)
    {
        FillRect(canvas, R, FFaceBrush.Get(face));
    }
    void StrokeBorder(QPainter* canvas, const QRectF& R, qreal width)
    {
        StrokeRect(canvas, R, FOutlinePen.Get(FOutlineColor, width));
    }
    // Selects the text colour as the pen.
    void UseTextPen(QPainter* canvas) { canvas->setPen(FTextPen.Get(FFontColor, 1)); }

    TAlphaColor FBackgroundColor = 0xFF808080;
    TAlphaColor FOutlineColor = 0xFF000000;
    TAlphaColor FFontColor = 0xFF000000;
    TCaption FCaption;

private:
    TBrushSlot FFaceBrush;
    TPenSlot FOutlinePen;
    TPenSlot FTextPen;
};
