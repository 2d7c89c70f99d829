#pragma once
// What went over the wire while the program ran: the listener installed on the link and on
// discovery (TTrafficTap), the last datagrams in a bounded ring, counters since play started,
// round-trip times, and the traffic log (one JSON object per line, flushed per line).
//
// Public API
//   TTrafficMonitor(parent)        listens once installed with TTargetLink::setTrafficTap and
//                                  VexloComms::SetTrafficTap.
//   setControlLookup(fn)           index on the wire -> the control's name, kind and VarRef,
//                                  used to decode records (the listener decodes, not the link).
//   openLog(file)                  writes every datagram from now on to the open file, through
//                                  a writer thread with a bounded queue (TTrafficLogWriter): the
//                                  GUI thread never waits for the log; lines it drops are counted.
//   restart()                      play started: the counters start again (rows keep one clock).
//   clear()                        forgets the rows (not the counters).
//   size()/at(i)/firstSeq()/endSeq() the ring: oldest first; sequence numbers keep growing so a
//                                  view can tell what is new and what fell out.
//   content(entry)                 the decoded content as the view shows it.
//   logLine(entry)                 the JSON line the log gets for it (with '\n').
//   counters(), rttMedianMs(), rttP99Ms(), readbacksPerSecond()

#include "comms/TrafficTap.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

class QIODevice;
class TTrafficLogWriter;

struct TTrafficEntry
{
    quint64 Seq = 0;
    double Ms = 0; // since the monitor was made (the program's start), never reset
    TTrafficEvent Event;
    mutable QString Content; // decoded on first use
};

struct TTrafficCounters
{
    quint64 Sent = 0;         // messages, first sends
    quint64 Resent = 0;
    quint64 Acknowledged = 0; // replies taken
    quint64 Ignored[TrafficIgnoredReasons] = {}; // by TTrafficIgnored (None unused)
    quint64 Unconvertible = 0; // reply values that could not be converted for their control
    quint64 SendFailures = 0;
    quint64 DiscoveryRequests = 0;
    quint64 DiscoveryReplies = 0;
    quint64 ReadbackReplies = 0;
    quint64 LogDropped = 0; // traffic log lines dropped: the log could not keep up, or failed
};

// One control as the records name it.
struct TTrafficControl
{
    QString Name;   // empty: no control at that index
    QString Kind;   // "LED", "Button", ...
    QString VarRef; // empty when unbound
    quint8 Type = 0; // TCompTypes, to tell whether a reply value converts
};

class TTrafficMonitor : public QObject, public TTrafficTap
{
    Q_OBJECT
public:
    static constexpr int DefaultCapacity = 10000;
    // The ring also keeps its bytes under this, whatever the datagrams' sizes.
    static constexpr qint64 DefaultByteBudget = 32 * 1024 * 1024;

    explicit TTrafficMonitor(QObject* parent = nullptr);
    ~TTrafficMonitor() override;

    void datagram(const TTrafficEvent& event) override;
    // A row that is no datagram: what the play runtime tells (browsers, refused writes).
    void note(const QString& text);

    using ControlLookup = std::function<TTrafficControl(int index)>;
    void setControlLookup(ControlLookup lookup) { FLookup = std::move(lookup); }
    void setCapacity(int rows, qint64 bytes = DefaultByteBudget);
    int capacity() const { return FCapacity; }

    // The log goes to file (open for writing, not owned) from now on; null stops it.
    void openLog(QIODevice* file);
    bool logging() const { return FLog != nullptr; }
    // Waits up to ms for the log's queue to be written (tests).
    bool flushLog(int ms);

    // Play started: the counters and round-trip times start again (the row clock does not).
    void restart();
    void clear();

    qsizetype size() const { return qsizetype(FRing.size()); }
    const TTrafficEntry& at(qsizetype i) const { return FRing[size_t(i)]; }
    quint64 firstSeq() const { return FNextSeq - FRing.size(); }
    quint64 endSeq() const { return FNextSeq; }
    double nowMs() const { return double(FClock.nsecsElapsed()) / 1e6; }

    const TTrafficCounters& counters() const { return FCounters; }
    // Over the last 1000 round trips (a message's last send to its reply); 0 with none.
    double rttMedianMs() const;
    double rttP99Ms() const;
    // Readback replies over the last five seconds.
    double readbacksPerSecond() const;

    QString content(const TTrafficEntry& entry) const;
    QByteArray logLine(const TTrafficEntry& entry) const;

    static QString dirText(TTrafficDir dir);
    static QString kindText(TTrafficKind kind);
    static QString ignoredText(TTrafficIgnored why);
    static QString peerText(const TTrafficEvent& e);

signals:
    // The rows were forgotten (Clear); views start again.
    void cleared();

private:
    struct TRecord
    {
        int Index = -1;
        QByteArray Text;
        TTrafficControl Control;
        bool Converts = true;
    };
    std::vector<TRecord> records(const TTrafficEntry& entry) const;
    void count(const TTrafficEntry& entry);
    double percentile(double p) const;

    std::deque<TTrafficEntry> FRing;
    qint64 FRingBytes = 0;
    int FCapacity = DefaultCapacity;
    qint64 FByteBudget = DefaultByteBudget;
    quint64 FNextSeq = 0;
    QElapsedTimer FClock;
    double FPlayStartMs = 0; // on FClock: when play last started
    ControlLookup FLookup;
    std::unique_ptr<TTrafficLogWriter> FLog;
    TTrafficCounters FCounters;
    qint32 FInFlight = -1;      // number of the message last sent
    double FInFlightSentMs = 0; // when it was last sent
    std::vector<double> FRtt;   // ring of the last round trips
    size_t FRttNext = 0;
    std::deque<double> FReadbackTimes;
};
