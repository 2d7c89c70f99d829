#pragma once
// The traffic log's writer: lines handed over by the GUI thread are written by a thread of
// its own, so a log into a pipe whose reader stalls, a slow disk or a terminal held by the
// user never stops the link or the window. The queue between them is bounded: a line that
// finds it full is dropped and counted. The first failed write (a full disk, /dev/full, a
// reader gone) is said once on stderr; lines after it are dropped and counted too.
//
// Public API (one writer per log; push() and the counters from one thread)
//   TTrafficLogWriter(device)  device open for writing, not owned. A file device (a file,
//                              FIFO, pipe, terminal or device by its descriptor) is written by
//                              the writer thread; any other device (an in-memory buffer) is
//                              written at once, as it cannot block.
//   push(line)                 queues the line; false when it was dropped.
//   dropped()                  lines dropped so far.
//   flush(ms)                  waits up to ms for the queue to empty (tests, shutdown).
//   ~TTrafficLogWriter         writes what is queued for at most StopGraceMs, then stops.
//   MaxQueuedLines, MaxQueuedBytes  the queue's bounds.
//
//   OpenTrafficLogFile(file, path)  opens the log's file without ever waiting (a FIFO with no
//                              reader, a device waiting for a line): empty, or the reason.

#include <QByteArray>
#include <QString>
#include <memory>
#include <thread>

class QFile;
class QIODevice;

QString OpenTrafficLogFile(QFile& file, const QString& path);

class TTrafficLogWriter
{
public:
    static constexpr int MaxQueuedLines = 4096;
    static constexpr qint64 MaxQueuedBytes = 8 * 1024 * 1024;
    static constexpr int StopGraceMs = 1000;

    explicit TTrafficLogWriter(QIODevice* device);
    ~TTrafficLogWriter();
    TTrafficLogWriter(const TTrafficLogWriter&) = delete;
    TTrafficLogWriter& operator=(const TTrafficLogWriter&) = delete;

    bool push(const QByteArray& line);
    quint64 dropped() const;
    bool flush(int ms);

    struct TShared; // the queue and the state both threads see

private:
    void tellOnce(const QString& text);

    QIODevice* FDevice = nullptr; // written directly when there is no descriptor
    std::shared_ptr<TShared> FShared;
    std::thread FThread;
};
