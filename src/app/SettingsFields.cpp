/*
 * Each setter normalizes its value, then Store assigns it and emits that field's change signal
 * only when the stored value really differs. Setting the same value twice therefore emits once,
 * and a value normalized to the current one emits nothing.
 */
#include "app/SettingsFields.h"

#include <algorithm>
#include <cmath>

namespace {
template <class T, class Signal>
void Store(TSettingsFields* fields, T& field, const T& value, Signal signal)
{
    // Comparing before assigning keeps listeners from reacting to no-op sets.
    if (field == value)
        return;
    field = value;
    emit(fields->*signal)(value);
}
} // namespace

void TSettingsFields::SetGridSize(int size)
{
    Store(this, FGridSize, std::clamp(size, MinGridSize, MaxGridSize), &TSettingsFields::gridSizeChanged);
}

void TSettingsFields::SetDesktopOrientation(int index)
{
    // Any index outside 0 to OrientationCount−1 is stored as −1.
    Store(this, FOrientation, index >= 0 && index < OrientationCount ? index : -1,
          &TSettingsFields::desktopOrientationChanged);
}

void TSettingsFields::SetTargetSerial(const QString& serial)
{
    Store(this, FTargetSerial, serial, &TSettingsFields::targetSerialChanged);
}

void TSettingsFields::SetTargetNetbios(const QString& name)
{
    Store(this, FTargetNetbios, name, &TSettingsFields::targetNetbiosChanged);
}

void TSettingsFields::SetTargetAddress(const QString& address)
{
    Store(this, FTargetAddress, address, &TSettingsFields::targetAddressChanged);
}

void TSettingsFields::SetUpdateInterval(double seconds)
{
    // As the interval's spin box keeps it: rounded to the tenths it shows, then kept in range.
    const double rounded = QString::number(seconds, 'f', UpdateIntervalDecimals).toDouble();
    // If rounding gives NaN, the current interval is kept, so no signal is emitted.
    const double kept = std::isnan(rounded) ? FUpdateInterval
                                            : std::clamp(rounded, MinUpdateInterval, MaxUpdateInterval);
    Store(this, FUpdateInterval, kept, &TSettingsFields::updateIntervalChanged);
}

void TSettingsFields::SetSendWritesAtOnce(bool on)
{
    Store(this, FSendWritesAtOnce, on, &TSettingsFields::sendWritesAtOnceChanged);
}

void TSettingsFields::SetAppName(const QString& name)
{
    Store(this, FAppName, name, &TSettingsFields::appNameChanged);
}

void TSettingsFields::SetStandAlone(bool on)
{
    Store(this, FStandAlone, on, &TSettingsFields::standAloneChanged);
}
