#pragma once
// What the history keeps: series (one variable of one unit as one APP plays it, on one
// station), samples of their values keyed by time in ms since the epoch (UTC), and events
// (writes sent and answered, the link lost and regained, play started and stopped).
//
// A batch is what one reply (or one write, or one link change) adds; the writer stores
// each batch in one transaction.

#include <QList>
#include <QString>
#include <QtGlobal>
#include <vector>

struct THistorySeriesKey
{
    QString App;     // the APP's name
    QString Unit;    // the unit's serial
    QString Var;     // "U3", "I1.0"; empty for the series that carries the APP's own events
    quint8 Kind = 0; // TCompTypes of the control (0 for the APP's own series)
    QString Station; // the recording station (site database); empty in the local file

    bool operator==(const THistorySeriesKey&) const = default;
    QString hashKey() const;
};
size_t qHash(const THistorySeriesKey& key, size_t seed = 0);

enum THistoryEventType : quint8 {
    heWriteSent = 1,     // Msg: message number (0: refused), Text: the value written
    heWriteAnswered = 2, // Msg: the message number the unit answered
    heLinkLost = 3,
    heLinkRegained = 4,
    hePlayStarted = 5,
    hePlayStopped = 6,
};

struct THistorySample
{
    int Series = 0; // index into the batch's Series
    qint64 T = 0;
    double Number = 0;
    QString Text;        // text boxes and graphs record text
    bool IsText = false; // Text holds the value (Number unused)
};

struct THistoryEvent
{
    int Series = 0; // index into the batch's Series
    qint64 T = 0;
    quint8 Type = 0; // THistoryEventType
    qint32 Msg = 0;
    QString Text;
};

struct THistoryBatch
{
    // The series rows refer to. It may hold series no row uses (the recorder hands every
    // batch one shared list of all its series); only those used are stored.
    QList<THistorySeriesKey> Series;
    std::vector<THistorySample> Samples;
    std::vector<THistoryEvent> Events;

    // Index of key in Series, added when new.
    int seriesIndex(const THistorySeriesKey& key);
    qsizetype rows() const { return qsizetype(Samples.size() + Events.size()); }
    bool isEmpty() const { return Samples.empty() && Events.empty(); }
};

// Whether values of this kind of control are text (text box, graph series) or numbers
// (switches as 0/1, track bars and gauges as their number).
bool HistoryKindIsText(quint8 kind);
// Switches are drawn as steps.
bool HistoryKindIsSwitch(quint8 kind);
