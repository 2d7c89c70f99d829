#pragma once
// The History/ settings and where the local history file lives.
//
//   History/Record    on by default: record while an APP plays
//   History/Days      30: samples older than this many days are pruned
//   History/MaxMB     1024: the oldest samples are pruned beyond this size
//   History/Database  empty: the local file; "postgresql://user@host:port/db" a site server
//   History/Station   the name samples are tagged with on a site server (the host name)

#include "history/HistoryWriter.h"

#include <QString>

class QSettings;

inline constexpr char HistoryFileName[] = "PanelforgeHistory.sqlite";

struct THistorySettings
{
    bool Record = true;
    int Days = 30;
    int MaxMB = 1024;
    QString Database;
    QString Station;

    static THistorySettings read(const QSettings& settings);
    void write(QSettings& settings) const;
    // The writer's options for the data folder (or the server named by Database); the
    // error says what is wrong with Database when it names no usable server.
    THistoryWriterOptions writerOptions(const QString& dataFolder, QString* error = nullptr) const;
    // The station tag samples carry: empty for the local file.
    QString stationTag() const;
};

QString HistoryFilePath(const QString& dataFolder);
