#pragma once
// The table of units that have answered discovery, kept in ascending order of FullSerial
// (ordinal comparison), one entry per FullSerial. It decides when the list changed; the
// discovery module turns that into its change event.

#include "comms/UnitInfo.h"

#include <QList>

class TUnitTable
{
public:
    // A crowded or hostile network must not grow the table without bound; a new unit past
    // this many is ignored (known units still update).
    static constexpr int MaxUnits = 256;
    // Silent discovery cycles after which a unit is marked as not answering.
    static constexpr quint16 SilentCyclesToMark = 10;

    // Takes a freshly decoded record. Returns true when the table changed: a new unit, new
    // data, or a unit that had been marked silent answering again. A repeat answer with
    // unchanged data only resets the entry's silence count and returns false.
    bool AddOrUpdateUnit(TVexloUnitInfo record);

    // One ageing pass: every entry's TicksFromLast goes up by one (held at its maximum
    // rather than wrapping, so the mark below cannot repeat), and an entry reaching exactly
    // SilentCyclesToMark loses CommsGood. Returns true if any entry was marked in this pass.
    bool Age();

    void Clear() { FUnits.clear(); }
    int Count() const { return int(FUnits.size()); }
    // Copy of the entry at a 0-based position; an empty record when out of range.
    TVexloUnitInfo At(int position) const;
    // IPAddr of the entry with this FullSerial, whether or not it still answers; empty if none.
    QString IPAddrOf(const QString& fullSerial) const;

private:
    QList<TVexloUnitInfo> FUnits;
};
