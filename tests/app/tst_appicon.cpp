// The window's icon: every size of the icon theme is built into the program, and each is the
// mark (the blue face of the little panel), not an empty or stretched picture.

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
};

QTEST_MAIN(TestAppIcon)
#include "tst_appicon.moc"
