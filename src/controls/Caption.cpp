/*
 * Draws a caption that is kept as a QStaticText laid out once and reused across paints. SetText
 * and SetFontSize mark the layout stale, and Draw lays it out again at the box's width before
 * centring it. Only text that overflows the box pays for a clip.
 */
#include "controls/Caption.h"

#include <QPainter>
#include <QTextOption>
#include <cmath>

QFont PixelFont(float size, QFont base)
{
    int px = 1;
    // Rounds to whole pixels and keeps the size within 1..4096: 12.6 gives 13, while NaN or 0.5
    // gives 1.
    if (std::isfinite(size) && size > 1)
        px = size > 4096 ? 4096 : int(std::lround(size));
    base.setPixelSize(px);
    return base;
}

TCaption::TCaption()
{
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WordWrap);
    option.setTextDirection(Qt::RightToLeft);
    FLayout.setTextOption(option);
    FLayout.setTextFormat(Qt::PlainText);
    FFont = PixelFont(FFontSize);
}

bool TCaption::SetText(const QString& text)
{
    if (FText == text)
        return false;
    FText = text;
    FLayout.setText(text);
    // -1 never equals a width Draw computes, which is always at least 0, so the next Draw lays the
    // text out again.
    FLaidOutWidth = -1;
    return true;
}

bool TCaption::SetFontSize(float size)
{
    if (FFontSize == size)
        return false;
    FFontSize = size;
    FFont = PixelFont(size);
    FLaidOutWidth = -1;
    return true;
}

void TCaption::Draw(QPainter* canvas, const QRectF& R, const QRectF& Clip)
{
    if (FText.isEmpty() || !(FFontSize > 0))
        return;
    const qreal width = R.width() > 0 ? R.width() : 0;
    if (width != FLaidOutWidth) {
        // A width of 0 would wrap after every character; lay such a box out unwrapped.
        FLayout.setTextWidth(width > 0 ? width : -1);
        FLayout.prepare(QTransform(), FFont);
        FLaidOutWidth = width;
    }
    canvas->setFont(FFont);
    const QSizeF size = FLayout.size();
    // An unwrapped layout is as wide as its text, so it is centred by hand here. A wrapped one
    // already centres within R's width.
    const qreal left = width > 0 ? R.left() : R.left() + (R.width() - size.width()) / 2;
    const QPointF at(left, R.top() + (R.height() - size.height()) / 2);
    // Text that fits is drawn without the save, clip and restore below.
    if (R.contains(QRectF(at, size))) {
        canvas->drawStaticText(at, FLayout);
        return;
    }
    // Text larger than its box stays inside the control's own area.
    canvas->save();
    canvas->setClipRect(Clip, Qt::IntersectClip);
    canvas->drawStaticText(at, FLayout);
    canvas->restore();
}
