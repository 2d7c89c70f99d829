#pragma once
// THistoryWriter: stores batches on a thread of its own so play never waits for a disk or a
// server. The queue is bounded (in rows); when it is full the oldest batches go first and
// are counted. A batch waits up to GatherMs for the ones after it, so a fast reply rate is
// a few transactions a second rather than one per reply; a backlog is written several
// batches at a time. flush() and stop() write at once.
//
// What goes wrong is a state, never a stop of play:
//   Paused     the file cannot be written (disk full, read-only, held by another program):
//              batches wait in the queue and the store is tried again every RetryMs.
//   Buffering  the site database cannot be reached: the same, while reconnecting.
// A corrupt file is set aside (renamed with the date) and a new one started: fileSetAside.
// Retention (days, size) is pruned on this thread in short slices between batches.
//
// Signals are emitted on the writer's thread; connect with the default (queued) connection.

#include "history/HistoryStore.h"

#include <QObject>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct THistoryWriterOptions
{
    QString File;                         // the SQLite file, unless Server is set
    std::optional<THistoryServer> Server; // the site database
    int RetentionDays = 30;               // 0: keep everything
    qint64 MaxBytes = 1024LL * 1024 * 1024; // 0: no size limit
    qsizetype MaxQueuedRows = 500000;     // memory bound of the queue (about 50 MB)
    int RetryMs = 2000;
    // How long the oldest queued batch may wait for more before they are written together;
    // what a kill -9 can take is this plus one transaction.
    int GatherMs = 600;
    int PruneEveryMs = 10 * 60 * 1000;
    int FirstPruneMs = 5000;
    std::function<qint64()> Clock;        // wall ms; the system clock when empty
};

class THistoryWriter : public QObject
{
    Q_OBJECT
public:
    enum TState { Starting, Recording, Paused, Buffering, Stopped };
    Q_ENUM(TState)

    explicit THistoryWriter(THistoryWriterOptions options, QObject* parent = nullptr);
    // Writes what is queued (waiting at most 3 s for a store that fails) and ends the thread.
    ~THistoryWriter() override;

    void start();
    void stop(int waitMs = 3000);
    // Any thread. Never blocks on the store.
    void submit(THistoryBatch batch);
    // Waits until every batch submitted so far is stored (or timeoutMs passes).
    bool flush(int timeoutMs);
    // Asks for a prune at once (tests, settings changed).
    void pruneNow();

    TState state() const;
    QString stateText() const;
    qint64 droppedRows() const;
    qint64 storedRows() const;
    qsizetype queuedRows() const;
    const THistoryWriterOptions& options() const { return FOptions; }

signals:
    void stateChanged(int state, const QString& text);
    void fileSetAside(const QString& file, const QString& setAsideAs);

private:
    void run();
    bool openStore(THistoryStore& store);
    void setState(TState state, const QString& text);
    void prune(THistoryStore& store);
    qint64 now() const;

    THistoryWriterOptions FOptions;
    mutable std::mutex FMutex;
    std::condition_variable FWake;
    std::condition_variable FDone;
    struct TQueued
    {
        quint64 Seq;
        THistoryBatch Batch;
        std::chrono::steady_clock::time_point At;
    };
    std::deque<TQueued> FQueue;
    qsizetype FQueuedRows = 0;
    qint64 FDropped = 0;
    qint64 FStored = 0;
    quint64 FSubmitted = 0; // batches handed in
    quint64 FFinished = 0;  // batches stored or dropped
    bool FStop = false;
    bool FPruneNow = false;
    int FFlushing = 0; // callers waiting in flush(): no gathering while they wait
    TState FState = Starting;
    QString FStateText;
    std::thread FThread;
};

// Adds the rows of `from` to `into`, mapping its series.
void AppendHistoryBatch(THistoryBatch& into, const THistoryBatch& from);
