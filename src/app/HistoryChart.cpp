/*
 * Paints a trend chart from a THistoryFrame that the owner hands over through setFrame. The frame
 * holds the range T0..T1, a column count Width whose x() and time() map between times and
 * fractional columns, the gaps and one trace per lane. Painting scales those columns onto the plot
 * rectangle. Dragging and the wheel never change the frame here: they emit userMovedRange, then
 * rangeChanged, and the view changes only when the owner calls setFrame again. Hovering sets the
 * cursor time, which each lane's label reads through valueAt.
 */
#include "app/HistoryChart.h"

#include "history/HistoryCsv.h"

#include <QDateTime>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QWheelEvent>
#include <cmath>

namespace {
constexpr int LeftMargin = 8;
constexpr int RightMargin = 8;
constexpr int AxisHeight = 22;
const QColor TraceColours[] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28), QColor(0x2c, 0xa0, 0x2c),
                               QColor(0xff, 0x7f, 0x0e), QColor(0x94, 0x67, 0xbd), QColor(0x8c, 0x56, 0x4b)};

// The precision follows the whole span, so all five ticks share one format: a 90-minute span
// (5,400,000 ms, under 2 h) gives HH:mm:ss, one day gives HH:mm, and a week adds the date.
QString AxisText(qint64 t, qint64 span)
{
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(t);
    if (span <= 2 * 3600 * 1000LL) return dt.toString(QStringLiteral("HH:mm:ss"));
    if (span <= 2 * 86400 * 1000LL) return dt.toString(QStringLiteral("HH:mm"));
    return dt.toString(QStringLiteral("dd MMM HH:mm"));
}
} // namespace

THistoryChart::THistoryChart(QWidget* parent) : QWidget(parent)
{
    // Mouse tracking sends move events with no button held, which the hover cursor needs;
    // paintEvent fills the whole widget, as the opaque-paint attribute requires.
    setMouseTracking(true);
    setMinimumHeight(160);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QRect THistoryChart::plotRect() const
{
    // A 400×200 widget gives QRect(8, 2, 384, 174); max(1, …) keeps the width at least 1, so the
    // divisions by plot width here and in mouse handling never divide by zero.
    return QRect(LeftMargin, 2, std::max(1, width() - LeftMargin - RightMargin), std::max(1, height() - AxisHeight - 4));
}

int THistoryChart::plotWidth() const { return plotRect().width(); }

void THistoryChart::setFrame(THistoryFrame frame)
{
    FFrame = std::move(frame);
    update();
}

void THistoryChart::setCursorTime(std::optional<qint64> t)
{
    FCursor = t;
    update();
}

QString THistoryChart::valueAt(const THistoryTrace& trace, const THistoryFrame& frame, qint64 t)
{
    // Columns must be in ascending Col order: the walk stops at the first one past the cursor's
    // column, keeping the last at or before it. Exactly on a column with a spread, the reading is
    // a range such as 3…7; on an earlier column it is that column's Max; with no column yet, the
    // value from before the range.
    const int col = int(std::floor(frame.x(t)));
    const THistoryStore::TColumn* last = nullptr;
    for (const auto& c : trace.Columns) {
        if (c.Col > col) break;
        last = &c;
    }
    if (last) {
        if (last->Col == col && last->Min != last->Max)
            return HistoryNumberText(last->Min) + QStringLiteral("…") + HistoryNumberText(last->Max);
        return HistoryNumberText(last->Max);
    }
    if (trace.Before) return trace.Before->IsText ? trace.Before->Text : HistoryNumberText(trace.Before->Number);
    return QString();
}

void THistoryChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xfa, 0xfa, 0xfa));
    const QRect plot = plotRect();
    p.fillRect(plot, Qt::white);
    p.setPen(QColor(0xcc, 0xcc, 0xcc));
    p.drawRect(plot.adjusted(0, 0, -1, -1));
    const auto& f = FFrame;
    const qint64 span = f.T1 - f.T0;
    // A time's fractional column, scaled by plot width over Width: with Width 384 on a 384-pixel
    // plot, one column is one pixel.
    auto px = [&](qint64 t) { return plot.left() + f.x(t) * plot.width() / f.Width; };

    // Time axis: five ticks.
    p.setPen(QColor(0x55, 0x55, 0x55));
    const QFontMetrics fm(font());
    for (int i = 0; i <= 4; ++i) {
        // Five ticks at quarters of the span, T0 to T1 inclusive, each label centred on its tick
        // but clamped inside the widget.
        const qint64 t = f.T0 + span * i / 4;
        const double x = px(t);
        p.setPen(QColor(0xe4, 0xe4, 0xe4));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        p.setPen(QColor(0x55, 0x55, 0x55));
        const QString text = AxisText(t, span);
        const int w = fm.horizontalAdvance(text);
        const double tx = std::clamp(x - w / 2.0, 0.0, double(width() - w));
        p.drawText(QPointF(tx, plot.bottom() + fm.ascent() + 4), text);
    }

    // Gaps: hatched, across every lane.
    for (const auto& [a, b] : f.Gaps) {
        const double x0 = std::max<double>(plot.left(), px(a));
        const double x1 = std::min<double>(plot.right(), px(b));
        if (x1 <= x0) continue;
        const QRectF r(x0, plot.top(), std::max(1.0, x1 - x0), plot.height());
        p.fillRect(r, QColor(0xee, 0xee, 0xee));
        p.fillRect(r, QBrush(QColor(0xbb, 0xbb, 0xbb), Qt::BDiagPattern));
    }

    const int lanes = int(f.Traces.size());
    if (lanes == 0) {
        p.setPen(QColor(0x77, 0x77, 0x77));
        p.drawText(plot, Qt::AlignCenter, QStringLiteral("Tick a control to see its history"));
        return;
    }
    // Lanes split the plot height evenly: 174 pixels over 3 traces gives 58 each. The top 14
    // pixels of a lane hold its label and write marks, and the bottom 4 are a margin.
    const double laneH = double(plot.height()) / lanes;
    p.setRenderHint(QPainter::Antialiasing, false);
    for (int li = 0; li < lanes; ++li) {
        const THistoryTrace& tr = f.Traces[size_t(li)];
        const QColor colour = TraceColours[li % std::size(TraceColours)];
        const double top = plot.top() + li * laneH + 14;
        const double bottom = plot.top() + (li + 1) * laneH - 4;
        auto py = [&](double v) {
            return bottom - (v - tr.Low) / (tr.High - tr.Low) * std::max(1.0, bottom - top);
        };
        if (li > 0) {
            p.setPen(QColor(0xdd, 0xdd, 0xdd));
            p.drawLine(QPointF(plot.left(), plot.top() + li * laneH), QPointF(plot.right(), plot.top() + li * laneH));
        }
        const bool steps = HistoryKindIsSwitch(tr.Kind);
        QPen pen(colour, 1.5);
        p.setPen(pen);
        // Continuous from the value before the range; broken where the series was silent.
        bool have = tr.Before.has_value() && !tr.Before->IsText;
        double lastX = plot.left();
        double lastY = have ? py(tr.Before->Number) : 0;
        qint64 lastT = have ? tr.Before->T : 0;
        for (const auto& c : tr.Columns) {
            const double x = plot.left() + (c.Col + 0.5) * plot.width() / f.Width;
            const double yMin = py(c.Min), yMax = py(c.Max);
            // A column joins the previous point only when its first sample comes within
            // HistoryGapMs of the last one drawn, so longer silence leaves a break. Switches step
            // across at the old level, then vertically at this column.
            const bool joined = have && c.FirstT - lastT <= HistoryGapMs;
            if (joined) {
                if (steps) {
                    p.drawLine(QPointF(lastX, lastY), QPointF(x, lastY));
                    p.drawLine(QPointF(x, lastY), QPointF(x, c.Min == c.Max ? yMin : yMax));
                } else {
                    p.drawLine(QPointF(lastX, lastY), QPointF(x, (yMin + yMax) / 2));
                }
            }
            p.drawLine(QPointF(x, yMin), QPointF(x, yMax));
            if (c.Min == c.Max) p.drawPoint(QPointF(x, yMin));
            have = true;
            lastX = x;
            // The next join starts where this column ended. For steps that is the Max of a spread
            // column, otherwise its one value; for numbers it is the middle.
            lastY = steps ? (c.Min == c.Max ? yMin : yMax) : (yMin + yMax) / 2;
            lastT = c.LastT;
        }
        // Held on to the right edge while the series is still being heartbeaten.
        if (have && lastT + HistoryGapMs >= f.T1 - 1 && f.x(lastT) < f.Width) {
            const double xEnd = std::min<double>(plot.right(), px(std::min(f.T1, lastT + HistoryGapMs)));
            p.drawLine(QPointF(lastX, lastY), QPointF(xEnd, lastY));
        }
        // Writes: a triangle at the lane's top, filled when the unit answered.
        for (const auto& w : tr.Writes) {
            const double x = px(w.T);
            QPainterPath tri;
            tri.moveTo(x - 4, top - 10);
            tri.lineTo(x + 4, top - 10);
            tri.lineTo(x, top - 3);
            tri.closeSubpath();
            p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1));
            p.setBrush(w.Answered ? QBrush(colour) : QBrush(Qt::white));
            p.drawPath(tri);
            p.setBrush(Qt::NoBrush);
        }
        // Label, and the cursor's reading.
        QString label = tr.Label;
        if (FCursor) label += QStringLiteral(": ") + valueAt(tr, f, *FCursor);
        p.setPen(colour.darker(140));
        p.drawText(QPointF(plot.left() + 4, plot.top() + li * laneH + fm.ascent() + 1), label);
    }
    if (FCursor) {
        const double x = px(*FCursor);
        p.setPen(QPen(QColor(0x33, 0x33, 0x33), 1, Qt::DashLine));
        p.drawLine(QPointF(x, plot.top()), QPointF(x, plot.bottom()));
        const QString t = HistoryTimeText(*FCursor);
        p.setPen(QColor(0x22, 0x22, 0x22));
        const int w = fm.horizontalAdvance(t) + 6;
        const QRectF box(std::clamp(x - w / 2.0, 0.0, double(width() - w)), plot.bottom() - fm.height() - 2, w, fm.height());
        p.fillRect(box, QColor(255, 255, 230));
        p.drawText(box, Qt::AlignCenter, t);
    }
}

void THistoryChart::mousePressEvent(QMouseEvent* e)
{
    if (e->button() != Qt::LeftButton) return;
    // Only the left button starts a drag. The range at the press is kept, so every move shifts
    // from it and not from the previous move.
    FDragFrom = e->position().toPoint();
    FDragT0 = FFrame.T0;
    FDragT1 = FFrame.T1;
}

void THistoryChart::mouseMoveEvent(QMouseEvent* e)
{
    const QRect plot = plotRect();
    const double x = (e->position().x() - plot.left()) * FFrame.Width / double(plot.width());
    if (FDragFrom) {
        // The shift is the dragged fraction of the plot times the span at the press, applied
        // against the drag. On a 384-pixel plot showing an hour, 96 pixels to the right gives 0.25
        // × 60 min = 15 min, so the range moves 15 minutes earlier. The cursor does not follow
        // while dragging.
        const double dx = (e->position().x() - FDragFrom->x()) / double(plot.width());
        const qint64 shift = qint64(dx * double(FDragT1 - FDragT0));
        if (shift != 0) {
            emit userMovedRange();
            emit rangeChanged(FDragT0 - shift, FDragT1 - shift);
        }
        return;
    }
    setCursorTime(FFrame.time(std::clamp(x, 0.0, double(FFrame.Width))));
}

void THistoryChart::mouseReleaseEvent(QMouseEvent*) { FDragFrom.reset(); }

void THistoryChart::leaveEvent(QEvent*) { setCursorTime(std::nullopt); }

void THistoryChart::wheelEvent(QWheelEvent* e)
{
    const QRect plot = plotRect();
    const double fx = std::clamp((e->position().x() - plot.left()) / double(plot.width()), 0.0, 1.0);
    const double steps = e->angleDelta().y() / 120.0;
    if (steps == 0) return;
    const double factor = std::pow(0.8, steps); // up: zoom in
    const qint64 span = FFrame.T1 - FFrame.T0;
    // One notch (120 units) up shrinks the span to 0.8 of itself, and one down divides it by 0.8,
    // within 1 second to 366 days. The time under the pointer stays put: a 60-minute span from 0
    // with fx 0.5 anchors 30 min, the new span is 48 min, and the range becomes 6 to 54 min.
    const qint64 newSpan = std::clamp<qint64>(qint64(double(span) * factor), 1000, 366LL * 86400 * 1000);
    const qint64 anchor = FFrame.T0 + qint64(fx * double(span));
    const qint64 t0 = anchor - qint64(fx * double(newSpan));
    emit userMovedRange();
    emit rangeChanged(t0, t0 + newSpan);
    e->accept();
}
