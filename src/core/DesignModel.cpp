/*
 * Implements the shared helpers over plain values. Kind names and drawer captions are looked up by
 * index, and design-control names are built from a fixed prefix and a counter. It also provides
 * left padding, half-to-even rounding, snapping onto the grid lattice and onto right angles, and a
 * shell-open call. That call is routed through one installable function pointer, the file's only
 * state.
 */
#include "core/DesignModel.h"

#include <cmath>

const std::array<QString, CompTypeCount> CompTypeNames = {
    QStringLiteral("None"),        QStringLiteral("Button"),        QStringLiteral("TrackBar"),
    QStringLiteral("Label"),       QStringLiteral("LED"),           QStringLiteral("TextBox"),
    QStringLiteral("LinearGauge"), QStringLiteral("Graph"),         QStringLiteral("ToggleButton"),
};

const std::array<QString, CompTypeCount> CompTypeCaptions = {
    QString(),                      QStringLiteral("Button"),   QStringLiteral("Track Bar"),
    QStringLiteral("Label"),        QStringLiteral("LED Indicator"), QStringLiteral("Text Box"),
    QStringLiteral("Linear Gauge"), QStringLiteral("Graph"),    QStringLiteral("Toggle Button"),
};

QString CompTypeName(quint8 compType)
{
    return compType < CompTypeCount ? CompTypeNames[compType] : CompTypeNames[otNone];
}

quint8 CompTypeFromName(const QString& name)
{
    for (int i = 0; i < CompTypeCount; ++i)
        if (CompTypeNames[i] == name) return quint8(i);
    return NoCompType;
}

void InitControlRec(TControlRec& rec) { rec = TControlRec{}; }

bool IsDesignControlName(const QString& name)
{
    return name.startsWith(QLatin1String(DesignControlPrefix), Qt::CaseSensitive);
}

QString DesignControlName(int counter)
{
    return QLatin1String(DesignControlPrefix) + QString::number(counter);
}

QString PadLeft(const QString& text, int width, QChar fill)
{
    if (width <= 0) return QString();
    // Pads on the left, then keeps the rightmost width characters: ("7", 3, '0') gives "007" and
    // ("12345", 3, ' ') gives "345".
    const QString padded = QString(width, fill) + text;
    return padded.right(width);
}

double RoundHalfEven(double v)
{
    if (!std::isfinite(v)) return v;
    return std::nearbyint(v); // the default rounding mode rounds halves to even
}

int RoundHalfEvenToInt(double v)
{
    const double r = RoundHalfEven(v);
    // r == r is false only for NaN, which reads as 0; values past the int range saturate at its
    // ends.
    if (!(r == r)) return 0;
    if (r >= 2147483647.0) return 2147483647;
    if (r <= -2147483648.0) return -2147483647 - 1;
    return int(r);
}

static int GridOf(double gridSize)
{
    const int g = RoundHalfEvenToInt(gridSize);
    return g >= 1 ? g : 1; // the grid box holds 1..50; never divide by zero
}

int SnapUpToGrid(int v, double gridSize)
{
    const int g = GridOf(gridSize);
    const int q = v / g; // C++ division truncates toward zero, as required
    const int r = v % g;
    // With g 10, v 23 (remainder 3) goes up to 32, while v 20 (a multiple) goes to 22.
    return r == 0 ? q * g + 2 : q * g + g + 2;
}

int SnapDownToGrid(int v, double gridSize)
{
    const int g = GridOf(gridSize);
    // Four is taken off before dividing: with g 10, v 35 gives 32 but v 33 gives 22.
    const int q = (v - 4) / g;
    return q * g + 2;
}

int SnapToRightAngle(float angle)
{
    if (std::isnan(angle)) return 0;
    // Rounds down to a multiple of 90 inside 0..360; negative angles and angles of 360 or more
    // give 0.
    if (angle < 90) return 0;
    if (angle < 180) return 90;
    if (angle < 270) return 180;
    if (angle < 360) return 270;
    return 0;
}

int AngleToQuadrant(float angle)
{
    if (std::isnan(angle)) return 0;
    // Upper bounds are inclusive, so 45 stays quadrant 0 and 46 becomes 1. Anything above 315
    // wraps back to 0, as do negative angles.
    if (angle <= 45) return 0;
    if (angle <= 135) return 1;
    if (angle <= 225) return 2;
    if (angle <= 315) return 3;
    return 0;
}

float QuadrantToAngle(int index)
{
    switch (index) {
    case 1: return 90;
    case 2: return 180;
    case 3: return 270;
    default: return 0;
    }
}

static ShellOpenHandler g_shellOpen = nullptr;

void SetShellOpenHandler(ShellOpenHandler handler) { g_shellOpen = handler; }

void ShellOpen(const QString& target)
{
    if (g_shellOpen) g_shellOpen(target);
}
