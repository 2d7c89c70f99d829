/*
 * Reads and writes the History/ settings group, clamping days and megabytes to zero or more. It
 * also turns the settings into writer options: the history file in the data folder, the retention,
 * a byte limit and, when Database is set, the server it names.
 */
#include "history/HistorySettings.h"

#include <QDir>
#include <QSysInfo>
#include <QSettings>

THistorySettings THistorySettings::read(const QSettings& s)
{
    THistorySettings h;
    h.Record = s.value(QStringLiteral("History/Record"), true).toBool();
    h.Days = std::max(0, s.value(QStringLiteral("History/Days"), 30).toInt());
    h.MaxMB = std::max(0, s.value(QStringLiteral("History/MaxMB"), 1024).toInt());
    h.Database = s.value(QStringLiteral("History/Database")).toString().trimmed();
    h.Station = s.value(QStringLiteral("History/Station")).toString().trimmed();
    return h;
}

void THistorySettings::write(QSettings& s) const
{
    s.setValue(QStringLiteral("History/Record"), Record);
    s.setValue(QStringLiteral("History/Days"), Days);
    s.setValue(QStringLiteral("History/MaxMB"), MaxMB);
    s.setValue(QStringLiteral("History/Database"), Database);
    s.setValue(QStringLiteral("History/Station"), Station);
}

QString HistoryFilePath(const QString& dataFolder)
{
    return QDir(dataFolder).filePath(QLatin1String(HistoryFileName));
}

QString THistorySettings::stationTag() const
{
    if (Database.isEmpty()) return QString();
    // Only server samples carry a tag, and an unset Station falls back to this machine's host
    // name.
    return Station.isEmpty() ? QSysInfo::machineHostName() : Station;
}

THistoryWriterOptions THistorySettings::writerOptions(const QString& dataFolder, QString* error) const
{
    THistoryWriterOptions o;
    o.File = HistoryFilePath(dataFolder);
    o.RetentionDays = Days;
    // Widened before multiplying so large limits do not overflow int: the default 1024 becomes
    // 1073741824 bytes.
    o.MaxBytes = qint64(MaxMB) * 1024 * 1024;
    if (!Database.isEmpty()) {
        if (auto server = ParseHistoryServer(Database, error)) o.Server = *server;
    }
    return o;
}
