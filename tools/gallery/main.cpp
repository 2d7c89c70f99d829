// Renders every instrument control in its main states into PNG sheets, one sheet per kind,
// so the drawing can be looked at without running the program.
//   gallery [output folder]   (default: ./gallery)

#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "controls/TextLabel.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <cstdio>
#include <functional>

namespace {

// Read through QColor::fromRgba in the constructor, so the value is taken as alpha, red, green,
// blue; it fills the desktop rectangle behind every control.
constexpr TAlphaColor DesktopColor = 0xFFF0F0FF;
// Each sheet is rendered at this multiple of its scene size: a used area of 400 by 300 scene units
// gives an 800 by 600 PNG.
constexpr int Scale = 2;

// One sheet: a desktop rectangle holding a row of controls, each with a caption under it.
class TSheet
{
public:
    // The desktop rectangle belongs to the scene and starts empty; Save stretches it over
    // everything placed, so the items added here are positioned in scene coordinates from the FX
    // and FY cursor.
    TSheet()
    {
        FDesktop = new QGraphicsRectItem;
        FDesktop->setPen(Qt::NoPen);
        FDesktop->setBrush(QColor::fromRgba(DesktopColor));
        FScene.addItem(FDesktop);
    }

    // Places the item at the next free spot of the current row.
    template <class T>
    T* Add(T* item, float w, float h, const QString& caption, float rotation = 0)
    {
        // Parenting to the desktop hands the item to the scene, which deletes it with the sheet; T
        // needs SetBounds and SetRotationAngle.
        item->setParentItem(FDesktop);
        // A turned control keeps its unrotated place; leave room for the turned extent.
        const float extent = (rotation == 90 || rotation == 270) ? std::max(w, h) : w;
        // The item's unrotated box is centred in an extent-wide square: a 120 by 50 control turned
        // 90 gets extent 120, x = FX and y = FY + 35; a 60 by 200 one turned 90 gets extent 200, x
        // = FX + 70 and y = FY, since extent - h is 0.
        const float x = FX + (extent - w) / 2;
        const float y = FY + (extent - h > 0 && (rotation == 90 || rotation == 270) ? (extent - h) / 2 : 0);
        item->SetBounds(x, y, w, h);
        item->SetRotationAngle(rotation);
        // Caption label, also owned through the desktop.
        auto* label = new TTextLabel(FDesktop);
        label->SetFontSize(11);
        label->SetText(caption);
        // The row takes the turned height: 200 for a 60 by 200 track bar at 90, otherwise h.
        const float rowHeight = (rotation == 90 || rotation == 270) ? std::max(w, h) : h;
        // Caption 6 units under the control, at least 90 wide so short controls still get a
        // readable caption.
        label->SetBounds(FX, FY + rowHeight + 6, std::max(extent, 90.0f), 30);
        // Next slot: the column width, at least 90, plus a 20 gap, so a 25-wide LED advances FX by
        // 110.
        FX += std::max(extent, 90.0f) + 20;
        // Tallest item in the row plus 40, which covers the caption's 6 gap and 30 height with 4
        // to spare.
        FRowHeight = std::max(FRowHeight, rowHeight + 40);
        return item;
    }

    // A second NewRow straight after the first moves down by 0, because FRowHeight is already
    // reset.
    void NewRow()
    {
        FX = 20;
        FY += FRowHeight;
        FRowHeight = 0;
    }

    bool Save(const QString& path)
    {
        // Every item placed, labels included, plus a 20 margin on each side.
        const QRectF used = FScene.itemsBoundingRect().adjusted(-20, -20, 20, 20);
        // The desktop rectangle is stretched over that area so the background colour fills the
        // whole picture.
        FDesktop->setRect(used);
        QImage image((used.size() * Scale).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The used scene rectangle is mapped onto the full image, which applies the Scale
        // enlargement.
        FScene.render(&painter, QRectF(QPointF(0, 0), used.size() * Scale), used);
        painter.end();
        return image.save(path);
    }

private:
    // Owns every item of the sheet; all are destroyed when the TSheet goes out of scope.
    QGraphicsScene FScene;
    QGraphicsRectItem* FDesktop = nullptr;
    // Layout cursor: FX and FY are the top-left of the next slot, FRowHeight the depth of the
    // current row.
    float FX = 20;
    float FY = 20;
    float FRowHeight = 0;
};

void LedSheet(TSheet& s)
{
    // Four colours, each lit and dark, give eight LEDs in the first row; the caption prints the
    // colour as eight hex digits.
    for (TAlphaColor c : {0xFFFF0000u, 0xFF00C000u, 0xFF2060FFu, 0xFFFFD000u}) {
        for (bool on : {true, false}) {
            auto* led = s.Add(new TFMXLED, 25, 25, QStringLiteral("%1 %2").arg(c, 8, 16).arg(on ? "lit" : "dark"));
            led->SetBaseColor(c);
            led->SetState(on);
        }
    }
    s.NewRow();
    // Larger, non-square and half-transparent LEDs; setOpacity is the graphics item's own opacity.
    auto* big = s.Add(new TFMXLED, 60, 60, QStringLiteral("60x60 lit"));
    big->SetBaseColor(0xFFFF0000);
    big->SetState(true);
    auto* oval = s.Add(new TFMXLED, 80, 40, QStringLiteral("80x40 dark"));
    oval->SetBaseColor(0xFF00C000);
    auto* half = s.Add(new TFMXLED, 40, 40, QStringLiteral("opacity 0.5"));
    half->SetBaseColor(0xFFFF0000);
    half->SetState(true);
    half->setOpacity(0.5);
}

void ButtonSheet(TSheet& s)
{
    for (bool pressed : {false, true}) {
        // Same size and text for both, so only State differs between the two pictures.
        auto* b = s.Add(new TFMXButton, 120, 40, pressed ? "push: State true (design look)" : "push: idle");
        b->SetText(QStringLiteral("Button"));
        b->SetFontSize(14);
        b->SetState(pressed);
    }
    auto* wrap = s.Add(new TFMXButton, 80, 50, QStringLiteral("wrapped caption"));
    wrap->SetText(QStringLiteral("Start the pump now"));
    wrap->SetFontSize(14);
    wrap->SetBackgroundColor(0xFF4080C0);
    wrap->SetFontColor(0xFFFFFFFF);
    s.NewRow();
    for (bool state : {true, false}) {
        auto* t = s.Add(new TFMXToggleButton, 120, 60, state ? "toggle: lamp lit" : "toggle: lamp dark");
        t->SetText(QStringLiteral("Toggle"));
        t->SetFontSize(14);
        t->SetState(state);
    }
    auto* green = s.Add(new TFMXToggleButton, 120, 60, QStringLiteral("LEDBaseColor green"));
    green->SetText(QStringLiteral("Pump"));
    green->SetFontSize(14);
    green->SetLEDBaseColor(0xFF00C000);
    green->SetState(true);
    auto* small = s.Add(new TFMXToggleButton, 50, 25, QStringLiteral("50x25 default"));
    small->SetText(QStringLiteral("T"));
    small->SetFontSize(12);
    small->SetState(true);
    auto* square = s.Add(new TFMXToggleButton, 200, 200, QStringLiteral("200x200: lamp 65 at 5"));
    square->SetText(QStringLiteral("Big"));
    square->SetFontSize(20);
    square->SetState(true);
    s.NewRow();
    // The four angles run through Add's rotated layout; 90 and 270 get a square slot of the larger
    // side.
    for (float angle : {0.0f, 90.0f, 180.0f, 270.0f}) {
        auto* b = s.Add(new TFMXToggleButton, 120, 50, QStringLiteral("toggle at %1").arg(angle), angle);
        b->SetText(QStringLiteral("Turned"));
        b->SetFontSize(14);
        b->SetState(true);
    }
}

void TextSheet(TSheet& s)
{
    // The last box has no text set, showing the empty look.
    auto* box = s.Add(new TFMXTextBox, 120, 40, QStringLiteral("text box"));
    box->SetFontSize(14);
    box->SetText(QStringLiteral("23.5 C"));
    auto* wrap = s.Add(new TFMXTextBox, 120, 60, QStringLiteral("wrapping at W-6"));
    wrap->SetFontSize(14);
    wrap->SetText(QStringLiteral("A longer reading that wraps onto more lines than fit"));
    wrap->SetBackgroundColor(0xFFFFFFE0);
    auto* empty = s.Add(new TFMXTextBox, 120, 40, QStringLiteral("empty"));
    empty->SetFontSize(14);
    s.NewRow();
    for (float angle : {0.0f, 90.0f, 180.0f, 270.0f}) {
        // The text holds HTML bold tags; the sheet shows how the label draws them.
        auto* label = s.Add(new TTextLabel, 170, 20, QStringLiteral("label at %1").arg(angle), angle);
        label->SetFontSize(14);
        label->SetText(QStringLiteral("Label <b>text</b>"));
        label->SetTextColor(0xFF0000A0);
    }
}

// Applies the designer's track bar settings; the "constructor defaults" bar uses s.Add directly to
// show the look without them.
TFMXTrackBar* AddTrackBar(TSheet& s, const QString& caption, float w, float h, float rotation = 0)
{
    auto* t = s.Add(new TFMXTrackBar, w, h, caption, rotation);
    // The settings the designer gives every track bar.
    t->SetShowValues(false);
    t->SetThumbSize(25);
    t->SetTickMarkSize(5);
    t->SetMarkerColor(0xFF000000);
    t->SetBackgroundColor(0xFFFFFFFF);
    return t;
}

void TrackBarSheet(TSheet& s)
{
    auto* design = AddTrackBar(s, QStringLiteral("designer settings"), 60, 200);
    design->SetValue(40);
    auto* labels = AddTrackBar(s, QStringLiteral("ShowValues"), 90, 250);
    labels->SetShowValues(true);
    labels->SetValue(60);
    auto* step30 = AddTrackBar(s, QStringLiteral("Step 30: 0..90"), 90, 250);
    step30->SetShowValues(true);
    step30->SetStep(30);
    step30->SetValue(100);
    auto* progress = AddTrackBar(s, QStringLiteral("ShowProgress"), 60, 200);
    progress->SetShowProgress(true);
    progress->SetValue(70);
    auto* defaults = s.Add(new TFMXTrackBar, 90, 250, QStringLiteral("constructor defaults"));
    defaults->SetValue(20);
    auto* fractions = AddTrackBar(s, QStringLiteral("%.1f, -1..1 step .5"), 90, 250);
    fractions->SetMinimum(-1);
    fractions->SetMaximum(1);
    fractions->SetStep(0.5f);
    fractions->SetValueFormat(QStringLiteral("%.1f"));
    fractions->SetShowValues(true);
    s.NewRow();
    auto* horizontal = AddTrackBar(s, QStringLiteral("dHorizontal, labels"), 250, 60);
    horizontal->SetDirection(dHorizontal);
    horizontal->SetShowValues(true);
    horizontal->SetValue(40);
    auto* snapped = AddTrackBar(s, QStringLiteral("5..95 step 10, snap"), 250, 60);
    snapped->SetDirection(dHorizontal);
    snapped->SetMinimum(5);
    snapped->SetMaximum(95);
    snapped->SetStep(10);
    snapped->SetSnapToTickMarks(true);
    snapped->SetSnapMargin(3);
    snapped->SetShowValues(true);
    // The value comes from a point 42.22% along the track, converted by PosToValue, rather than
    // being set as a number.
    snapped->SetValue(snapped->PosToValue(0.4222f * snapped->TrackLength()));
    s.NewRow();
    for (float angle : {0.0f, 90.0f, 180.0f, 270.0f}) {
        auto* t = AddTrackBar(s, QStringLiteral("rotation %1").arg(angle), 60, 200, angle);
        t->SetValue(30);
    }
    s.NewRow();
    // Maximum is set below the minimum for the case the caption names.
    auto* empty = AddTrackBar(s, QStringLiteral("Maximum <= Minimum"), 60, 200);
    empty->SetMaximum(-10);
    // Only 20 units tall, as the caption says, too short for the 25 thumb AddTrackBar sets.
    auto* tiny = AddTrackBar(s, QStringLiteral("too short for thumb"), 60, 20);
    tiny->SetValue(50);
}

// Tick size and white background shared by every gauge on the sheet.
TFMXLinearGauge* AddGauge(TSheet& s, const QString& caption, float w, float h, float rotation = 0)
{
    auto* g = s.Add(new TFMXLinearGauge, w, h, caption, rotation);
    g->SetTickMarkSize(5);
    g->SetBackgroundColor(0xFFFFFFFF);
    return g;
}

void GaugeSheet(TSheet& s)
{
    auto* minimum = AddGauge(s, QStringLiteral("at Minimum: 1 px bar"), 40, 200);
    minimum->SetValue(0);
    auto* half = AddGauge(s, QStringLiteral("40x200 at 50"), 40, 200);
    half->SetValue(50);
    auto* full = AddGauge(s, QStringLiteral("at Maximum"), 40, 200);
    full->SetValue(100);
    auto* labels = AddGauge(s, QStringLiteral("ShowValues (inner)"), 90, 250);
    labels->SetShowValues(true);
    labels->SetValue(65);
    s.NewRow();
    auto* horizontal = AddGauge(s, QStringLiteral("dHorizontal"), 250, 50);
    horizontal->SetDirection(dHorizontal);
    horizontal->SetShowValues(true);
    horizontal->SetValue(35);
    s.NewRow();
    for (float angle : {0.0f, 90.0f, 180.0f, 270.0f}) {
        auto* g = AddGauge(s, QStringLiteral("rotation %1").arg(angle), 40, 200, angle);
        g->SetValue(70);
    }
}

// Every graph starts from these axis settings: 32 points, Y from 0 to 255.
TFMXGraph* AddGraph(TSheet& s, const QString& caption, float w = 100, float h = 100)
{
    // The designer's template settings.
    auto* g = s.Add(new TFMXGraph, w, h, caption);
    g->SetXAxisFreq(8);
    g->SetYAxisFreq(32);
    g->SetXAxisPoints(32);
    g->SetYAxisMinimum(0);
    g->SetYAxisMaximum(255);
    g->SetBackgroundColor(0xFFFFFFFF);
    g->SetOutlineColor(0xFF000000);
    g->SetMarkerColor(0xFF000000);
    return g;
}

// Each int becomes one UTF-16 code unit, so 300 gives QChar 300; a count of 0 gives an empty
// string.
QString Series(int count, const std::function<int(int)>& value)
{
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(char16_t(value(i)));
    return text;
}

void GraphSheet(TSheet& s)
{
    AddGraph(s, QStringLiteral("design look"));
    auto* wave = AddGraph(s, QStringLiteral("active, full series"));
    wave->SetActive(true);
    // 128 + 100 * sin(i / 4) stays between 28 and 228, inside the 0..255 axis.
    wave->SetGraphData(Series(32, [](int i) { return 128 + int(100 * std::sin(i / 4.0)); }));
    auto* broken = AddGraph(s, QStringLiteral("broken at 300"));
    broken->SetActive(true);
    // Point 12 is 300, above the axis maximum of 255; the rest climb from 20 to 206.
    broken->SetGraphData(Series(32, [](int i) { return i == 12 ? 300 : 20 + i * 6; }));
    auto* partial = AddGraph(s, QStringLiteral("3 points"));
    partial->SetActive(true);
    partial->SetGraphData(Series(3, [](int i) { return 10 * (i + 1); }));
    s.NewRow();
    auto* wide = AddGraph(s, QStringLiteral("200x120, 100..200"), 200, 120);
    wide->SetYAxisMinimum(100);
    wide->SetYAxisMaximum(200);
    wide->SetYAxisFreq(20);
    wide->SetActive(true);
    // Every eighth point from index 4 is 50, below the new minimum of 100; the others fall between
    // 100 and 200.
    wide->SetGraphData(Series(32, [](int i) { return i % 8 == 4 ? 50 : 100 + (i * 37) % 101; }));
    // No data is given, so only the axis settings 0 and 1 differ from the template.
    auto* degenerate = AddGraph(s, QStringLiteral("points 0, freq 1"));
    degenerate->SetXAxisPoints(0);
    degenerate->SetYAxisFreq(1);
    degenerate->SetActive(true);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The first argument is the output folder; without one it is ./gallery under the current
    // directory.
    const QString folder = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("gallery");
    // Creates the folder with any missing parents; a folder that cannot be made shows up as failed
    // saves below.
    QDir().mkpath(folder);
    const std::pair<const char*, void (*)(TSheet&)> sheets[] = {
        {"leds", LedSheet},       {"buttons", ButtonSheet}, {"text", TextSheet},
        {"trackbars", TrackBarSheet}, {"gauges", GaugeSheet}, {"graphs", GraphSheet},
    };
    int failures = 0;
    // A fresh TSheet for each entry, so the layout cursor and scene start empty every time.
    for (const auto& [name, build] : sheets) {
        TSheet sheet;
        build(sheet);
        const QString path = QDir(folder).filePath(QString::fromLatin1(name) + ".png");
        if (sheet.Save(path)) {
            std::printf("%s\n", qPrintable(path));
        } else {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            ++failures;
        }
    }
    // Exit status 1 if any sheet could not be written, 0 when all six were saved.
    return failures == 0 ? 0 : 1;
}
