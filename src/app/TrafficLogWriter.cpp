#include "app/TrafficLogWriter.h"

#include <QFile>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

struct TTrafficLogWriter::TShared
{
    int fd = -1;
    std::mutex mutex;
    std::condition_variable wake;  // a line queued, or stop
    std::condition_variable empty; // the queue emptied
    std::deque<QByteArray> queue;
    qint64 queuedBytes = 0;
    bool writing = false; // a line taken off the queue is being written
    bool stop = false;
    std::chrono::steady_clock::time_point giveUpAt;
    std::atomic<bool> failed{false};
    std::atomic<bool> told{false};
    std::atomic<quint64> dropped{0};

    void tellOnce(const QString& text)
    {
        if (!told.exchange(true)) std::fprintf(stderr, "panelforge: %s\n", qPrintable(text));
    }
};

namespace {

using TShared = TTrafficLogWriter::TShared;

// Writes the whole line in pieces a pipe takes without blocking once poll says it has room,
// so a stalled reader never holds the thread past a stop. False: a write failed (errno set)
// or the stop's grace time ran out.
bool writeLine(TShared& s, const QByteArray& line)
{
    constexpr qsizetype Piece = 4096; // PIPE_BUF on Linux: a pipe with room takes it whole
    qsizetype done = 0;
    while (done < line.size()) {
        {
            std::lock_guard lock(s.mutex);
            if (s.stop && std::chrono::steady_clock::now() >= s.giveUpAt) {
                errno = 0;
                return false;
            }
        }
        pollfd p{s.fd, POLLOUT, 0};
        const int ready = ::poll(&p, 1, 100);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        const ssize_t n = ::write(s.fd, line.constData() + done, size_t(qMin(Piece, line.size() - done)));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            return false;
        }
        done += n;
    }
    return true;
}

void writerLoop(std::shared_ptr<TShared> s)
{
    // A reader that went away makes write() fail with EPIPE here instead of ending the program.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    for (;;) {
        QByteArray line;
        {
            std::unique_lock lock(s->mutex);
            s->writing = false;
            if (s->queue.empty()) s->empty.notify_all();
            s->wake.wait(lock, [&] { return s->stop || !s->queue.empty(); });
            if (s->queue.empty()) return; // stopped, all written
            line = std::move(s->queue.front());
            s->queue.pop_front();
            s->queuedBytes -= line.size();
            s->writing = true;
        }
        if (writeLine(*s, line)) continue;
        const int error = errno;
        std::unique_lock lock(s->mutex);
        if (error != 0) {
            s->failed = true;
            lock.unlock();
            s->tellOnce(QStringLiteral("the traffic log could not be written: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(error))));
            lock.lock();
        }
        s->dropped += 1 + s->queue.size();
        s->queue.clear();
        s->queuedBytes = 0;
        s->writing = false;
        s->empty.notify_all();
        if (s->stop || s->failed) return;
    }
}

} // namespace

TTrafficLogWriter::TTrafficLogWriter(QIODevice* device)
    : FDevice(device), FShared(std::make_shared<TShared>())
{
    auto* file = qobject_cast<QFileDevice*>(device);
    if (file && file->handle() >= 0) {
        FShared->fd = file->handle();
        FThread = std::thread(writerLoop, FShared);
    }
}

TTrafficLogWriter::~TTrafficLogWriter()
{
    if (!FThread.joinable()) return;
    {
        std::lock_guard lock(FShared->mutex);
        FShared->stop = true;
        FShared->giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(StopGraceMs);
    }
    FShared->wake.notify_all();
    FThread.join(); // bounded: every write waits at most the grace time
}

void TTrafficLogWriter::tellOnce(const QString& text) { FShared->tellOnce(text); }

bool TTrafficLogWriter::push(const QByteArray& line)
{
    TShared& s = *FShared;
    if (!FThread.joinable()) {
        // An in-memory device: written at once, it cannot block.
        if (!s.failed && FDevice && FDevice->write(line) == line.size()) return true;
        if (!s.failed.exchange(true))
            tellOnce(QStringLiteral("the traffic log could not be written: %1").arg(FDevice ? FDevice->errorString() : QString()));
        ++s.dropped;
        return false;
    }
    {
        std::lock_guard lock(s.mutex);
        const bool full = qsizetype(s.queue.size()) >= MaxQueuedLines
                          || s.queuedBytes + line.size() > MaxQueuedBytes;
        if (!s.failed && !full) {
            s.queue.push_back(line);
            s.queuedBytes += line.size();
            s.wake.notify_one();
            return true;
        }
        ++s.dropped;
        if (s.failed) return false;
    }
    tellOnce(QStringLiteral("the traffic log cannot keep up with the traffic; lines are dropped "
                            "and counted in the Traffic view"));
    return false;
}

quint64 TTrafficLogWriter::dropped() const { return FShared->dropped; }

bool TTrafficLogWriter::flush(int ms)
{
    if (!FThread.joinable()) return true;
    std::unique_lock lock(FShared->mutex);
    return FShared->empty.wait_for(lock, std::chrono::milliseconds(ms),
                                   [&] { return FShared->queue.empty() && !FShared->writing; });
}

QString OpenTrafficLogFile(QFile& file, const QString& path)
{
    // Opened non-blocking: a plain open of a FIFO waits for a reader, and of some devices for
    // a line, and the window would never come up.
    const QByteArray name = QFile::encodeName(path);
    int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0 && errno == ENXIO) {
        // A FIFO nobody reads yet. Opened for reading too (Linux allows it on a FIFO and never
        // waits), the lines wait in the pipe for the reader that comes; when the pipe is full
        // the writer drops them and counts them, as for any stalled reader.
        fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    }
    struct stat st = {};
    if (fd < 0 || ::fstat(fd, &st) != 0 || (S_ISREG(st.st_mode) && ::ftruncate(fd, 0) != 0)) {
        const int error = errno;
        if (fd >= 0) ::close(fd);
        return QString::fromLocal8Bit(std::strerror(error));
    }
    // A FIFO or a device stays non-blocking: the writer polls before each write and retries
    // what would block, so no write outlasts a stop's grace time.
    if (S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                   QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return file.errorString();
    }
    return {};
}
