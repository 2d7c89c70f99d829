#include "controls/FMXTextBox.h"

#include <QPainter>
#include <QTextLayout>

TFMXTextBox::TFMXTextBox(QGraphicsItem* parent)
    : TFacedControl(parent)
{
    resize(50, 25);
}

QRectF TFMXTextBox::TextRect() const
{
    return QRectF(3, 1, Width() - 6, Height() - 2);
}

void TFMXTextBox::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF R = rect();
    painter->setRenderHint(QPainter::Antialiasing);
    FillFace(painter, R, FBackgroundColor);
    StrokeBorder(painter, R, 1);

    const QString& text = FCaption.Text();
    if (text.isEmpty() || !(FontSize() > 0))
        return;
    // A fresh layout per paint: the text changes with every read-back value.
    const QRectF box = TextRect();
    QTextLayout layout(text, PixelFont(FontSize()));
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
    UseTextPen(painter);
    layout.draw(painter, box.topLeft());
    painter->restore();
}
