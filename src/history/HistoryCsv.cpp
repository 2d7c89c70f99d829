/*
 * Formats history for export and parses times the user types. CsvField quotes a field,
 * HistoryTimeText and HistoryNumberText give UTC ISO times and shortest numbers, and
 * HistoryTextNumber accepts a text only when HistoryNumberText would give that same text back.
 * THistoryTable gathers samples added in time order into one pending row per time: a sample at a
 * new time first writes the previous row, and a row in which no value changed is dropped. Output
 * passes through a 64 KiB buffer, so finish() must be called to write the last row and flush, and
 * ok() stays false once any device write came up short.
 */
#include "history/HistoryCsv.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimeZone>
#include <cmath>

QString CsvField(const QString& text)
{
    // A field with no comma, quote, CR or LF goes out unchanged; otherwise quotes are doubled and
    // the whole is wrapped, so a"b,c becomes "a""b,c".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString HistoryTimeText(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(Qt::ISODateWithMs);
}

QString HistoryNumberText(double v)
{
    // NaN and infinities give an empty text, which becomes an empty CSV field.
    if (!std::isfinite(v)) return QString();
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

std::optional<double> HistoryTextNumber(const QString& text)
{
    // The longest shortest-form text of a double: "-1.2345678901234567e-308".
    constexpr qsizetype Longest = 24;
    const qsizetype n = text.size();
    // A longer text cannot be the shortest form of any double, so it fails without parsing.
    if (n == 0 || n > Longest) return std::nullopt;
    const QChar* c = text.constData();
    // Most texts are words, sentences or series: a character no number text holds settles it.
    bool integer = true;
    // Any character other than a digit, '.', '-', '+' or 'e' rejects the text at once ("12a" fails
    // at 'a'); a single leading '-' keeps it an integer, any other of these marks it as not one.
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = c[i].unicode();
        if (u >= u'0' && u <= u'9') continue;
        if (u == u'-' && i == 0 && n > 1) continue;
        if (u != u'.' && u != u'-' && u != u'+' && u != u'e') return std::nullopt;
        integer = false;
    }
    // Whole numbers of up to 15 digits are exact doubles, and their shortest text is the
    // plain digits unless they end in a zero (100000 is written "1e+05"): no formatting.
    const qsizetype first = c[0] == u'-' ? 1 : 0;
    const qsizetype digits = n - first;
    // Fast path for "-42": first=1, digits=2, no leading or trailing zero, so v=42 and -42.0 is
    // returned. "007" or "10" fall through to the round-trip check below.
    if (integer && digits <= 15 && (digits == 1 || c[first] != u'0') && c[n - 1] != u'0') {
        qint64 v = 0;
        for (qsizetype i = first; i < n; ++i) v = v * 10 + (c[i].unicode() - u'0');
        return first ? -double(v) : double(v);
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    // The parsed value is kept only if formatting it gives the same text, so "1.50" (shortest
    // "1.5") and "1e5" (shortest "1e+05") give nullopt.
    if (ok && HistoryNumberText(d) == text) return d;
    return std::nullopt;
}

std::optional<qint64> ParseHistoryTime(const QString& text, qint64 nowMs)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (t.compare(QLatin1String("now"), Qt::CaseInsensitive) == 0) return nowMs;
    static const QRegularExpression relative(QStringLiteral("^-(\\d{1,6})([smhd])$"));
    if (const auto m = relative.match(t); m.hasMatch()) {
        const qint64 n = m.captured(1).toLongLong();
        const QChar unit = m.captured(2).at(0);
        // For "-5m", n=5 and scale=60000, so the result is nowMs - 300000; at most six digits are
        // accepted.
        const qint64 scale = unit == QLatin1Char('s')   ? 1000
                             : unit == QLatin1Char('m') ? 60000
                             : unit == QLatin1Char('h') ? 3600000
                                                        : 86400000;
        return nowMs - n * scale;
    }
    // ISO 8601 with an offset or Z; without one the time is taken as UTC.
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!dt.isValid()) dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd"));
    if (!dt.isValid()) return std::nullopt;
    // A time with no zone parses as local time; setTimeSpec keeps its clock fields and relabels
    // them UTC, so "12:00" means 12:00 UTC.
    if (dt.timeSpec() == Qt::LocalTime) dt.setTimeSpec(Qt::UTC);
    return dt.toMSecsSinceEpoch();
}

THistoryTable::THistoryTable(QIODevice& out, TFormat format, const QStringList& columns)
    : FOut(out), FFormat(format), FColumns(columns), FValues(columns.size()),
      FIsText(columns.size(), false)
{
    // Only CSV has a header line, "time" then each column name quoted as a field; each JSON line
    // names its own keys.
    if (FFormat == Csv) {
        QString header = QStringLiteral("time");
        for (const QString& c : columns) header += QLatin1Char(',') + CsvField(c);
        write((header + QStringLiteral("\r\n")).toUtf8());
    }
}

void THistoryTable::write(const QByteArray& bytes)
{
    FBuffer += bytes;
    if (FBuffer.size() >= 64 * 1024) {
        // The && keeps an earlier failure, so one short write leaves FOk false for good.
        FOk = FOut.write(FBuffer) == FBuffer.size() && FOk;
        FBuffer.clear();
    }
}

void THistoryTable::add(qint64 t, int col, const QString& value, bool isText)
{
    if (col < 0 || col >= FValues.size()) return;
    // A sample at a new time closes the pending row first, which is why samples must come in time
    // order; samples sharing one time merge into one row.
    if (FPending && t != FRowT) writeRow();
    FRowT = t;
    FPending = true;
    // Values stay from row to row, so each row holds every column's latest value; only a value
    // different from the held one marks the row changed.
    if (FValues[col] != value) {
        FValues[col] = value;
        FChanged = true;
    }
    FIsText[col] = isText;
}

void THistoryTable::writeRow()
{
    FPending = false;
    // A heartbeat that repeats every value is not a change.
    if (!FChanged) return;
    FChanged = false;
    ++FRows;
    if (FFormat == Csv) {
        // One buffer per table, reused: growing a fresh line field by field costs more than
        // the query that feeds it.
        FLine.truncate(0);
        FLine += HistoryTimeText(FRowT);
        for (const auto& v : FValues) {
            FLine += QLatin1Char(',');
            // A column with no value yet is an empty CSV field; the JSON branch below leaves that
            // key out.
            if (v) FLine += CsvField(*v);
        }
        FLine += QLatin1String("\r\n");
        write(FLine.toUtf8());
        return;
    }
    QJsonObject o;
    o.insert(QStringLiteral("time"), HistoryTimeText(FRowT));
    for (qsizetype i = 0; i < FValues.size(); ++i) {
        if (!FValues[i]) continue;
        if (FIsText[i])
            o.insert(FColumns[i], *FValues[i]);
        else
            o.insert(FColumns[i], FValues[i]->toDouble());
    }
    write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
}

void THistoryTable::finish()
{
    // Writes the pending row, then flushes the buffer whatever its size.
    if (FPending) writeRow();
    if (!FBuffer.isEmpty()) {
        FOk = FOut.write(FBuffer) == FBuffer.size() && FOk;
        FBuffer.clear();
    }
}
