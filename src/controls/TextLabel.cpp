/*
 * Draws a label's text from a cached QStaticText layout. The setters store the new value and
 * repaint; text and size changes also set FLaidOutWidth to -1 so that the next paint prepares the
 * layout again. paint prepares it only when the item's width differs from the width it was last
 * prepared at. It clips to the item only when the prepared text overflows it.
 */
#include "controls/TextLabel.h"

#include "controls/Caption.h"

#include <QPainter>
#include <QTextOption>

TTextLabel::TTextLabel(QGraphicsItem* parent)
    : TDesktopItem(parent)
{
    resize(120, 17);
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WordWrap);
    FLayout.setTextOption(option);
    // Shown exactly as written: "<b>" is three characters, not bold.
    FLayout.setTextFormat(Qt::PlainText);
    FFont = PixelFont(FFontSize);
}

void TTextLabel::SetText(const QString& text)
{
    if (FText == text)
        return;
    FText = text;
    FLayout.setText(text);
    FLaidOutWidth = -1;
    Repaint();
}

void TTextLabel::SetFontSize(float size)
{
    if (FFontSize == size)
        return;
    FFontSize = size;
    FFont = PixelFont(size);
    FLaidOutWidth = -1;
    Repaint();
}

void TTextLabel::SetTextColor(TAlphaColor c)
{
    if (FTextColor == c)
        return;
    FTextColor = c;
    Repaint();
}

void TTextLabel::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    // A font size that is zero, negative or NaN fails this test, so nothing is drawn.
    if (FText.isEmpty() || !(FFontSize > 0))
        return;
    const qreal width = Width();
    if (width != FLaidOutWidth) {
        // A width of zero or less becomes -1, which tells QStaticText not to wrap at all.
        FLayout.setTextWidth(width > 0 ? width : -1);
        FLayout.prepare(QTransform(), FFont);
        FLaidOutWidth = width;
    }
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setFont(FFont);
    painter->setPen(FTextPen.Get(FTextColor, 1));
    // Lines beyond the label's height are cut at its edge, like every control's picture.
    const bool fits = FLayout.size().height() <= Height() && FLayout.size().width() <= width;
    // The clip sits between save and restore so it does not stay on the painter for whatever is
    // drawn after the label.
    if (!fits) {
        painter->save();
        painter->setClipRect(rect(), Qt::IntersectClip);
    }
    painter->drawStaticText(QPointF(0, 0), FLayout);
    if (!fits)
        painter->restore();
}
