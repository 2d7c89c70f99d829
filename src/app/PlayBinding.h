#pragma once
// Value messages of a played APP: numbering the design's controls, the readback request,
// the writes the controls make and the readback values applied to them.
//
// The design's controls are given as one ordered list (the design's component list, in
// design order); a control's index on the wire is its position in that list. No window
// here: writes leave through a queue function (TTargetLink::queueMessage in the program).
//
// Use (main window):
//   TPlayBinding binding([&](const QString& p, bool prio) { return link.queueMessage(p, prio); });
//   StartPlay:   binding.SetControls(list); link.startPlay(binding.PrepareRunMode());
//   leaving play: binding.StopPlay();
//   control events while live -> MyFMXButtonOnChanged / MyFMXToggleButtonOnChanged /
//                                MyFMXTrackBarOnValueChanging / MyFMXTrackBarOnValueChanged
//   link.setReplyHandler(ApplyReadback); link's msgNumbersWrapped -> ResetMessageNumbers

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class QGraphicsWidget;
class TFMXControl;

class TPlayBinding
{
public:
    // Queues one write or request payload; returns the message number, 0 when not queued.
    using QueueFn = std::function<qint32(const QString& payload, bool priority)>;

    explicit TPlayBinding(QueueFn queue);

    // The design's controls in design order (index = position). Items of kinds without a
    // binding (labels) still take their place.
    void SetControls(const QList<QGraphicsWidget*>& controls);
    const QList<QPointer<QGraphicsWidget>>& Controls() const { return FControls; }

    // Play starts: every control gets its index (Tag) and message number 0, toggle buttons
    // and graphs are switched on, graphs emptied; returns the readback request (one record
    // per bound control in index order; empty when nothing is bound). Writes are live from
    // here until StopPlay().
    QString PrepareRunMode();
    // The readback request cut into the messages that carry it. One message while the reply
    // to all of it surely fits one datagram (the usual case: then it is the request as
    // PrepareRunMode returned it); otherwise as few consecutive parts as keep each reply
    // within the largest UDP payload, judged by the longest value each kind can take.
    const QStringList& ReadbackRequests() const { return FReadbackParts; }
    // The longest reply payload the link can take in one datagram.
    static constexpr int MaxReplyPayload = 65507 - 38 - 8; // UDP payload - header - widest checksum
    // The longest value a unit may answer for a control of this kind (the record's text).
    static int MaxValueLength(quint8 kind);
    void StopPlay() { FLive = false; }
    bool IsLive() const { return FLive; }
    QString ReadbackRequest() const { return FReadbackRequest; }
    // The index PrepareRunMode gave this control; 0 for one it has not numbered.
    int Tag(const QGraphicsWidget* control) const { return FTags.value(control, 0); }

    // The four write handlers; each does nothing unless live and its holding condition
    // holds. The control's MsgNum becomes the queued message's number (0 if not queued).
    void MyFMXButtonOnChanged(TFMXControl* Sender, bool State);        // while held
    void MyFMXToggleButtonOnChanged(TFMXControl* Sender, bool State);  // every change event
    void MyFMXTrackBarOnValueChanging(TFMXControl* Sender, float Value); // held, VarUpdateType 1
    void MyFMXTrackBarOnValueChanged(TFMXControl* Sender, float Value);  // held, VarUpdateType 0

    // Applies the records of a reply numbered replyNum to the controls whose MsgNum is below
    // it. A value that cannot be converted for its control is skipped (the control keeps its
    // value and its number) and the rest still apply; returns how many were skipped. The
    // first skip per control and play is logged.
    int ApplyReadback(qint32 replyNum, const QByteArray& payload);

    // Message numbering started again from 1: every control forgets its number.
    void ResetMessageNumbers();

    // A track bar's value as written: up to 15 significant digits, the locale's decimal
    // separator, no decimals for a whole value (120 -> "120", 0.1f -> "0.100000001490116").
    static QString TrackBarValueText(float value);
    // "Whole number" of a reply: decimal with an optional sign, or hexadecimal after 0x;
    // 32-bit. nullopt when it is neither.
    static std::optional<qint32> ReadWholeNumber(const QString& text);
    // "Number" of a reply: decimal with the locale's separator, within the 32-bit float range.
    static std::optional<float> ReadNumber(const QString& text);

private:
    void QueueWrite(TFMXControl* sender, const QString& command);
    // A design control as play sees it: its kind, found once when play starts.
    struct TPlayed
    {
        QPointer<QGraphicsWidget> Item;
        quint8 Kind = 0; // TCompTypes
    };

    // Applies one value to a control; false when the value could not be converted.
    bool ApplyValue(const TPlayed& played, qint32 replyNum, const QString& value);
    void ReportSkipped(QGraphicsWidget* item, qint32 replyNum, const QString& value);

    QueueFn FQueue;
    QList<QPointer<QGraphicsWidget>> FControls;
    QList<TPlayed> FPlayed; // FControls with their kinds, from PrepareRunMode on
    QHash<const QGraphicsWidget*, int> FTags;
    QSet<const QGraphicsWidget*> FSkipReported; // controls whose skipped value was logged
    QString FReadbackRequest;
    QStringList FReadbackParts;
    bool FLive = false;
};
