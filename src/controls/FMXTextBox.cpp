#include "controls/FMXTextBox.h"

#include <QHash>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>
#include <memory>

namespace {
struct TTextKey
{
    QString Text;
    float FontSize;
    qreal Width;
    bool operator==(const TTextKey&) const = default;
};

size_t qHash(const TTextKey& k, size_t seed = 0)
{
    return qHashMulti(seed, k.Text, k.FontSize, k.Width);
}

std::shared_ptr<QTextLayout> NewLayout()
{
    auto layout = std::make_shared<QTextLayout>();
    QTextOption option(Qt::AlignLeft | Qt::AlignTop);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    // Keeps the shaped glyphs after the layout for drawing (else drawing shapes again).
    layout->setCacheEnabled(true);
    return layout;
}

// The text laid out at that font size (`font`, its pixel font) and width, shared by every text
// box on this thread that shows it while any of them does: one variable shown in several boxes,
// or a value several boxes take turns at, is shaped once. Only the boxes hold the layouts.
std::shared_ptr<QTextLayout> SharedLayout(const QString& text, float fontSize, qreal width, const QFont& font)
{
    static thread_local QHash<TTextKey, std::weak_ptr<QTextLayout>> shown;
    const TTextKey key{text, fontSize, width};
    std::weak_ptr<QTextLayout>& slot = shown[key];
    if (std::shared_ptr<QTextLayout> kept = slot.lock())
        return kept;
    std::shared_ptr<QTextLayout> layout = NewLayout();
    layout->setText(text);
    layout->setFont(font);
    layout->beginLayout();
    qreal y = 0;
    for (;;) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    slot = layout;
    // Texts no box shows any more leave the table now and then.
    if (shown.size() > 1024)
        shown.removeIf([](const auto& entry) { return entry.value().expired(); });
    return layout;
}
} // namespace

TFMXTextBox::TFMXTextBox(QGraphicsItem* parent)
    : TFacedControl(parent)
{
    resize(50, 25);
    for (TLaidOut& l : FLaidOut)
        l.Layout = NewLayout();
}

QRectF TFMXTextBox::TextRect() const
{
    return QRectF(3, 1, Width() - 6, Height() - 2);
}

void TFMXTextBox::PrepareLayout()
{
    const qreal width = std::max<qreal>(TextRect().width(), 0);
    const float size = FontSize();
    if (FLayoutValid && FLayoutFontSize == size && FLayoutWidth == width)
        return;
    FLayoutValid = true;
    FLayoutFontSize = size;
    FLayoutWidth = width;
    const QString& text = FCaption.Text();
    const bool drawn = !text.isEmpty() && size > 0;
    // Nothing to draw: any laid-out empty text will do (it has no lines).
    const QString& wanted = drawn ? text : QString();
    auto holds = [&](const TLaidOut& l) {
        return l.Width >= 0 && l.Text == wanted && (!drawn || (l.FontSize == size && l.Width == width));
    };
    // The kept layout of this text, else the one shown longest ago.
    int pick = 0;
    for (int i = 0; i < KeptLayouts; ++i) {
        if (holds(FLaidOut[i])) {
            pick = i;
            break;
        }
        if (FLaidOut[i].Shown < FLaidOut[pick].Shown)
            pick = i;
    }
    FCurrent = pick;
    TLaidOut& l = FLaidOut[pick];
    l.Shown = ++FClock;
    if (holds(l))
        return;
    l.Text = wanted;
    l.FontSize = size;
    l.Width = width;
    if (!drawn) {
        l.Layout = NewLayout(); // no lines
        return;
    }
    if (FFontSize != size) {
        FFont = PixelFont(size);
        FFontSize = size;
    }
    l.Layout = SharedLayout(wanted, size, width, FFont);
}

QRectF TFMXTextBox::LaidOutArea() const
{
    QRectF area;
    const QTextLayout& layout = Layout();
    for (int i = 0; i < layout.lineCount(); ++i)
        area = area.united(layout.lineAt(i).naturalTextRect());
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
    if (Layout().lineCount() == 0)
        return;
    // Text beyond the box's height is clipped to the box.
    painter->save();
    painter->setClipRect(R, Qt::IntersectClip);
    UseTextPen(painter);
    Layout().draw(painter, TextRect().topLeft());
    painter->restore();
}
