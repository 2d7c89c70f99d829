#pragma once
// What the History drawer draws for one range: per chosen series the min/max of each pixel
// column (from the database), the value before the range (so a line or step enters from the
// left edge), its writes (with whether the unit answered them); and the gaps of the range
// (link lost to regained, play stopped to started, or no sample for longer than three
// heartbeats). No widgets: the drawer paints a frame, tests and benchmarks load one.

#include "history/HistoryStore.h"

#include <QString>
#include <optional>
#include <vector>

struct THistoryWriteMark
{
    qint64 T = 0;
    QString Text;
    bool Answered = false;
};

struct THistoryTrace
{
    qint64 Series = 0;
    QString Label;
    quint8 Kind = 0;
    std::vector<THistoryStore::TColumn> Columns;
    std::optional<THistoryStore::TPoint> Before;
    std::vector<THistoryWriteMark> Writes;
    double Low = 0; // value range of the trace in this frame
    double High = 1;
};

struct THistoryFrame
{
    qint64 T0 = 0;
    qint64 T1 = 1;
    int Width = 1;
    std::vector<THistoryTrace> Traces;
    std::vector<std::pair<qint64, qint64>> Gaps;
    // Pixel column of a time (may lie outside [0, Width)).
    double x(qint64 t) const { return double(t - T0) * Width / double(T1 - T0); }
    qint64 time(double x) const { return T0 + qint64(x * double(T1 - T0) / Width); }
};

struct THistoryChoice
{
    qint64 Series = 0;
    QString Label;
    quint8 Kind = 0;
};

// Silence longer than this between two samples of a series is drawn as a gap.
inline constexpr qint64 HistoryGapMs = 3 * 60000;

// appSeries: the series carrying the APP's own events (link, play) for the gaps.
THistoryFrame LoadHistoryFrame(THistoryStore& store, const std::vector<THistoryChoice>& chosen,
                               const QList<qint64>& appSeries, qint64 t0, qint64 t1, int width);
