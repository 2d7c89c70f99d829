// bench_history [record|size|draw|export] FOLDER: see README.md. Prints one line per figure.

#include "app/HistoryChart.h"
#include "app/HistoryCommand.h"
#include "history/HistoryCsv.h"
#include "history/HistoryFrame.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSqlQuery>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <thread>

namespace {

// Adds user and system time of the whole process from getrusage, so work done on any of its
// threads is counted, not just the calling one.
double CpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    // Whole seconds and microseconds are summed separately: user 1 s 500000 µs plus system 0 s
    // 250000 µs gives 1 + 750000 / 1e6 = 1.75.
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Keys differ only in the "W<i>" variable; the first two fields are the same for every series, and
// `kind` is 6 unless given.
THistorySeriesKey Key(int i, quint8 kind = 6)
{
    return {QStringLiteral("Bench"), QStringLiteral("01-00001001"), QStringLiteral("W%1").arg(i), kind, {}};
}

// A slow sine offset per series plus a step of 0 to 6 that moves every 400 ms, rounded to a whole
// number: series 0 at t = 400 gives 128 + 0.667 + 1, which rounds to 130.
double Value(int series, qint64 t) { return std::round(128 + 100 * std::sin(double(t) / 60000.0 + series) + (t / 400 + series) % 7); }

qint64 FileBytes(const QString& file)
{
    // Adds the "-wal" companion file, so bytes not yet checkpointed into the main file are counted
    // too.
    return QFileInfo(file).size() + QFileInfo(file + QStringLiteral("-wal")).size();
}

// 2000 controls at 0.1 s for `seconds`: one reply batch every 100 ms, as the recorder sends.
void Record(const QString& folder, int seconds)
{
    const QString file = QDir(folder).filePath(QStringLiteral("record.sqlite"));
    // Each run starts from an empty store.
    QFile::remove(file);
    THistoryWriterOptions o;
    o.File = file;
    THistoryWriter writer(o);
    writer.start();
    // One list of series shared by every batch, as the recorder hands them in.
    QList<THistorySeriesKey> keys;
    for (int i = 0; i < 2000; ++i) keys.append(Key(i));
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    auto next = std::chrono::steady_clock::now();
    // The clock is in milliseconds and starts at a fixed value, so runs store the same timestamps.
    qint64 t = 1'800'000'000'000;
    // Ten ticks of 2000 samples per second make the 20000 samples/s printed below; the default 20
    // s gives 200 batches and 400000 samples.
    for (int tick = 0; tick < seconds * 10; ++tick) {
        THistoryBatch b;
        // QList is implicitly shared, so each batch refers to the same key data rather than
        // building its own.
        b.Series = keys;
        b.Samples.reserve(2000);
        for (int i = 0; i < 2000; ++i) b.Samples.push_back({i, t, Value(i, t), {}, false});
        writer.submit(std::move(b));
        t += 100;
        next += std::chrono::milliseconds(100);
        // Sleeping to an absolute deadline keeps the time spent building a batch from adding
        // drift; after an overrun the next sleep returns at once and catches up.
        std::this_thread::sleep_until(next);
    }
    // Flushed before the figures are read, so pending writes fall inside the measured span.
    writer.flush(60000);
    const double cpu = CpuSeconds() - cpu0;
    // Wall time includes the paced sleeps, so the share is of one core over real time.
    const double w = wall.elapsed() / 1000.0;
    writer.stop();
    std::printf("record: %d samples/s for %.1f s: %.1f %% of a core (cpu %.2f s), stored %lld, dropped %lld\n",
                20000, w, 100 * cpu / w, cpu, (long long)writer.storedRows(), (long long)writer.droppedRows());
    THistoryStore s;
    s.openFile(file);
    // TRUNCATE moves the WAL into the main file and empties it, so the size reflects the stored
    // data.
    QSqlQuery(s.database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    std::printf("record: file %lld bytes, %.1f bytes per sample\n", (long long)FileBytes(file),
                double(FileBytes(file)) / double(writer.storedRows()));
}

// `hours` of 50 controls at 0.4 s, every reply changing every value (the worst case).
QString Fill(const QString& folder, int hours)
{
    const QString file = QDir(folder).filePath(QStringLiteral("draw-%1h.sqlite").arg(hours));
    // An existing file is reused, so the slow fill runs once per hour count in a folder and then
    // prints nothing.
    if (QFileInfo::exists(file)) return file;
    THistoryStore s;
    s.openFile(file);
    const qint64 end = 1'800'000'000'000;
    // For 24 hours, start is end minus 86,400,000 ms.
    const qint64 start = end - qint64(hours) * 3600 * 1000;
    QElapsedTimer w;
    w.start();
    qint64 rows = 0;
    // Each chunk covers 400 s, 1000 timestamps times 50 series, giving 50000 samples per batch; 24
    // hours gives 216 batches and 10.8M rows.
    for (qint64 t0 = start; t0 < end; t0 += 400 * 1000) {
        THistoryBatch b;
        // All fifty keys are registered before any sample, in the order of i, which the samples
        // then refer to by index.
        for (int i = 0; i < 50; ++i) b.seriesIndex(Key(i));
        // std::min would clip a partial last chunk, but a whole hour is exactly nine 400 s chunks,
        // so it never does.
        for (qint64 t = t0; t < std::min(end, t0 + 400 * 1000); t += 400)
            for (int i = 0; i < 50; ++i) b.Samples.push_back({i, t, Value(i, t), {}, false});
        rows += qsizetype(b.Samples.size());
        s.append(b);
    }
    QSqlQuery(s.database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    std::printf("fill: %d h of 50 controls at 0.4 s: %lld rows in %.1f s, %.1f bytes per sample\n", hours,
                (long long)rows, w.elapsed() / 1000.0, double(FileBytes(file)) / double(rows));
    return file;
}

void Draw(const QString& folder, int hours)
{
    const QString file = Fill(folder, hours);
    THistoryStore s;
    s.openFile(file, true);
    std::vector<THistoryChoice> chosen;
    // Every series in the store is drawn.
    for (const auto& info : s.series()) chosen.push_back({info.Id, info.Key.Var, info.Key.Kind});
    const qint64 end = 1'800'000'000'000;
    THistoryChart chart;
    // 24 pixels of height per series.
    chart.resize(1200, 50 * 24);
    QImage image(chart.size(), QImage::Format_ARGB32_Premultiplied);
    // Three runs: the first pays for cold caches, and the later ones show the warm cost.
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer w;
        w.start();
        // The whole span ending at `end` is asked for at the chart's plot width, the columns in
        // the printed line.
        THistoryFrame f = LoadHistoryFrame(s, chosen, {}, end - qint64(hours) * 3600 * 1000, end, chart.plotWidth());
        const double query = w.nsecsElapsed() / 1e6;
        const double cpu0 = CpuSeconds();
        chart.setFrame(std::move(f));
        // Rendered into an offscreen image, so no window is shown; the second figure is cumulative
        // because the timer is not restarted.
        chart.render(&image);
        std::printf("draw: %d h of 50 controls at 0.4 s, %d columns: query %.1f ms, query + paint %.1f ms\n", hours,
                    chart.plotWidth(), query, w.nsecsElapsed() / 1e6);
    }
}

void Export(const QString& folder)
{
    // 1M rows: 20 controls, 50 000 changes each.
    const QString data = QDir(folder).filePath(QStringLiteral("export-home/.local/share/Kestrune"));
    QDir().mkpath(data);
    const QString file = HistoryFilePath(data);
    // Like Fill, the store is built once and reused.
    if (!QFileInfo::exists(file)) {
        THistoryStore s;
        s.openFile(file);
        THistoryBatch b;
        for (int i = 0; i < 20; ++i) b.seriesIndex({QStringLiteral("Bench"), QStringLiteral("u"), QStringLiteral("W%1").arg(i), 6, {}});
        for (int k = 0; k < 50000; ++k)
            for (int i = 0; i < 20; ++i) b.Samples.push_back({i, 1'700'000'000'000 + qint64(k) * 400 + i, double(k + i), {}, false});
        s.append(b);
    }
    const QString out = QDir(folder).filePath(QStringLiteral("export.csv"));
    FILE* f = std::fopen(qPrintable(out), "wb");
    QElapsedTimer w;
    w.start();
    const double cpu0 = CpuSeconds();
    // Runs the command handler as "panelforge --history Bench" would, writing the CSV to `f` and
    // messages to stderr.
    const int status = RunHistoryCommand({QStringLiteral("panelforge"), QStringLiteral("--history"), QStringLiteral("Bench")}, data, f, stderr);
    std::fclose(f);
    const double ms = w.nsecsElapsed() / 1e6;
    const double cpuMs = (CpuSeconds() - cpu0) * 1000;
    QFile csv(out);
    csv.open(QIODevice::ReadOnly);
    const QByteArray bytes = csv.readAll();
    const QString raw = QDir(folder).filePath(QStringLiteral("raw.csv"));
    // Writing the same bytes straight to a file gives the pure I/O baseline for the export.
    w.restart();
    const double rawCpu0 = CpuSeconds();
    FILE* r = std::fopen(qPrintable(raw), "wb");
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), r);
    std::fclose(r);
    const double rawMs = w.nsecsElapsed() / 1e6;
    const double rawCpuMs = (CpuSeconds() - rawCpu0) * 1000;
    std::printf("export: --history of %lld rows (%lld bytes, status %d): %.0f ms wall, %.0f ms cpu; "
                "the same bytes written raw %.1f ms wall, %.1f ms cpu\n",
                (long long)bytes.count('\n') - 1, (long long)bytes.size(), status, ms, cpuMs, rawMs, rawCpuMs);
}

} // namespace

int main(int argc, char** argv)
{
    // The chart is drawn as a widget, which needs QApplication rather than QCoreApplication.
    QApplication app(argc, argv);
    const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("all");
    const QString folder = argc > 2 ? QString::fromLocal8Bit(argv[2]) : QDir::tempPath() + QStringLiteral("/pf-bench-history");
    QDir().mkpath(folder);
    // A non-number gives 0 hours, so start equals end and the fill stores nothing.
    const int hours = argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 24;
    // Recording always runs for 20 s; an unknown mode runs nothing and still returns 0.
    if (what == QLatin1String("record") || what == QLatin1String("all")) Record(folder, 20);
    if (what == QLatin1String("draw") || what == QLatin1String("all")) Draw(folder, hours);
    if (what == QLatin1String("export") || what == QLatin1String("all")) Export(folder);
    return 0;
}
