// The site database for real: a PostgreSQL server of the test's own (Unix socket only), two
// stations writing to it at once, and the server stopped in the middle of recording and
// started again: the samples wait in memory (bounded, counted) and nothing within the bound
// is lost; the writer says it is buffering while the server is away.

#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"

#include "PgServer.h"

#include <QSignalSpy>
#include <QSqlQuery>
#include <QTest>

namespace {

THistoryBatch Reply(const QString& station, const QString& var, qint64 t, double v)
{
    THistoryBatch b;
    b.Samples.push_back({b.seriesIndex({QStringLiteral("Demo"), QStringLiteral("01-00001001"), var, 6, station}), t, v, {}, false});
    return b;
}

qint64 Count(THistoryStore& s, const QString& where)
{
    QSqlQuery q(s.database());
    if (!q.exec(QStringLiteral("SELECT count(*) FROM sample JOIN series ON series.id = sample.series WHERE ") + where)
        || !q.next())
        return -1;
    return q.value(0).toLongLong();
}

} // namespace

class TestHistoryPostgres : public QObject
{
    Q_OBJECT

    TPgServer FServer;
    THistoryServer FAddress;

private slots:
    void initTestCase()
    {
        const QString why = FServer.start();
        if (!why.isEmpty()) QSKIP(qPrintable(QStringLiteral("no PostgreSQL server for the test: ") + why));
        QString error;
        const auto address = ParseHistoryServer(FServer.address(), &error);
        QVERIFY2(address, qPrintable(error));
        FAddress = *address;
    }

    void twoStationsWriteAtOnce()
    {
        THistoryWriterOptions o;
        o.Server = FAddress;
        THistoryWriter north(o), south(o);
        north.start();
        south.start();
        for (int i = 0; i < 300; ++i) {
            north.submit(Reply(QStringLiteral("north"), QStringLiteral("W1"), 1000 + i, i));
            south.submit(Reply(QStringLiteral("south"), QStringLiteral("W1"), 1000 + i, -i));
        }
        QVERIFY(north.flush(30000));
        QVERIFY(south.flush(30000));
        QCOMPARE(north.droppedRows() + south.droppedRows(), 0);

        THistoryStore r;
        QVERIFY2(r.openServer(FAddress, true), qPrintable(r.errorText()));
        QCOMPARE(Count(r, QStringLiteral("station = 'north' AND v >= 0")), 300);
        QCOMPARE(Count(r, QStringLiteral("station = 'south' AND v <= 0")), 300);
        // The same series of one unit, one per station: the view lists both.
        QStringList stations;
        for (const auto& s : r.series(QStringLiteral("Demo"))) stations << s.Key.Station;
        stations.sort();
        QCOMPARE(stations, (QStringList{"north", "south"}));
        // The per-column query runs on the server as on the file.
        const auto cols = r.columns(r.series(QStringLiteral("Demo")).constFirst().Id, 1000, 1300, 3);
        QCOMPARE(cols.size(), size_t(3));
        QCOMPARE(cols[1].Count, 100);
    }

    void serverStoppedAndStartedAgain()
    {
        THistoryWriterOptions o;
        o.Server = FAddress;
        o.RetryMs = 200;
        THistoryWriter writer(o);
        QSignalSpy states(&writer, &THistoryWriter::stateChanged);
        writer.start();
        int sent = 0;
        auto send = [&](int n) {
            for (int i = 0; i < n; ++i, ++sent) writer.submit(Reply(QStringLiteral("east"), QStringLiteral("W2"), 5000 + sent, sent));
        };
        send(50);
        QVERIFY(writer.flush(30000));

        FServer.stop();
        send(50); // the writer finds the server gone with these
        QTRY_COMPARE_WITH_TIMEOUT(writer.state(), THistoryWriter::Buffering, 15000);
        QVERIFY2(writer.stateText().startsWith(QStringLiteral("History database not reachable")),
                 qPrintable(writer.stateText()));
        send(100); // while it is away
        QVERIFY(writer.queuedRows() >= 100);
        QCOMPARE(writer.droppedRows(), 0);

        QCOMPARE(FServer.resume(), QString());
        QVERIFY(writer.flush(30000));
        QCOMPARE(writer.state(), THistoryWriter::Recording);
        QCOMPARE(writer.droppedRows(), 0);

        THistoryStore r;
        QVERIFY(r.openServer(FAddress, true));
        QCOMPARE(Count(r, QStringLiteral("station = 'east'")), qint64(sent));
        bool sawBuffering = false;
        for (const auto& s : states) sawBuffering |= s.at(0).toInt() == THistoryWriter::Buffering;
        QVERIFY(sawBuffering);
    }

    // Beyond the bound the oldest go first, counted; the newest are all kept.
    void bufferIsBounded()
    {
        THistoryWriterOptions o;
        o.Server = FAddress;
        o.RetryMs = 200;
        o.MaxQueuedRows = 40;
        THistoryWriter writer(o);
        writer.start();
        writer.submit(Reply(QStringLiteral("west"), QStringLiteral("W3"), 1, 1));
        QVERIFY(writer.flush(30000));
        FServer.stop();
        for (int i = 0; i < 100; ++i) writer.submit(Reply(QStringLiteral("west"), QStringLiteral("W3"), 100 + i, i));
        QTRY_COMPARE_WITH_TIMEOUT(writer.state(), THistoryWriter::Buffering, 15000);
        QCOMPARE(writer.droppedRows(), 60);
        QCOMPARE(FServer.resume(), QString());
        QVERIFY(writer.flush(30000));
        THistoryStore r;
        QVERIFY(r.openServer(FAddress, true));
        QCOMPARE(Count(r, QStringLiteral("station = 'west' AND t >= 160")), 40);
        QCOMPARE(Count(r, QStringLiteral("station = 'west' AND t >= 100 AND t < 160")), 0);
    }
};

QTEST_GUILESS_MAIN(TestHistoryPostgres)
#include "tst_historypostgres.moc"
