#include "app/PlayBinding.h"

#include "comms/LinkFrame.h"
#include "comms/PayloadRecord.h"
#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXScaleControl.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "core/DesignModel.h"
#include "designer/ControlFactory.h"

#include <QLocale>
#include <QLoggingCategory>
#include <cfloat>
#include <cmath>

Q_LOGGING_CATEGORY(lcReadback, "panelforge.readback")

TPlayBinding::TPlayBinding(QueueFn queue) : FQueue(std::move(queue)) {}

void TPlayBinding::SetControls(const QList<QGraphicsWidget*>& controls)
{
    FControls.clear();
    FControls.reserve(controls.size());
    for (QGraphicsWidget* c : controls)
        FControls.append(c);
}

QString TPlayBinding::PrepareRunMode()
{
    FReadbackRequest.clear();
    FReadbackParts.clear();
    FTags.clear();
    FSkipReported.clear();
    FPlayed.clear();
    FPlayed.reserve(FControls.size());
    QString part;
    int partReply = 0; // longest reply the records of part can bring
    for (int i = 0; i < FControls.size(); ++i) {
        QGraphicsWidget* item = FControls[i];
        const quint8 kind = TControlFactory::KindOf(item);
        FPlayed.append({item, kind});
        if (!item)
            continue;
        FTags.insert(item, i);
        auto* control = qobject_cast<TFMXControl*>(item);
        if (!control)
            continue; // a label: its index only
        control->SetMsgNum(0);
        if (kind == otToggleButton) {
            static_cast<TFMXToggleButton*>(control)->SetActive(true);
        } else if (kind == otGraph) {
            auto* graph = static_cast<TFMXGraph*>(control);
            graph->SetGraphData(QString());
            graph->SetActive(true);
        }
        const QString ref = control->VarRef();
        if (ref.isEmpty())
            continue;
        const QString record = EncodePayloadRecord(i, ref);
        const int reply = PayloadRecordHeaderLength + MaxValueLength(kind);
        if (!part.isEmpty() && partReply + reply > MaxReplyPayload) {
            FReadbackParts.append(part);
            part.clear();
            partReply = 0;
        }
        part += record;
        partReply += reply;
        FReadbackRequest += record;
    }
    // An empty request is still sent at every interval.
    FReadbackParts.append(part);
    FLive = true;
    return FReadbackRequest;
}

int TPlayBinding::MaxValueLength(quint8 kind)
{
    switch (kind) {
    case otGraph:
        return TFMXGraph::MaxPoints; // one character a point
    case otTextBox:
        return PayloadMaxTextLength; // any text the length field can state
    case otTrackBar:
    case otLinearGauge:
        return 24; // a float in full: sign, 17 digits, point, exponent
    default:
        return 11; // a 32-bit whole number: "-2147483648", or "0x" and 8 digits
    }
}

void TPlayBinding::QueueWrite(TFMXControl* sender, const QString& command)
{
    const QString payload = EncodePayloadRecord(Tag(sender), command);
    sender->SetMsgNum(FQueue ? FQueue(payload, true) : 0);
}

void TPlayBinding::MyFMXButtonOnChanged(TFMXControl* Sender, bool State)
{
    auto* button = qobject_cast<TFMXButton*>(Sender);
    if (!FLive || !button || !button->BeingUsed())
        return;
    QueueWrite(button, button->VarRef() + (State ? QStringLiteral("=1") : QStringLiteral("=0")));
}

void TPlayBinding::MyFMXToggleButtonOnChanged(TFMXControl* Sender, bool State)
{
    if (!FLive || !Sender)
        return;
    QueueWrite(Sender, Sender->VarRef() + (State ? QStringLiteral("=1") : QStringLiteral("=0")));
}

void TPlayBinding::MyFMXTrackBarOnValueChanging(TFMXControl* Sender, float Value)
{
    auto* bar = qobject_cast<TFMXTrackBar*>(Sender);
    if (!FLive || !bar || bar->VarUpdateType() != 1 || !bar->BeingUsed())
        return;
    QueueWrite(bar, bar->VarRef() + u'=' + TrackBarValueText(Value));
}

void TPlayBinding::MyFMXTrackBarOnValueChanged(TFMXControl* Sender, float Value)
{
    auto* bar = qobject_cast<TFMXTrackBar*>(Sender);
    if (!FLive || !bar || bar->VarUpdateType() != 0 || !bar->BeingUsed())
        return;
    QueueWrite(bar, bar->VarRef() + u'=' + TrackBarValueText(Value));
}

QString TPlayBinding::TrackBarValueText(float value)
{
    QString text;
    FormatValue(QStringLiteral("%g"), double(value), text);
    return text;
}

std::optional<qint32> TPlayBinding::ReadWholeNumber(const QString& text)
{
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Up to eight digits; the 32-bit pattern is taken as it is (0xFFFFFFFF is -1).
        const auto v = ParseHexField(QStringView(text).mid(2).toLatin1());
        return v ? std::optional<qint32>(qint32(*v)) : std::nullopt;
    }
    // Decimal: an optional sign and digits only, nothing else.
    QStringView digits(text);
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint32 v = text.toInt(&ok, 10);
    return ok ? std::optional<qint32>(v) : std::nullopt;
}

std::optional<float> TPlayBinding::ReadNumber(const QString& text)
{
    QLocale locale;
    locale.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > double(FLT_MAX))
        return std::nullopt;
    return float(v);
}

int TPlayBinding::ApplyReadback(qint32 replyNum, const QByteArray& payload)
{
    PayloadWalker walker(payload);
    TPayloadRecord rec;
    int skipped = 0;
    while (walker.next(rec)) {
        if (rec.Text.isEmpty() || rec.Index < 0 || rec.Index >= FPlayed.size())
            continue;
        const TPlayed& played = FPlayed[rec.Index];
        if (!played.Item)
            continue;
        // Reply bytes are 8-bit characters.
        const QString value = QString::fromLatin1(rec.Text);
        if (!ApplyValue(played, replyNum, value)) {
            ++skipped;
            ReportSkipped(played.Item, replyNum, value);
        }
    }
    return skipped;
}

void TPlayBinding::ReportSkipped(QGraphicsWidget* item, qint32 replyNum, const QString& value)
{
    // Once per control and play: a unit repeats the same value at every readback.
    if (FSkipReported.contains(item))
        return;
    FSkipReported.insert(item);
    const auto* control = qobject_cast<TFMXControl*>(item);
    qCWarning(lcReadback).noquote()
        << QStringLiteral("reply %1: value \"%2\" for %3 (%4) cannot be converted; skipped")
               .arg(replyNum)
               .arg(value.left(40), item->objectName(), control ? control->VarRef() : QString());
}

bool TPlayBinding::ApplyValue(const TPlayed& played, qint32 replyNum, const QString& value)
{
    if (played.Kind == otNone || played.Kind == otLabel)
        return true;
    auto* control = static_cast<TFMXControl*>(played.Item.data());
    if (control->MsgNum() >= replyNum)
        return true; // not newer than its last message
    switch (played.Kind) {
    case otButton:
        static_cast<TFMXButton*>(control)->SetState(value == QLatin1String("1"));
        break;
    case otToggleButton: {
        auto* toggle = static_cast<TFMXToggleButton*>(control);
        if (toggle->MouseDownOnButton())
            return true;
        const auto v = ReadWholeNumber(value);
        if (!v)
            return false;
        toggle->SetState((*v & 1) != 0);
        break;
    }
    case otTrackBar: {
        auto* bar = static_cast<TFMXTrackBar*>(control);
        if (bar->BeingUsed())
            return true;
        const auto v = ReadNumber(value);
        if (!v)
            return false;
        bar->SetValue(*v);
        break;
    }
    case otLED: {
        const auto v = ReadWholeNumber(value);
        if (!v)
            return false;
        static_cast<TFMXLED*>(control)->SetState((*v & 1) != 0);
        break;
    }
    case otTextBox:
        static_cast<TFMXTextBox*>(control)->SetText(value);
        break;
    case otLinearGauge: {
        const auto v = ReadNumber(value);
        if (!v)
            return false;
        static_cast<TFMXLinearGauge*>(control)->SetValue(*v);
        break;
    }
    case otGraph:
        static_cast<TFMXGraph*>(control)->SetGraphData(value);
        break;
    default:
        return true;
    }
    control->SetMsgNum(replyNum);
    return true;
}

void TPlayBinding::ResetMessageNumbers()
{
    for (QGraphicsWidget* item : std::as_const(FControls))
        if (auto* control = qobject_cast<TFMXControl*>(item))
            control->SetMsgNum(0);
}
