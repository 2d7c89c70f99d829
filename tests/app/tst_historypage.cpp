// The History drawer: its series listed by caption and variable, the CSV of the visible range
// (captions with commas, quotes and line breaks quoted), the PNG, dragging and the wheel
// moving the range (and stopping "follow live"), the cursor reading a series.

#include "app/HistoryChart.h"
#include "app/HistoryPage.h"
#include "core/DesignModel.h"
#include "history/HistoryStore.h"

#include "common/TestFiles.h"

#include <QImage>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {
constexpr qint64 T0 = 1714564800000; // 2024-05-01T12:00:00Z
}

class TestHistoryPage : public QObject
{
    Q_OBJECT

    QTemporaryDir FDir;
    QString FFile;

private slots:
    void initTestCase()
    {
        Drawer::setSlideMilliseconds(0);
        FFile = FDir.filePath(QStringLiteral("PanelforgeHistory.sqlite"));
        THistoryStore store;
        QVERIFY(store.openFile(FFile));
        THistoryBatch b;
        const int gauge = b.seriesIndex({QStringLiteral("Tank"), QStringLiteral("u"), QStringLiteral("W1"), otLinearGauge, {}});
        const int pump = b.seriesIndex({QStringLiteral("Tank"), QStringLiteral("u"), QStringLiteral("U2"), otButton, {}});
        for (int i = 0; i < 60; ++i) b.Samples.push_back({gauge, T0 + i * 1000, double(i), {}, false});
        b.Samples.push_back({pump, T0 + 10000, 1, {}, false});
        b.Samples.push_back({pump, T0 + 20000, 0, {}, false});
        QVERIFY(store.append(b));
    }

    void listsAndExports()
    {
        QWidget window;
        window.resize(800, 700);
        auto* page = new THistoryPage(&window);
        page->setClock([] { return T0 + 60000; });
        page->setStoreOpener([this](THistoryStore& s) { return s.openFile(FFile, true); });
        page->setApp(QStringLiteral("Tank"), {{QStringLiteral("W1"), QStringLiteral("Level, \"main\"\ntank")},
                                              {QStringLiteral("U2"), QStringLiteral("Pump")}});
        window.show();
        page->open();
        auto* list = page->findChild<QListWidget*>(QStringLiteral("HistorySeries"));
        QVERIFY(list);
        QCOMPARE(list->count(), 2);
        QCOMPARE(list->item(0)->text(), QStringLiteral("Level, \"main\"\ntank (W1)"));
        QCOMPARE(list->item(1)->text(), QStringLiteral("Pump (U2)"));

        page->setFollowLive(false);
        page->showRange(T0 + 5000, T0 + 25000);
        page->tickSeries({QStringLiteral("W1"), QStringLiteral("U2")});
        page->reload();
        QCOMPARE(page->chart()->frame().Traces.size(), size_t(2));

        const QString csv = FDir.filePath(QStringLiteral("out.csv"));
        QVERIFY(page->exportCsv(csv));
        const QList<QByteArray> lines = fileBytes(csv).split('\n');
        // The caption's line break stays inside the quotes, so the header takes two pieces.
        QCOMPARE(lines[0], QByteArray("time,\"Level, \"\"main\"\""));
        QCOMPARE(lines[1], QByteArray("tank (W1)\",Pump (U2)\r"));
        QCOMPARE(lines[2], QByteArray("2024-05-01T12:00:05.000Z,5,\r"));
        QCOMPARE(lines[7], QByteArray("2024-05-01T12:00:10.000Z,10,1\r"));
        QCOMPARE(lines.size(), 2 + 20 + 1); // 20 rows of the range, then the final empty piece

        const QString png = FDir.filePath(QStringLiteral("out.png"));
        QVERIFY(page->exportPng(png));
        const QImage image(png);
        QCOMPARE(image.size(), page->chart()->size());
    }

    void dragWheelAndCursor()
    {
        QWidget window;
        window.resize(800, 700);
        auto* page = new THistoryPage(&window);
        page->setClock([] { return T0 + 60000; });
        page->setStoreOpener([this](THistoryStore& s) { return s.openFile(FFile, true); });
        page->setApp(QStringLiteral("Tank"), {});
        window.show();
        page->open();
        page->showLast(60000);
        page->tickSeries({QStringLiteral("W1")});
        page->reload();
        QVERIFY(page->followLive());
        THistoryChart* chart = page->chart();
        const auto before = chart->frame();
        QCOMPARE(before.T1 - before.T0, 60000);

        // Dragging right by half the plot shows earlier times, and stops following.
        const QPoint mid(chart->width() / 2, chart->height() / 2);
        QTest::mousePress(chart, Qt::LeftButton, {}, mid);
        QTest::mouseMove(chart, mid + QPoint(chart->plotWidth() / 2, 0));
        QTest::mouseRelease(chart, Qt::LeftButton, {}, mid + QPoint(chart->plotWidth() / 2, 0));
        QVERIFY(!page->followLive());
        QTRY_VERIFY(chart->frame().T0 < before.T0 - 25000);
        QCOMPARE(chart->frame().T1 - chart->frame().T0, 60000);

        // The wheel turned up zooms in about the pointer.
        QWheelEvent wheel(QPointF(mid), chart->mapToGlobal(QPointF(mid)), {}, QPoint(0, 120), Qt::NoButton, {},
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(chart, &wheel);
        QTRY_VERIFY(chart->frame().T1 - chart->frame().T0 < 60000);

        // The cursor reads the value of its column.
        page->showRange(T0, T0 + 60000);
        page->reload();
        const THistoryFrame& f = chart->frame();
        QCOMPARE(THistoryChart::valueAt(f.Traces[0], f, T0 + 30500), QStringLiteral("30"));
    }
};

QTEST_MAIN(TestHistoryPage)
#include "tst_historypage.moc"
