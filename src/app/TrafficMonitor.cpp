/*
 * Collects every datagram the link and discovery report and keeps it for the view and the log.
 * datagram() appends each event to a ring bounded by both row count and total bytes, updates the
 * counters and round-trip state through count(), and hands a JSON line to the log writer when one
 * is open. content() and logLine() decode frame payloads on demand through records(), which walks
 * the payload and asks the control lookup for each index. restart() resets counters and round
 * trips but keeps the row clock. clear() empties the ring but keeps FNextSeq, so sequence numbers
 * only ever grow.
 */
#include "app/TrafficMonitor.h"

#include "app/TrafficLogWriter.h"

#include "play/PlayValues.h"
#include "comms/DiscoveryDatagram.h"
#include "comms/Ipv4Address.h"
#include "comms/LinkFrame.h"
#include "comms/PayloadRecord.h"
#include "core/DesignModel.h"

#include <QFileDevice>
#include <algorithm>

namespace {

// Caps FRtt: the median and 99th percentile are taken over at most this many round trips.
constexpr size_t RttSamples = 1000;
// Readback times older than this, counted back from the newest readback, are pruned.
constexpr double ReadbackWindowMs = 5000;

QString Latin1(QByteArrayView bytes) { return QString::fromLatin1(bytes.data(), bytes.size()); }

// JSON string of 8-bit text: each byte one character, as the link reads payloads.
void AppendJsonString(QByteArray& out, QByteArrayView text)
{
    static constexpr char Hex[] = "0123456789abcdef";
    out += '"';
    for (const char ch : text) {
        const auto c = uchar(ch);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c == 0x7F) {
            out += "\\u00";
            out += Hex[c >> 4];
            out += Hex[c & 15];
        } else if (c < 0x80) {
            out += char(c);
        } else { // Latin-1 to UTF-8
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    out += '"';
}

void AppendJsonString(QByteArray& out, const QString& text)
{
    // Characters outside Latin-1 do not survive this conversion; only Latin-1 text is kept as it
    // is.
    const QByteArray bytes = text.toLatin1();
    AppendJsonString(out, QByteArrayView(bytes));
}

bool ValueConverts(quint8 type, const QString& value) { return PlayValues::ValueConverts(type, value); }

QString KindLogName(TTrafficKind kind)
{
    switch (kind) {
    case TTrafficKind::DiscoveryRequest: return QStringLiteral("discovery-request");
    case TTrafficKind::DiscoveryReply: return QStringLiteral("discovery-reply");
    case TTrafficKind::Message: return QStringLiteral("message");
    case TTrafficKind::Resend: return QStringLiteral("resend");
    case TTrafficKind::Reply: return QStringLiteral("reply");
    case TTrafficKind::Ignored: return QStringLiteral("ignored");
    case TTrafficKind::Note: return QStringLiteral("note");
    }
    return {};
}

bool CarriesFrame(const TTrafficEvent& e)
{
    // The kinds whose bytes are a link frame with a payload of records.
    return e.Kind == TTrafficKind::Message || e.Kind == TTrafficKind::Resend || e.Kind == TTrafficKind::Reply;
}

} // namespace

TTrafficMonitor::TTrafficMonitor(QObject* parent) : QObject(parent)
{
    FClock.start();
    FRtt.reserve(RttSamples);
}

TTrafficMonitor::~TTrafficMonitor() = default;

void TTrafficMonitor::setCapacity(int rows, qint64 bytes)
{
    // Both bounds are at least 1; the oldest rows go until the ring fits both, e.g. 500 rows cut
    // to 100 drops the first 400.
    FCapacity = qMax(1, rows);
    FByteBudget = qMax<qint64>(1, bytes);
    while (!FRing.empty() && (qsizetype(FRing.size()) > FCapacity || FRingBytes > FByteBudget)) {
        FRingBytes -= FRing.front().Event.Bytes.size();
        FRing.pop_front();
    }
}

void TTrafficMonitor::datagram(const TTrafficEvent& event)
{
    // The oldest rows make room first, so the ring never holds more than its bounds.
    while (!FRing.empty()
           && (qsizetype(FRing.size()) >= FCapacity || FRingBytes + event.Bytes.size() > FByteBudget)) {
        FRingBytes -= FRing.front().Event.Bytes.size();
        FRing.pop_front();
    }
    TTrafficEntry& entry = FRing.emplace_back();
    // Seq comes from a counter that pops never lower, so firstSeq() = FNextSeq - size stays the
    // first row's Seq.
    entry.Seq = FNextSeq++;
    entry.Ms = nowMs();
    entry.Event = event;
    FRingBytes += event.Bytes.size();
    count(entry);
    if (FLog) {
        // Written per line by the writer, so a crash keeps everything before it.
        FLog->push(logLine(entry));
        // The writer's running total is copied, so after restart() zeroes LogDropped it shows the
        // whole count again at the next datagram.
        FCounters.LogDropped = FLog->dropped();
    }
}

void TTrafficMonitor::note(const QString& text)
{
    // A note is stored as UTF-8 and count() skips its kind; content() and logLine() decode it back
    // from UTF-8.
    TTrafficEvent e;
    e.Dir = TTrafficDir::Rx;
    e.Kind = TTrafficKind::Note;
    e.Bytes = text.toUtf8();
    datagram(e);
}

void TTrafficMonitor::openLog(QIODevice* file)
{
    // The old writer is destroyed before a new one is made, so two writers never run at once; a
    // null file leaves logging off.
    FLog.reset();
    if (file) FLog = std::make_unique<TTrafficLogWriter>(file);
}

// With no log there is nothing to wait for, so this reports success.
bool TTrafficMonitor::flushLog(int ms) { return !FLog || FLog->flush(ms); }

void TTrafficMonitor::count(const TTrafficEntry& entry)
{
    const TTrafficEvent& e = entry.Event;
    // A failed send is counted whatever the kind.
    if (e.SendFailed)
        ++FCounters.SendFailures;
    switch (e.Kind) {
    case TTrafficKind::Note: break; // no datagram
    case TTrafficKind::DiscoveryRequest: ++FCounters.DiscoveryRequests; break;
    case TTrafficKind::DiscoveryReply: ++FCounters.DiscoveryReplies; break;
    case TTrafficKind::Ignored: ++FCounters.Ignored[int(e.Ignored)]; break;
    case TTrafficKind::Message:
    case TTrafficKind::Resend:
        // A resend overwrites the send time, so a round trip runs from the message's last send to
        // its reply.
        ++(e.Kind == TTrafficKind::Message ? FCounters.Sent : FCounters.Resent);
        FInFlight = e.MsgNum;
        FInFlightSentMs = entry.Ms;
        break;
    case TTrafficKind::Reply:
        ++FCounters.Acknowledged;
        FCounters.Unconvertible += quint64(qMax(0, e.Skipped));
        // Only a reply to the in-flight number counts, once: FInFlight goes to -1, so a duplicate
        // reply adds no sample. Example: resent at 350.0 ms, reply at 362.5 ms gives 12.5.
        if (e.MsgNum == FInFlight && FInFlight >= 0) {
            const double rtt = entry.Ms - FInFlightSentMs;
            // Fills up to RttSamples, then overwrites the oldest slot at FRttNext, which wraps at
            // RttSamples.
            if (FRtt.size() < RttSamples)
                FRtt.push_back(rtt);
            else
                FRtt[FRttNext] = rtt;
            FRttNext = (FRttNext + 1) % RttSamples;
            FInFlight = -1;
        }
        if (e.Readback) {
            ++FCounters.ReadbackReplies;
            FReadbackTimes.push_back(entry.Ms);
            // The deque stays sorted, since row times only grow, so pruning from the front is
            // enough.
            while (!FReadbackTimes.empty() && FReadbackTimes.front() < entry.Ms - ReadbackWindowMs)
                FReadbackTimes.pop_front();
        }
        break;
    }
}

void TTrafficMonitor::restart()
{
    // One clock for every row, so times never jump back; only the counters start again.
    FPlayStartMs = nowMs();
    FCounters = {};
    FInFlight = -1;
    // FRttNext restarts with the emptied ring so the next sample goes in slot 0.
    FRtt.clear();
    FRttNext = 0;
    FReadbackTimes.clear();
}

void TTrafficMonitor::clear()
{
    // FNextSeq is kept, so firstSeq() becomes endSeq() and models can drop every row they show.
    FRing.clear();
    FRingBytes = 0;
    emit cleared();
}

double TTrafficMonitor::percentile(double p) const
{
    if (FRtt.empty())
        return 0;
    // Works on a copy, since nth_element reorders it and FRtt must keep its ring order.
    std::vector<double> v = FRtt;
    // Nearest rank, rounded: with 5 samples p=0.5 gives 0.5*4+0.5=2.5, so index 2; p=0.99 gives
    // 4.46, so index 4, the largest.
    const auto k = size_t(std::clamp(p * double(v.size() - 1) + 0.5, 0.0, double(v.size() - 1)));
    std::nth_element(v.begin(), v.begin() + qsizetype(k), v.end());
    return v[k];
}

double TTrafficMonitor::rttMedianMs() const { return percentile(0.5); }
double TTrafficMonitor::rttP99Ms() const { return percentile(0.99); }

double TTrafficMonitor::readbacksPerSecond() const
{
    const double now = nowMs();
    // Just after play starts the window is shorter than five seconds: 6 readbacks 2000 ms after
    // restart() give 3/s.
    const double window = qMin(ReadbackWindowMs, now - FPlayStartMs);
    if (window <= 0)
        return 0;
    // Counting again is needed because pruning only happens on a new readback, so stale times may
    // remain.
    const auto n = std::count_if(FReadbackTimes.begin(), FReadbackTimes.end(),
                                 [&](double t) { return t >= now - window; });
    return double(n) * 1000.0 / window;
}

std::vector<TTrafficMonitor::TRecord> TTrafficMonitor::records(const TTrafficEntry& entry) const
{
    std::vector<TRecord> out;
    const TTrafficEvent& e = entry.Event;
    // Apart from frame kinds, only ignored frames whose reason lies between NotFromTarget and
    // UnexpectedNumber in the enum's order are decoded; other ignored frames give no records.
    if (!CarriesFrame(e) && !(e.Kind == TTrafficKind::Ignored && e.Ignored >= TTrafficIgnored::NotFromTarget
                              && e.Ignored <= TTrafficIgnored::UnexpectedNumber))
        return out;
    const QByteArrayView bytes(e.Bytes);
    if (bytes.size() < LinkMinFrameLength)
        return out;
    // The payload leaves out the LinkHeaderLength bytes in front and the remaining
    // LinkMinFrameLength - LinkHeaderLength bytes at the end.
    PayloadWalker walker(bytes.sliced(LinkHeaderLength, bytes.size() - LinkMinFrameLength));
    TPayloadRecord rec;
    const bool reply = e.Dir == TTrafficDir::Rx;
    while (walker.next(rec)) {
        TRecord r;
        r.Index = rec.Index;
        r.Text = rec.Text.toByteArray();
        // Without a lookup or with a negative index, Control keeps its defaults: empty Name and
        // VarRef, Type 0.
        if (FLookup && rec.Index >= 0)
            r.Control = FLookup(rec.Index);
        // Only received replies are checked for conversion; every other record keeps Converts
        // true.
        if (reply && e.Kind == TTrafficKind::Reply)
            r.Converts = ValueConverts(r.Control.Type, Latin1(rec.Text));
        out.push_back(std::move(r));
    }
    return out;
}

QString TTrafficMonitor::dirText(TTrafficDir dir) { return dir == TTrafficDir::Tx ? QStringLiteral("tx") : QStringLiteral("rx"); }

QString TTrafficMonitor::kindText(TTrafficKind kind)
{
    switch (kind) {
    case TTrafficKind::DiscoveryRequest: return QStringLiteral("discovery request");
    case TTrafficKind::DiscoveryReply: return QStringLiteral("discovery reply");
    case TTrafficKind::Message: return QStringLiteral("message");
    case TTrafficKind::Resend: return QStringLiteral("resend");
    case TTrafficKind::Reply: return QStringLiteral("reply");
    case TTrafficKind::Ignored: return QStringLiteral("ignored");
    case TTrafficKind::Note: return QStringLiteral("note");
    }
    return {};
}

QString TTrafficMonitor::ignoredText(TTrafficIgnored why)
{
    switch (why) {
    case TTrafficIgnored::None: return {};
    case TTrafficIgnored::TooShort: return QStringLiteral("too short");
    case TTrafficIgnored::BadChecksum: return QStringLiteral("bad checksum");
    case TTrafficIgnored::BadNumber: return QStringLiteral("bad message number");
    case TTrafficIgnored::NotFromTarget: return QStringLiteral("not from the target");
    case TTrafficIgnored::UnexpectedNumber: return QStringLiteral("unexpected number");
    case TTrafficIgnored::NotUnitReply: return QStringLiteral("not a unit's discovery reply");
    }
    return {};
}

QString TTrafficMonitor::peerText(const TTrafficEvent& e)
{
    // A null address shows as "?", followed by the port as usual.
    return (e.Peer.isNull() ? QStringLiteral("?") : e.Peer.toString()) + u':' + QString::number(e.PeerPort);
}

QString TTrafficMonitor::content(const TTrafficEntry& entry) const
{
    if (!entry.Content.isNull())
        return entry.Content;
    const TTrafficEvent& e = entry.Event;
    QString text;
    // Each kind is decoded its own way; a discovery payload that fails to parse leaves text null,
    // which ends as an empty string below.
    if (e.Kind == TTrafficKind::Note) {
        text = QString::fromUtf8(e.Bytes);
    } else if (e.Kind == TTrafficKind::DiscoveryRequest) {
        if (const auto host = ParseDiscoveryRequest(e.Bytes))
            text = QStringLiteral("who is there? (host %1)")
                       .arg(TIpv4Address((*host)[0], (*host)[1], (*host)[2], (*host)[3]).toString());
    } else if (e.Kind == TTrafficKind::DiscoveryReply) {
        if (const auto u = DecodeDiscoveryReply(e.Bytes))
            text = QStringLiteral("Sn %1 \"%2\" at %3").arg(u->FullSerial, u->NetBiosName, u->IPAddr);
    } else {
        QStringList parts;
        const bool reply = e.Dir == TTrafficDir::Rx;
        for (const TRecord& r : records(entry)) {
            QString part = (r.Index >= 0 ? QString::number(r.Index) : QStringLiteral("?")) + QStringLiteral(" \u2192 ");
            const QString value = Latin1(r.Text);
            if (reply)
                part += (r.Control.VarRef.isEmpty() ? QStringLiteral("?") : r.Control.VarRef) + u'=' + value;
            else
                part += value;
            if (!r.Control.Name.isEmpty())
                part += QStringLiteral(" (%1 %2)").arg(r.Control.Kind, r.Control.Name);
            if (!r.Converts)
                part += QStringLiteral(" value that cannot be converted");
            parts << part;
        }
        text = parts.join(QStringLiteral(", "));
        if (e.Kind == TTrafficKind::Ignored)
            text = ignoredText(e.Ignored) + (text.isEmpty() ? QString() : QStringLiteral(": ") + text);
        else if (text.isEmpty())
            text = e.Readback ? QStringLiteral("(no bound controls)") : QStringLiteral("(empty)");
    }
    if (e.SendFailed)
        text += QStringLiteral(" [send failed]");
    // A null result is stored as an empty, non-null string, so the cache check above also holds
    // for rows with nothing to show.
    entry.Content = text.isNull() ? QStringLiteral("") : text;
    return entry.Content;
}

QByteArray TTrafficMonitor::logLine(const TTrafficEntry& entry) const
{
    const TTrafficEvent& e = entry.Event;
    QByteArray out;
    // Reserved for the fixed fields plus the hex dump, which takes two characters per byte.
    out.reserve(160 + e.Bytes.size() * 3);
    out += "{\"t\":";
    out += QByteArray::number(entry.Ms, 'f', 3);
    out += ",\"dir\":\"";
    out += e.Dir == TTrafficDir::Tx ? "tx" : "rx";
    out += "\",\"peer\":";
    AppendJsonString(out, peerText(e));
    out += ",\"port\":";
    out += QByteArray::number(e.LocalPort);
    out += ",\"len\":";
    out += QByteArray::number(e.Bytes.size());
    out += ",\"hex\":\"";
    out += e.Bytes.toHex();
    out += "\",\"kind\":";
    AppendJsonString(out, KindLogName(e.Kind));
    if (e.MsgNum >= 0) {
        out += ",\"msg\":";
        out += QByteArray::number(e.MsgNum);
    }
    if (e.Kind == TTrafficKind::DiscoveryReply) {
        if (const auto u = DecodeDiscoveryReply(e.Bytes)) {
            out += ",\"unit\":{\"serial\":";
            AppendJsonString(out, u->FullSerial);
            out += ",\"name\":";
            AppendJsonString(out, u->NetBiosName);
            out += ",\"ip\":";
            AppendJsonString(out, u->IPAddr);
            out += '}';
        }
    } else {
        const std::vector<TRecord> recs = records(entry);
        // Frame kinds always get a "records" array, even an empty one; ignored frames get it only
        // when records were decoded.
        if (!recs.empty() || CarriesFrame(e)) {
            out += ",\"records\":[";
            bool first = true;
            for (const TRecord& r : recs) {
                if (!first)
                    out += ',';
                first = false;
                out += "{\"index\":";
                out += QByteArray::number(r.Index);
                out += ",\"text\":";
                AppendJsonString(out, QByteArrayView(r.Text));
                if (!r.Control.Name.isEmpty()) {
                    out += ",\"control\":";
                    AppendJsonString(out, r.Control.Name);
                }
                if (!r.Control.VarRef.isEmpty()) {
                    out += ",\"ref\":";
                    AppendJsonString(out, r.Control.VarRef);
                }
                if (!r.Converts)
                    out += ",\"converts\":false";
                out += '}';
            }
            out += ']';
        }
    }
    if (e.Kind == TTrafficKind::Note) {
        out += ",\"note\":";
        AppendJsonString(out, QString::fromUtf8(e.Bytes));
    }
    if (e.Kind == TTrafficKind::Ignored) {
        out += ",\"ignored\":";
        AppendJsonString(out, ignoredText(e.Ignored));
    }
    if (e.Readback)
        out += ",\"readback\":true";
    if (e.SendFailed)
        out += ",\"sendFailed\":true";
    out += "}\n";
    return out;
}
