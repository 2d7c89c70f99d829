#include "controls/FMXTextBox.h"

#include "controls/Caption.h"

#include <QPainter>
#include <QTextLayout>

TFMXTextBox::TFMXTextBox(QGraphicsItem* parent)
    : TFMXControl(parent)
{
    resize(50, 25);
}

void TFMXTextBox::SetBackgroundColor(TAlphaColor c)
{
    StoreAndRepaint(FBackgroundColor, c);
}

void TFMXTextBox::SetOutlineColor(TAlphaColor c)
{
    StoreAndRepaint(FOutlineColor, c);
}

void TFMXTextBox::SetFontColor(TAlphaColor c)
{
    StoreAndRepaint(FFontColor, c);
}

void TFMXTextBox::SetText(const QString& text)
{
    StoreAndRepaint(FText, text);
}

void TFMXTextBox::SetFontSize(float size)
{
    Store(FFontSize, size);
}

QRectF TFMXTextBox::TextRect() const
{
    return QRectF(3, 1, Width() - 6, Height() - 2);
}

void TFMXTextBox::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF R = rect();
    painter->setRenderHint(QPainter::Antialiasing);
    FillRect(painter, R, FBoxBrush.Get(FBackgroundColor));
    StrokeRect(painter, R, FOutlinePen.Get(FOutlineColor, 1));

    if (FText.isEmpty() || !(FFontSize > 0))
        return;
    // A fresh layout per paint: the text changes with every read-back value.
    const QRectF box = TextRect();
    QTextLayout layout(FText, PixelFont(FFontSize));
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal y = 0;
    const qreal wrapWidth = box.width() > 0 ? box.width() : 0;
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(wrapWidth);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    // Text beyond the box's height is clipped to the box.
    painter->save();
    painter->setClipRect(R, Qt::IntersectClip);
    painter->setPen(FTextPen.Get(FFontColor, 1));
    layout.draw(painter, box.topLeft());
    painter->restore();
}
