#pragma once
// TPlayRuntime: one played APP. Owns the link to the target unit, the readback and the
// current value of every bound control; the desktop's controls, browsers and the history
// recorder are views of it. Views never talk to the unit: they read values here, learn of
// changes from the signals (once per reply, batched), and hand user input in as writes,
// which take the same queue and make the same datagram bytes whichever view made them.
//
// No widgets: a runtime plays with no display at all (panelforge --serve).
//
// Use:
//   TPlayRuntime rt(comms, transport);           // both outlive the runtime
//   rt.setDesign(appName, settings, records);     // records in design order: index = position
//   rt.start();   ... views call pressButton / setToggle / moveTrackBar ...   rt.stop();
//
// Holding: while a user holds a toggle button or drags a track bar in some view, a reply
// must not move it under the finger. Each view answers holds(index) through a THoldQuery;
// a held control's reply values are skipped, as are values older than its last write.

#include "core/DesignModel.h"
#include "play/LossGuidance.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <vector>

class TLinkPacer;
class TLinkTransport;
class TTargetLink;
class TTrafficTap;
class VexloComms;

// One control of the played design.
struct TPlayControl
{
    int Index = 0;   // position in the design = index on the wire
    QString Name;    // "PanelforgeID<n>"
    QString VarRef;  // "U3", "I1.0"; empty when unbound (and for labels)
    TControlRec Rec; // everything a view needs to draw it
    quint8 kind() const { return Rec.CompType; }
    bool bound() const { return !VarRef.isEmpty(); }
};

// The current value of one control as the runtime knows it.
struct TPlayValue
{
    bool Known = false;   // set by a reply or a write since play started
    bool Fresh = false;   // false while the unit is lost: the value is the last good one
    bool State = false;   // push button, toggle button, LED
    double Number = 0;    // track bar, linear gauge
    QString Text;         // text box text, graph series
    qint64 ChangedMs = 0; // wall time (ms since the epoch) of the last change
    qint32 MsgNum = 0;    // number of the last write (or reply) that set it
};

// Where a change came from: a reply of the unit, this desktop (Who empty), or another view
// ("browser 10.0.0.7:51234" and the like).
struct TPlayOrigin
{
    QString Who;
    bool Reply = false;
    bool isDesktop() const { return !Reply && Who.isEmpty(); }
    static TPlayOrigin unit() { return {QString(), true}; }
};

class TPlayRuntime : public QObject
{
    Q_OBJECT
public:
    using THoldQuery = std::function<bool(int index)>;
    // Queues one payload as a message; returns its number, 0 when not queued.
    using QueueFn = std::function<qint32(const QString& payload, bool priority)>;

    TPlayRuntime(VexloComms& comms, TLinkTransport& transport, QObject* parent = nullptr);
    // A runtime without a link (tests, fuzzing, benchmarks): writes go to queue, replies come
    // in through applyReadback. link() and comms() must not be called on it.
    explicit TPlayRuntime(QueueFn queue, QObject* parent = nullptr);
    ~TPlayRuntime() override;

    // --- the design (set before start; a new design while playing restarts play) ---------
    // names: the controls' names in the same order (default "PanelforgeID<position + 1>").
    void setDesign(const QString& appName, const TDesignSettings& settings,
                   const QList<TControlRec>& controls, const QStringList& names = {});
    QString appName() const { return FAppName; }
    const TDesignSettings& settings() const { return FSettings; }
    const QList<TPlayControl>& controls() const { return FControls; }
    // The unit the APP plays against (the design's target serial unless set otherwise).
    void setTargetSerial(const QString& fullSerial);
    QString targetSerial() const { return FTargetSerial; }
    void setUpdateInterval(double seconds);
    void setSendWritesAtOnce(bool on);

    // --- play -------------------------------------------------------------------------
    void start();
    void stop();
    bool isPlaying() const { return FPlaying; }
    bool commsLoss() const;
    // The readback request of the current play, cut into the messages that carry it.
    const QStringList& readbackRequests() const { return FReadbackParts; }
    QString readbackRequest() const { return FReadbackParts.join(QString()); }
    const TPlayValue& value(int index) const;

    // --- writes from any view: the same queue and bytes as a desktop press --------------
    // Each returns the message number queued, 0 when nothing was queued (not playing, not
    // that kind, unbound, refused by the link).
    qint32 pressButton(int index, bool down, const TPlayOrigin& origin = {});
    qint32 setToggle(int index, bool on, const TPlayOrigin& origin = {});
    // released: false while dragging (written when the bar writes while changing), true on
    // release (written when the bar writes when changed).
    qint32 moveTrackBar(int index, double value, bool released, const TPlayOrigin& origin = {});

    // --- views ------------------------------------------------------------------------
    // Adds a view's hold query; it stays until removeHoldQuery(owner) or owner is destroyed.
    void addHoldQuery(QObject* owner, THoldQuery query);
    void removeHoldQuery(QObject* owner);
    // A line for the traffic view (a browser connected, a write refused, ...).
    void note(const QString& text) { emit noted(text); }

    // --- the link, for the window's settings and diagnosis ------------------------------
    TTargetLink& link() const { return *FLink; }
    // The link's 20 ms timer; the runtime starts and stops it with play.
    QTimer& timer() { return FTimer; }
    VexloComms& comms() const { return *FComms; }
    bool hasLink() const { return FLink != nullptr; }
    // What arrived while the unit did not answer, and what to check because of it.
    TLossEvidence lossEvidence() const;
    QString lossGuidance() const { return LossGuidanceText(lossEvidence()); }
    // A reply as the link hands it over (exposed for tests and the fuzz target).
    int applyReadback(qint32 replyNum, const QByteArray& payload);
    // Message numbering started again: every value forgets its number.
    void resetMessageNumbers();
    // A write numbered msgNum was made for this control: replies up to that number pass it
    // over. For views that hold a number of their own and for tests.
    void setMessageNumber(int index, qint32 msgNum);
    // Values of the reply that could not be converted (their controls keep theirs).
    quint64 skippedValues() const { return FSkipped; }

signals:
    void playStarted();
    void playStopped();
    // Values of these indices changed, once per reply (or per write, by its origin).
    void valuesChanged(const QList<int>& indices, const TPlayOrigin& origin);
    // A write was queued (msgNum > 0) or could not be (msgNum 0).
    void writeQueued(int index, const QString& valueText, qint32 msgNum, const TPlayOrigin& origin);
    // The unit answered the message with this number (a write or a readback).
    void messageAnswered(qint32 msgNum);
    void commsLossChanged(bool lost);
    void noted(const QString& text);
    // Message numbering started again: views holding numbers forget them.
    void msgNumbersWrapped();
    // A tick failed with this message (reported, never thrown into the event loop).
    void failed(const QString& message);

private:
    struct THold
    {
        QObject* Owner;
        THoldQuery Query;
    };
    bool held(int index) const;
    bool writable(int index, quint8 kind) const;
    void reportSkipped(int index, qint32 replyNum, const QString& text);
    qint32 queueWrite(int index, const QString& valueText, const TPlayOrigin& origin);
    bool applyValue(int index, qint32 replyNum, const QString& text, qint64 now, bool& changed);
    void buildReadbackRequest();

    VexloComms* FComms = nullptr;
    QueueFn FQueue;
    std::unique_ptr<TTargetLink> FLink;
    QTimer FTimer;
    TLinkPacer* FPacer = nullptr;
    QString FAppName;
    QString FTargetSerial;
    TDesignSettings FSettings;
    QList<TPlayControl> FControls;
    std::vector<TPlayValue> FValues;
    QStringList FReadbackParts{QString()};
    std::vector<THold> FHolds;
    std::vector<bool> FSkipReported;
    quint64 FSkipped = 0;
    bool FPlaying = false;
};
