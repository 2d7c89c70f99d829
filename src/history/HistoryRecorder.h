#pragma once
// THistoryRecorder: a view of the play runtime that hands what happens to the history writer.
//   - every bound value as it changes (once per reply: one batch, one transaction),
//   - unchanged values again every 60 s (a heartbeat), so "steady" and "no data" differ,
//   - every write sent (its value and message number) and the unit's answer to it,
//   - the link lost and regained, play started and stopped (drawn as gaps).
// It never waits: the writer queues and stores on its own thread.

#include "history/HistoryTypes.h"

#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <vector>

class TPlayRuntime;
struct TPlayOrigin;
class THistoryWriter;

class THistoryRecorder : public QObject
{
    Q_OBJECT
public:
    static constexpr qint64 HeartbeatMs = 60000;

    THistoryRecorder(TPlayRuntime& runtime, THistoryWriter& writer, QObject* parent = nullptr);
    void setStation(const QString& station) { FStation = station; }
    void setEnabled(bool on);
    bool isEnabled() const { return FEnabled; }
    // Wall ms; tests give their own.
    void setClock(std::function<qint64()> clock) { FClock = std::move(clock); }
    // Records the values unchanged for HeartbeatMs (the timer calls it every second).
    void heartbeat();

private:
    void onPlayStarted();
    void onPlayStopped();
    void onValuesChanged(const QList<int>& indices);
    void onWriteQueued(int index, const QString& valueText, qint32 msgNum);
    void onMessageAnswered(qint32 msgNum);
    void onCommsLoss(bool lost);
    // The series of every control (by index) and the APP's own series last, made once per
    // play (and again when the unit or station changes) and shared by every batch.
    const QList<THistorySeriesKey>& seriesKeys();
    int appSeries() { return int(seriesKeys().size() - 1); }
    THistoryBatch newBatch();
    void addValue(THistoryBatch& batch, int index, qint64 now);
    void addAppEvent(quint8 type);
    qint64 now() const;

    TPlayRuntime& FRuntime;
    THistoryWriter& FWriter;
    QTimer FTimer;
    QString FStation;
    bool FEnabled = true;
    bool FLost = false;
    std::function<qint64()> FClock;
    QList<THistorySeriesKey> FSeries;
    std::vector<qint64> FRecordedAt; // per control: when its value was last recorded
    QHash<qint32, int> FWrites;      // message number of a write -> control index
};
