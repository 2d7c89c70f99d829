#include "history/HistoryWriter.h"

#include <QDateTime>
#include <chrono>

namespace {
// A backlog is written up to this many rows per transaction.
constexpr qsizetype MergeRows = 20000;
} // namespace

void AppendHistoryBatch(THistoryBatch& into, const THistoryBatch& from)
{
    const auto valid = [&](int series) { return series >= 0 && series < from.Series.size(); };
    // The recorder's batches share one list of series: their rows go over as they are.
    if (into.Series.isSharedWith(from.Series)) {
        for (const THistorySample& s : from.Samples)
            if (valid(s.Series)) into.Samples.push_back(s);
        for (const THistoryEvent& e : from.Events)
            if (valid(e.Series)) into.Events.push_back(e);
        return;
    }
    std::vector<int> map(size_t(from.Series.size()), -1);
    const auto mapped = [&](int series) {
        if (map[size_t(series)] < 0) map[size_t(series)] = into.seriesIndex(from.Series[series]);
        return map[size_t(series)];
    };
    for (THistorySample s : from.Samples) {
        if (!valid(s.Series)) continue;
        s.Series = mapped(s.Series);
        into.Samples.push_back(std::move(s));
    }
    for (THistoryEvent e : from.Events) {
        if (!valid(e.Series)) continue;
        e.Series = mapped(e.Series);
        into.Events.push_back(std::move(e));
    }
}

THistoryWriter::THistoryWriter(THistoryWriterOptions options, QObject* parent)
    : QObject(parent), FOptions(std::move(options))
{
}

THistoryWriter::~THistoryWriter() { stop(); }

void THistoryWriter::start()
{
    std::lock_guard lock(FMutex);
    if (FThread.joinable()) return;
    FStop = false;
    FThread = std::thread([this] { run(); });
}

void THistoryWriter::stop(int waitMs)
{
    if (!FThread.joinable()) return;
    flush(waitMs);
    {
        std::lock_guard lock(FMutex);
        FStop = true;
    }
    FWake.notify_all();
    FThread.join();
}

qint64 THistoryWriter::now() const
{
    return FOptions.Clock ? FOptions.Clock() : QDateTime::currentMSecsSinceEpoch();
}

void THistoryWriter::submit(THistoryBatch batch)
{
    if (batch.isEmpty()) return;
    bool wake = false;
    {
        std::lock_guard lock(FMutex);
        // The writer sleeps until the oldest batch has gathered long enough; a later one
        // moves that time only when it is the first, or fills a transaction.
        wake = FQueue.empty();
        const qsizetype rows = batch.rows();
        FQueuedRows += rows;
        FQueue.push_back({++FSubmitted, std::move(batch), std::chrono::steady_clock::now()});
        // Bounded: the oldest go first (the newest batch always stays).
        while (FQueuedRows > FOptions.MaxQueuedRows && FQueue.size() > 1) {
            const qsizetype n = FQueue.front().Batch.rows();
            FQueuedRows -= n;
            FDropped += n;
            ++FFinished;
            FQueue.pop_front();
        }
        wake = wake || FQueuedRows >= MergeRows;
    }
    if (wake) FWake.notify_one();
}

bool THistoryWriter::flush(int timeoutMs)
{
    std::unique_lock lock(FMutex);
    const quint64 target = FSubmitted;
    ++FFlushing;
    FWake.notify_one();
    const bool done = FDone.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                     [&] { return FFinished >= target || !FThread.joinable(); })
                      && FFinished >= target;
    --FFlushing;
    return done;
}

void THistoryWriter::pruneNow()
{
    {
        std::lock_guard lock(FMutex);
        FPruneNow = true;
    }
    FWake.notify_one();
}

THistoryWriter::TState THistoryWriter::state() const
{
    std::lock_guard lock(FMutex);
    return FState;
}

QString THistoryWriter::stateText() const
{
    std::lock_guard lock(FMutex);
    return FStateText;
}

qint64 THistoryWriter::droppedRows() const
{
    std::lock_guard lock(FMutex);
    return FDropped;
}

qint64 THistoryWriter::storedRows() const
{
    std::lock_guard lock(FMutex);
    return FStored;
}

qsizetype THistoryWriter::queuedRows() const
{
    std::lock_guard lock(FMutex);
    return FQueuedRows;
}

void THistoryWriter::setState(TState state, const QString& text)
{
    {
        std::lock_guard lock(FMutex);
        if (FState == state && FStateText == text) return;
        FState = state;
        FStateText = text;
    }
    emit stateChanged(int(state), text);
}

bool THistoryWriter::openStore(THistoryStore& store)
{
    const bool ok = FOptions.Server ? store.openServer(*FOptions.Server) : store.openFile(FOptions.File);
    if (!store.setAsideFile().isEmpty()) emit fileSetAside(FOptions.File, store.setAsideFile());
    return ok;
}

void THistoryWriter::prune(THistoryStore& store)
{
    if (FOptions.RetentionDays > 0) {
        const qint64 cutoff = now() - qint64(FOptions.RetentionDays) * 24 * 3600 * 1000;
        // Slices of an hour, until nothing older is left or new batches are waiting.
        for (int i = 0; i < 10000; ++i) {
            if (store.pruneOlderThan(cutoff) <= 0) break;
            std::lock_guard lock(FMutex);
            if (!FQueue.empty() || FStop) return; // the rest on the next round
        }
    }
    if (FOptions.MaxBytes > 0) store.pruneToSize(FOptions.MaxBytes);
}

void THistoryWriter::run()
{
    using Clock = std::chrono::steady_clock;
    THistoryStore store;
    auto nextPrune = Clock::now() + std::chrono::milliseconds(FOptions.FirstPruneMs);
    auto nextTry = Clock::now();
    const auto gather = std::chrono::milliseconds(std::max(0, FOptions.GatherMs));

    auto failedState = [&](const THistoryStore& s) {
        const QString what = s.errorText();
        switch (s.failure()) {
        case THistoryFailure::Lost:
            setState(Buffering, QStringLiteral("History database not reachable; keeping samples in memory: %1").arg(what));
            break;
        case THistoryFailure::Full:
            setState(Paused, QStringLiteral("History paused: the disk is full (%1)").arg(what));
            break;
        case THistoryFailure::ReadOnly:
            setState(Paused, QStringLiteral("History paused: the history file cannot be written (%1)").arg(what));
            break;
        case THistoryFailure::Busy:
            setState(Paused, QStringLiteral("History paused: the history file is held by another program (%1)").arg(what));
            break;
        default: setState(Paused, QStringLiteral("History paused: %1").arg(what)); break;
        }
    };

    for (;;) {
        THistoryBatch work;
        quint64 lastSeq = 0;
        qsizetype takenRows = 0;
        bool doPrune = false;
        {
            std::unique_lock lock(FMutex);
            // The queue is written once its oldest batch has gathered long enough, or at once
            // when someone waits for it or it is already a full transaction's worth.
            const auto gathered = [&] {
                return FStop || FFlushing > 0 || FQueuedRows >= MergeRows
                       || Clock::now() >= FQueue.front().At + gather;
            };
            const auto due = [&] {
                if (FQueue.empty()) return nextPrune;
                const auto when = std::max(nextTry, gathered() ? nextTry : FQueue.front().At + gather);
                return std::min(nextPrune, when);
            };
            const auto ready = [&] {
                return FStop || FPruneNow || (!FQueue.empty() && Clock::now() >= nextTry && gathered())
                       || Clock::now() >= nextPrune;
            };
            // The deadline moves as batches arrive, so it is taken afresh after every wake.
            while (!ready())
                FWake.wait_until(lock, due());
            const bool storeUsable = Clock::now() >= nextTry && (FQueue.empty() || gathered());
            if (FStop && (FQueue.empty() || !storeUsable)) break;
            doPrune = FPruneNow || Clock::now() >= nextPrune;
            if (storeUsable) {
                // Copied, not moved: a store that fails keeps them queued.
                for (const TQueued& q : FQueue) {
                    if (lastSeq != 0 && takenRows + q.Batch.rows() > MergeRows) break;
                    if (lastSeq == 0)
                        work = q.Batch;
                    else
                        AppendHistoryBatch(work, q.Batch);
                    takenRows += q.Batch.rows();
                    lastSeq = q.Seq;
                }
            }
        }

        if (Clock::now() < nextTry) continue;
        // Nothing recorded yet: no file is made just to prune it.
        if (!store.isOpen() && lastSeq == 0) {
            if (doPrune) {
                std::lock_guard lock(FMutex);
                FPruneNow = false;
                nextPrune = Clock::now() + std::chrono::milliseconds(FOptions.PruneEveryMs);
            }
            continue;
        }
        if (!store.isOpen()) {
            if (!openStore(store)) {
                failedState(store);
                store.close();
                nextTry = Clock::now() + std::chrono::milliseconds(FOptions.RetryMs);
                continue;
            }
            setState(Recording, QString());
        }
        if (lastSeq != 0) {
            bool ok = store.append(work);
            if (!ok && store.failure() == THistoryFailure::Corrupt && !FOptions.Server
                && store.startAfresh()) {
                emit fileSetAside(FOptions.File, store.setAsideFile());
                ok = store.append(work);
            }
            if (!ok) {
                failedState(store);
                const bool busy = store.failure() == THistoryFailure::Busy;
                // A lost server is connected again from scratch; a full or read-only file
                // too, so a folder made writable again is picked up.
                if (!busy) store.close();
                nextTry = Clock::now() + std::chrono::milliseconds(busy ? 50 : FOptions.RetryMs);
                continue;
            }
            {
                std::lock_guard lock(FMutex);
                // Batches the bound pushed out meanwhile were counted as dropped already.
                while (!FQueue.empty() && FQueue.front().Seq <= lastSeq) {
                    FQueuedRows -= FQueue.front().Batch.rows();
                    FQueue.pop_front();
                    ++FFinished;
                }
                FStored += takenRows;
            }
            FDone.notify_all();
            setState(Recording, QString());
        }
        if (doPrune) {
            {
                std::lock_guard lock(FMutex);
                FPruneNow = false;
            }
            prune(store);
            nextPrune = Clock::now() + std::chrono::milliseconds(FOptions.PruneEveryMs);
            FDone.notify_all();
        }
    }
    store.close();
    {
        std::lock_guard lock(FMutex);
        FState = Stopped;
    }
    FDone.notify_all();
}
