// The demo APP as a new user first sees it: every control drawn inside the window, on the
// designer's grid, none over another, and scales lying along the long side of their boxes.

#include "library/DemoLibrary.h"

#include <QRectF>
#include <QtTest>

namespace {

// The box a control covers on the desktop: its record's box turned about its centre.
QRectF DrawnBox(const TControlRec& r)
{
    const QRectF box(r.X, r.Y, r.width, r.height);
    if (int(r.Rotation) % 180 == 0) return box;
    QRectF turned(0, 0, box.height(), box.width());
    turned.moveCenter(box.center());
    return turned;
}

bool OnGrid(qreal edge)
{
    return qRound(edge) == edge && (qRound(edge) - 2) % 10 == 0;
}

} // namespace

class TestDemoLibrary : public QObject
{
    Q_OBJECT
private slots:
    void controlsLaidOut_data()
    {
        QTest::addColumn<int>("index");
        const QList<TControlRec> controls = DemoAppControls();
        for (int i = 0; i < controls.size(); ++i)
            QTest::addRow("%d %s", i, qPrintable(CompTypeNames[controls[i].CompType])) << i;
    }
    void controlsLaidOut()
    {
        QFETCH(int, index);
        const QList<TControlRec> controls = DemoAppControls();
        const TDesignSettings s = DemoAppSettings();
        const TControlRec& r = controls[index];
        const QRectF drawn = DrawnBox(r);

        QVERIFY(QRectF(0, 0, s.AppWidth, s.AppHeight).contains(drawn));
        for (qreal edge : {r.X, r.Y, r.X + r.width, r.Y + r.height})
            QVERIFY2(OnGrid(edge), qPrintable(QString::number(edge)));
        QVERIFY(r.Rotation == 0 || r.Rotation == 90 || r.Rotation == 180 || r.Rotation == 270);
        for (int j = 0; j < controls.size(); ++j)
            if (j != index)
                QVERIFY2(!drawn.intersects(DrawnBox(controls[j])), qPrintable(QString::number(j)));

        // A track bar or gauge draws its scale along its height: its own box must be the tall
        // one, turned when it lies across the window, with the minimum at the left (90).
        if (r.CompType == otTrackBar || r.CompType == otLinearGauge) {
            QVERIFY(r.height > r.width);
            if (drawn.width() > drawn.height()) QCOMPARE(r.Rotation, 90.0f);
        }
    }
};

QTEST_MAIN(TestDemoLibrary)
#include "tst_demolibrary.moc"
