#pragma once
// The desktop as a view of the play runtime: numbers the design's controls, hands their
// presses, toggles and drags to the runtime as writes, and shows the values the runtime has
// (from replies, or written by another view such as a browser) on the controls.
//
// The design's controls are given as one ordered list (the design's component list, in
// design order); a control's index on the wire is its position in that list.
//
// Use (main window):
//   TPlayBinding binding(runtime);
//   StartPlay:   binding.SetControls(list); binding.PrepareRunMode(appName, settings);
//   leaving play: binding.StopPlay();
//   control events while live -> MyFMXButtonOnChanged / MyFMXToggleButtonOnChanged /
//                                MyFMXTrackBarOnValueChanging / MyFMXTrackBarOnValueChanged
// Tests and fuzzing build it over a runtime of its own, without a link: TPlayBinding(queue).

#include "core/DesignModel.h"
#include "play/PlayRuntime.h"
#include "play/PlayValues.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QGraphicsWidget;
class TFMXControl;

class TPlayBinding : public QObject
{
    Q_OBJECT
public:
    using QueueFn = TPlayRuntime::QueueFn;

    explicit TPlayBinding(TPlayRuntime& runtime, QObject* parent = nullptr);
    // Over a runtime of its own that queues through queue (no link).
    explicit TPlayBinding(QueueFn queue, QObject* parent = nullptr);
    ~TPlayBinding() override;

    TPlayRuntime& Runtime() const { return *FRuntime; }

    // The design's controls in design order (index = position). Items of kinds without a
    // binding (labels) still take their place.
    void SetControls(const QList<QGraphicsWidget*>& controls);
    const QList<QPointer<QGraphicsWidget>>& Controls() const { return FControls; }

    // Play starts: the runtime takes the controls' records and starts; every control gets
    // its index (Tag) and message number 0, toggle buttons and graphs are switched on,
    // graphs emptied. Returns the readback request (one record per bound control in index
    // order; empty when nothing is bound). Writes are live from here until StopPlay().
    QString PrepareRunMode(const QString& appName = {}, const TDesignSettings& settings = {});
    // The readback request cut into the messages that carry it (see TPlayRuntime).
    const QStringList& ReadbackRequests() const { return FRuntime->readbackRequests(); }
    static constexpr int MaxReplyPayload = PlayValues::MaxReplyPayload;
    static int MaxValueLength(quint8 kind) { return PlayValues::MaxValueLength(kind); }
    void StopPlay();
    bool IsLive() const { return FLive; }
    QString ReadbackRequest() const { return FRuntime->readbackRequest(); }
    // The index PrepareRunMode gave this control; 0 for one it has not numbered.
    int Tag(const QGraphicsWidget* control) const { return FTags.value(control, 0); }

    // The four write handlers; each does nothing unless live and its holding condition
    // holds. The control's MsgNum becomes the queued message's number (0 if not queued).
    void MyFMXButtonOnChanged(TFMXControl* Sender, bool State);        // while held
    void MyFMXToggleButtonOnChanged(TFMXControl* Sender, bool State);  // every change event
    void MyFMXTrackBarOnValueChanging(TFMXControl* Sender, float Value); // held, VarUpdateType 1
    void MyFMXTrackBarOnValueChanged(TFMXControl* Sender, float Value);  // held, VarUpdateType 0

    // Hands a reply to the runtime and shows what it changed. A value that cannot be
    // converted for its control is skipped (the control keeps its value and its number) and
    // the rest still apply; returns how many were skipped.
    int ApplyReadback(qint32 replyNum, const QByteArray& payload);

    // The control's last write had this number (shown on the control, kept by the runtime).
    void SetMsgNum(TFMXControl* control, qint32 msgNum);
    // Message numbering started again from 1: every control forgets its number.
    void ResetMessageNumbers();

    static QString TrackBarValueText(float value) { return PlayValues::TrackBarValueText(value); }
    static std::optional<qint32> ReadWholeNumber(const QString& text) { return PlayValues::ReadWholeNumber(text); }
    static std::optional<float> ReadNumber(const QString& text) { return PlayValues::ReadNumber(text); }

private:
    void Wire();
    bool Holds(int index) const;
    void ShowValues(const QList<int>& indices, const TPlayOrigin& origin);
    void ShowValue(int index);
    void SyncMsgNums();
    void SyncMsgNum(int index);
    QGraphicsWidget* Item(int index) const;

    std::unique_ptr<TPlayRuntime> FOwnRuntime;
    TPlayRuntime* FRuntime = nullptr;
    QList<QPointer<QGraphicsWidget>> FControls;
    QList<QPointer<QGraphicsWidget>> FPlayed; // FControls as play started
    QHash<const QGraphicsWidget*, int> FTags;
    bool FLive = false;
};
