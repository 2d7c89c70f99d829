/*
 * Turns play runtime signals into batches submitted to the history writer. Each batch carries the
 * series keys of the current play (one per control, then the APP's own), and its samples and
 * events index into them. Value changes record the changed controls, a one-second timer records
 * again values untouched for HeartbeatMs, and writes are logged and remembered by message number
 * until answered. Play start resets per-play state, and switching recording off during play logs a
 * play stop so the gap shows.
 */
#include "history/HistoryRecorder.h"

#include "history/HistoryCsv.h"
#include "history/HistoryWriter.h"
#include "play/PlayRuntime.h"

#include <QDateTime>

namespace {
// Writes waiting for their answer are forgotten beyond this many (a unit that never answers).
constexpr int MaxPendingWrites = 1000;
} // namespace

THistoryRecorder::THistoryRecorder(TPlayRuntime& runtime, THistoryWriter& writer, QObject* parent)
    : QObject(parent), FRuntime(runtime), FWriter(writer)
{
    connect(&runtime, &TPlayRuntime::playStarted, this, &THistoryRecorder::onPlayStarted);
    connect(&runtime, &TPlayRuntime::playStopped, this, &THistoryRecorder::onPlayStopped);
    connect(&runtime, &TPlayRuntime::valuesChanged, this,
            [this](const QList<int>& indices, const TPlayOrigin&) { onValuesChanged(indices); });
    connect(&runtime, &TPlayRuntime::writeQueued, this,
            [this](int index, const QString& text, qint32 msgNum, const TPlayOrigin&) {
                onWriteQueued(index, text, msgNum);
            });
    connect(&runtime, &TPlayRuntime::messageAnswered, this, &THistoryRecorder::onMessageAnswered);
    connect(&runtime, &TPlayRuntime::commsLossChanged, this, &THistoryRecorder::onCommsLoss);
    // After message numbers wrap, pending writes are dropped so an old number cannot match a new
    // answer.
    connect(&runtime, &TPlayRuntime::msgNumbersWrapped, this, [this] { FWrites.clear(); });
    FTimer.setInterval(1000);
    connect(&FTimer, &QTimer::timeout, this, &THistoryRecorder::heartbeat);
    // A recorder made during play starts as if play had just begun.
    if (runtime.isPlaying()) onPlayStarted();
}

qint64 THistoryRecorder::now() const { return FClock ? FClock() : QDateTime::currentMSecsSinceEpoch(); }

void THistoryRecorder::setEnabled(bool on)
{
    if (FEnabled == on) return;
    FEnabled = on;
    // When not playing only the flag changes; the next play start logs the start.
    if (!FRuntime.isPlaying()) return;
    // Switching off while playing reads back like play stopping: a gap, not a flat line.
    if (on) {
        onPlayStarted();
    } else {
        addAppEvent(hePlayStopped);
        FTimer.stop();
    }
}

const QList<THistorySeriesKey>& THistoryRecorder::seriesKeys()
{
    const QList<TPlayControl>& controls = FRuntime.controls();
    // The cache is reused only when its size still matches and its last key names the same APP,
    // unit and station; onPlayStarted clears it so a new play rebuilds it.
    if (FSeries.size() == controls.size() + 1) {
        const THistorySeriesKey& app = FSeries.constLast();
        if (app.App == FRuntime.appName() && app.Unit == FRuntime.targetSerial() && app.Station == FStation)
            return FSeries;
    }
    QList<THistorySeriesKey> keys;
    keys.reserve(controls.size() + 1);
    for (const TPlayControl& c : controls)
        keys.append({FRuntime.appName(), FRuntime.targetSerial(), c.VarRef, c.kind(), FStation});
    // The APP's key has no variable and kind 0; its index, controls.size(), is what appSeries()
    // returns.
    keys.append({FRuntime.appName(), FRuntime.targetSerial(), QString(), 0, FStation});
    FSeries = std::move(keys);
    return FSeries;
}

THistoryBatch THistoryRecorder::newBatch()
{
    THistoryBatch b;
    b.Series = seriesKeys();
    return b;
}

void THistoryRecorder::addAppEvent(quint8 type)
{
    THistoryBatch b = newBatch();
    b.Events.push_back({appSeries(), now(), type, 0, {}});
    FWriter.submit(std::move(b));
}

void THistoryRecorder::addValue(THistoryBatch& batch, int index, qint64 t)
{
    const TPlayControl& c = FRuntime.controls().at(index);
    const TPlayValue& v = FRuntime.value(index);
    // Unbound controls and unknown values give no sample and leave their heartbeat time unchanged.
    if (!c.bound() || !v.Known) return;
    THistorySample& s = batch.Samples.emplace_back();
    s.Series = index;
    s.T = t;
    if (HistoryKindIsText(c.kind())) {
        // A text that is a plain number (a counter in a text box) is kept as that number:
        // smaller, and drawn as a line; it reads back as the same text.
        if (const std::optional<double> d = HistoryTextNumber(v.Text)) {
            s.Number = *d;
        } else {
            s.IsText = true;
            s.Text = v.Text;
        }
    } else {
        s.Number = HistoryKindIsSwitch(c.kind()) ? (v.State ? 1 : 0) : v.Number;
    }
    FRecordedAt[size_t(index)] = t;
}

void THistoryRecorder::onPlayStarted()
{
    // Each play has its own controls: the same APP may bind other variables this time.
    FSeries.clear();
    // Times of zero mean never recorded, so a control is only heartbeated once a value change
    // recorded it.
    FRecordedAt.assign(size_t(FRuntime.controls().size()), 0);
    FWrites.clear();
    FLost = false;
    if (!FEnabled) return;
    addAppEvent(hePlayStarted);
    FTimer.start();
}

void THistoryRecorder::onPlayStopped()
{
    FTimer.stop();
    if (FEnabled) addAppEvent(hePlayStopped);
}

void THistoryRecorder::onValuesChanged(const QList<int>& indices)
{
    if (!FEnabled || !FRuntime.isPlaying()) return;
    const qint64 t = now();
    THistoryBatch b = newBatch();
    b.Samples.reserve(size_t(indices.size()));
    for (int i : indices)
        if (i >= 0 && i < FRuntime.controls().size() && size_t(i) < FRecordedAt.size()) addValue(b, i, t);
    FWriter.submit(std::move(b));
}

void THistoryRecorder::heartbeat()
{
    if (!FEnabled || !FRuntime.isPlaying() || FLost) return;
    const qint64 t = now();
    THistoryBatch b = newBatch();
    for (size_t i = 0; i < FRecordedAt.size() && i < size_t(FRuntime.controls().size()); ++i)
        if (FRecordedAt[i] != 0 && t - FRecordedAt[i] >= HeartbeatMs) addValue(b, int(i), t);
    FWriter.submit(std::move(b));
}

void THistoryRecorder::onWriteQueued(int index, const QString& valueText, qint32 msgNum)
{
    if (!FEnabled || index < 0 || index >= FRuntime.controls().size()) return;
    THistoryBatch b = newBatch();
    b.Events.push_back({index, now(), heWriteSent, msgNum, valueText});
    FWriter.submit(std::move(b));
    // A write with no positive message number is logged but can never be matched to an answer.
    if (msgNum <= 0) return;
    // Past 1000 pending writes, all of them are forgotten at once.
    if (FWrites.size() >= MaxPendingWrites) FWrites.clear();
    FWrites.insert(msgNum, index);
}

void THistoryRecorder::onMessageAnswered(qint32 msgNum)
{
    const auto it = FWrites.constFind(msgNum);
    if (it == FWrites.constEnd()) return; // a readback, or a write from before
    const int index = *it;
    // The entry is removed even while recording is off, so a later answer to it is ignored.
    FWrites.erase(it);
    if (!FEnabled || index >= FRuntime.controls().size()) return;
    THistoryBatch b = newBatch();
    b.Events.push_back({index, now(), heWriteAnswered, msgNum, {}});
    FWriter.submit(std::move(b));
}

void THistoryRecorder::onCommsLoss(bool lost)
{
    if (FLost == lost) return;
    // FLost is tracked even while disabled, so the heartbeat still pauses during a loss.
    FLost = lost;
    if (FEnabled && FRuntime.isPlaying()) addAppEvent(lost ? heLinkLost : heLinkRegained);
}
