// Renders the designer's parts as the user sees them and checks the pixels the geometry
// fixes: the selection frame's black outline around a control, the drawers' rows. With
// PANELFORGE_DESIGNER_SHOTS set to a folder, the pictures are also written there as PNG.

#include "DesignerFixture.h"

#include "controls/FMXTrackBar.h"
#include "designer/AddOptionsDrawer.h"
#include "designer/ColourBox.h"
#include "designer/ColourSelectorDrawer.h"
#include "designer/EditOptionsDrawer.h"
#include "designer/SelectionFrame.h"

#include <QDir>
#include <QPainter>
#include <QtTest>

namespace {

void Keep(const QImage& img, const QString& name)
{
    const QString dir = qEnvironmentVariable("PANELFORGE_DESIGNER_SHOTS");
    if (!dir.isEmpty())
        QVERIFY(img.save(QDir(dir).filePath(name)));
}

QImage Scene(TDesignerFixture& f)
{
    QImage img(436, 510, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    f.scene.render(&p, QRectF(0, 0, 436, 510), QRectF(0, 0, 436, 510));
    return img;
}

} // namespace

class TestDesignerPictures : public QObject
{
    Q_OBJECT
private slots:
    void framedControl();
    void addDrawer();
    void editOptionsForTrackBar();
    void colourSelector();
};

void TestDesignerPictures::framedControl()
{
    TDesignerFixture f;
    f.editor().AddControl(otButton);
    f.factory().ResetControlsForMode();
    const QImage img = Scene(f);
    Keep(img, QStringLiteral("framed-button.png"));
    const QRectF frame = f.editor().Selection1()->Bounds(); // 160,250 134 x 74
    QCOMPARE(img.pixelColor(int(frame.left()), int(frame.center().y())), QColor(Qt::black));
    QCOMPARE(img.pixelColor(int(frame.center().x()), int(frame.bottom()) - 1), QColor(Qt::black));
    QCOMPARE(img.pixelColor(20, 20), QColor::fromRgba(NewAppDesktopColor));
    // Outside the frame the desktop; inside it the button's pressed face (the design look).
    const int between = int(frame.top() + frame.height() / 4); // between two grips
    QCOMPARE(img.pixelColor(int(frame.left()) - 2, between), QColor::fromRgba(NewAppDesktopColor));
    // The grips stand out of the frame line on corners and edge middles.
    QCOMPARE(img.pixelColor(int(frame.left()) - 3, int(frame.center().y())), QColor(Qt::black));
    QCOMPARE(img.pixelColor(int(frame.right()) + 2, int(frame.bottom()) + 2), QColor(Qt::black));
    const QColor face = img.pixelColor(int(frame.left()) + 10, int(frame.top()) + 10);
    QVERIFY(face != QColor(Qt::black) && face != QColor::fromRgba(NewAppDesktopColor));
}

void TestDesignerPictures::addDrawer()
{
    TDesignerFixture f;
    f.designer->AddOptions()->open();
    QCoreApplication::processEvents();
    const QImage img = f.designer->AddOptions()->grab().toImage();
    Keep(img, QStringLiteral("add-drawer.png"));
    QCOMPARE(img.width(), 217);
}

void TestDesignerPictures::editOptionsForTrackBar()
{
    TDesignerFixture f;
    f.editor().AddControl(otTrackBar);
    f.editor().EndMoveResize();
    f.editor().SelectControl(QStringLiteral("PanelforgeID1"));
    f.designer->EditOptions()->BuildEditOptions();
    QCoreApplication::processEvents();
    const QImage img = f.window.grab().toImage();
    Keep(img, QStringLiteral("edit-options-trackbar.png"));
    // The background colour row's box shows the track bar's grey inside its frame.
    auto* d = f.designer->EditOptions();
    QWidget* box = d->FindEditOption(QStringLiteral("BackgroundColor"));
    const QPoint at = box->mapTo(&f.window, box->rect().center());
    QCOMPARE(img.pixelColor(at), QColor(0xAA, 0xAA, 0xAA));
}

void TestDesignerPictures::colourSelector()
{
    TDesignerFixture f;
    TColourBox box(nullptr, 0xFF2E8B57);
    f.designer->ColourSelector()->OpenFor(&box);
    QCoreApplication::processEvents();
    const QImage img = f.designer->ColourSelector()->grab().toImage();
    Keep(img, QStringLiteral("colour-selector.png"));
    QWidget* preview = f.designer->ColourSelector()->SelectorColorBox();
    const QPoint at = preview->mapTo(f.designer->ColourSelector(), preview->rect().center());
    QCOMPARE(img.pixelColor(at), QColor(0x2E, 0x8B, 0x57));
}

QTEST_MAIN(TestDesignerPictures)
#include "tst_designerpictures.moc"
