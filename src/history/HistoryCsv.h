#pragma once
// Writing history rows out: CSV (RFC 4180: fields with a comma, a quote or a line break
// quoted, quotes doubled, CRLF line ends) and JSON lines, times as ISO 8601 UTC with
// milliseconds ("2024-05-01T12:00:00.250Z"). Numbers are written with a point whatever
// the locale, as shortest round-trip text.
//
// THistoryTable turns the samples of several series (in time order) into rows, one per
// time at which any of them changed, every column holding its series' value at that time.

#include <QByteArray>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

QString CsvField(const QString& text);
QString HistoryTimeText(qint64 ms);
// "2024-05-01T12:00:00Z", "2024-05-01T12:00:00.5Z", "2024-05-01 12:00" (UTC), "now",
// "-5m", "-1h", "-7d", "-30s" relative to now; nullopt for anything else.
std::optional<qint64> ParseHistoryTime(const QString& text, qint64 nowMs);
QString HistoryNumberText(double v);
// The number a text stands for when it is exactly HistoryNumberText of that number (so it
// reads back as the same text); nullopt for any other text.
std::optional<double> HistoryTextNumber(const QString& text);

class THistoryTable
{
public:
    enum TFormat { Csv, JsonLines };
    THistoryTable(QIODevice& out, TFormat format, const QStringList& columns);
    // A value of column `col` at time t (samples in time order).
    void add(qint64 t, int col, const QString& value, bool isText);
    // Writes the last pending row.
    void finish();
    qint64 rows() const { return FRows; }
    bool ok() const { return FOk; }

private:
    void writeRow();
    void write(const QByteArray& bytes);

    QIODevice& FOut;
    TFormat FFormat;
    QStringList FColumns;
    QList<std::optional<QString>> FValues;
    QList<bool> FIsText;
    qint64 FRowT = 0;
    bool FPending = false;
    bool FChanged = false;
    qint64 FRows = 0;
    bool FOk = true;
    QByteArray FBuffer;
    QString FLine;
};
