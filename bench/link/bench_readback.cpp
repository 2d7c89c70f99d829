// ApplyReadback of a reply of 500 records onto 500 controls (text boxes, LEDs, gauges and
// graphs by turns), every value changing from one reply to the next, and the reply check of
// the same datagram, with Google Benchmark.

#include "app/PlayBinding.h"
#include "comms/LinkFrame.h"
#include "comms/PayloadRecord.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"

#include <QApplication>
#include <QGraphicsScene>
#include <benchmark/benchmark.h>

namespace {

struct Reply500
{
    QGraphicsScene scene;
    QList<QGraphicsWidget*> controls;
    TPlayBinding binding{[](const QString&, bool) { return 0; }};
    QByteArray payload;
    QByteArray changed; // every value other than in payload: applying the two by turns repaints
    QByteArray frame;

    Reply500()
    {
        QString text, other;
        for (int i = 0; i < 500; ++i) {
            TFMXControl* c = nullptr;
            switch (i % 4) {
            case 0: c = new TFMXTextBox; break;
            case 1: c = new TFMXLED; break;
            case 2: c = new TFMXLinearGauge; break;
            default: c = new TFMXGraph; break;
            }
            c->SetVarID('S');
            scene.addItem(c);
            controls.append(c);
            text += EncodePayloadRecord(i, Value(i, 0));
            other += EncodePayloadRecord(i, Value(i, 1));
        }
        payload = text.toLatin1();
        changed = other.toLatin1();
        frame = BuildLinkFrame(u"02:00:00:00:00:01", 1, QByteArrayView(payload));
        binding.SetControls(controls);
        binding.PrepareRunMode();
    }
    static QString Value(int i, int turn);
};

QString Reply500::Value(int i, int turn)
{
    switch (i % 4) {
    case 0: return QStringLiteral("value %1").arg(i + turn);
    case 1: return QString::number((i + turn) % 2);
    case 2: return QStringLiteral("%1.5").arg((i + turn) % 100);
    default: return QString(64, QChar(u'A' + (i + turn) % 20));
    }
}

Reply500& Fixture()
{
    static Reply500 f;
    return f;
}

void BM_ApplyReadback500(benchmark::State& state)
{
    Reply500& f = Fixture();
    qint32 n = 1;
    // Newer each time, and every value changes, so each control takes it and repaints.
    for (auto _ : state) {
        ++n;
        benchmark::DoNotOptimize(f.binding.ApplyReadback(n, n % 2 ? f.changed : f.payload));
    }
    state.counters["bytes"] = double(f.payload.size());
}
BENCHMARK(BM_ApplyReadback500)->Unit(benchmark::kMicrosecond);

void BM_ParseReply500(benchmark::State& state)
{
    Reply500& f = Fixture();
    for (auto _ : state)
        benchmark::DoNotOptimize(ParseLinkReply(f.frame));
}
BENCHMARK(BM_ParseReply500)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
