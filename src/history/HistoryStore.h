#pragma once
// THistoryStore: the history tables over one Qt SQL connection, either the local SQLite
// file (PanelforgeHistory.sqlite in the data folder) or a site's PostgreSQL server. Same
// schema on both; the station column tells a site's stations apart.
//
//   series(id, app, unit, var, kind, station)   one row per recorded variable
//   sample(series, t, v, s)                     keyed (series, t): t ms since the epoch,
//                                               v the number, s the text of text kinds
//   event(series, t, type, msg, s)              writes, link lost/regained, play start/stop
//
// A store belongs to the thread that opened it (Qt SQL connections are per thread): the
// writer thread holds one, each reader (drawer, --history) opens its own.
//
// Failures are classified so the writer can react: busy (another process holds the file
// longer than the busy timeout), full (disk full), read-only, corrupt (set aside and
// started afresh), lost (the server went away), other.

#include "history/HistoryTypes.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <functional>
#include <map>
#include <optional>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct TSqliteCalls;

// A site database, from History/Database: "postgresql://user:password@host:port/dbname";
// a host given as ?host=/dir (or a host starting with "/") is a Unix socket folder.
struct THistoryServer
{
    QString Host;
    int Port = 5432;
    QString Database;
    QString User;
    QString Password;
    bool valid() const { return !Database.isEmpty(); }
};
std::optional<THistoryServer> ParseHistoryServer(const QString& text, QString* error = nullptr);

enum class THistoryFailure { None, Busy, Full, ReadOnly, Corrupt, Lost, Other };

class THistoryStore
{
public:
    struct TSeriesInfo
    {
        qint64 Id = 0;
        THistorySeriesKey Key;
    };
    // One pixel column of a range: min and max of its samples, computed by the database.
    struct TColumn
    {
        int Col = 0;
        double Min = 0;
        double Max = 0;
        qint64 Count = 0;
        qint64 FirstT = 0;
        qint64 LastT = 0;
        bool operator==(const TColumn&) const = default;
    };
    struct TPoint
    {
        qint64 T = 0;
        double Number = 0;
        QString Text;
        bool IsText = false;
    };
    struct TEventRow
    {
        qint64 Series = 0;
        qint64 T = 0;
        quint8 Type = 0;
        qint32 Msg = 0;
        QString Text;
    };

    THistoryStore();
    ~THistoryStore();
    THistoryStore(const THistoryStore&) = delete;
    THistoryStore& operator=(const THistoryStore&) = delete;

    // Opens (and for writing creates) the SQLite file. A file that is not a database or
    // fails its check is renamed aside (setAsideFile()) and a new one started.
    bool openFile(const QString& path, bool readOnly = false);
    bool openServer(const THistoryServer& server, bool readOnly = false);
    void close();
    bool isOpen() const;
    bool isServer() const { return FServer; }
    QString filePath() const { return FPath; }
    // The name a corrupt file was renamed to by the last open or append; empty otherwise.
    QString setAsideFile() const { return FSetAside; }

    THistoryFailure failure() const { return FFailure; }
    QString errorText() const { return FError; }
    // Whether samples are bound through SQLite's own calls on the driver's handle (see
    // nativeReady), known once a batch has been stored.
    bool bindsNatively() const { return FNative; }

    // Stores the batch in one transaction. False on failure (nothing of it stored).
    bool append(const THistoryBatch& batch);
    // A corrupt file found while appending: set it aside and start a new one.
    bool startAfresh();

    // Retention: removes samples and events older than cutoffMs, at most one slice of
    // sliceMs per call so the writer is never held long; returns rows removed, -1 on failure.
    qint64 pruneOlderThan(qint64 cutoffMs, qint64 sliceMs = 3600 * 1000);
    // Size: removes the oldest samples until the data takes at most maxBytes. Returns rows
    // removed, -1 on failure.
    qint64 pruneToSize(qint64 maxBytes);
    // Bytes the tables take (pages in use for SQLite; relation sizes for a server).
    qint64 usedBytes();

    // --- reading ------------------------------------------------------------------------
    QList<TSeriesInfo> series(const QString& app = QString());
    // Columns [0, n) over [t0, t1): column c holds samples with (t - t0) * n / (t1 - t0) == c;
    // only columns holding numbers are returned, in order (text has no min or max).
    std::vector<TColumn> columns(qint64 series, qint64 t0, qint64 t1, int n);
    std::optional<TPoint> lastBefore(qint64 series, qint64 t);
    // Samples of the series in [t0, t1), in time order (then series order); stop by
    // returning false from the callback. False on failure.
    bool forEachSample(const QList<qint64>& series, qint64 t0, qint64 t1,
                       const std::function<bool(qint64 series, const TPoint&)>& row);
    std::vector<TEventRow> events(const QList<qint64>& series, qint64 t0, qint64 t1);
    // Earliest and latest sample time of these series; nullopt when there is none.
    std::optional<std::pair<qint64, qint64>> timeSpan(const QList<qint64>& series);

    QSqlDatabase& database() { return FDb; }

private:
    bool openSqlite(bool readOnly);
    bool createSchema();
    bool fail(const QString& what, const class QSqlError& error);
    bool exec(const QString& sql);
    // BEGIN and COMMIT, compiled once per connection where the database keeps them (SQLite).
    bool execKept(std::optional<QSqlQuery>& kept, const QString& sql);
    qint64 seriesId(const THistorySeriesKey& key, QHash<QString, qint64>& added);
    // SQLite through its own interface, bypassing Qt's per-value QVariant binding; false
    // when the driver does not hand out its handle (the Qt path is used then).
    bool nativeReady();
    bool nativeStep(sqlite3_stmt* statement, const QString& what);
    bool nativeInsertSamples(const std::vector<const THistorySample*>& rows, const std::vector<qint64>& ids);
    // Finalizes the kept statements; whether the handle was tried stays as it is.
    void nativeFinalize();

    QString FConnection;
    QSqlDatabase FDb;
    QString FPath;
    QString FSetAside;
    bool FServer = false;
    bool FReadOnly = false;
    THistoryFailure FFailure = THistoryFailure::None;
    QString FError;
    QHash<QString, qint64> FSeriesIds;
    // Statements kept compiled for this connection: a reply is stored every few tenths of a
    // second, and compiling its SQL again each time was a good part of the work.
    std::optional<QSqlQuery> FBegin, FCommit;
    std::map<int, QSqlQuery> FSampleInserts; // by row count
    // The same on SQLite's own handle: BEGIN IMMEDIATE, COMMIT, one sample row.
    const TSqliteCalls* FSql = nullptr; // SQLite's own calls, once the handle is used
    sqlite3* FNative = nullptr;
    bool FNativeTried = false;
    sqlite3_stmt* FNativeBegin = nullptr;
    sqlite3_stmt* FNativeCommit = nullptr;
    sqlite3_stmt* FNativeSample = nullptr;
    // The series list of the last batch stored and their ids (-1: not looked up): the
    // recorder hands every batch the same list, so ids are found once per play.
    QList<THistorySeriesKey> FKnownSeries;
    std::vector<qint64> FKnownIds;
};

// Renames a corrupt history file (and its -wal and -shm companions) to
// "<name>-corrupt-YYYY-MM-DD[-n].sqlite" beside it; returns the new name, empty on failure.
QString SetAsideHistoryFile(const QString& path);
