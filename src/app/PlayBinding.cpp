/*
 * Binds the design's graphics controls to a play runtime, either one the caller owns or one built
 * and owned here. Wire subscribes to the runtime's value, answer and wrap signals and registers a
 * hold query. SetControls stores the design list, and PrepareRunMode takes a snapshot of it into
 * FPlayed, captures each control's record, numbers it in FTags by position and starts the runtime.
 * While live, control events become runtime writes, and every write or reply ends with the
 * affected controls' message numbers copied back from the runtime. Indices everywhere are
 * positions in the FPlayed snapshot.
 */
#include "app/PlayBinding.h"

#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "designer/ControlFactory.h"

// FRuntime is only a pointer to the caller's runtime, so that runtime must outlive this binding.
TPlayBinding::TPlayBinding(TPlayRuntime& runtime, QObject* parent) : QObject(parent), FRuntime(&runtime)
{
    Wire();
}

// FOwnRuntime is declared before FRuntime, so it is built first and FOwnRuntime.get() is already
// valid when FRuntime is set.
TPlayBinding::TPlayBinding(QueueFn queue, QObject* parent)
    : QObject(parent), FOwnRuntime(std::make_unique<TPlayRuntime>(std::move(queue))),
      FRuntime(FOwnRuntime.get())
{
    Wire();
}

TPlayBinding::~TPlayBinding() = default;

void TPlayBinding::Wire()
{
    // Before a reply touches an index, the runtime can ask whether the user is working that
    // control (see Holds).
    FRuntime->addHoldQuery(this, [this](int index) { return Holds(index); });
    // With this as the context object, the connections drop when the binding is destroyed.
    connect(FRuntime, &TPlayRuntime::valuesChanged, this,
            [this](const QList<int>& indices, const TPlayOrigin& origin) { ShowValues(indices, origin); });
    // A reply can take a value's number without changing the value.
    connect(FRuntime, &TPlayRuntime::messageAnswered, this, [this] { SyncMsgNums(); });
    connect(FRuntime, &TPlayRuntime::msgNumbersWrapped, this, [this] { ResetMessageNumbers(); });
}

// Stored as QPointers, so a control deleted later reads as null instead of dangling. Nothing is
// numbered until PrepareRunMode.
void TPlayBinding::SetControls(const QList<QGraphicsWidget*>& controls)
{
    FControls.clear();
    FControls.reserve(controls.size());
    for (QGraphicsWidget* c : controls)
        FControls.append(c);
}

QString TPlayBinding::PrepareRunMode(const QString& appName, const TDesignSettings& settings)
{
    // Old tags are cleared so a control from an earlier play is not found under its former index.
    FTags.clear();
    // Later SetControls calls do not move the indices in use while playing; those indices read
    // this snapshot.
    FPlayed = FControls;
    QList<TControlRec> records;
    QStringList names;
    records.reserve(FControls.size());
    for (int i = 0; i < FControls.size(); ++i) {
        QGraphicsWidget* item = FControls[i];
        TControlRec rec;
        // A null item still adds an empty record and name to keep positions aligned, but gets no
        // tag. For example, [button, null, LED] gives three records, with tags button=0 and LED=2.
        if (item) {
            TControlFactory::CaptureControl(item, rec);
            FTags.insert(item, i);
        }
        records.append(rec);
        names.append(item ? item->objectName() : QString());
        auto* control = qobject_cast<TFMXControl*>(item);
        if (!control)
            continue; // a label: its index only
        control->SetMsgNum(0);
        if (rec.CompType == otToggleButton) {
            static_cast<TFMXToggleButton*>(control)->SetActive(true);
        } else if (rec.CompType == otGraph) {
            auto* graph = static_cast<TFMXGraph*>(control);
            graph->SetGraphData(QString());
            graph->SetActive(true);
        }
    }
    // Records and names go over in the same order, so position i in each is control i.
    FRuntime->setDesign(appName, settings, records, names);
    FRuntime->start();
    FLive = true;
    return FRuntime->readbackRequest();
}

void TPlayBinding::StopPlay()
{
    // Cleared before stopping, so handlers fired during or after the stop send nothing.
    FLive = false;
    FRuntime->stop();
}

QGraphicsWidget* TPlayBinding::Item(int index) const
{
    // Out-of-range indices, and controls deleted since play began, give null.
    return index >= 0 && index < FPlayed.size() ? FPlayed[index].data() : nullptr;
}

// A user holding a toggle button or dragging a track bar here keeps replies off it.
bool TPlayBinding::Holds(int index) const
{
    QGraphicsWidget* item = Item(index);
    if (auto* toggle = qobject_cast<TFMXToggleButton*>(item))
        return toggle->MouseDownOnButton();
    if (auto* bar = qobject_cast<TFMXTrackBar*>(item))
        return bar->BeingUsed();
    return false;
}

void TPlayBinding::MyFMXButtonOnChanged(TFMXControl* Sender, bool State)
{
    auto* button = qobject_cast<TFMXButton*>(Sender);
    // Only a button the user is operating is sent; other changes are ignored.
    if (!FLive || !button || !button->BeingUsed())
        return;
    FRuntime->pressButton(Tag(button), State);
    SyncMsgNum(Tag(button));
}

void TPlayBinding::MyFMXToggleButtonOnChanged(TFMXControl* Sender, bool State)
{
    if (!FLive || !Sender)
        return;
    FRuntime->setToggle(Tag(Sender), State);
    SyncMsgNum(Tag(Sender));
}

void TPlayBinding::MyFMXTrackBarOnValueChanging(TFMXControl* Sender, float Value)
{
    auto* bar = qobject_cast<TFMXTrackBar*>(Sender);
    // Type 1 bars send every intermediate value while dragged, with the last argument false. Type
    // 0 bars send only on the final changed event, with it true.
    if (!FLive || !bar || bar->VarUpdateType() != 1 || !bar->BeingUsed())
        return;
    FRuntime->moveTrackBar(Tag(bar), double(Value), false);
    SyncMsgNum(Tag(bar));
}

void TPlayBinding::MyFMXTrackBarOnValueChanged(TFMXControl* Sender, float Value)
{
    auto* bar = qobject_cast<TFMXTrackBar*>(Sender);
    if (!FLive || !bar || bar->VarUpdateType() != 0 || !bar->BeingUsed())
        return;
    FRuntime->moveTrackBar(Tag(bar), double(Value), true);
    SyncMsgNum(Tag(bar));
}

int TPlayBinding::ApplyReadback(qint32 replyNum, const QByteArray& payload)
{
    // Message numbers are re-read after the whole reply is applied, because a reply can number a
    // value without changing it, and then ShowValues is not called.
    const int skipped = FRuntime->applyReadback(replyNum, payload);
    SyncMsgNums();
    return skipped;
}

// Values a reply or another view changed; this desktop's own writes already show.
void TPlayBinding::ShowValues(const QList<int>& indices, const TPlayOrigin& origin)
{
    // Changes that came from this desktop are skipped, because the control already shows what the
    // user did.
    if (!FLive || origin.isDesktop())
        return;
    for (int index : indices)
        ShowValue(index);
}

void TPlayBinding::ShowValue(int index)
{
    auto* control = qobject_cast<TFMXControl*>(Item(index));
    if (!control)
        return;
    const TPlayValue& v = FRuntime->value(index);
    // The control's kind chooses the setter. Other kinds get no value, but still receive the
    // message number below.
    switch (TControlFactory::KindOf(control)) {
    case otButton:
        static_cast<TFMXButton*>(control)->SetState(v.State);
        break;
    case otToggleButton:
        static_cast<TFMXToggleButton*>(control)->SetState(v.State);
        break;
    case otTrackBar:
        static_cast<TFMXTrackBar*>(control)->SetValue(float(v.Number));
        break;
    case otLED:
        static_cast<TFMXLED*>(control)->SetState(v.State);
        break;
    case otTextBox:
        static_cast<TFMXTextBox*>(control)->SetText(v.Text);
        break;
    case otLinearGauge:
        static_cast<TFMXLinearGauge*>(control)->SetValue(float(v.Number));
        break;
    case otGraph:
        static_cast<TFMXGraph*>(control)->SetGraphData(v.Text);
        break;
    default:
        break;
    }
    control->SetMsgNum(v.MsgNum);
}

void TPlayBinding::SyncMsgNum(int index)
{
    if (auto* control = qobject_cast<TFMXControl*>(Item(index)))
        control->SetMsgNum(FRuntime->value(index).MsgNum);
}

void TPlayBinding::SyncMsgNums()
{
    for (int i = 0; i < FPlayed.size(); ++i)
        SyncMsgNum(i);
}

// The control shows the number as the runtime keeps it, read back after storing, not msgNum
// directly.
void TPlayBinding::SetMsgNum(TFMXControl* control, qint32 msgNum)
{
    FRuntime->setMessageNumber(Tag(control), msgNum);
    SyncMsgNum(Tag(control));
}

void TPlayBinding::ResetMessageNumbers()
{
    // The runtime is reset first, then every control in the current list shows 0.
    FRuntime->resetMessageNumbers();
    for (QGraphicsWidget* item : std::as_const(FControls))
        if (auto* control = qobject_cast<TFMXControl*>(item))
            control->SetMsgNum(0);
}
