// ApplyReadback of a reply of 500 records onto 500 controls (text boxes, LEDs, gauges and
// graphs by turns), and the reply check of the same datagram, with Google Benchmark.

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
    QByteArray frame;

    Reply500()
    {
        QString text;
        for (int i = 0; i < 500; ++i) {
            TFMXControl* c = nullptr;
            QString value;
            switch (i % 4) {
            case 0: c = new TFMXTextBox; value = QStringLiteral("value %1").arg(i); break;
            case 1: c = new TFMXLED; value = QString::number(i % 3); break;
            case 2: c = new TFMXLinearGauge; value = QStringLiteral("%1.5").arg(i % 100); break;
            default: c = new TFMXGraph; value = QString(64, QChar(u'A' + i % 20)); break;
            }
            c->SetVarID('S');
            scene.addItem(c);
            controls.append(c);
            text += EncodePayloadRecord(i, value);
        }
        payload = text.toLatin1();
        frame = BuildLinkFrame(u"02:00:00:00:00:01", 1, QByteArrayView(payload));
        binding.SetControls(controls);
        binding.PrepareRunMode();
    }
};

Reply500& Fixture()
{
    static Reply500 f;
    return f;
}

void BM_ApplyReadback500(benchmark::State& state)
{
    Reply500& f = Fixture();
    qint32 n = 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(f.binding.ApplyReadback(++n, f.payload)); // newer each time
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
