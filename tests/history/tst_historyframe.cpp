// What the History drawer draws for a range: gaps from the link and play events (also one
// open at either edge), writes with whether the unit answered them, the value entering from
// the left edge, and the value range of numbers and switches.

#include "history/HistoryFrame.h"

#include "core/DesignModel.h"

#include <QTemporaryDir>
#include <QTest>

using TGaps = std::vector<std::pair<qint64, qint64>>;
Q_DECLARE_METATYPE(TGaps)

class TestHistoryFrame : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    THistoryStore FStore;
    qint64 FApp = 0, FGauge = 0, FPump = 0;

private slots:
    void initTestCase()
    {
        QVERIFY(FStore.openFile(FDir.filePath(QStringLiteral("h.sqlite"))));
        THistoryBatch b;
        const int app = b.seriesIndex({QStringLiteral("A"), QStringLiteral("u"), QString(), 0, {}});
        const int gauge = b.seriesIndex({QStringLiteral("A"), QStringLiteral("u"), QStringLiteral("W1"), otLinearGauge, {}});
        const int pump = b.seriesIndex({QStringLiteral("A"), QStringLiteral("u"), QStringLiteral("U2"), otButton, {}});
        b.Events.push_back({app, 0, hePlayStarted, 0, {}});
        b.Events.push_back({app, 1000, heLinkLost, 0, {}});
        b.Events.push_back({app, 2000, heLinkRegained, 0, {}});
        b.Events.push_back({app, 3000, hePlayStopped, 0, {}});
        b.Events.push_back({app, 4000, hePlayStarted, 0, {}});
        b.Events.push_back({app, 5000, heLinkLost, 0, {}});
        for (int t = 0; t < 1000; t += 100) b.Samples.push_back({gauge, t, double(t) / 10, {}, false});
        b.Samples.push_back({pump, 100, 0, {}, false});
        b.Samples.push_back({pump, 600, 1, {}, false});
        b.Events.push_back({pump, 500, heWriteSent, 7, QStringLiteral("1")});
        b.Events.push_back({pump, 600, heWriteAnswered, 7, {}});
        b.Events.push_back({pump, 900, heWriteSent, 8, QStringLiteral("0")}); // never answered
        b.Events.push_back({pump, 950, heWriteSent, 0, QStringLiteral("0")}); // refused by the link
        QVERIFY(FStore.append(b));
        for (const auto& s : FStore.series()) {
            if (s.Key.Var.isEmpty()) FApp = s.Id;
            if (s.Key.Var == QLatin1String("W1")) FGauge = s.Id;
            if (s.Key.Var == QLatin1String("U2")) FPump = s.Id;
        }
    }

    void gaps_data()
    {
        QTest::addColumn<qint64>("t0");
        QTest::addColumn<qint64>("t1");
        QTest::addColumn<TGaps>("gaps");
        QTest::newRow("everything") << qint64(0) << qint64(6000) << TGaps{{1000, 2000}, {3000, 4000}, {5000, 6000}};
        QTest::newRow("starts inside a loss") << qint64(1500) << qint64(2500) << TGaps{{1500, 2000}};
        QTest::newRow("starts while stopped") << qint64(3500) << qint64(4500) << TGaps{{3500, 4000}};
        QTest::newRow("ends inside a loss") << qint64(4500) << qint64(5500) << TGaps{{5000, 5500}};
        QTest::newRow("between gaps") << qint64(2100) << qint64(2900) << TGaps{};
        QTest::newRow("before play") << qint64(-1000) << qint64(-1) << TGaps{};
    }
    void gaps()
    {
        QFETCH(qint64, t0);
        QFETCH(qint64, t1);
        const THistoryFrame f = LoadHistoryFrame(FStore, {}, {FApp}, t0, t1, 100);
        QTEST(f.Gaps, "gaps");
    }

    void tracesAndWrites()
    {
        const THistoryFrame f =
            LoadHistoryFrame(FStore, {{FGauge, QStringLiteral("Gauge"), otLinearGauge}, {FPump, QStringLiteral("Pump"), otButton}},
                             {FApp}, 250, 1250, 10);
        QCOMPARE(f.Traces.size(), size_t(2));
        const THistoryTrace& gauge = f.Traces[0];
        QVERIFY(gauge.Before);
        QCOMPARE(gauge.Before->T, 200); // enters from the left edge at its last value
        QCOMPARE(gauge.Low, 20.0);
        QCOMPARE(gauge.High, 90.0);
        QCOMPARE(gauge.Columns.size(), size_t(7)); // samples 300..900 fall in columns 0..6
        QCOMPARE(gauge.Columns.front().Col, 0);
        QCOMPARE(gauge.Columns.back().Col, 6);

        const THistoryTrace& pump = f.Traces[1];
        QCOMPARE(pump.Low, 0.0); // switches are drawn 0 to 1 whatever they held
        QCOMPARE(pump.High, 1.0);
        QCOMPARE(pump.Writes.size(), size_t(3));
        QCOMPARE(pump.Writes[0].T, 500);
        QVERIFY(pump.Writes[0].Answered);
        QVERIFY(!pump.Writes[1].Answered);
        QVERIFY(!pump.Writes[2].Answered);
        QCOMPARE(pump.Writes[2].Text, QStringLiteral("0"));
    }

    void flatSeriesGetsARange()
    {
        const THistoryFrame f = LoadHistoryFrame(FStore, {{FGauge, QStringLiteral("G"), otLinearGauge}}, {}, 0, 50, 5);
        QCOMPARE(f.Traces[0].Columns.size(), size_t(1));
        QVERIFY(f.Traces[0].High > f.Traces[0].Low);
        QVERIFY(f.Traces[0].Low <= 0 && f.Traces[0].High >= 0);
    }
};

QTEST_GUILESS_MAIN(TestHistoryFrame)
#include "tst_historyframe.moc"
