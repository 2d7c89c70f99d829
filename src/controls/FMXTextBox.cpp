#include "controls/FMXTextBox.h"

#include <QPainter>
#include <QTextLayout>
#include <algorithm>

TFMXTextBox::TFMXTextBox(QGraphicsItem* parent)
    : TFacedControl(parent)
{
    resize(50, 25);
}

QRectF TFMXTextBox::TextRect() const
{
    return QRectF(3, 1, Width() - 6, Height() - 2);
}

void TFMXTextBox::PrepareLayout()
{
    const qreal width = std::max<qreal>(TextRect().width(), 0);
    if (FLayoutValid && FLayoutFontSize == FontSize() && FLayoutWidth == width)
        return;
    FLayoutValid = true;
    FLayoutFontSize = FontSize();
    FLayoutWidth = width;
    FLayout.clearLayout();
    const QString& text = FCaption.Text();
    if (text.isEmpty() || !(FontSize() > 0)) {
        FLayout.setText(QString());
        return;
    }
    FLayout.setText(text);
    FLayout.setFont(PixelFont(FontSize()));
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    FLayout.setTextOption(option);
    FLayout.beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = FLayout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    FLayout.endLayout();
}

QRectF TFMXTextBox::LaidOutArea() const
{
    QRectF area;
    for (int i = 0; i < FLayout.lineCount(); ++i)
        area = area.united(FLayout.lineAt(i).naturalTextRect());
    if (area.isNull())
        return area;
    // Glyphs may reach past their advance (italics, antialiasing); the text is clipped to
    // the box.
    const qreal overhang = std::max<qreal>(2, FLayoutFontSize / 4);
    return area.translated(TextRect().topLeft()).adjusted(-overhang, -overhang, overhang, overhang).intersected(rect());
}

void TFMXTextBox::RepaintText()
{
    FLayoutValid = false;
    if (!FPainted) {
        Repaint();
        return;
    }
    PrepareLayout();
    const QRectF area = FPaintedArea.united(LaidOutArea());
    if (area.isNull())
        return; // no text before or after: nothing shows the change
    RepaintPart(area);
}

void TFMXTextBox::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*)
{
    const QRectF R = rect();
    painter->setRenderHint(QPainter::Antialiasing);
    // The border is stroked over the face along its edge: a copy equals painting only where
    // the face is opaque and fills whole pixels.
    const bool exact = qAlpha(FBackgroundColor) == 255 && qAlpha(FOutlineColor) == 255 && OnWholePixels(painter, R);
    FBoxLayer.Draw(painter, boundingRect(), TBoxKey{Width(), Height(), FBackgroundColor, FOutlineColor}, exact,
                   [&](QPainter* p) {
                       FillFace(p, R, FBackgroundColor);
                       StrokeBorder(p, R, 1);
                   });
    // The layout is kept: the text changes with every read-back value, but every repaint of
    // the same text (a partial one, an exposed window) draws the same lines.
    PrepareLayout();
    FPainted = true;
    FPaintedArea = LaidOutArea();
    if (FLayout.lineCount() == 0)
        return;
    // Text beyond the box's height is clipped to the box.
    painter->save();
    painter->setClipRect(R, Qt::IntersectClip);
    UseTextPen(painter);
    FLayout.draw(painter, TextRect().topLeft());
    painter->restore();
}
