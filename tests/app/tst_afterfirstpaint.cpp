// Work put off until a window's first frame: it runs once, after the first paint, never during
// it or before it; a widget that is never painted gets it at the latest time given, or never.

#include "app/AfterFirstPaint.h"

#include <QTest>
#include <QWidget>

class TestAfterFirstPaint : public QObject
{
    Q_OBJECT
private slots:
    void runsOnceAfterTheFirstPaint()
    {
        QWidget w;
        w.resize(120, 80);
        int runs = 0;
        bool paintedFirst = false;
        struct TProbe : QObject
        {
            bool* Painted;
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint) *Painted = true;
                return false;
            }
        } probe;
        probe.Painted = &paintedFirst;
        w.installEventFilter(&probe);
        AfterFirstPaint(&w, [&] {
            QVERIFY(paintedFirst);
            ++runs;
        }, 5000);
        QCoreApplication::processEvents();
        QCOMPARE(runs, 0); // not shown, not painted
        w.show();
        QTRY_COMPARE(runs, 1);
        w.repaint();
        w.hide();
        w.show();
        QTest::qWait(50);
        QCOMPARE(runs, 1);
    }

    void unpaintedRunsAtTheLatestTimeOrNever_data()
    {
        QTest::addColumn<int>("latestMs");
        QTest::addColumn<int>("runs");
        QTest::newRow("latest 30 ms") << 30 << 1;
        QTest::newRow("no latest time") << -1 << 0;
    }
    void unpaintedRunsAtTheLatestTimeOrNever()
    {
        QFETCH(int, latestMs);
        QFETCH(int, runs);
        QWidget w; // never shown
        int ran = 0;
        AfterFirstPaint(&w, [&] { ++ran; }, latestMs);
        QTest::qWait(200);
        QCOMPARE(ran, runs);
        // Shown later: its first paint runs the work if the latest time did not, and it
        // never runs twice.
        w.show();
        QTRY_COMPARE(ran, 1);
        QTest::qWait(50);
        QCOMPARE(ran, 1);
    }
};

QTEST_MAIN(TestAfterFirstPaint)
#include "tst_afterfirstpaint.moc"
