#pragma once
// The vocabulary every subsystem shares: control kinds, the control record and the small
// helpers for grid rounding and right angles. Plain values only; no widgets here.

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstdint>

using TAlphaColor = quint32; // 0xAARRGGBB

enum TCompTypes : quint8 {
    otNone = 0,
    otButton = 1,
    otTrackBar = 2,
    otLabel = 3,
    otLED = 4,
    otTextBox = 5,
    otLinearGauge = 6,
    otGraph = 7,
    otToggleButton = 8,
};

inline constexpr int CompTypeCount = 9;
// Value a type name that matches none of CompTypeNames reads as: no kind at all.
inline constexpr quint8 NoCompType = 255;

extern const std::array<QString, CompTypeCount> CompTypeNames;
// Captions of the ADD drawer, indexed like CompTypeNames (empty for otNone).
extern const std::array<QString, CompTypeCount> CompTypeCaptions;

// Name a kind is written under; an out-of-range value writes as "None".
QString CompTypeName(quint8 compType);
// Exact, case-sensitive lookup in table order; 255 when nothing matches.
quint8 CompTypeFromName(const QString& name);

struct TControlRec
{
    quint8 CompType = otNone;
    float X = 0;
    float Y = 0;
    float height = 0;
    float width = 0;
    TAlphaColor BackgroundColor = 0xFFFFFFFF;
    TAlphaColor OutlineColor = 0xFF000000;
    TAlphaColor MarkerColor = 0xFF000000;
    TAlphaColor TextColor = 0xFF000000;
    TAlphaColor LEDColor = 0xFFFF0000;
    QString Text;
    float FontSize = 14;
    float MinimumValue = 0;
    float MaximumValue = 255;
    float Step = 10;
    float Rotation = 0;
    bool Toggle = false;
    quint8 VarID = 0x20; // a space: not bound
    quint8 VarNum = 0;
    quint8 VarIndex = 255; // 255: no index
    quint8 VarUpdateType = 0;
    QString MsgValue1;
    QString MsgValue2;
    float FreqX = 10;
    float FreqY = 10;
    float Points = 10;

    bool operator==(const TControlRec&) const = default;
};

// The float fields of a record are stored as whole numbers; every whole number up to this one
// a 32-bit float holds exactly, so the editor offers no more than it and the library reads it back.
inline constexpr qint32 MaxExactFloatField = 1 << 24;

void InitControlRec(TControlRec& rec);

// Design controls are told apart from everything else by this name prefix.
inline constexpr char DesignControlPrefix[] = "PanelforgeID";
bool IsDesignControlName(const QString& name);
QString DesignControlName(int counter);

QString PadLeft(const QString& text, int width, QChar fill);

// Grid rounding of the selection frame's edges onto the lattice k*g + 2.
int SnapUpToGrid(int v, double gridSize);
int SnapDownToGrid(int v, double gridSize);

int SnapToRightAngle(float angle);
int AngleToQuadrant(float angle);
float QuadrantToAngle(int index);

// Round half to even, as the displays and captures require.
double RoundHalfEven(double v);
int RoundHalfEvenToInt(double v);

// Asks the desktop to open a web address or a file; the result is ignored. The GUI layer
// installs the real opener (core has no GUI); until then the call does nothing.
using ShellOpenHandler = void (*)(const QString& target);
void SetShellOpenHandler(ShellOpenHandler handler);
void ShellOpen(const QString& target);

// The settings a design carries besides its controls, as the library and the window state
// store them.
struct TDesignSettings
{
    TAlphaColor DesktopColor = 0xFFF0F0FF;
    int AppPosX = 0;
    int AppPosY = 0;
    int AppWidth = 436;
    int AppHeight = 510; // desktop height: window height minus the 50-pixel header
    int DesktopOrientation = 0; // 0 "Both", 1 "Portrait", 2 "Landscape"
    QString TargetSerial;
    QString TargetNetBios;
    double UpdateInterval = 0.4; // seconds, 0.4 .. 3600, one decimal

    bool operator==(const TDesignSettings&) const = default;
};

inline constexpr int HeaderHeight = 50;
// The most points a graph shows (one character of its series each).
inline constexpr int GraphMaxPoints = 128;
inline constexpr TAlphaColor NewAppDesktopColor = 0xFFF0F0FF;
inline constexpr double NewAppUpdateInterval = 0.4;
inline constexpr int NewAppGridSize = 10;
