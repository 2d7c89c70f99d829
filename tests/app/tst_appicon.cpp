// The window's icon: every size of the icon theme is built into the program, and each is the
// mark (the blue face of the little panel), not an empty or stretched picture. The play-mode
// options button's details icon: three dots one above the other at any size and pixel ratio.

#include "app/AppIcon.h"

#include <QApplication>
#include <QImage>
#include <QTest>

class TestAppIcon : public QObject
{
    Q_OBJECT
private slots:
    void sizes_data()
    {
        QTest::addColumn<int>("size");
        for (int size : PanelforgeIconSizes)
            QTest::newRow(qPrintable(QString::number(size))) << size;
    }
    void sizes()
    {
        QFETCH(int, size);
        const QIcon icon = PanelforgeIcon();
        QVERIFY(!icon.isNull());
        QVERIFY(icon.availableSizes().contains(QSize(size, size)));
        const QImage image = icon.pixmap(QSize(size, size), 1.0).toImage();
        QCOMPARE(image.size(), QSize(size, size));
        // A corner is transparent (the face is rounded); above the slider is the blue face.
        QCOMPARE(qAlpha(image.pixel(0, 0)), 0);
        const QColor face = image.pixelColor(size / 2, size * 18 / 128);
        QVERIFY2(face.blue() > 150 && face.red() < 100 && face.alpha() == 255,
                 qPrintable(face.name(QColor::HexArgb)));
    }

    void details_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("28 at 1") << 28 << 1.0;
        QTest::newRow("28 at 2") << 28 << 2.0;
        QTest::newRow("28 at 1.25") << 28 << 1.25;
        QTest::newRow("16 at 1") << 16 << 1.0;
        QTest::newRow("64 at 1") << 64 << 1.0;
    }
    void details()
    {
        QFETCH(int, size);
        QFETCH(qreal, ratio);
        const QIcon icon = DetailsIcon(Qt::white);
        const QImage image = icon.pixmap(QSize(size, size), ratio).toImage();
        QCOMPARE(image.size(), (QSizeF(size, size) * ratio).toSize());
        QCOMPARE(image.devicePixelRatio(), ratio);
        // Down the middle column: three runs of ink with clear space between them, centred;
        // nothing of it off that column's neighbourhood, and all of it the colour asked for.
        const int mid = image.width() / 2;
        QList<QPair<int, int>> runs;
        int start = -1;
        for (int y = 0; y <= image.height(); ++y) {
            const bool ink = y < image.height() && qAlpha(image.pixel(mid, y)) > 128;
            if (ink && start < 0) start = y;
            if (!ink && start >= 0) runs.append({start, y - 1}), start = -1;
        }
        QCOMPARE(runs.size(), 3);
        const int centre = (runs.first().first + runs.last().second) / 2;
        QVERIFY2(qAbs(centre - image.height() / 2) <= 1, qPrintable(QString::number(centre)));
        QVERIFY(runs[1].first - runs[0].second > 1 && runs[2].first - runs[1].second > 1);
        for (int y = 0; y < image.height(); ++y) {
            QCOMPARE(qAlpha(image.pixel(0, y)), 0);
            QCOMPARE(qAlpha(image.pixel(image.width() - 1, y)), 0);
        }
        const QColor ink = image.pixelColor(mid, (runs[1].first + runs[1].second) / 2);
        QCOMPARE(ink.rgb(), QColor(Qt::white).rgb());
        if (size * ratio >= 28) QCOMPARE(ink.alpha(), 255);
        // Disabled, the same dots fainter.
        const QImage off = icon.pixmap(QSize(size, size), ratio, QIcon::Disabled).toImage();
        const int offAlpha = qAlpha(off.pixel(mid, (runs[1].first + runs[1].second) / 2));
        QVERIFY2(offAlpha > 0 && offAlpha < 200, qPrintable(QString::number(offAlpha)));
    }
};

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
