// Where the LED, the buttons and the text box put their parts, read back from renderings.

#include "controls/FMXButton.h"
#include "controls/FMXLED.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "core/ColourMath.h"
#include "ControlTestKit.h"

#include <QTest>

namespace {
// The bounding box of the pixels that differ from the background.
QRect InkBox(const QImage& image, QRect area, QRgb background)
{
    // The box starts empty and grows by one 1x1 rectangle per pixel that is not Near the
    // background at tolerance 60, so an area with no ink returns an empty rectangle, which the
    // callers test with isEmpty.
    QRect box;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (!Near(Pixel(image, x, y), background, 60))
                box |= QRect(x, y, 1, 1);
    return box;
}

// Source-over of a colour with alpha onto an opaque grey (white by default).
QRgb Over(TAlphaColor c, int ground = 255)
{
    // The top byte is alpha; each channel is mixed with the ground grey and rounded to nearest by
    // the +127, so Over(0x80FF0000) gives red (255*128 + 255*127 + 127) / 255 = 255 and green (0 +
    // 255*127 + 127) / 255 = 127, or qRgb(255, 127, 127).
    const int a = int(c >> 24);
    auto mix = [a, ground](int ch) { return (ch * a + ground * (255 - a) + 127) / 255; };
    return qRgb(mix(int((c >> 16) & 0xFF)), mix(int((c >> 8) & 0xFF)), mix(int(c & 0xFF)));
}
} // namespace

// Each slot builds its control inside a TControlScene, renders it and reads pixels or geometry
// back, with small tolerances for antialiasing and rounding.
class TestSimplePainting : public QObject
{
    Q_OBJECT
private slots:
    void ledLitAndDark_data();
    void ledLitAndDark();
    void ledTakesOpacity();
    void pushButtonFace_data();
    void pushButtonFace();
    void toggleLampGeometry_data();
    void toggleLampGeometry();
    void toggleLampAndPressedFace();
    void textBoxLayout();
    void textBoxWraps();
    void emptyTextAndZeroFontSizeDrawNoText();
};

// The lit row expects the base colour itself; the dark row expects a translucent colour, so the
// check blends it over the white ground with Over.
void TestSimplePainting::ledLitAndDark_data()
{
    QTest::addColumn<bool>("state");
    QTest::addColumn<quint32>("colour");
    QTest::newRow("lit") << true << 0xFFFF0000u;
    QTest::newRow("dark") << false << 0x4F981B1Bu;
}

void TestSimplePainting::ledLitAndDark()
{
    QFETCH(bool, state);
    QFETCH(quint32, colour);
    auto* led = new TFMXLED;
    TControlScene scene(led, 25, 25);
    led->SetBaseColor(0xFFFF0000);
    led->SetState(state);
    const QImage image = scene.Render();
    // The centre at 12.5, 12.5 lies well inside the ellipse, away from its rim.
    QVERIFY(Near(Pixel(image, 12.5, 12.5), Over(colour), 3));
    // The corners of the square lie outside the inscribed ellipse.
    QVERIFY(Near(Pixel(image, 1, 1), qRgb(255, 255, 255)));
    // The rim: 1 wide on the ellipse's edge, in OutlineColor.
    QVERIFY(qGray(Pixel(image, 12.5, 0)) < 160);
}

// Black at half opacity over white lands about halfway, near grey 128.
void TestSimplePainting::ledTakesOpacity()
{
    auto* led = new TFMXLED;
    TControlScene scene(led, 25, 25);
    led->SetBaseColor(0xFF000000);
    led->SetState(true);
    led->setOpacity(0.5);
    const QImage image = scene.Render();
    QVERIFY(Near(Pixel(image, 12.5, 12.5), qRgb(128, 128, 128), 3));
}

// Idle and pressed faces differ only in grey level; the outline colour is set blue so that it
// cannot be mistaken for either face.
void TestSimplePainting::pushButtonFace_data()
{
    QTest::addColumn<bool>("state");
    QTest::addColumn<QRgb>("face");
    QTest::newRow("idle") << false << qRgb(0x80, 0x80, 0x80);
    QTest::newRow("pressed") << true << qRgb(0x60, 0x60, 0x60);
}

void TestSimplePainting::pushButtonFace()
{
    QFETCH(bool, state);
    QFETCH(QRgb, face);
    auto* button = new TFMXButton;
    TControlScene scene(button, 120, 40);
    button->SetOutlineColor(0xFF0000FF);
    button->SetState(state);
    const QImage image = scene.Render();
    QVERIFY(Near(Pixel(image, 60, 20), face, 2));
    // A 2-wide outline centred on the edge: 1 pixel of it inside the control.
    QVERIFY(Near(Pixel(image, 0, 20), qRgb(0, 0, 255), 2));
    // Two pixels in, past the outline's inner half, the face colour shows again.
    QVERIFY(Near(Pixel(image, 2, 20), face, 2));
}

// The expected rows fit a lamp side of (smaller side - 5) / 3, offset side / 5 at most 5: 200 x
// 200 gives side 65 and offset 13, capped to 5.
void TestSimplePainting::toggleLampGeometry_data()
{
    QTest::addColumn<float>("w");
    QTest::addColumn<float>("h");
    QTest::addColumn<QRectF>("lamp");
    const float s120 = 55.0f / 3; // 120 x 60: the smaller side decides
    QTest::newRow("120x60") << 120.f << 60.f << QRectF(s120 / 5, s120 / 5, s120, s120);
    const float s50 = 20.0f / 3;
    QTest::newRow("50x25") << 50.f << 25.f << QRectF(s50 / 5, s50 / 5, s50, s50);
    QTest::newRow("20x20") << 20.f << 20.f << QRectF(1, 1, 5, 5);
    QTest::newRow("200x200 offset capped at 5") << 200.f << 200.f << QRectF(5, 5, 65, 65);
}

void TestSimplePainting::toggleLampGeometry()
{
    QFETCH(float, w);
    QFETCH(float, h);
    QFETCH(QRectF, lamp);
    // No scene or rendering is needed here: the lamp rectangle is read straight from the resized
    // control.
    TFMXToggleButton toggle;
    toggle.resize(w, h);
    QCOMPARE(toggle.LampRect(), lamp);
}

void TestSimplePainting::toggleLampAndPressedFace()
{
    auto* toggle = new TFMXToggleButton;
    TControlScene scene(toggle, 200, 200);
    toggle->SetLEDBaseColor(0xFF00FF00);
    toggle->SetState(true);
    QImage image = scene.Render();
    // 37.5 is the 200 x 200 lamp's centre, 5 + 65 / 2; 150, 150 lies on the face outside the lamp.
    QVERIFY(Near(Pixel(image, 37.5, 37.5), qRgb(0, 255, 0), 2)); // lamp centre
    QVERIFY(Near(Pixel(image, 150, 150), qRgb(0x80, 0x80, 0x80), 2));

    toggle->SetActive(true);
    scene.Press(QPointF(150, 150)); // held: pressed face, lamp flipped off
    image = scene.Render();
    QVERIFY(Near(Pixel(image, 150, 150), qRgb(0x60, 0x60, 0x60), 2));
    // While held, the lamp shows the dimmed LED colour blended over the pressed face's grey 0x60
    // rather than over white.
    QVERIFY(Near(Pixel(image, 37.5, 37.5), Over(DimmedColor(0xFF00FF00), 0x60), 3));
    scene.Release(QPointF(150, 150));
    image = scene.Render();
    // After release the face returns to the idle grey.
    QVERIFY(Near(Pixel(image, 150, 150), qRgb(0x80, 0x80, 0x80), 2));
}

// Background and outline are both white, so the only ink InkBox finds is the text itself.
void TestSimplePainting::textBoxLayout()
{
    auto* box = new TFMXTextBox;
    TControlScene scene(box, 200, 40);
    box->SetBackgroundColor(0xFFFFFFFF);
    box->SetOutlineColor(0xFFFFFFFF);
    box->SetFontSize(20);
    box->SetText(QStringLiteral("HHHH"));
    const QImage image = scene.Render();
    const QRect ink = InkBox(image, QRect(0, 0, 200, 40), qRgb(255, 255, 255));
    QVERIFY(!ink.isEmpty());
    // Left-aligned from x 3 (a glyph's side bearing adds a pixel or two), top-aligned from y 1.
    QVERIFY2(ink.left() >= 3 && ink.left() <= 6, qPrintable(QString::number(ink.left())));
    QVERIFY2(ink.top() >= 1 && ink.top() <= 8, qPrintable(QString::number(ink.top())));
    // Four glyphs at size 20 stay in the left half, so the text is not centred or right-aligned.
    QVERIFY(ink.right() < 100);
}

void TestSimplePainting::textBoxWraps()
{
    auto* box = new TFMXTextBox;
    TControlScene scene(box, 60, 100);
    box->SetBackgroundColor(0xFFFFFFFF);
    box->SetOutlineColor(0xFFFFFFFF);
    box->SetFontSize(12);
    // Short words separated by spaces give the layout places to break.
    box->SetText(QStringLiteral("II II II II II II II II II II II II II II II II II II"));
    const QImage image = scene.Render();
    const QRect ink = InkBox(image, QRect(0, 0, 60, 100), qRgb(255, 255, 255));
    QVERIFY(ink.right() <= 57);  // within Width - 6 from x 3
    // At font size 12, ink taller than 30 needs more than one line.
    QVERIFY2(ink.height() > 30, qPrintable(QString::number(ink.height()))); // several lines
}

void TestSimplePainting::emptyTextAndZeroFontSizeDrawNoText()
{
    auto* button = new TFMXButton;
    TControlScene scene(button, 120, 40);
    button->SetText(QStringLiteral("Go"));
    // FontSize is still 0 from construction: no caption.
    QImage image = scene.Render();
    // The area is inset 4 from each side so that the outline stays out, and the background given
    // is the face grey.
    QVERIFY(InkBox(image, QRect(4, 4, 112, 32), qRgb(0x80, 0x80, 0x80)).isEmpty());
    button->SetFontSize(20);
    button->update();
    image = scene.Render();
    // Once the font size is above zero, the same caption leaves ink on the face.
    QVERIFY(!InkBox(image, QRect(4, 4, 112, 32), qRgb(0x80, 0x80, 0x80)).isEmpty());
}

QTEST_MAIN(TestSimplePainting)
#include "tst_simplepainting.moc"
