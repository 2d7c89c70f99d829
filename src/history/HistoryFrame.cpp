/*
 * Builds one THistoryFrame for a time range and pixel width. For each chosen series it reads the
 * per-column min/max and the last point before the range, derives the value range and collects
 * write marks. It then replays the APP series' link and play events to find the gaps.
 */
#include "history/HistoryFrame.h"

#include <QSet>
#include <algorithm>

THistoryFrame LoadHistoryFrame(THistoryStore& store, const std::vector<THistoryChoice>& chosen,
                               const QList<qint64>& appSeries, qint64 t0, qint64 t1, int width)
{
    THistoryFrame f;
    f.T0 = t0;
    // T1 is kept above T0 and Width at least 1, so x() and time() never divide by zero.
    f.T1 = std::max(t1, t0 + 1);
    f.Width = std::max(1, width);
    for (const THistoryChoice& c : chosen) {
        THistoryTrace tr;
        tr.Series = c.Series;
        tr.Label = c.Label;
        tr.Kind = c.Kind;
        tr.Columns = store.columns(c.Series, f.T0, f.T1, f.Width);
        tr.Before = store.lastBefore(c.Series, f.T0);
        bool any = false;
        // The first call sets Low and High and each later one widens them; a text point before the
        // range is not counted.
        auto widen = [&](double lo, double hi) {
            tr.Low = any ? std::min(tr.Low, lo) : lo;
            tr.High = any ? std::max(tr.High, hi) : hi;
            any = true;
        };
        if (tr.Before && !tr.Before->IsText) widen(tr.Before->Number, tr.Before->Number);
        for (const auto& col : tr.Columns) widen(col.Min, col.Max);
        // Switches always span 0..1; a flat or empty range becomes ±1 around its value or around
        // 0, so samples all at 5 give 4..6.
        if (HistoryKindIsSwitch(c.Kind)) {
            tr.Low = 0;
            tr.High = 1;
        } else if (!any || tr.High - tr.Low < 1e-9) {
            const double mid = any ? tr.Low : 0;
            tr.Low = mid - 1;
            tr.High = mid + 1;
        }
        QSet<qint32> answered;
        // Events are read one minute past T1, so an answer arriving after the range still marks a
        // write inside it answered; message numbers of 0 or less never count as answered.
        const auto events = store.events({c.Series}, f.T0, f.T1 + 60000);
        for (const auto& e : events)
            if (e.Type == heWriteAnswered) answered.insert(e.Msg);
        for (const auto& e : events)
            if (e.Type == heWriteSent && e.T < f.T1) tr.Writes.push_back({e.T, e.Text, e.Msg > 0 && answered.contains(e.Msg)});
        f.Traces.push_back(std::move(tr));
    }

    // Gaps from the APP's events: lost..regained, stopped..started; open at either edge.
    if (!appSeries.isEmpty()) {
        // If the last event before T0 was a loss or a stop, a gap is already open at T0.
        const auto before = store.events(appSeries, std::numeric_limits<qint64>::min() / 4, f.T0);
        qint64 openSince = -1;
        for (const auto& e : before) {
            if (e.Type == heLinkLost || e.Type == hePlayStopped) openSince = f.T0;
            if (e.Type == heLinkRegained || e.Type == hePlayStarted) openSince = -1;
        }
        for (const auto& e : store.events(appSeries, f.T0, f.T1)) {
            // Only a loss with no open gap starts one, so repeated losses keep the earliest start;
            // a regain with no open gap is ignored.
            if ((e.Type == heLinkLost || e.Type == hePlayStopped) && openSince < 0) openSince = e.T;
            if ((e.Type == heLinkRegained || e.Type == hePlayStarted) && openSince >= 0) {
                f.Gaps.emplace_back(openSince, e.T);
                openSince = -1;
            }
        }
        // A gap still open at the end runs to T1.
        if (openSince >= 0) f.Gaps.emplace_back(openSince, f.T1);
    }
    return f;
}
