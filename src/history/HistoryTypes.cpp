#include "history/HistoryTypes.h"

#include "core/DesignModel.h"

#include <QHash>

QString THistorySeriesKey::hashKey() const
{
    // Unit separator: none of the parts can hold it (names and serials are printable).
    const QChar us(0x1f);
    return App + us + Unit + us + Var + us + QString::number(Kind) + us + Station;
}

size_t qHash(const THistorySeriesKey& key, size_t seed) { return qHash(key.hashKey(), seed); }

int THistoryBatch::seriesIndex(const THistorySeriesKey& key)
{
    const qsizetype i = Series.indexOf(key);
    if (i >= 0) return int(i);
    Series.append(key);
    return int(Series.size() - 1);
}

bool HistoryKindIsText(quint8 kind) { return kind == otTextBox || kind == otGraph; }

bool HistoryKindIsSwitch(quint8 kind)
{
    return kind == otButton || kind == otToggleButton || kind == otLED;
}
