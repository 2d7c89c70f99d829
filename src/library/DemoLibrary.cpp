#include "library/DemoLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <utility>

namespace {

TControlRec place(quint8 kind, float x, float y, float width, float height)
{
    TControlRec r;
    r.CompType = kind;
    r.X = x;
    r.Y = y;
    r.width = width;
    r.height = height;
    return r;
}

// A box given as it is drawn, for a control that is turned a quarter about its centre.
TControlRec turned(TControlRec r)
{
    const float cx = r.X + r.width / 2, cy = r.Y + r.height / 2;
    std::swap(r.width, r.height);
    r.X = cx - r.width / 2;
    r.Y = cy - r.height / 2;
    r.Rotation = 90;
    return r;
}

void bind(TControlRec& r, char varClass, quint8 number)
{
    r.VarID = quint8(varClass);
    r.VarNum = number;
}

} // namespace

QList<TControlRec> DemoAppControls()
{
    QList<TControlRec> c;

    TControlRec title = place(otLabel, 12, 12, 410, 40);
    title.Text = QStringLiteral("Panelforge Demo: press Test");
    title.FontSize = 20;
    title.TextColor = 0xFF1A237E;
    c << title;

    TControlRec blinker = place(otLED, 22, 62, 50, 50);
    bind(blinker, 'I', 1);
    c << blinker;

    TControlRec pump = place(otButton, 92, 62, 130, 50);
    pump.Text = QStringLiteral("Pump");
    pump.BackgroundColor = 0xFFAAAAAA;
    bind(pump, 'U', 2);
    c << pump;

    TControlRec lamp = place(otToggleButton, 242, 62, 170, 50);
    lamp.Text = QStringLiteral("Lamp");
    lamp.BackgroundColor = 0xFFAAAAAA;
    lamp.LEDColor = 0xFF00C000;
    bind(lamp, 'U', 3);
    c << lamp;

    TControlRec counter = place(otTextBox, 22, 132, 190, 40);
    counter.Text = QStringLiteral("0");
    bind(counter, 'C', 1);
    c << counter;

    // The track bar and the gauge run along their height; turned by 90 degrees as "Edit
    // Options" turns them, they lie across the window with the minimum at the left. Their
    // records hold the unturned boxes: 232,132 180 x 40 and 22,192 390 x 50 as drawn.
    TControlRec level = turned(place(otTrackBar, 232, 132, 180, 40));
    level.BackgroundColor = 0xFFE0E0E0;
    level.MarkerColor = 0xFF1565C0;
    level.Step = 25;
    bind(level, 'U', 4);
    c << level;

    TControlRec wave = turned(place(otLinearGauge, 22, 192, 390, 50));
    wave.BackgroundColor = 0xFFE0E0E0;
    wave.MarkerColor = 0xFF2E7D32;
    wave.Step = 25;
    bind(wave, 'W', 1);
    c << wave;

    TControlRec series = place(otGraph, 22, 262, 390, 220);
    series.BackgroundColor = 0xFF000000;
    series.OutlineColor = 0xFF808080;
    series.MarkerColor = 0xFFFFEB3B;
    series.FreqX = 10;
    series.FreqY = 50;
    series.Points = 64;
    bind(series, 'F', 1);
    c << series;

    return c;
}

TDesignSettings DemoAppSettings()
{
    TDesignSettings s;
    s.AppPosX = 300;
    s.AppPosY = 120;
    s.AppWidth = 436;
    s.AppHeight = 500;
    // The unit scripts/run starts beside the program: the simulator's first unit.
    s.TargetSerial = QStringLiteral("01-00001001");
    s.TargetNetBios = QStringLiteral("VEXLO-DEMO");
    return s;
}

bool SeedDemoLibrary(const QString& folder)
{
    TLibrary lib(folder);
    if (QFileInfo::exists(lib.path())) return false;
    QDir().mkpath(lib.folder());
    // Saved into the empty library held in memory: one write makes the whole file.
    lib.SaveAppToLibrary(QString::fromLatin1(DemoAppName), DemoAppSettings(), DemoAppControls());
    return true;
}
