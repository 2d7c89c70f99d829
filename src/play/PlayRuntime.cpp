/*
 * Plays a design against a unit. Each control gets a name, its record and a variable reference,
 * and each has a value slot that writes and readback replies update. Writes go through queueWrite,
 * which stamps the value with its message number. Replies come back through applyReadback, which
 * takes a value only when the reply number is newer than that stamp and no hold query claims the
 * control. setDesign builds the controls and readback parts before start hands them to the link.
 * The queue-function constructor has no link, so writes go to that function and no timer or
 * readback runs.
 */
#include "play/PlayRuntime.h"

#include "comms/PayloadRecord.h"
#include "comms/TargetLink.h"
#include "comms/VexloComms.h"
#include "play/PlayValues.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <exception>

Q_LOGGING_CATEGORY(lcReadback, "panelforge.readback")

namespace {
// Push buttons, toggle buttons and LEDs name an element of their variable; the others don't.
bool IndexedKind(quint8 kind) { return kind == otButton || kind == otToggleButton || kind == otLED; }

// Builds the variable reference as VarID as a character, then VarNum, then ".VarIndex" for indexed
// kinds unless VarIndex is 255. For example, VarID 'B', VarNum 3 and VarIndex 2 on an LED give
// "B3.2". Labels, otNone, unknown kinds and VarID 0x20 give an empty reference.
QString VarRefOf(const TControlRec& rec)
{
    if (rec.CompType == otNone || rec.CompType == otLabel || rec.CompType >= CompTypeCount || rec.VarID == 0x20)
        return QString();
    QString ref = QString(QChar(char16_t(rec.VarID))) + QString::number(rec.VarNum);
    if (IndexedKind(rec.CompType) && rec.VarIndex != 255)
        ref += QLatin1Char('.') + QString::number(rec.VarIndex);
    return ref;
}

// Returned by value() for an index out of range, so callers always get a reference.
const TPlayValue NoValue{};
} // namespace

TPlayRuntime::TPlayRuntime(VexloComms& comms, TLinkTransport& transport, QObject* parent)
    : QObject(parent), FComms(&comms)
{
    TLinkEnvironment env;
    env.LocalIPAddr = [this] { return FComms->GetLocalIPAddr(); };
    env.LocalMACAddr = [this] { return FComms->GetLocalMACAddr(); };
    env.UnitIPAddr = [this](const QString& serial) { return FComms->GetUnitIPAddr(serial); };
    FLink = std::make_unique<TTargetLink>(transport, env);
    // The reply is applied before messageAnswered is emitted, so listeners see the new values. The
    // skipped count is handed back to the link.
    FLink->setReplyHandler([this](qint32 replyNum, const QByteArray& payload) {
        const int skipped = applyReadback(replyNum, payload);
        emit messageAnswered(replyNum);
        return skipped;
    });
    connect(FLink.get(), &TTargetLink::commsLossChanged, this, [this](bool lost) {
        // On loss, values only lose Fresh; Known and the values themselves stay, so the last
        // readings can still be shown.
        if (lost)
            for (TPlayValue& v : FValues) v.Fresh = false;
        emit commsLossChanged(lost);
    });
    connect(FLink.get(), &TTargetLink::restartDiscovery, this, [this] { FComms->RestartDiscovery(); });
    connect(FLink.get(), &TTargetLink::enableDiscovery, this, [this] { FComms->EnableDiscovery(); });
    connect(FLink.get(), &TTargetLink::disableDiscovery, this, [this] { FComms->DisableDiscovery(); });
    // Once the link's numbers wrap, every stamp is reset to 0 so that replies with the new small
    // numbers count as newer again in applyValue.
    connect(FLink.get(), &TTargetLink::msgNumbersWrapped, this, [this] {
        resetMessageNumbers();
        emit msgNumbersWrapped();
    });
    FTimer.setInterval(TLinkPacer::TickMs);
    FTimer.setTimerType(Qt::PreciseTimer);
    // The link's 20 ms grid, woken only for ticks with work (see TLinkPacer).
    FPacer = new TLinkPacer(*FLink, FTimer, [this] { FLink->tick(); }, this);
    // An exception from a tick becomes failed() rather than reaching the event loop.
    connect(&FTimer, &QTimer::timeout, this, [this] {
        // Nothing may escape into the event loop from a tick.
        try {
            FPacer->fired();
        } catch (const std::exception& e) {
            emit failed(QString::fromLocal8Bit(e.what()));
        }
    });
}

TPlayRuntime::TPlayRuntime(QueueFn queue, QObject* parent) : QObject(parent), FQueue(std::move(queue)) {}

TPlayRuntime::~TPlayRuntime() = default;

void TPlayRuntime::setDesign(const QString& appName, const TDesignSettings& settings,
                             const QList<TControlRec>& controls, const QStringList& names)
{
    // Stopping and restarting hands the link the readback parts of the new design.
    const bool wasPlaying = FPlaying;
    if (wasPlaying) stop();
    FAppName = appName;
    FSettings = settings;
    if (!settings.TargetSerial.isEmpty()) setTargetSerial(settings.TargetSerial);
    FControls.clear();
    FControls.reserve(controls.size());
    for (int i = 0; i < controls.size(); ++i) {
        TPlayControl c;
        c.Index = i;
        // A missing name falls back to the one-based default, e.g. index 0 becomes
        // DesignControlName(1).
        c.Name = i < names.size() ? names.at(i) : DesignControlName(i + 1);
        c.Rec = controls.at(i);
        c.VarRef = VarRefOf(c.Rec);
        FControls.append(std::move(c));
    }
    FValues.assign(size_t(FControls.size()), TPlayValue{});
    FSkipReported.assign(size_t(FControls.size()), false);
    buildReadbackRequest();
    if (wasPlaying) start();
}

void TPlayRuntime::setTargetSerial(const QString& fullSerial)
{
    FTargetSerial = fullSerial;
    if (FLink) FLink->setTargetSerial(fullSerial);
}

void TPlayRuntime::setUpdateInterval(double seconds)
{
    if (FLink) FLink->setUpdateInterval(seconds);
}

void TPlayRuntime::setSendWritesAtOnce(bool on)
{
    if (FLink) FLink->setSendWritesAtOnce(on);
}

bool TPlayRuntime::commsLoss() const { return FLink && FLink->commsLoss(); }

// One record per bound control in index order, cut into as few consecutive messages as keep
// each reply within one datagram, judged by the longest value each kind can take.
void TPlayRuntime::buildReadbackRequest()
{
    FReadbackParts.clear();
    QString part;
    int partReply = 0; // longest reply the records of part can bring
    for (const TPlayControl& c : std::as_const(FControls)) {
        if (!c.bound())
            continue;
        const QString record = EncodePayloadRecord(c.Index, c.VarRef);
        const int reply = PayloadRecordHeaderLength + PlayValues::MaxValueLength(c.kind());
        // A record starts a new part when its longest reply would push the part past
        // MaxReplyPayload. A part is never left empty, so a control whose reply alone exceeds the
        // limit still gets a part of its own.
        if (!part.isEmpty() && partReply + reply > PlayValues::MaxReplyPayload) {
            FReadbackParts.append(part);
            part.clear();
            partReply = 0;
        }
        part += record;
        partReply += reply;
    }
    // An empty request is still sent at every interval.
    FReadbackParts.append(part);
}

void TPlayRuntime::start()
{
    // Values are cleared so nothing from a previous play shows as known.
    FValues.assign(size_t(FControls.size()), TPlayValue{});
    FSkipReported.assign(size_t(FControls.size()), false);
    FPlaying = true;
    if (FLink) {
        FLink->startPlay(FReadbackParts);
        FPacer->start(); // the tick grid starts now
    }
    emit playStarted();
}

void TPlayRuntime::stop()
{
    // The timer is stopped even when not playing, so a stray tick grid cannot outlive a stop.
    FTimer.stop();
    if (!FPlaying) return;
    FPlaying = false;
    if (FLink) {
        FLink->stopPlay();
        // The loss flag is cleared so a stopped runtime reports no loss.
        FLink->setCommsLoss(false);
    }
    emit playStopped();
}

const TPlayValue& TPlayRuntime::value(int index) const
{
    return index >= 0 && size_t(index) < FValues.size() ? FValues[size_t(index)] : NoValue;
}

void TPlayRuntime::addHoldQuery(QObject* owner, THoldQuery query)
{
    // Each owner holds one query, and adding again replaces it. The owner's destruction removes
    // it, so no query outlives its object.
    removeHoldQuery(owner);
    FHolds.push_back({owner, std::move(query)});
    connect(owner, &QObject::destroyed, this, [this, owner] { removeHoldQuery(owner); });
}

void TPlayRuntime::removeHoldQuery(QObject* owner)
{
    std::erase_if(FHolds, [owner](const THold& h) { return h.Owner == owner; });
}

bool TPlayRuntime::held(int index) const
{
    // A control is held when any one query claims it.
    for (const THold& h : FHolds)
        if (h.Query && h.Query(index)) return true;
    return false;
}

TLossEvidence TPlayRuntime::lossEvidence() const
{
    TLossEvidence e;
    if (!FLink) return e;
    const TLinkCounters& c = FLink->counters();
    e.BadChecksum = c.ignored(TReplyIgnored::BadChecksum);
    // Too-short replies and unreadable numbers both count as malformed.
    e.Malformed = c.ignored(TReplyIgnored::TooShort) + c.ignored(TReplyIgnored::BadNumber);
    e.NotFromTarget = c.ignored(TReplyIgnored::NotFromTarget);
    e.UnexpectedNumber = c.ignored(TReplyIgnored::UnexpectedNumber);
    e.TargetInDiscovery = !FTargetSerial.isEmpty() && !FComms->GetUnitIPAddr(FTargetSerial).isEmpty();
    return e;
}

void TPlayRuntime::resetMessageNumbers()
{
    for (TPlayValue& v : FValues) v.MsgNum = 0;
}

void TPlayRuntime::setMessageNumber(int index, qint32 msgNum)
{
    if (index >= 0 && size_t(index) < FValues.size()) FValues[size_t(index)].MsgNum = msgNum;
}

// --- writes ---------------------------------------------------------------------------

qint32 TPlayRuntime::queueWrite(int index, const QString& valueText, const TPlayOrigin& origin)
{
    // No index check here: callers go through writable() first.
    const TPlayControl& c = FControls.at(index);
    const QString payload = EncodePayloadRecord(index, c.VarRef + u'=' + valueText);
    // The message number is the link's, else the queue function's, else 0. The value is marked
    // Known at once, and the stamp keeps older replies from overwriting it.
    const qint32 msgNum = FLink ? FLink->queueMessage(payload, true) : FQueue ? FQueue(payload, true) : 0;
    TPlayValue& v = FValues[size_t(index)];
    v.MsgNum = msgNum;
    v.Known = true;
    v.ChangedMs = QDateTime::currentMSecsSinceEpoch();
    emit writeQueued(index, valueText, msgNum, origin);
    emit valuesChanged({index}, origin);
    return msgNum;
}

bool TPlayRuntime::writable(int index, quint8 kind) const
{
    return FPlaying && index >= 0 && index < FControls.size() && FControls.at(index).kind() == kind;
}

qint32 TPlayRuntime::pressButton(int index, bool down, const TPlayOrigin& origin)
{
    if (!writable(index, otButton)) return 0;
    // State is set before queueWrite so that its valuesChanged already carries the new state.
    FValues[size_t(index)].State = down;
    return queueWrite(index, down ? QStringLiteral("1") : QStringLiteral("0"), origin);
}

qint32 TPlayRuntime::setToggle(int index, bool on, const TPlayOrigin& origin)
{
    if (!writable(index, otToggleButton)) return 0;
    FValues[size_t(index)].State = on;
    return queueWrite(index, on ? QStringLiteral("1") : QStringLiteral("0"), origin);
}

qint32 TPlayRuntime::moveTrackBar(int index, double value, bool released, const TPlayOrigin& origin)
{
    if (!writable(index, otTrackBar)) return 0;
    // Type 1 writes while the bar moves, type 0 once it is let go.
    const bool whileChanging = FControls.at(index).Rec.VarUpdateType == 1;
    // Type 1 writes only while moving and type 0 only on release. For example, VarUpdateType 1
    // with released true returns 0 and sends nothing.
    if (whileChanging == released) return 0;
    // The stored number is rounded through float so it matches the text that is sent.
    FValues[size_t(index)].Number = double(float(value));
    return queueWrite(index, PlayValues::TrackBarValueText(float(value)), origin);
}

// --- readback -------------------------------------------------------------------------

int TPlayRuntime::applyReadback(qint32 replyNum, const QByteArray& payload)
{
    PayloadWalker walker(payload);
    TPayloadRecord rec;
    int skipped = 0;
    QList<int> changed;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    while (walker.next(rec)) {
        // Records with empty text or an index outside the design are ignored and not counted as
        // skipped.
        if (rec.Text.isEmpty() || rec.Index < 0 || rec.Index >= FControls.size())
            continue;
        // Reply bytes are 8-bit characters.
        const QString text = QString::fromLatin1(rec.Text);
        bool didChange = false;
        if (!applyValue(rec.Index, replyNum, text, now, didChange)) {
            ++skipped;
            reportSkipped(rec.Index, replyNum, text);
        } else if (didChange && !changed.contains(rec.Index)) {
            changed.append(rec.Index);
        }
    }
    // FSkipped is a running total over the play; the return value is this reply's count.
    FSkipped += quint64(skipped);
    if (!changed.isEmpty()) emit valuesChanged(changed, TPlayOrigin::unit());
    return skipped;
}

void TPlayRuntime::reportSkipped(int index, qint32 replyNum, const QString& text)
{
    // Once per control and play: a unit repeats the same value at every readback.
    if (FSkipReported[size_t(index)]) return;
    FSkipReported[size_t(index)] = true;
    const TPlayControl& c = FControls.at(index);
    qCWarning(lcReadback).noquote()
        << QStringLiteral("reply %1: value \"%2\" for %3 (%4) cannot be converted; skipped")
               .arg(replyNum)
               .arg(text.left(40), c.Name, c.VarRef);
}

// One reply value for one control. False when it does not convert for the control's kind
// (the value stays as it was); a value not newer than the control's last write, or for a
// control a user holds, is passed over.
bool TPlayRuntime::applyValue(int index, qint32 replyNum, const QString& text, qint64 now, bool& changed)
{
    const quint8 kind = FControls.at(index).kind();
    // Kinds without a readback value count as taken, so they are never reported as skipped.
    if (kind == otNone || kind == otLabel || kind >= CompTypeCount)
        return true;
    TPlayValue& v = FValues[size_t(index)];
    // With a write stamped 12, reply 11 or 12 is passed over and reply 13 is taken.
    if (v.MsgNum >= replyNum)
        return true; // not newer than its last message
    TPlayValue next = v;
    switch (kind) {
    case otButton:
        // A button reads any text other than "1" as up, so it never fails to convert.
        next.State = text == QLatin1String("1");
        break;
    case otToggleButton:
    case otLED: {
        if (kind == otToggleButton && held(index))
            return true;
        const auto n = PlayValues::ReadWholeNumber(text);
        if (!n) return false;
        // Only the low bit counts: "6" reads as off and "7" as on.
        next.State = (*n & 1) != 0;
        break;
    }
    case otTrackBar:
    case otLinearGauge: {
        if (kind == otTrackBar && held(index))
            return true;
        const auto n = PlayValues::ReadNumber(text);
        if (!n) return false;
        next.Number = double(*n);
        break;
    }
    case otTextBox:
    case otGraph:
        next.Text = text;
        break;
    default:
        return true;
    }
    // The first value after a reset always counts as a change because Known was false.
    changed = !v.Known || next.State != v.State || next.Number != v.Number || next.Text != v.Text;
    next.Known = true;
    next.Fresh = true;
    next.MsgNum = replyNum;
    // ChangedMs moves only on a real change, so a unit repeating the same value leaves it
    // untouched.
    if (changed) next.ChangedMs = now;
    v = std::move(next);
    return true;
}
