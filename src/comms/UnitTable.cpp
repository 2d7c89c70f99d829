/*
 * Keeps the unit list keyed and sorted by FullSerial: replies add or refresh entries, ageing
 * passes mark silent ones, and lookups go by position or key.
 */
#include "comms/UnitTable.h"

#include <algorithm>
#include <limits>

bool TUnitTable::AddOrUpdateUnit(TVexloUnitInfo record)
{
    // Set before the comparison, so a stored entry marked silent compares unequal and its return
    // to answering counts as a change.
    record.CommsGood = true;
    auto it = std::find_if(FUnits.begin(), FUnits.end(),
                           [&](const TVexloUnitInfo& u) { return u.FullSerial == record.FullSerial; });
    if (it != FUnits.end()) {
        // The silence count is reset even when the data is unchanged, so repeated answers keep the
        // unit from being marked.
        it->TicksFromLast = 0;
        if (SameUnitInfo(*it, record)) return false;
        *it = record;
    } else {
        // When the table is full, new units are dropped, while known units still update through
        // the branch above.
        if (FUnits.size() >= MaxUnits) return false;
        FUnits.append(record);
        it = FUnits.end() - 1;
    }
    it->TicksFromLast = 0;
    it->CommsGood = true;
    // Stable, so equal keys keep their order, exactly as neighbour swaps on "greater" would.
    std::stable_sort(FUnits.begin(), FUnits.end(), [](const TVexloUnitInfo& a, const TVexloUnitInfo& b) {
        return QString::compare(a.FullSerial, b.FullSerial, Qt::CaseSensitive) < 0;
    });
    return true;
}

bool TUnitTable::Age()
{
    bool marked = false;
    for (TVexloUnitInfo& u : FUnits) {
        if (u.TicksFromLast < std::numeric_limits<quint16>::max()) ++u.TicksFromLast;
        // Testing for equality marks each silent entry once: the tenth pass without an answer
        // marks it, and later passes do not report it again.
        if (u.TicksFromLast == SilentCyclesToMark) {
            u.CommsGood = false;
            marked = true;
        }
    }
    return marked;
}

TVexloUnitInfo TUnitTable::At(int position) const
{
    if (position < 0 || position >= FUnits.size()) return {};
    return FUnits[position];
}

QString TUnitTable::IPAddrOf(const QString& fullSerial) const
{
    // FullSerial is unique in the table, so the first match is the only one.
    for (const TVexloUnitInfo& u : FUnits)
        if (u.FullSerial == fullSerial) return u.IPAddr;
    return {};
}
