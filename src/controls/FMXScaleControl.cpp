/*
 * Holds the range, value and scale settings shared by scale controls such as the linear gauge, and
 * lays out and paints their ticks and labels. Setters that change the range, step, format or font
 * only mark the label list stale. PrepareLabels rebuilds it on the next paint or overlap check
 * from TickCount and TickLabel, shaping each text once per font through a table shared by all
 * controls. ScaleIsDisjoint and PaintScale both walk the positions WalkScale yields, so the
 * overlap test judges exactly what is drawn.
 */
#include "controls/FMXScaleControl.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPainter>
#include <cmath>
#include <optional>
#include <utility>

namespace {
// More intervals than this would draw a solid smear of ticks and take unbounded time and
// memory (a tiny Step over a wide range); such a scale is left out.
constexpr double MaxTickCount = 4096;
} // namespace

TFMXScaleControl::TFMXScaleControl(QGraphicsItem* parent)
    : TFMXControl(parent)
{
    resize(90, 250);
    FFont.setPixelSize(12);
}

void TFMXScaleControl::SetFont(const QFont& font)
{
    if (FFont == font)
        return;
    FFont = font;
    InvalidateLabels();
    Repaint();
}

void TFMXScaleControl::SetMinimum(float v)
{
    if (!Store(FMinimum, v))
        return;
    // The value is pulled into the new range silently: OnValueChanged is not raised. Nothing keeps
    // Minimum below Maximum; an inverted range simply has no scale.
    if (FMinimum > FValue)
        FValue = FMinimum;
    InvalidateLabels();
    Repaint();
}

void TFMXScaleControl::SetMaximum(float v)
{
    if (!Store(FMaximum, v))
        return;
    if (FMaximum < FValue)
        FValue = FMaximum;
    InvalidateLabels();
    Repaint();
}

void TFMXScaleControl::SetStep(float v)
{
    // Zero, negative and NaN steps are refused, because !(v > 0) is true for NaN; TickCount and
    // TickLabel scale by the step.
    if (!(v > 0) || !Store(FStep, v))
        return;
    InvalidateLabels();
    Repaint();
}

void TFMXScaleControl::SetValue(float v)
{
    // Out-of-range values are dropped, not clamped. NaN fails both comparisons and is dropped too,
    // as is every value under an inverted range.
    if (FValue == v || !(FMinimum <= v && v <= FMaximum))
        return;
    // The moving end before and after the change bounds the pixels to redo. If either side is
    // null, the union is skipped: QRectF::united would ignore the null side and leave its pixels
    // stale.
    const QRectF before = ValueArea();
    FValue = v;
    if (OnValueChanged)
        OnValueChanged(this, v);
    const QRectF after = ValueArea();
    RepaintPart(before.isNull() || after.isNull() ? QRectF() : before.united(after));
}

QRectF TFMXScaleControl::BandAcross(qreal a, qreal b) const
{
    // Example, vertical, a 100, b 96: the band spans y 96..100 and x from -PaintMargin to Width()
    // + PaintMargin.
    const qreal m = PaintMargin;
    const qreal lo = std::min(a, b), hi = std::max(a, b);
    return FDirection == dVertical ? QRectF(QPointF(-m, lo), QPointF(Width() + m, hi))
                                   : QRectF(QPointF(lo, -m), QPointF(hi, Height() + m));
}

void TFMXScaleControl::SetValueFormat(const QString& format)
{
    if (!Store(FValueFormat, format))
        return;
    InvalidateLabels();
    Repaint();
}

void TFMXScaleControl::SetShowValues(bool on) { StoreAndRepaint(FShowValues, on); }
void TFMXScaleControl::SetShowTickMarks(bool on) { StoreAndRepaint(FShowTickMarks, on); }
void TFMXScaleControl::SetTickMarkSize(float v) { StoreAndRepaint(FTickMarkSize, v); }
void TFMXScaleControl::SetFontColor(TAlphaColor c) { StoreAndRepaint(FFontColor, c); }
void TFMXScaleControl::SetProgressFontColor(TAlphaColor c) { StoreAndRepaint(FProgressFontColor, c); }
void TFMXScaleControl::SetBackgroundColor(TAlphaColor c) { StoreAndRepaint(FBackgroundColor, c); }
void TFMXScaleControl::SetOutlineColor(TAlphaColor c) { StoreAndRepaint(FOutlineColor, c); }
void TFMXScaleControl::SetMarkerColor(TAlphaColor c) { StoreAndRepaint(FMarkerColor, c); }
void TFMXScaleControl::SetSnapToTickMarks(bool on) { StoreAndRepaint(FSnapToTickMarks, on); }
void TFMXScaleControl::SetSnapMargin(float v) { StoreAndRepaint(FSnapMargin, v); }
void TFMXScaleControl::SetShowInnerBorder(bool on) { StoreAndRepaint(FShowInnerBorder, on); }

int TFMXScaleControl::TickCount() const
{
    // An inverted range has no scale, even where the rounding of a small negative span
    // would give 0 intervals.
    if (FMaximum < FMinimum)
        return -1;
    // Rounded half to even; example: 0..100 with step 10 gives 10 intervals and 11 ticks.
    const double n = RoundHalfEven(double((FMaximum - FMinimum) / FStep));
    if (!std::isfinite(n) || n > MaxTickCount)
        return -1;
    // A zero span still gets one interval, so WalkScale's len / n never divides by zero. Example:
    // min = max = 5, step 1 gives two ticks labelled from 5 and 6.
    return n == 0 ? 1 : int(n);
}

QString TFMXScaleControl::TickLabel(int i) const
{
    // Worked in double from the minimum; example: minimum -50, step 25, i 2 gives 0.
    const double v = double(i) * FStep + FMinimum;
    QString text;
    // A failed format leaves the text empty, and WalkScale never marks an empty label for drawing.
    if (!FormatValue(FValueFormat, v, text))
        text.clear();
    return text;
}

float TFMXScaleControl::ValueToPosOver(float len) const
{
    // Linear from the minimum end, worked in double; example: range 0..200, value 50, len 100
    // gives 25. An empty, inverted or NaN range gives 0.
    const double range = double(FMaximum) - double(FMinimum);
    if (!(range > 0))
        return 0;
    const float p = float((double(FValue) - FMinimum) / range * len);
    return p > len ? len : p;
}

void TFMXScaleControl::InvalidateLabels()
{
    FLabelsValid = false;
}

TFMXScaleControl::TLayerKey TFMXScaleControl::LayerKey(const TScaleLayout& layout, bool box) const
{
    // Holds everything the cached box or scale picture depends on, so equal keys reuse one
    // picture. The box field keeps the two layers apart, and kind separates controls of different
    // classes even when their settings are identical.
    TLayerKey key;
    key.W = Width();
    key.H = Height();
    key.box = box;
    key.background = FBackgroundColor;
    key.outline = FOutlineColor;
    key.layout = layout;
    key.direction = FDirection;
    key.showValues = FShowValues;
    key.showTickMarks = FShowTickMarks;
    key.tickMarkSize = FTickMarkSize;
    key.fontColor = FFontColor;
    key.minimum = FMinimum;
    key.maximum = FMaximum;
    key.step = FStep;
    key.format = FValueFormat;
    key.font = FFont;
    key.kind = typeid(*this);
    return key;
}

void TFMXScaleControl::PaintBox(QPainter* canvas, qreal inset)
{
    FillRect(canvas, rect().adjusted(inset, inset, -inset, -inset), FBoxBrush.Get(FBackgroundColor));
    StrokeRect(canvas, rect(), FOutlinePen.Get(FOutlineColor, 2));
}

bool TFMXScaleControl::OpaqueBox() const
{
    return qAlpha(FBackgroundColor) == 255 && qAlpha(FOutlineColor) == 255;
}

namespace {
// A table entry starts with ready false, because operator[] inserts a default entry for a text not
// seen before.
struct TShapedLabel
{
    bool ready = false;
    QSizeF size;
    QStaticText layout;
};

// Painting happens on the GUI thread only. Bounded: a design that keeps changing its scales
// starts the table afresh now and then.
QHash<std::pair<QString, QString>, TShapedLabel>& ShapedLabels()
{
    static QHash<std::pair<QString, QString>, TShapedLabel> table;
    if (table.size() > 2048)
        table.clear();
    return table;
}
} // namespace

void TFMXScaleControl::PrepareLabels()
{
    if (FLabelsValid)
        return;
    // Builds one label per tick, n + 1 entries, matching the indexes WalkScale reads. With n = -1
    // the list stays empty yet counts as valid.
    FLabels.clear();
    const int n = TickCount();
    std::optional<QFontMetricsF> metrics;
    const QString fontKey = FFont.key();
    for (int i = 0; i <= n; ++i) {
        TLabel label;
        label.text = TickLabel(i);
        // Gauges and track bars of one APP mostly share their scales: each label text is
        // measured and shaped once per font, not once per control (most of a first frame).
        TShapedLabel& shaped = ShapedLabels()[{fontKey, label.text}];
        if (!shaped.ready) {
            if (!metrics)
                metrics.emplace(FFont);
            shaped.size = metrics->boundingRect(QRectF(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop,
                                                label.text).size();
            shaped.layout.setTextFormat(Qt::PlainText);
            shaped.layout.setText(label.text);
            shaped.layout.prepare(QTransform(), FFont);
            shaped.ready = true;
        }
        // Copied out at once: the next ShapedLabels() call may clear or rehash the table and
        // invalidate this reference.
        label.size = shaped.size;
        label.layout = shaped.layout;
        FLabels.push_back(std::move(label));
    }
    FLabelsValid = true;
}

template <class F>
void TFMXScaleControl::WalkScale(const TScaleLayout& layout, int n, F&& at)
{
    const float W = Width();
    const float H = Height();
    const QRectF& T = layout.T;
    // Example: vertical, T from y 1.5 to 248.5 (len 247), n 10. Spacing is 24.7, and pos runs
    // 248.5, 223.8, … down to 1.5, with i = 0 at the minimum.
    const float spacing = layout.len / float(n);
    const bool vertical = FDirection == dVertical;
    float pos = float(vertical ? T.bottom() : T.right());
    for (int i = 0; i <= n; ++i) {
        const TLabel& label = FLabels[size_t(i)];
        const float mw = float(label.size.width());
        const float mh = float(label.size.height());
        float x, y;
        if (vertical) {
            x = (float(T.width()) - mw) / 2;
            // Centred on the tick, then held between 2 and H - mh - 2 so end labels stay inside. A
            // label taller than H - 4 sits at 2, because max is applied last.
            y = std::max(std::min(pos - mh / 2, H - mh - 2), 2.0f);
        } else {
            // Label i is centred at i × spacing + halfThumb from the left edge while pos runs from
            // the right; example: T.right 100, spacing 25, i 1 gives pos 75 and centre 25.
            x = std::max(std::min(float(T.right()) - pos + layout.halfThumb - mw / 2, W - mw - 2), 2.0f);
            y = (float(T.height()) - mh) / 2;
        }
        // End ticks carry labels only with labelEnds. The linear gauge clears it, so with n 10
        // only ticks 1..9 are labelled.
        const bool labelHere = FShowValues && (layout.labelEnds || (i > 0 && i < n)) && !label.text.isEmpty();
        at(pos, QRectF(x, y, mw, mh), label, labelHere);
        pos -= spacing;
    }
}

bool TFMXScaleControl::ScaleIsDisjoint(const TScaleLayout& layout)
{
    const int n = TickCount();
    if ((!FShowTickMarks && !FShowValues) || n < 0)
        return true;
    PrepareLabels();
    const bool vertical = FDirection == dVertical;
    const QRectF& T = layout.T;
    const float across = float(vertical ? T.width() : T.height());
    // Antialiased edges and glyph overhang reach a little beyond the nominal shapes.
    constexpr float Reach = 2;
    // Ticks closer than 2 × Reach merge, as do the two tick rows if they meet across the box.
    // Example: len 247, n 100 gives 2.47 < 4; tick size 20 in an 87-wide box passes, 44 ≤ 87.
    if (FShowTickMarks && (layout.len / float(n) < 2 * Reach || 2 * FTickMarkSize + 2 * Reach > across))
        return false;
    const float tickStart = float(vertical ? T.left() : T.top());
    const float tickEnd = float(vertical ? T.right() : T.bottom());
    bool disjoint = true;
    bool first = true;
    float prevStart = 0, prevEnd = 0;
    WalkScale(layout, n, [&](float, const QRectF& r, const TLabel&, bool labelHere) {
        if (!labelHere)
            return;
        const float a0 = float(vertical ? r.top() : r.left()) - Reach;
        const float a1 = float(vertical ? r.bottom() : r.right()) + Reach;
        // Each drawn label, widened by Reach, is compared only with the previous drawn label along
        // the axis.
        if (!first && std::max(a0, prevStart) < std::min(a1, prevEnd))
            disjoint = false;
        first = false;
        prevStart = a0;
        prevEnd = a1;
        const float c0 = float(vertical ? r.left() : r.top()) - Reach;
        const float c1 = float(vertical ? r.right() : r.bottom()) + Reach;
        // Across the axis the widened label must clear both tick rows; example: tick size 10 in T
        // from x 1.5 to 88.5 leaves 11.5..78.5.
        if (FShowTickMarks && (c0 < tickStart + FTickMarkSize || c1 > tickEnd - FTickMarkSize))
            disjoint = false;
    });
    return disjoint;
}

void TFMXScaleControl::PaintScale(QPainter* canvas, const TScaleLayout& layout)
{
    if (!FShowTickMarks && !FShowValues)
        return;
    const int n = TickCount();
    if (n < 0)
        return;
    // The label texts and their sizes depend only on the range, step, format and font, so
    // they are measured once per change rather than on every frame.
    PrepareLabels();

    const float W = Width();
    const float H = Height();
    const QRectF& T = layout.T;
    const bool vertical = FDirection == dVertical;

    // Ticks longer than the box is wide, or labels larger than it, would spill past the
    // control's edges; only then is the drawing clipped (a clip costs little unturned but
    // allocates under a rotation).
    float widest = 0, tallest = 0;
    for (const TLabel& label : FLabels) {
        widest = std::max(widest, float(label.size.width()));
        tallest = std::max(tallest, float(label.size.height()));
    }
    const float across = float(vertical ? T.width() : T.height());
    // Example: a label 90 wide in a 90-wide control spills, 94 > 90; tick size 100 in an 87-wide
    // box also spills.
    const bool spills = (FShowTickMarks && FTickMarkSize > across)
        || (FShowValues && (widest + 4 > W || tallest + 4 > H));
    if (spills) {
        // When spilling, restore also undoes the font, pen and opacity set below; otherwise they
        // stay on the painter.
        canvas->save();
        canvas->setClipRect(boundingRect(), Qt::IntersectClip);
    }

    canvas->setFont(FFont);
    const QPen& tickPen = FTickPen.Get(layout.tickColor, 1);
    const QPen& fontPen = FLabelPen.Get(FFontColor, 1);
    WalkScale(layout, n, [&](float pos, const QRectF& r, const TLabel& label, bool labelHere) {
        // Set on every tick, so the caller's opacity never fades the scale; the linear gauge puts
        // its own back afterwards.
        canvas->setOpacity(1);
        if (FShowTickMarks) {
            canvas->setPen(tickPen);
            if (vertical) {
                canvas->drawLine(QPointF(T.left(), pos), QPointF(T.left() + FTickMarkSize, pos));
                canvas->drawLine(QPointF(T.right() - FTickMarkSize, pos), QPointF(T.right(), pos));
            } else {
                canvas->drawLine(QPointF(pos, T.top()), QPointF(pos, T.top() + FTickMarkSize));
                canvas->drawLine(QPointF(pos, T.bottom() - FTickMarkSize), QPointF(pos, T.bottom()));
            }
        }
        if (labelHere) {
            canvas->setPen(fontPen);
            canvas->drawStaticText(r.topLeft(), label.layout);
        }
    });
    if (spills)
        canvas->restore();
}
