// The history store and its writer: schema and round trip, values stored as they are,
// batches sharing one list of series, the per-column query against a brute-force one, retention and size pruning, a corrupt file, a folder that cannot be
// written, a full disk, two processes on one file, kill -9 while recording.

#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"

#include "common/TestFiles.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <csignal>
#include <cstdio>
#include <map>

namespace {

THistorySeriesKey Key(const QString& var, quint8 kind = 2, const QString& app = QStringLiteral("Demo"))
{
    return {app, QStringLiteral("0004A3112233"), var, kind, QString()};
}

// n samples of one series at t0, t0 + step, ... with values from f(i).
THistoryBatch Ramp(const THistorySeriesKey& key, qint64 t0, qint64 step, int n,
                   const std::function<double(int)>& f)
{
    THistoryBatch b;
    const int s = b.seriesIndex(key);
    for (int i = 0; i < n; ++i) b.Samples.push_back({s, t0 + i * step, f(i), {}, false});
    return b;
}

qint64 CountRows(THistoryStore& store, const QString& table)
{
    QSqlQuery q(store.database());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM %1").arg(table)) || !q.next()) return -1;
    return q.value(0).toLongLong();
}

// Child processes (two writers on one file, kill -9) are this program started again.
int ChildMain(const QString& mode, const QString& file, const QString& tag)
{
    THistoryWriterOptions o;
    o.File = file;
    o.FirstPruneMs = 3600 * 1000;
    THistoryWriter writer(o);
    writer.start();
    const THistorySeriesKey key = Key(tag);
    if (mode == QLatin1String("burst")) {
        // 200 replies of 50 samples as fast as they come, racing the other process.
        for (int i = 0; i < 200; ++i) {
            THistoryBatch b;
            const int s = b.seriesIndex(key);
            for (int j = 0; j < 50; ++j) b.Samples.push_back({s, qint64(i) * 50 + j, double(i), {}, false});
            writer.submit(std::move(b));
        }
        const bool flushed = writer.flush(60000);
        std::printf("stored %lld dropped %lld state %s\n", (long long)writer.storedRows(),
                    (long long)writer.droppedRows(), qPrintable(writer.stateText()));
        return flushed && writer.droppedRows() == 0 ? 0 : 1;
    }
    // "steady": one reply every 20 ms, value = its number, until killed.
    std::printf("ready\n");
    std::fflush(stdout);
    for (int i = 0;; ++i) {
        THistoryBatch b;
        b.Samples.push_back({b.seriesIndex(key), QDateTime::currentMSecsSinceEpoch(), double(i), {}, false});
        writer.submit(std::move(b));
        QThread::msleep(20);
    }
}

} // namespace

class TestHistoryStore : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(FDir.isValid()); }

    void roundTrip()
    {
        THistoryStore store;
        QVERIFY2(store.openFile(path(QStringLiteral("rt.sqlite"))), qPrintable(store.errorText()));
        THistoryBatch b;
        const int gauge = b.seriesIndex(Key(QStringLiteral("W7"), 6));
        const int text = b.seriesIndex(Key(QStringLiteral("S2"), 5));
        const int app = b.seriesIndex(Key(QString(), 0));
        b.Samples.push_back({gauge, 1000, 1.5, {}, false});
        b.Samples.push_back({gauge, 2000, 2.5, {}, false});
        b.Samples.push_back({gauge, 2000, 3.5, {}, false}); // same ms: the later value holds
        b.Samples.push_back({text, 1500, 0, QStringLiteral("a, \"b\"\nc"), true});
        b.Events.push_back({app, 1200, heWriteSent, 7, QStringLiteral("U3=1")});
        b.Events.push_back({app, 1300, heWriteAnswered, 7, {}});
        QVERIFY2(store.append(b), qPrintable(store.errorText()));
        // A second batch with the same series finds them again, no new rows in series.
        QVERIFY(store.append(Ramp(Key(QStringLiteral("W7"), 6), 3000, 10, 3, [](int i) { return i; })));

        const auto series = store.series(QStringLiteral("Demo"));
        QCOMPARE(series.size(), 3);
        QCOMPARE(series[0].Key, Key(QStringLiteral("W7"), 6));
        QCOMPARE(CountRows(store, QStringLiteral("sample")), 6);

        std::vector<std::pair<qint64, QString>> rows;
        QVERIFY(store.forEachSample({series[0].Id, series[1].Id}, 0, 10000, [&](qint64 s, const THistoryStore::TPoint& p) {
            rows.emplace_back(p.T, p.IsText ? QStringLiteral("%1:%2").arg(s).arg(p.Text)
                                            : QStringLiteral("%1:%2").arg(s).arg(p.Number));
            return true;
        }));
        const QString g = QString::number(series[0].Id), t = QString::number(series[1].Id);
        const std::vector<std::pair<qint64, QString>> want{
            {1000, g + QStringLiteral(":1.5")}, {1500, t + QStringLiteral(":a, \"b\"\nc")},
            {2000, g + QStringLiteral(":3.5")}, {3000, g + QStringLiteral(":0")},
            {3010, g + QStringLiteral(":1")},   {3020, g + QStringLiteral(":2")}};
        QCOMPARE(rows, want);

        const auto events = store.events({series[2].Id}, 0, 10000);
        QCOMPARE(events.size(), size_t(2));
        QCOMPARE(events[0].Type, quint8(heWriteSent));
        QCOMPARE(events[0].Msg, 7);
        QCOMPARE(events[0].Text, QStringLiteral("U3=1"));
        QCOMPARE(events[1].Type, quint8(heWriteAnswered));
        const auto before = store.lastBefore(series[0].Id, 3000);
        QVERIFY(before);
        QCOMPARE(before->T, 2000);
        QCOMPARE(before->Number, 3.5);
        QCOMPARE(store.timeSpan({series[0].Id}), std::make_optional(std::make_pair(qint64(1000), qint64(3020))));
    }

    // Each kind of value lands in the columns readers expect: a number in v, a text in s,
    // a text that is null as nothing at all (bound through SQLite's own calls where it can).
    void valuesAreStoredAsTheyAre_data()
    {
        QTest::addColumn<bool>("isText");
        QTest::addColumn<double>("number");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("v");
        QTest::addColumn<QString>("s");
        QTest::newRow("number") << false << 2.5 << QString() << "real:2.5" << "null:";
        QTest::newRow("negative huge") << false << -1e300 << QString() << "real:-1e+300" << "null:";
        QTest::newRow("not a number") << false << std::nan("") << QString() << "null:" << "null:";
        QTest::newRow("text") << true << 0.0 << "PUMPHOUSE up 3 s" << "null:" << "text:PUMPHOUSE up 3 s";
        QTest::newRow("empty text") << true << 0.0 << "" << "null:" << "text:";
        QTest::newRow("null text") << true << 0.0 << QString() << "null:" << "null:";
        QTest::newRow("beyond Latin-1") << true << 0.0 << QString::fromUtf8("Grüße ✓ 𝄞") << "null:"
                                        << QString::fromUtf8("text:Grüße ✓ 𝄞");
        QTest::newRow("graph series") << true << 0.0 << QString(128, QChar(0xe4)) << "null:"
                                      << QStringLiteral("text:") + QString(128, QChar(0xe4));
    }
    void valuesAreStoredAsTheyAre()
    {
        QFETCH(bool, isText);
        QFETCH(double, number);
        QFETCH(QString, text);
        THistoryStore store;
        QVERIFY(store.openFile(path(QStringLiteral("values.sqlite"))));
        THistoryBatch b;
        const int s = b.seriesIndex(Key(QStringLiteral("S1"), 5));
        b.Samples.push_back({s, 1000, number, text, isText});
        QVERIFY2(store.append(b), qPrintable(store.errorText()));
#ifdef Q_OS_LINUX
        // Here the driver runs on the system's SQLite, whose calls the store takes from it.
        QVERIFY(store.bindsNatively());
#endif
        QSqlQuery q(store.database());
        QVERIFY(q.exec(QStringLiteral("SELECT typeof(v), v, typeof(s), s FROM sample")) && q.next());
        const auto cell = [&](int type, int value) {
            const QString t = q.value(type).toString();
            if (t == QLatin1String("real")) return t + QLatin1Char(':') + QString::number(q.value(value).toDouble());
            return t + QLatin1Char(':') + q.value(value).toString();
        };
        QTEST(cell(0, 1), "v");
        QTEST(cell(2, 3), "s");
        QVERIFY(!q.next());
    }

    // The recorder hands every batch one shared list of all its series: only the series that
    // rows use are added, ids are found again in later batches, and gathered batches keep
    // each row on its own series, also mixed with batches of their own list.
    void sharedSeriesList()
    {
        const QList<THistorySeriesKey> all{Key(QStringLiteral("W1"), 6), Key(QStringLiteral("U2"), 1),
                                           Key(QStringLiteral("S3"), 5), Key(QString(), 0)};
        auto batch = [&](qint64 t, int series, double v) {
            THistoryBatch b;
            b.Series = all;
            b.Samples.push_back({series, t, v, {}, false});
            return b;
        };
        THistoryStore store;
        QVERIFY(store.openFile(path(QStringLiteral("shared.sqlite"))));
        THistoryBatch first = batch(1000, 0, 1);
        first.Events.push_back({3, 1000, hePlayStarted, 0, {}});
        QVERIFY(store.append(first));
        QVERIFY(store.append(batch(1400, 0, 2)));
        // Gathered by the writer: one shared list, then one of its own with other series.
        THistoryBatch gathered = batch(1800, 2, 3);
        AppendHistoryBatch(gathered, batch(1800, 0, 4));
        THistoryBatch own;
        own.seriesIndex(Key(QStringLiteral("X9"), 6));
        own.Samples.push_back({own.seriesIndex(Key(QStringLiteral("S3"), 5)), 2200, 5, {}, false});
        AppendHistoryBatch(gathered, own);
        AppendHistoryBatch(gathered, batch(2600, 0, 6));
        QVERIFY(store.append(gathered));

        QStringList rows;
        QSqlQuery q(store.database());
        QVERIFY(q.exec(QStringLiteral("SELECT var, t, v FROM sample JOIN series ON series.id = sample.series "
                                      "ORDER BY t, var")));
        while (q.next()) rows << QStringLiteral("%1@%2=%3").arg(q.value(0).toString()).arg(q.value(1).toLongLong()).arg(q.value(2).toDouble());
        QCOMPARE(rows, (QStringList{"W1@1000=1", "W1@1400=2", "S3@1800=3", "W1@1800=4", "S3@2200=5", "W1@2600=6"}));
        // U2 and X9 never had a row: no series for them.
        QStringList vars;
        for (const auto& info : store.series()) vars << info.Key.Var;
        QCOMPARE(vars, (QStringList{"W1", "", "S3"}));
        QCOMPARE(store.events({store.series()[1].Id}, 0, 5000).size(), size_t(1));
    }

    void columnsMatchBruteForce_data()
    {
        QTest::addColumn<qint64>("t0");
        QTest::addColumn<qint64>("t1");
        QTest::addColumn<int>("n");
        // Data: one sample every 7 ms from 0 to 70 000 ms, values a noisy wave.
        QTest::newRow("whole, 100 columns") << qint64(0) << qint64(70000) << 100;
        QTest::newRow("more columns than samples") << qint64(1000) << qint64(1100) << 500;
        QTest::newRow("one column") << qint64(0) << qint64(70000) << 1;
        QTest::newRow("span not a multiple of n") << qint64(13) << qint64(60013 + 17) << 977;
        QTest::newRow("starts before the data") << qint64(-50000) << qint64(20000) << 640;
        QTest::newRow("ends after the data") << qint64(65000) << qint64(200000) << 333;
        QTest::newRow("no data in range") << qint64(100000) << qint64(200000) << 50;
        QTest::newRow("one ms wide") << qint64(700) << qint64(701) << 10;
        QTest::newRow("wide screen") << qint64(0) << qint64(70000) << 3840;
    }
    void columnsMatchBruteForce()
    {
        QFETCH(qint64, t0);
        QFETCH(qint64, t1);
        QFETCH(int, n);
        THistoryStore store;
        QVERIFY(store.openFile(path(QStringLiteral("cols.sqlite"))));
        QRandomGenerator rng(42);
        std::vector<std::pair<qint64, double>> raw;
        THistoryBatch b = Ramp(Key(QStringLiteral("U1")), 0, 7, 10001, [&](int i) {
            const double v = std::sin(i / 50.0) * 100 + rng.bounded(20);
            raw.emplace_back(qint64(i) * 7, v);
            return v;
        });
        // Another series in between must not leak into the first one's columns.
        AppendHistoryBatch(b, Ramp(Key(QStringLiteral("U2")), 3, 7, 10001, [](int) { return 1e9; }));
        QVERIFY(store.append(b));
        const qint64 id = store.series().constFirst().Id;

        std::map<int, THistoryStore::TColumn> brute;
        for (const auto& [t, v] : raw) {
            if (t < t0 || t >= t1) continue;
            const int c = int((t - t0) * n / (t1 - t0));
            auto [it, fresh] = brute.try_emplace(c, THistoryStore::TColumn{c, v, v, 0, t, t});
            auto& col = it->second;
            col.Min = std::min(col.Min, v);
            col.Max = std::max(col.Max, v);
            col.FirstT = std::min(col.FirstT, t);
            col.LastT = std::max(col.LastT, t);
            ++col.Count;
            (void)fresh;
        }
        const auto got = store.columns(id, t0, t1, n);
        QCOMPARE(got.size(), brute.size());
        size_t i = 0;
        for (const auto& [c, want] : brute) {
            QCOMPARE(got[i].Col, want.Col);
            QVERIFY2(got[i] == want, qPrintable(QStringLiteral("column %1").arg(c)));
            QVERIFY(got[i].Col >= 0 && got[i].Col < n);
            ++i;
        }
    }

    void retentionByAge()
    {
        THistoryStore store;
        QVERIFY(store.openFile(path(QStringLiteral("age.sqlite"))));
        const qint64 day = 24 * 3600 * 1000LL;
        const qint64 now = 100 * day;
        // One sample an hour for 40 days, and one event a day.
        THistoryBatch b = Ramp(Key(QStringLiteral("U1")), now - 40 * day, 3600 * 1000, 40 * 24, [](int i) { return i; });
        for (int d = 0; d < 40; ++d) b.Events.push_back({0, now - (40 - d) * day, hePlayStarted, 0, {}});
        QVERIFY(store.append(b));
        const qint64 cutoff = now - 30 * day;
        // In slices: each call removes at most one slice; repeat until nothing is older.
        int calls = 0;
        qint64 removed = 0;
        for (qint64 n; (n = store.pruneOlderThan(cutoff, 12 * 3600 * 1000LL)) > 0; ++calls) removed += n;
        QVERIFY(calls >= 20); // ten days in half-day slices
        QCOMPARE(removed, qint64(10 * 24 + 10));
        QCOMPARE(CountRows(store, QStringLiteral("sample")), qint64(30 * 24));
        QCOMPARE(store.timeSpan({store.series().constFirst().Id})->first, cutoff);
        QCOMPARE(CountRows(store, QStringLiteral("event")), qint64(30));
    }

    void retentionBySize()
    {
        THistoryStore store;
        const QString file = path(QStringLiteral("size.sqlite"));
        QVERIFY(store.openFile(file));
        for (int k = 0; k < 10; ++k)
            QVERIFY(store.append(Ramp(Key(QStringLiteral("U%1").arg(k)), 0, 100, 20000, [](int i) { return i * 0.37; })));
        const qint64 before = store.usedBytes();
        QVERIFY(before > 4 * 1024 * 1024);
        const qint64 limit = before / 3;
        QVERIFY(store.pruneToSize(limit) > 0);
        QVERIFY2(store.usedBytes() <= limit, qPrintable(QStringLiteral("%1 > %2").arg(store.usedBytes()).arg(limit)));
        // The newest stayed, the oldest went, and the file itself shrank.
        const auto span = store.timeSpan({store.series().constFirst().Id});
        QVERIFY(span);
        QCOMPARE(span->second, qint64(19999 * 100));
        QVERIFY(span->first > 0);
        QVERIFY(QFileInfo(file).size() < before);
    }

    void writerPrunesInTheBackground()
    {
        const qint64 day = 24 * 3600 * 1000LL;
        THistoryWriterOptions o;
        o.File = path(QStringLiteral("bg.sqlite"));
        o.RetentionDays = 30;
        o.Clock = [day] { return 100 * day; };
        THistoryWriter writer(o);
        writer.start();
        writer.submit(Ramp(Key(QStringLiteral("U1")), 60 * day, day, 40, [](int i) { return i; }));
        QVERIFY(writer.flush(10000));
        writer.pruneNow();
        THistoryStore reader;
        QVERIFY(reader.openFile(o.File, true));
        // Days 60 to 99 were recorded; days 70 to 99 are within thirty days of day 100.
        QTRY_COMPARE(CountRows(reader, QStringLiteral("sample")), qint64(30));
    }

    // Replies that come close together are written as one transaction; whoever waits for
    // them (flush, stop) does not wait for the gathering.
    void writerGathersBatchesAndFlushesAtOnce()
    {
        THistoryWriterOptions o;
        o.File = path(QStringLiteral("gather.sqlite"));
        o.FirstPruneMs = 3600 * 1000;
        o.GatherMs = 1500;
        {
            THistoryWriter writer(o);
            writer.start();
            QSet<qint64> seen{writer.storedRows()};
            const auto watch = [&](int ms) {
                QElapsedTimer t;
                t.start();
                do {
                    seen.insert(writer.storedRows());
                    QThread::msleep(2);
                } while (t.elapsed() < ms && writer.storedRows() < 100);
            };
            // Five replies 40 ms apart, well within one gathering.
            for (int i = 0; i < 5; ++i) {
                writer.submit(Ramp(Key(QStringLiteral("U1")), 1000 * i, 10, 20, [](int k) { return k; }));
                watch(40);
            }
            watch(20000);
            seen.insert(writer.storedRows());
            // Nothing was stored batch by batch: the five went in together.
            QCOMPARE(seen, (QSet<qint64>{0, 100}));
        }
        o.GatherMs = 600000;
        THistoryWriter slow(o);
        slow.start();
        slow.submit(Ramp(Key(QStringLiteral("U2")), 0, 10, 7, [](int k) { return k; }));
        QVERIFY(slow.flush(20000));
        QCOMPARE(slow.storedRows(), qint64(7));
        slow.submit(Ramp(Key(QStringLiteral("U2")), 100, 10, 3, [](int k) { return k; }));
        slow.stop();
        THistoryStore reader;
        QVERIFY(reader.openFile(o.File, true));
        QCOMPARE(CountRows(reader, QStringLiteral("sample")), qint64(110));
    }

    void corruptFileIsSetAside_data()
    {
        QTest::addColumn<bool>("garbageHeader");
        QTest::newRow("not a database") << true;
        QTest::newRow("damaged pages") << false;
    }
    void corruptFileIsSetAside()
    {
        QFETCH(bool, garbageHeader);
        const QString folder = path(QStringLiteral("corrupt"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = folder + QStringLiteral("/PanelforgeHistory.sqlite");
        if (garbageHeader) {
            writeBytes(file, QByteArray(8192, 'x'));
        } else {
            {
                THistoryStore s;
                QVERIFY(s.openFile(file));
                QVERIFY(s.append(Ramp(Key(QStringLiteral("U1")), 0, 10, 50000, [](int i) { return i; })));
                QSqlQuery(s.database()).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            }
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite));
            QVERIFY(f.size() > 64 * 1024);
            // Scribble over the pages after the first: the header still reads.
            f.seek(4096 * 3);
            f.write(QByteArray(4096 * 8, char(0x5a)));
        }
        const QByteArray damaged = fileBytes(file);

        THistoryWriterOptions o;
        o.File = file;
        THistoryWriter writer(o);
        QSignalSpy setAside(&writer, &THistoryWriter::fileSetAside);
        writer.start();
        writer.submit(Ramp(Key(QStringLiteral("U2")), 1000, 10, 10, [](int i) { return i; }));
        QVERIFY(writer.flush(10000));
        QCOMPARE(setAside.size(), 1);
        const QString aside = setAside.at(0).at(1).toString();
        QCOMPARE(QFileInfo(aside).fileName(),
                 QStringLiteral("PanelforgeHistory-corrupt-%1.sqlite").arg(QDate::currentDate().toString(Qt::ISODate)));
        QCOMPARE(fileBytes(aside), damaged); // kept as it was, for whoever wants to look
        writer.stop();
        THistoryStore fresh;
        QVERIFY(fresh.openFile(file, true));
        QCOMPARE(CountRows(fresh, QStringLiteral("sample")), qint64(10));
    }

    // A folder that cannot be written pauses recording; samples wait (bounded, oldest out,
    // counted) and are stored once the folder is there.
    void unwritableFolderPausesAndResumes()
    {
        const QString folder = path(QStringLiteral("data"));
        writeBytes(folder, "not a folder"); // refuses even root, unlike permissions
        THistoryWriterOptions o;
        o.File = folder + QStringLiteral("/PanelforgeHistory.sqlite");
        o.MaxQueuedRows = 100;
        o.RetryMs = 100;
        THistoryWriter writer(o);
        QSignalSpy states(&writer, &THistoryWriter::stateChanged);
        writer.start();
        for (int i = 0; i < 30; ++i)
            writer.submit(Ramp(Key(QStringLiteral("U1")), i * 10, 1, 10, [i](int) { return i; }));
        QTRY_COMPARE(writer.state(), THistoryWriter::Paused);
        QVERIFY2(writer.stateText().startsWith(QStringLiteral("History paused")), qPrintable(writer.stateText()));
        QCOMPARE(writer.droppedRows(), 200);
        QCOMPARE(writer.queuedRows(), 100);

        QVERIFY(QFile::remove(folder));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(writer.flush(10000));
        QCOMPARE(writer.state(), THistoryWriter::Recording);
        writer.stop();
        THistoryStore r;
        QVERIFY(r.openFile(o.File, true));
        // The ten newest replies (values 20..29) are there.
        QSqlQuery q(r.database());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), min(v), max(v) FROM sample")) && q.next());
        QCOMPARE(q.value(0).toInt(), 100);
        QCOMPARE(q.value(1).toInt(), 20);
        QCOMPARE(q.value(2).toInt(), 29);
    }

    void fullDiskIsReported()
    {
        THistoryStore store;
        QVERIFY(store.openFile(path(QStringLiteral("full.sqlite"))));
        QVERIFY(store.append(Ramp(Key(QStringLiteral("U1")), 0, 1, 10, [](int i) { return i; })));
        // SQLite's own page limit answers exactly as a full disk does (SQLITE_FULL).
        QSqlQuery q(store.database());
        QVERIFY(q.exec(QStringLiteral("PRAGMA page_count")) && q.next());
        QVERIFY(QSqlQuery(store.database()).exec(QStringLiteral("PRAGMA max_page_count = %1").arg(q.value(0).toInt())));
        QVERIFY(!store.append(Ramp(Key(QStringLiteral("U1")), 100, 1, 20000, [](int i) { return i; })));
        QCOMPARE(store.failure(), THistoryFailure::Full);
        QCOMPARE(CountRows(store, QStringLiteral("sample")), qint64(10)); // nothing half-written
    }

    void twoProcessesOnOneFile()
    {
        const QString file = path(QStringLiteral("shared.sqlite"));
        QList<QProcess*> children;
        for (const char* tag : {"A1", "B2"}) {
            auto* p = new QProcess(this);
            p->setProgram(QCoreApplication::applicationFilePath());
            p->setArguments({QStringLiteral("--child"), QStringLiteral("burst"), file, QLatin1String(tag)});
            p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            children << p;
        }
        for (QProcess* p : children) p->start();
        for (QProcess* p : children) {
            QVERIFY(p->waitForFinished(120000));
            const QByteArray out = p->readAllStandardOutput();
            QVERIFY2(p->exitCode() == 0, out.constData());
            QVERIFY2(!out.contains("locked"), out.constData());
        }
        THistoryStore r;
        QVERIFY(r.openFile(file, true));
        const auto series = r.series();
        QCOMPARE(series.size(), 2);
        for (const auto& s : series) {
            QSqlQuery q(r.database());
            QVERIFY(q.exec(QStringLiteral("SELECT count(*) FROM sample WHERE series = %1").arg(s.Id)) && q.next());
            QCOMPARE(q.value(0).toInt(), 200 * 50);
        }
    }

    void killDuringRecordingLosesAtMostOneSecond()
    {
        const QString file = path(QStringLiteral("killed.sqlite"));
        QProcess p;
        p.setProgram(QCoreApplication::applicationFilePath());
        p.setArguments({QStringLiteral("--child"), QStringLiteral("steady"), file, QStringLiteral("U9")});
        p.start();
        QVERIFY(p.waitForReadyRead(30000));
        QTest::qWait(2500);
        const qint64 killedAt = QDateTime::currentMSecsSinceEpoch();
        ::kill(pid_t(p.processId()), SIGKILL);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);

        THistoryStore r;
        QVERIFY(r.openFile(file, true));
        QSqlQuery q(r.database());
        QVERIFY(q.exec(QStringLiteral("SELECT count(*), min(v), max(v), max(t) FROM sample")) && q.next());
        const int count = q.value(0).toInt();
        // No reply missing before the last one stored, and that one is less than a second old.
        QCOMPARE(q.value(1).toInt(), 0);
        QCOMPARE(q.value(2).toInt(), count - 1);
        QVERIFY2(q.value(3).toLongLong() >= killedAt - 1000,
                 qPrintable(QStringLiteral("last stored %1 ms before the kill").arg(killedAt - q.value(3).toLongLong())));
    }

    void serverAddresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("user");
        QTest::newRow("host and port") << "postgresql://pf:secret@db.site:5433/history" << true << "db.site" << 5433 << "history" << "pf";
        QTest::newRow("default port") << "postgres://db/h" << true << "db" << 5432 << "h" << "";
        QTest::newRow("socket folder") << "postgresql://pf@/history?host=/run/pg" << true << "/run/pg" << 5432 << "history" << "pf";
        QTest::newRow("socket folder and port") << "postgresql://pf@/h?host=/tmp/pg%20x&port=6000" << true << "/tmp/pg x" << 6000 << "h" << "pf";
        QTest::newRow("bad port") << "postgresql://pf@/h?host=/tmp&port=99999" << false << "" << 0 << "" << "";
        QTest::newRow("no database") << "postgresql://db.site/" << false << "" << 0 << "" << "";
        QTest::newRow("other scheme") << "mysql://db/h" << false << "" << 0 << "" << "";
        QTest::newRow("not an address") << "::::" << false << "" << 0 << "" << "";
    }
    void serverAddresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QString error;
        const auto s = ParseHistoryServer(text, &error);
        QCOMPARE(bool(s), ok);
        if (!ok) {
            QVERIFY(!error.isEmpty());
            return;
        }
        QTEST(s->Host, "host");
        QTEST(s->Port, "port");
        QTEST(s->Database, "db");
        QTEST(s->User, "user");
    }

private:
    QString path(const QString& name) const { return FDir.filePath(QString::number(++FCount) + name); }
    QTemporaryDir FDir;
    mutable int FCount = 0;
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 5 && args[1] == QLatin1String("--child")) return ChildMain(args[2], args[3], args[4]);
    TestHistoryStore t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_historystore.moc"
