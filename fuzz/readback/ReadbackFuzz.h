#pragma once
// One entry point for the read-back values a unit sends while an APP plays: a design with a
// control of every kind, made by the control factory as loading makes it and numbered for
// play, then one reply's payload applied to it and the controls painted. Returns false when
// an invariant breaks; the libFuzzer target traps on that, the smoke test in the normal suite
// fails on it. Needs a QApplication.
//
// Input: byte 0 picks the scale of the track bar, the gauge and the graph, byte 1 marks the
// controls (by position) whose last message is newer than the reply, byte 2 is the reply
// number (bit 0: paint the controls it changed); the rest is the reply's payload.

#include "FuzzDesign.h"
#include "app/PlayBinding.h"
#include "comms/PayloadRecord.h"
#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXScaleControl.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>
#include <cfloat>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace readbackfuzz {

// The visible state a reply can change, per control.
struct TShown
{
    qint32 msgNum = 0;
    bool state = false;
    float value = 0;
    QString text;
    QList<quint16> points;
    bool operator==(const TShown&) const = default;
};

inline TShown Shown(QGraphicsWidget* item)
{
    TShown s;
    if (auto* c = qobject_cast<TFMXControl*>(item)) s.msgNum = c->MsgNum();
    if (auto* c = qobject_cast<TFMXButton*>(item)) s.state = c->State();
    if (auto* c = qobject_cast<TFMXToggleButton*>(item)) s.state = c->State();
    if (auto* c = qobject_cast<TFMXLED*>(item)) s.state = c->State();
    if (auto* c = qobject_cast<TFMXScaleControl*>(item)) s.value = c->Value();
    if (auto* c = qobject_cast<TFMXTextBox*>(item)) s.text = c->Text();
    if (auto* c = qobject_cast<TFMXGraph*>(item))
        for (int i = 0; i < TFMXGraph::MaxPoints; ++i)
            s.points << c->Point(i);
    return s;
}

struct TScale
{
    float min, max, step;
};
// Ordinary, signed, empty, reversed, huge and fine ranges.
inline constexpr TScale Scales[] = {
    {0, 255, 10}, {-100, 100, 1},         {5, 5, 1}, {10, 0, 1}, {-1e30f, 1e30f, 1e29f},
    {0, 1, 0.1f}, {-FLT_MAX, FLT_MAX, 1},
};

// The kinds in wire order: position k holds Kinds[k].
inline constexpr quint8 Kinds[] = {otLabel, otButton,  otToggleButton, otTrackBar,
                                   otLED,   otTextBox, otLinearGauge,  otGraph};
inline constexpr int KindCount = int(std::size(Kinds));

inline void Build(TFuzzDesign& design, const TScale& scale)
{
    design.factory.RemoveAllControls();
    for (int k = 0; k < KindCount; ++k) {
        TControlRec r;
        InitControlRec(r);
        r.CompType = Kinds[k];
        r.X = float(10 + 70 * (k % 4));
        r.Y = float(10 + 70 * (k / 4));
        r.width = 60;
        r.height = 50;
        r.Text = QStringLiteral("T%1").arg(k);
        r.VarID = quint8('U');
        r.VarNum = quint8(k);
        r.MinimumValue = scale.min;
        r.MaximumValue = scale.max;
        r.Step = scale.step;
        r.Points = 16;
        design.factory.CreateControl(r);
    }
}

// What the payload holds for the design: the first non-empty text for each position, as the
// reply's 8-bit text, and how many records name a position at all.
struct TAddressed
{
    QList<std::optional<QString>> first;
    int records = 0;
};

inline TAddressed Addressed(const QByteArray& payload, int positions)
{
    TAddressed a;
    a.first.resize(positions);
    PayloadWalker w(payload);
    TPayloadRecord rec;
    while (w.next(rec)) {
        if (rec.Text.isEmpty() || rec.Index < 0 || rec.Index >= positions) continue;
        ++a.records;
        if (!a.first[rec.Index]) a.first[rec.Index] = QString::fromLatin1(rec.Text);
    }
    return a;
}

} // namespace readbackfuzz

inline bool ReadbackFuzzOne(const uint8_t* data, size_t size)
{
    using namespace readbackfuzz;
    if (size < 3) return true;
    TFuzzDesign& design = ProcessFuzzDesign();
    Build(design, Scales[data[0] % std::size(Scales)]);
    const quint8 newer = data[1];
    const qint32 replyNum = 1 + (data[2] >> 1);
    const bool paint = data[2] & 1;
    const QByteArray payload(reinterpret_cast<const char*>(data + 3), qsizetype(size - 3));

    TPlayBinding binding([](const QString&, bool) { return 0; });
    const QList<QGraphicsWidget*> items = design.controls.Items();
    if (items.size() != KindCount) return false;
    binding.SetControls(items);
    binding.PrepareRunMode();
    for (int k = 0; k < KindCount; ++k)
        if (auto* c = qobject_cast<TFMXControl*>(items[k]); c && (newer >> k & 1))
            binding.SetMsgNum(c, replyNum + (newer & 0x80 ? 0 : 1)); // equal or newer: both stop it

    QList<TShown> before;
    for (QGraphicsWidget* item : items)
        before << Shown(item);
    const auto result = binding.ApplyReadback(replyNum, payload);
    const TAddressed addressed = Addressed(payload, KindCount);
    const auto& first = addressed.first;
    // A count of skipped records (rather than a stop at the first): never more than the
    // records that named a control, and the values that always convert are all taken.
    using TResult = std::remove_const_t<decltype(result)>;
    constexpr bool skipsRecords = std::is_integral_v<TResult> && !std::is_same_v<TResult, bool>;
    if constexpr (skipsRecords)
        if (result < 0 || result > addressed.records) return false;

    for (int k = 0; k < KindCount; ++k) {
        const TShown after = Shown(items[k]);
        // A control whose last message is not older than the reply keeps everything.
        if (newer >> k & 1) {
            if (after != before[k]) return false;
            continue;
        }
        if (after.msgNum != before[k].msgNum && after.msgNum != replyNum) return false;
        if (!first[k] && after != before[k]) return false; // nothing addressed it
        const bool taken = after.msgNum == replyNum;
        const bool alwaysConverts =
            Kinds[k] == otButton || Kinds[k] == otTextBox || Kinds[k] == otGraph;
        if (skipsRecords && first[k] && alwaysConverts && !taken) return false;
        // Text and series are shown exactly as the first record for the control held them.
        if (Kinds[k] == otTextBox && taken && after.text != *first[k]) return false;
        if (Kinds[k] == otGraph && taken) {
            for (int i = 0; i < TFMXGraph::MaxPoints; ++i)
                if (after.points[i] !=
                    (i < first[k]->size() ? first[k]->at(i).unicode() : TFMXGraph::NoPoint))
                    return false;
        }
        if (!taken && (Kinds[k] == otTextBox || Kinds[k] == otGraph) && after != before[k])
            return false;
        // A scale shows a value inside its range, or the one it had.
        if (auto* scale = qobject_cast<TFMXScaleControl*>(items[k]);
            scale && after.value != before[k].value &&
            !(scale->Minimum() <= after.value && after.value <= scale->Maximum()))
            return false;
    }

    if (paint) {
        QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
        QStyleOptionGraphicsItem option;
        for (int k = 0; k < KindCount; ++k) {
            if (Shown(items[k]) == before[k]) continue;
            image.fill(Qt::transparent);
            QPainter p(&image);
            items[k]->paint(&p, &option, nullptr);
        }
    }
    return true;
}
