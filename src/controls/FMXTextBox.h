#pragma once
// TFMXTextBox: a read-only text display. The text is laid out from (3, 1), left and top
// aligned, wrapped within Width - 6.
//
// Public API (defaults after construction; size 50 x 25)
//   BackgroundColor 0xFF808080, OutlineColor 0xFF000000, FontColor 0xFF000000
//   Text ""         the text shown
//   FontSize 0      pixels; stored without a repaint
//   UpdateInterval 0  stored only
//   VarID/VarNum/MsgNum, VarRef() (never with an index)

#include "controls/FMXControl.h"
#include "controls/PaintKit.h"

class TFMXTextBox : public TFMXControl
{
    Q_OBJECT
public:
    explicit TFMXTextBox(QGraphicsItem* parent = nullptr);

    TAlphaColor BackgroundColor() const { return FBackgroundColor; }
    void SetBackgroundColor(TAlphaColor c);
    TAlphaColor OutlineColor() const { return FOutlineColor; }
    void SetOutlineColor(TAlphaColor c);
    TAlphaColor FontColor() const { return FFontColor; }
    void SetFontColor(TAlphaColor c);
    QString Text() const { return FText; }
    void SetText(const QString& text);
    float FontSize() const { return FFontSize; }
    void SetFontSize(float size);
    float UpdateInterval() const { return FUpdateInterval; }
    void SetUpdateInterval(float v) { FUpdateInterval = v; }

    // Where the text layout starts and how much room it has: (3, 1, Width - 6, Height - 2).
    QRectF TextRect() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    TAlphaColor FBackgroundColor = 0xFF808080;
    TAlphaColor FOutlineColor = 0xFF000000;
    TAlphaColor FFontColor = 0xFF000000;
    QString FText;
    float FFontSize = 0;
    float FUpdateInterval = 0;
    TBrushSlot FBoxBrush;
    TPenSlot FOutlinePen;
    TPenSlot FTextPen;
};
