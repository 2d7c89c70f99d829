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
    FTags.clear();
    FSkipReported.clear();
    for (int i = 0; i < FControls.size(); ++i) {
        QGraphicsWidget* item = FControls[i];
        if (!item)
            continue;
        FTags.insert(item, i);
        auto* control = qobject_cast<TFMXControl*>(item);
        if (!control)
            continue; // a label: its index only
        control->SetMsgNum(0);
        if (auto* toggle = qobject_cast<TFMXToggleButton*>(control)) {
            toggle->SetActive(true);
        } else if (auto* graph = qobject_cast<TFMXGraph*>(control)) {
            graph->SetGraphData(QString());
            graph->SetActive(true);
        }
        const QString ref = control->VarRef();
        if (!ref.isEmpty())
            FReadbackRequest += EncodePayloadRecord(i, ref);
    }
    FLive = true;
    return FReadbackRequest;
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
        if (rec.Text.isEmpty() || rec.Index < 0 || rec.Index >= FControls.size())
            continue;
        QGraphicsWidget* item = FControls[rec.Index];
        if (!item)
            continue;
        // Reply bytes are 8-bit characters.
        const QString value = QString::fromLatin1(rec.Text);
        if (!ApplyValue(item, replyNum, value)) {
            ++skipped;
            ReportSkipped(item, replyNum, value);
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

bool TPlayBinding::ApplyValue(QGraphicsWidget* item, qint32 replyNum, const QString& value)
{
    auto* control = qobject_cast<TFMXControl*>(item);
    if (!control || control->MsgNum() >= replyNum)
        return true; // not a bound kind, or the value is not newer than its last message
    if (auto* button = qobject_cast<TFMXButton*>(control)) {
        button->SetState(value == QLatin1String("1"));
        button->SetMsgNum(replyNum);
    } else if (auto* toggle = qobject_cast<TFMXToggleButton*>(control)) {
        if (toggle->MouseDownOnButton())
            return true;
        const auto v = ReadWholeNumber(value);
        if (!v)
            return false;
        toggle->SetState((*v & 1) != 0);
        toggle->SetMsgNum(replyNum);
    } else if (auto* bar = qobject_cast<TFMXTrackBar*>(control)) {
        if (bar->BeingUsed())
            return true;
        const auto v = ReadNumber(value);
        if (!v)
            return false;
        bar->SetMsgNum(replyNum);
        bar->SetValue(*v);
    } else if (auto* led = qobject_cast<TFMXLED*>(control)) {
        const auto v = ReadWholeNumber(value);
        if (!v)
            return false;
        led->SetState((*v & 1) != 0);
        led->SetMsgNum(replyNum);
    } else if (auto* box = qobject_cast<TFMXTextBox*>(control)) {
        box->SetText(value);
        box->SetMsgNum(replyNum);
    } else if (auto* gauge = qobject_cast<TFMXLinearGauge*>(control)) {
        const auto v = ReadNumber(value);
        if (!v)
            return false;
        gauge->SetMsgNum(replyNum);
        gauge->SetValue(*v);
    } else if (auto* graph = qobject_cast<TFMXGraph*>(control)) {
        graph->SetMsgNum(replyNum);
        graph->SetGraphData(value);
    }
    return true;
}

void TPlayBinding::ResetMessageNumbers()
{
    for (QGraphicsWidget* item : std::as_const(FControls))
        if (auto* control = qobject_cast<TFMXControl*>(item))
            control->SetMsgNum(0);
}
