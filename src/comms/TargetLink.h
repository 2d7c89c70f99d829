#pragma once
// The link to the target unit while an APP is played: the message ring, stop-and-wait
// sending with resends, the communications-loss state, the fall-back to discovery and the
// periodic readback request. No widgets: the main window shows what the signals say.
//
// Wiring (main window):
//   - Timer1 (20 ms) timeout            -> TargetLink::tick()
//   - a TUdpLinkTransport (or any TLinkTransport) is given at construction and must outlive
//     the link; the link installs itself as its receiver (-> receiveDatagram())
//   - commsLossChanged(bool)            -> CommsLossIndicator visible, Desktop opacity
//                                          0.2 / 1 and disabled / enabled
//   - targetDisplayChanged(bool known)  -> TargetDeviceSerialNumber/NetbiosName enabled
//   - restartDiscovery / enableDiscovery / disableDiscovery -> the discovery module
//   - lanConnectionMissing(text)        -> an information message box with that text
//   - msgNumbersWrapped()               -> PlayBinding::resetMessageNumbers()
//   - setReplyHandler(PlayBinding::ApplyReadback)
//   - setTargetSerial() whenever the chosen target changes, setUpdateInterval() from the
//     settings page's spin box
//   - StartPlay: binding.PrepareRunMode() then startPlay(request), then enable Timer1;
//     leaving play: disable Timer1, stopPlay().

#include "comms/LinkFrame.h"
#include "comms/Ipv4Address.h"
#include "comms/LinkQueue.h"
#include "comms/TrafficTap.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class QTimer;
class TUdpSocket;

// Where the link's datagrams go. One socket bound to the host address with a port the
// operating system chooses; replies come back to it.
class TLinkTransport
{
public:
    virtual ~TLinkTransport() = default;
    // Drops any binding and binds anew on localAddr, port 0. True when active afterwards.
    virtual bool bind(const QString& localAddr) = 0;
    virtual bool isActive() const = 0;
    // One datagram to addr:port; false when it could not be sent.
    virtual bool send(const QByteArray& datagram, const QString& addr, quint16 port) = 0;
    // Where received datagrams go, with their source address and port; the link installs
    // itself here when it is built.
    using Receiver =
        std::function<void(const QByteArray& datagram, TIpv4Address from, quint16 fromPort)>;
    virtual void setReceiver(Receiver receiver) { (void)receiver; }
    // The port the system chose when binding (0 when not bound or not known).
    virtual quint16 localPort() const { return 0; }
};

// The host and unit-table queries the link needs, as plain functions so the link does not
// depend on how discovery is built.
struct TLinkEnvironment
{
    std::function<QString()> LocalIPAddr;  // host IPv4 address, "unknown" when none
    std::function<QString()> LocalMACAddr; // host MAC "AA:BB:CC:DD:EE:FF", asked per message
    std::function<QString(const QString& fullSerial)> UnitIPAddr; // empty when not in the table
};

// Why a datagram on the link socket was not taken as the target's answer.
enum class TReplyIgnored : quint8 {
    TooShort,         // under 42 bytes
    BadChecksum,      // checksum field not hexadecimal or not the byte sum
    BadNumber,        // number field not hexadecimal
    NotFromTarget,    // sent from another address than the target's
    UnexpectedNumber, // not the number of the message in flight (stale, duplicate, forged)
};
inline constexpr int ReplyIgnoredKinds = 5;

// What the link has done since play started, for the window and for diagnosis.
struct TLinkCounters
{
    quint64 Ignored[ReplyIgnoredKinds] = {}; // by TReplyIgnored
    quint64 SkippedRecords = 0;    // reply values that could not be converted for their control
    quint64 WritesRefused = 0;     // writes QueueMessage could not queue
    quint64 ReadbacksHeldBack = 0; // readback due while the last one still waited
    quint64 ignored(TReplyIgnored why) const { return Ignored[int(why)]; }
};

class TTargetLink : public QObject
{
    Q_OBJECT

public:
    static constexpr int TicksPerStep = 5;     // 5 x 20 ms = one 100 ms state-machine step
    static constexpr quint8 ResendTicks = 30;  // 600 ms between sends of one message
    static constexpr quint8 PanelRetry = 6;    // resend that shows the loss panel
    static constexpr quint8 FallBackRetry = 12; // expiry that drops the address
    static constexpr char UnknownAddr[] = "unknown";
    static const QString NoLanMessage;

    enum TLinkState { lsUnbound = 0, lsSearching = 1, lsLinked = 2 };

    // Applies a reply's records (reply number, payload bytes). Returns how many records were
    // skipped because their value could not be converted; the reply is acknowledged anyway.
    using ReplyHandler = std::function<int(qint32 replyNum, const QByteArray& payload)>;

    TTargetLink(TLinkTransport& transport, TLinkEnvironment env, QObject* parent = nullptr);

    // --- operations of the main window ---
    // Builds and queues one message; returns its number, or 0 when nothing was queued (no
    // target address, link socket inactive, ring full). The very first message is number 0.
    // A write (priority true) that cannot be queued is counted and announced (writeRefused).
    qint32 queueMessage(const QString& payload, bool priority);
    // Shows or hides the loss panel; no signal when nothing changes.
    void setCommsLoss(bool state);
    // TargetIPAddr := the unit table's address of the target serial; tells the display.
    void updateTargetIPAddrDeviceDisplay();
    // Binds the link socket on LANIPAddr; on success LinkState := 1.
    bool bindLinkSocket();
    // LANIPAddr := the host address; lanConnectionMissing when it is "unknown".
    void checkLANConnection();
    // The host address changed. The caller empties the device list first. When playing
    // (test or stand-alone mode) the socket is bound again on the new address.
    void ipAddressChange(bool playing);
    // The link part of starting play: keeps the readback request, finds the target, binds,
    // drops anything still queued and arms the first readback. The caller enables Timer1.
    void startPlay(const QString& readbackRequest) { startPlay(QStringList{readbackRequest}); }
    // The same with the request cut into several messages, all queued at each interval.
    void startPlay(const QStringList& readbackRequests);
    // Leaving play: replies are no longer applied and the panel is hidden. The ring, the
    // state and the target address stay. The caller disables Timer1.
    void stopPlay();

    // One 20 ms tick (Timer1).
    void tick();
    // How many of the coming ticks provably do nothing but count: no state-machine step
    // that can act, no send or resend. Holds until one of the calls that announce
    // themselves with aboutToChange(). Capped, so a pacer still wakes now and then.
    int idleTicks() const;
    // A datagram that arrived on the link socket from the given address. Only a valid frame
    // from the target's address that carries the number of the message in flight is the
    // target's answer; anything else is ignored and counted by reason, so another host (or a
    // late or duplicated answer) can neither set values nor acknowledge a later message.
    void receiveDatagram(const QByteArray& datagram, TIpv4Address from,
                         quint16 fromPort = LinkPort);

    // --- settings ---
    void setTargetSerial(const QString& fullSerial) { FTargetSerial = fullSerial; }
    void setUpdateInterval(double seconds) { FUpdateInterval = seconds; }
    void setReplyHandler(ReplyHandler handler) { FReplyHandler = std::move(handler); }
    // Told of every datagram sent and received while installed; null removes it.
    void setTrafficTap(TTrafficTap* tap) { FTap = tap; }
    void setReadbackRequest(const QString& request) { FReadbackRequests = {request}; }
    // A write queued while nothing is in flight leaves at once instead of on the next tick.
    void setSendWritesAtOnce(bool on) { FSendWritesAtOnce = on; }
    bool sendWritesAtOnce() const { return FSendWritesAtOnce; }

    // --- state, for the window and for tests ---
    bool commsLoss() const { return FCommsLoss; }
    bool isPlaying() const { return FPlaying; }
    int linkState() const { return FLinkState; }
    QString targetIPAddr() const { return FTargetIPAddr; }
    QString lanIPAddr() const { return FLANIPAddr; }
    QString readbackRequest() const { return FReadbackRequests.join(QString()); }
    const QStringList& readbackRequests() const { return FReadbackRequests; }
    qint32 nextMsgNum() const { return FNextMsgNum; }
    qint32 readbackCountdown() const { return FReadbackCountdown; }
    const TLinkQueue& queue() const { return FQueue; }
    const TLinkCounters& counters() const { return FCounters; }
    // A new APP has no target yet (the next display update looks it up again).
    void clearTargetIPAddr() { setTargetAddr(QString()); }
    // Test seam: where numbering carries on (to reach the six-digit limit quickly).
    void setNextMsgNum(qint32 n) { FNextMsgNum = n; }

signals:
    void commsLossChanged(bool shown);
    void targetDisplayChanged(bool addressKnown);
    void restartDiscovery();
    void enableDiscovery();
    void disableDiscovery();
    void lanConnectionMissing(const QString& message);
    // Numbering went past FFFFFF and starts again at 1: every control's remembered number
    // must go back to 0, or it would ignore replies until numbering caught up again.
    void msgNumbersWrapped();
    // A value write could not be queued and is lost; total counts them since play started.
    void writeRefused(quint64 total);
    // A datagram on the link socket was not taken (counted in counters() by reason).
    void replyIgnored();
    // Emitted at the start of every call from outside a tick that can give an earlier
    // tick something to do (a queued message, a reply, a new address or state).
    void aboutToChange();

private:
    void stepStateMachine();
    void stepQueue();
    void sendFresh(TQueueMsg& m);
    void fallBackToDiscovery();
    bool sendToTarget(const QByteArray& datagram);
    void setTargetAddr(const QString& addr);

    TLinkTransport& FTransport;
    TLinkEnvironment FEnv;
    ReplyHandler FReplyHandler;
    TLinkQueue FQueue;
    qint32 FNextMsgNum = 0;
    QString FTargetIPAddr;
    TIpv4Address FTargetAddr; // FTargetIPAddr parsed, to compare reply sources with
    QString FTargetSerial;
    int FLinkState = lsUnbound;
    quint8 FSubTick = 0;
    qint32 FReadbackCountdown = 1;
    QString FLANIPAddr;
    QStringList FReadbackRequests{QString()};
    double FUpdateInterval = 0.4;
    bool FSendWritesAtOnce = false;
    bool FCommsLoss = false;
    bool FPlaying = false;
    TLinkCounters FCounters;
    TTrafficTap* FTap = nullptr;
};

// Drives a link's ticks from a timer on a 20 ms grid, but wakes only for the ticks that
// have something to do (in idle play, one in twenty): the ticks in between would only count
// down, and they are run, back to back, when the timer next fires. A call that can give an
// earlier tick work (aboutToChange) first runs the grid ticks already passed, under the
// state they saw, and brings the timer back to the next grid tick. So a write still goes out
// on the next 20 ms tick, and resends, steps and the readback keep their tick counts; only
// the wake-ups in between are saved. A grid tick the timer missed (a stalled process) is
// dropped, as a plain repeating timer drops it.
class TLinkPacer : public QObject
{
    Q_OBJECT

public:
    static constexpr int TickMs = 20;

    // tick runs one tick of the link (the window's Timer1 handler). The timer must be a
    // precise one; the pacer sets its interval each time it arms it.
    TLinkPacer(TTargetLink& link, QTimer& timer, std::function<void()> tick, QObject* parent = nullptr);

    // Starts the grid now; the first tick comes one period later.
    void start();
    // The timer's timeout: runs the ticks due and arms the timer for the next that matters.
    // Leaves a timer that was stopped inside a tick stopped.
    void fired();

private:
    void linkAboutToChange();
    qint64 gridNow() const;
    void arm(qint64 gridTick);

    TTargetLink& FLink;
    QTimer& FTimer;
    std::function<void()> FTick;
    QElapsedTimer FClock;
    qint64 FLastGrid = 0; // the grid tick run last
    qint64 FNextGrid = 1; // the grid tick the timer is armed for
    bool FInTicks = false;
};

// The production transport: a TUdpSocket whose datagrams are handed to a receiver on the
// thread that owns it (the user-interface thread).
class TUdpLinkTransport : public QObject, public TLinkTransport
{
    Q_OBJECT

public:
    explicit TUdpLinkTransport(QObject* parent = nullptr);
    ~TUdpLinkTransport() override;

    void setReceiver(Receiver receiver) override { FReceiver = std::move(receiver); }
    bool bind(const QString& localAddr) override;
    bool isActive() const override;
    bool send(const QByteArray& datagram, const QString& addr, quint16 port) override;
    quint16 localPort() const override;
    // Deactivates the socket (window destruction).
    void close();

private:
    void readPending();

    std::unique_ptr<TUdpSocket> FSocket;
    Receiver FReceiver;
    QString FSendAddrText;
    TIpv4Address FSendAddr;
};
