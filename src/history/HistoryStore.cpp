/*
 * Stores recorded samples and events either in a local SQLite file or on a PostgreSQL server,
 * through one Qt SQL connection per store. Opening with openFile or openServer creates the three
 * tables when writable. append writes a batch in one transaction, resolving series keys to ids and
 * caching them between batches. The prune methods delete the oldest rows by time or by size, and
 * the remaining methods read series, pixel columns and raw rows. On a local file whose Qt driver
 * runs on the loaded SQLite library, inserts bypass Qt through native prepared statements, and
 * every failure goes through fail, which records a message and a failure class.
 */
#include "history/HistoryStore.h"

#include "history/SqliteCalls.h"

#include <QAtomicInt>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUrlQuery>
#include <QVariant>
#include <algorithm>

namespace {

// Gives each store a connection name of its own within the process, since Qt keeps connections by
// name.
QAtomicInt ConnectionCounter;

// SQLite's primary result codes (the driver reports the extended code as text).
enum : int {
    SqliteBusy = 5,
    SqliteLocked = 6,
    SqliteReadOnly = 8,
    SqliteIoErr = 10,
    SqliteCorrupt = 11,
    SqliteFull = 13,
    SqliteCantOpen = 14,
    SqliteNotADb = 26,
};

// Rows per multi-row INSERT: one round trip per chunk on a server, few statements locally.
constexpr int ChunkRows = 256;
// Busy timeout: a second Panelforge on the same file holds it for one short transaction.
constexpr int BusyTimeoutMs = 10000;

// Joins ids as decimal text for an IN list, so {3, 7} gives 3,7. They are numbers only, so they
// are pasted into the SQL rather than bound, and the callers return early on an empty list rather
// than send an empty IN ().
QString InList(const QList<qint64>& ids)
{
    QStringList parts;
    parts.reserve(ids.size());
    for (qint64 id : ids) parts << QString::number(id);
    return parts.join(QLatin1Char(','));
}

} // namespace

std::optional<THistoryServer> ParseHistoryServer(const QString& text, QString* error)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    auto bad = [&](const QString& why) -> std::optional<THistoryServer> {
        if (error) *error = why;
        return std::nullopt;
    };
    if (!url.isValid()) return bad(QStringLiteral("not an address: %1").arg(text));
    if (url.scheme() != QLatin1String("postgresql") && url.scheme() != QLatin1String("postgres"))
        return bad(QStringLiteral("only postgresql:// servers are supported: %1").arg(text));
    THistoryServer s;
    s.Host = url.host();
    s.Port = url.port(5432);
    s.User = url.userName();
    s.Password = url.password();
    // The path minus its leading slash names the database: /plant gives plant.
    s.Database = url.path().mid(1);
    const QUrlQuery q(url);
    if (q.hasQueryItem(QStringLiteral("host")))
        s.Host = q.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded);
    // A port item that is not a number reads as 0 and is then refused as a bad port.
    if (q.hasQueryItem(QStringLiteral("port"))) s.Port = q.queryItemValue(QStringLiteral("port")).toInt();
    if (s.Database.isEmpty()) return bad(QStringLiteral("no database named: %1").arg(text));
    if (s.Port <= 0 || s.Port > 65535) return bad(QStringLiteral("bad port: %1").arg(text));
    return s;
}

// Renames a damaged file beside itself as name-corrupt-<today>.suffix, trying -2, -3 and so on
// while that name is taken. Its -wal and -shm companions move along with it. Returns the new path,
// or empty when the main rename fails and the file stays where it was.
QString SetAsideHistoryFile(const QString& path)
{
    const QFileInfo info(path);
    const QString stem = info.absolutePath() + QLatin1Char('/') + info.completeBaseName()
                         + QStringLiteral("-corrupt-")
                         + QDate::currentDate().toString(Qt::ISODate);
    QString target = stem + QLatin1Char('.') + info.suffix();
    for (int n = 2; QFileInfo::exists(target) && n < 1000; ++n)
        target = stem + QLatin1Char('-') + QString::number(n) + QLatin1Char('.') + info.suffix();
    if (!QFile::rename(path, target)) return QString();
    // The journal belongs to the old file; a new database must not pick it up.
    for (const char* companion : {"-wal", "-shm"}) {
        const QString from = path + QLatin1String(companion);
        // A companion that cannot be renamed is removed instead.
        if (QFileInfo::exists(from) && !QFile::rename(from, target + QLatin1String(companion)))
            QFile::remove(from);
    }
    return target;
}

THistoryStore::THistoryStore()
    : FConnection(QStringLiteral("pf_history_%1").arg(ConnectionCounter.fetchAndAddRelaxed(1)))
{
}

THistoryStore::~THistoryStore() { close(); }

// Returns at once when nothing is open. The Qt handle is dropped before removeDatabase so the
// named connection is no longer in use. The series caches are emptied because their ids belong to
// the database just closed.
void THistoryStore::close()
{
    if (!FDb.isValid()) return;
    // The kept statements go before their connection.
    FBegin.reset();
    FCommit.reset();
    FSampleInserts.clear();
    nativeFinalize();
    // The next connection is probed afresh by nativeReady.
    FNativeTried = false;
    FDb.close();
    FDb = QSqlDatabase();
    QSqlDatabase::removeDatabase(FConnection);
    FSeriesIds.clear();
    FKnownSeries.clear();
    FKnownIds.clear();
}

// Finalizes each native statement that was prepared and nulls its pointer, so a second call does
// nothing. Clearing FNative makes later nativeReady calls on this connection answer false.
void THistoryStore::nativeFinalize()
{
    for (sqlite3_stmt** st : {&FNativeBegin, &FNativeCommit, &FNativeSample}) {
        if (*st) FSql->finalize(*st);
        *st = nullptr;
    }
    FNative = nullptr;
}

// Decides once per connection whether inserts can use SQLite directly. That needs a local file, a
// driver that hands out a sqlite3* and a loaded library reporting the same source id as the engine
// behind the connection. The answer is cached through FNativeTried until close.
bool THistoryStore::nativeReady()
{
    if (FServer) return false;
    if (FNativeTried) return FNative;
    FNativeTried = true;
    // The handle may be used here only when Qt's driver runs on this very SQLite: Linux
    // distributions build it on the system library, found here among those loaded, but Qt's
    // own builds (Windows, macOS) carry a copy of their own, whose connection this library
    // must not touch.
    const QVariant handle = FDb.driver() ? FDb.driver()->handle() : QVariant();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0) return false;
    const TSqliteCalls* calls = TSqliteCalls::Loaded();
    if (!calls) return false;
    QSqlQuery source(FDb);
    if (!source.exec(QStringLiteral("SELECT sqlite_source_id()")) || !source.next()
        || source.value(0).toString() != QLatin1String(calls->sourceid()))
        return false;
    FSql = calls;
    // The variant holds the sqlite3 pointer itself, whose type name was matched above.
    sqlite3* db = *static_cast<sqlite3* const*>(handle.constData());
    if (!db) return false;
    const char* sql[] = {
        "BEGIN IMMEDIATE",
        "COMMIT",
        "INSERT INTO sample (series, t, v, s) VALUES (?, ?, ?, ?) "
        "ON CONFLICT (series, t) DO UPDATE SET v = excluded.v, s = excluded.s",
    };
    sqlite3_stmt** out[] = {&FNativeBegin, &FNativeCommit, &FNativeSample};
    for (int i = 0; i < 3; ++i) {
        // Persistent preparation tells SQLite these statements are kept for the life of the
        // connection.
        if (FSql->prepare_v3(db, sql[i], -1, SQLITE_PREPARE_PERSISTENT, out[i], nullptr) != SQLITE_OK) {
            nativeFinalize();
            return false; // Qt's path still works
        }
    }
    FNative = db;
    return true;
}

// Steps a kept statement once and resets it for reuse. On failure the message and extended code
// become a QSqlError, so fail sorts native and Qt errors alike.
bool THistoryStore::nativeStep(sqlite3_stmt* statement, const QString& what)
{
    const int rc = FSql->step(statement);
    if (rc == SQLITE_DONE || rc == SQLITE_ROW) {
        FSql->reset(statement);
        return true;
    }
    // Read before the reset, which may report the error again in other words.
    const QSqlError error(QStringLiteral("SQLite"), QString::fromUtf8(FSql->errmsg(FNative)),
                          QSqlError::StatementError, QString::number(FSql->extended_errcode(FNative)));
    FSql->reset(statement);
    return fail(what, error);
}

// Inserts rows one step at a time with the same upsert as the Qt path, where ids maps a batch
// series index to its database id. Bindings are cleared after each step so no value carries into
// the next row.
bool THistoryStore::nativeInsertSamples(const std::vector<const THistorySample*>& rows,
                                        const std::vector<qint64>& ids)
{
    sqlite3_stmt* st = FNativeSample;
    for (const THistorySample* s : rows) {
        FSql->bind_int64(st, 1, ids[size_t(s->Series)]);
        FSql->bind_int64(st, 2, s->T);
        // Text goes in s with v NULL and numbers go in v with s NULL. Text is bound as UTF-16 by
        // byte length (5 characters give 10) and without a copy, since the batch holds the string
        // past the step.
        if (s->IsText) {
            FSql->bind_null(st, 3);
            // A null text is stored as NULL, as Qt binds it.
            if (s->Text.isNull())
                FSql->bind_null(st, 4);
            else
                FSql->bind_text16(st, 4, s->Text.utf16(), int(s->Text.size() * 2), SQLITE_STATIC);
        } else {
            FSql->bind_double(st, 3, s->Number);
            FSql->bind_null(st, 4);
        }
        const bool ok = nativeStep(st, QStringLiteral("store samples"));
        FSql->clear_bindings(st);
        if (!ok) return false;
    }
    return true;
}

bool THistoryStore::isOpen() const { return FDb.isValid() && FDb.isOpen(); }

// Records the message, sorts the error into a failure class and always returns false, so callers
// can write return fail(...). SQLite codes are masked to their low byte, the primary code, so an
// extended 261 becomes 5, Busy. On a server the class only separates a lost connection from
// everything else.
bool THistoryStore::fail(const QString& what, const QSqlError& error)
{
    FError = what + QStringLiteral(": ") + error.text();
    const int code = error.nativeErrorCode().toInt() & 0xff;
    if (FServer) {
        // Anything that leaves the connection closed is a lost server; the rest is ours.
        FFailure = (error.type() == QSqlError::ConnectionError || !FDb.isOpen()
                    || error.text().contains(QLatin1String("server closed"), Qt::CaseInsensitive)
                    || error.text().contains(QLatin1String("connection"), Qt::CaseInsensitive))
                       ? THistoryFailure::Lost
                       : THistoryFailure::Other;
        return false;
    }
    switch (code) {
    case SqliteBusy:
    case SqliteLocked: FFailure = THistoryFailure::Busy; break;
    case SqliteReadOnly:
    case SqliteCantOpen: FFailure = THistoryFailure::ReadOnly; break;
    case SqliteFull: FFailure = THistoryFailure::Full; break;
    case SqliteCorrupt:
    case SqliteNotADb: FFailure = THistoryFailure::Corrupt; break;
    case SqliteIoErr: FFailure = THistoryFailure::Full; break; // a write the disk refused
    default: FFailure = THistoryFailure::Other; break;
    }
    return false;
}

bool THistoryStore::exec(const QString& sql)
{
    QSqlQuery q(FDb);
    if (!q.exec(sql)) return fail(sql.section(QLatin1Char(' '), 0, 1), q.lastError());
    return true;
}

// Prepares the statement once and keeps it in kept for later calls. A failed prepare drops it so
// the next call prepares again.
bool THistoryStore::execKept(std::optional<QSqlQuery>& kept, const QString& sql)
{
    // A server may refuse transaction statements as prepared ones: it runs them as text.
    if (FServer) return exec(sql);
    if (!kept) {
        kept.emplace(FDb);
        if (!kept->prepare(sql)) {
            const QSqlError error = kept->lastError();
            kept.reset();
            return fail(sql.section(QLatin1Char(' '), 0, 1), error);
        }
    }
    if (!kept->exec()) return fail(sql.section(QLatin1Char(' '), 0, 1), kept->lastError());
    return true;
}

// Remembers path and mode before opening. A writable file that proves corrupt is set aside and
// replaced by a new one, while a read-only open never renames anything.
bool THistoryStore::openFile(const QString& path, bool readOnly)
{
    close();
    FPath = path;
    FServer = false;
    FReadOnly = readOnly;
    FSetAside.clear();
    if (openSqlite(readOnly)) return true;
    if (readOnly || FFailure != THistoryFailure::Corrupt) return false;
    return startAfresh();
}

// Closes first so the file is not held open while it is renamed. A failed rename is reported as
// ReadOnly.
bool THistoryStore::startAfresh()
{
    close();
    FSetAside = SetAsideHistoryFile(FPath);
    if (FSetAside.isEmpty()) {
        FFailure = THistoryFailure::ReadOnly;
        FError = QStringLiteral("could not rename the damaged file %1").arg(FPath);
        return false;
    }
    return openSqlite(false);
}

// Clears the previous failure, then opens with the busy timeout and, for readers, the read-only
// flag, giving options such as QSQLITE_BUSY_TIMEOUT=10000;QSQLITE_OPEN_READONLY.
bool THistoryStore::openSqlite(bool readOnly)
{
    FFailure = THistoryFailure::None;
    FError.clear();
    FDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnection);
    FDb.setDatabaseName(FPath);
    FDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1%2")
                              .arg(BusyTimeoutMs)
                              .arg(readOnly ? QStringLiteral(";QSQLITE_OPEN_READONLY")
                                            : QString()));
    if (!FDb.open()) return fail(QStringLiteral("open %1").arg(FPath), FDb.lastError());
    if (readOnly) {
        QSqlQuery q(FDb);
        // Reads the schema table once, so a file that is not a database fails here rather than on
        // the first real query.
        if (!q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
            return fail(QStringLiteral("read %1").arg(FPath), q.lastError());
        return true;
    }
    // The check first: nothing is written to a damaged file before it is set aside.
    {
        QSqlQuery q(FDb);
        if (!q.exec(QStringLiteral("PRAGMA quick_check(1)")) || !q.next())
            return fail(QStringLiteral("check %1").arg(FPath), q.lastError());
        // quick_check(1) reports at most one problem. Anything but ok marks the file Corrupt,
        // which openFile answers by setting the file aside.
        if (q.value(0).toString() != QLatin1String("ok")) {
            FFailure = THistoryFailure::Corrupt;
            FError = QStringLiteral("%1 failed its check: %2").arg(FPath, q.value(0).toString());
            return false;
        }
    }
    // New files reuse freed pages at the end and can give them back to the disk.
    if (!exec(QStringLiteral("PRAGMA auto_vacuum = INCREMENTAL"))) return false;
    // WAL: readers (the drawer, another process) never wait for the writer. NORMAL sync: a
    // committed transaction survives the process being killed; only power loss can take
    // the last commits.
    if (!exec(QStringLiteral("PRAGMA journal_mode = WAL"))) return false;
    if (!exec(QStringLiteral("PRAGMA synchronous = NORMAL"))) return false;
    return createSchema();
}

// Connects with a three-second connect timeout, and any failure to open counts as Lost whatever
// fail made of it. FPath becomes host/database for messages.
bool THistoryStore::openServer(const THistoryServer& server, bool readOnly)
{
    close();
    FServer = true;
    FReadOnly = readOnly;
    FFailure = THistoryFailure::None;
    FError.clear();
    FPath = QStringLiteral("%1/%2").arg(server.Host, server.Database);
    FDb = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FConnection);
    FDb.setHostName(server.Host);
    FDb.setPort(server.Port);
    FDb.setDatabaseName(server.Database);
    FDb.setUserName(server.User);
    FDb.setPassword(server.Password);
    FDb.setConnectOptions(QStringLiteral("connect_timeout=3"));
    if (!FDb.open()) {
        fail(QStringLiteral("connect %1").arg(FPath), FDb.lastError());
        FFailure = THistoryFailure::Lost;
        return false;
    }
    // "already exists, skipping" on every start says nothing worth a line.
    exec(QStringLiteral("SET client_min_messages TO WARNING"));
    if (readOnly) return true;
    // Two stations creating the tables at once: the loser's CREATE fails on the catalogue;
    // the tables are there then, so once more settles it.
    return createSchema() || createSchema();
}

bool THistoryStore::createSchema()
{
    // Column types differ by engine: the server draws series ids from a sequence, the file from
    // the rowid alias of an INTEGER PRIMARY KEY.
    const QString idType = FServer ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                                   : QStringLiteral("INTEGER PRIMARY KEY");
    const QString intType = FServer ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER");
    const QString realType = FServer ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL");
    // WITHOUT ROWID: the key is the table, one b-tree, about 20 bytes a sample.
    const QString tail = FServer ? QString() : QStringLiteral(" WITHOUT ROWID");
    // series gives each (app, unit, var, kind, station) one id. sample keeps one row per series
    // and millisecond, which the ON CONFLICT (series, t) upserts rely on. event allows repeats and
    // is indexed for time-range reads.
    const QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS series (id %1, app TEXT NOT NULL, "
                       "unit TEXT NOT NULL, var TEXT NOT NULL, kind %2 NOT NULL, "
                       "station TEXT NOT NULL DEFAULT '', UNIQUE (app, unit, var, kind, station))")
            .arg(idType, intType),
        QStringLiteral("CREATE TABLE IF NOT EXISTS sample (series %1 NOT NULL, t %1 NOT NULL, "
                       "v %2, s TEXT, PRIMARY KEY (series, t))%3")
            .arg(intType, realType, tail),
        QStringLiteral("CREATE TABLE IF NOT EXISTS event (series %1 NOT NULL, t %1 NOT NULL, "
                       "type %1 NOT NULL, msg %1 NOT NULL DEFAULT 0, s TEXT)")
            .arg(intType),
        QStringLiteral("CREATE INDEX IF NOT EXISTS event_series_t ON event (series, t)"),
    };
    for (const QString& sql : statements)
        if (!exec(sql)) return false;
    return true;
}

// Looks for the id in the committed cache, then in this batch's added, else in the table, adding
// the row when missing; it gives -1 after a failure. New ids go only into added, which append
// merges into the cache after commit, so a rolled-back batch caches no id.
qint64 THistoryStore::seriesId(const THistorySeriesKey& key, QHash<QString, qint64>& added)
{
    const QString hk = key.hashKey();
    if (auto it = FSeriesIds.constFind(hk); it != FSeriesIds.constEnd()) return *it;
    if (auto it = added.constFind(hk); it != added.constEnd()) return *it;
    const QString where = QStringLiteral(
        "app = ? AND unit = ? AND var = ? AND kind = ? AND station = ?");
    // Null strings would bind as NULL: the columns hold empty text instead.
    auto text = [](const QString& s) { return s.isNull() ? QStringLiteral("") : s; };
    auto bindKey = [&](QSqlQuery& q) {
        q.addBindValue(text(key.App));
        q.addBindValue(text(key.Unit));
        q.addBindValue(text(key.Var));
        q.addBindValue(int(key.Kind));
        q.addBindValue(text(key.Station));
    };
    // The second pass reads back the id that this insert, or another station's, created.
    for (int attempt = 0; attempt < 2; ++attempt) {
        QSqlQuery q(FDb);
        q.prepare(QStringLiteral("SELECT id FROM series WHERE ") + where);
        bindKey(q);
        // The comma operator records the failure and then yields -1.
        if (!q.exec()) return fail(QStringLiteral("find series"), q.lastError()), -1;
        if (q.next()) {
            const qint64 id = q.value(0).toLongLong();
            added.insert(hk, id);
            return id;
        }
        if (attempt == 1) break;
        QSqlQuery ins(FDb);
        // Another station may add the same series at the same moment: the key decides.
        ins.prepare(QStringLiteral("INSERT INTO series (app, unit, var, kind, station) "
                                   "VALUES (?, ?, ?, ?, ?) ON CONFLICT DO NOTHING"));
        bindKey(ins);
        if (!ins.exec()) return fail(QStringLiteral("add series"), ins.lastError()), -1;
    }
    FFailure = THistoryFailure::Other;
    FError = QStringLiteral("series %1 not found after adding it").arg(key.Var);
    return -1;
}

// Writes one batch in a single transaction: begin, resolve series ids, drop duplicate samples,
// insert samples natively or in chunks, insert events, commit. Any failure rolls back and returns
// false with the failure class set, and a closed store counts as Lost unless a reason is already
// set.
bool THistoryStore::append(const THistoryBatch& batch)
{
    if (!isOpen()) {
        if (FFailure == THistoryFailure::None) FFailure = THistoryFailure::Lost;
        return false;
    }
    if (batch.isEmpty()) return true;
    FFailure = THistoryFailure::None;
    const bool native = nativeReady();
    // IMMEDIATE takes the write lock at once: a deferred transaction that reads first and
    // then writes can be refused by another writer without the busy timeout being waited.
    if (native ? !nativeStep(FNativeBegin, QStringLiteral("BEGIN IMMEDIATE"))
               : !execKept(FBegin, FServer ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    auto rollback = [&] {
        if (native)
            FSql->exec(FNative, "ROLLBACK", nullptr, nullptr, nullptr);
        else
            QSqlQuery(FDb).exec(QStringLiteral("ROLLBACK"));
        return false;
    };

    // Only the series that rows use are looked up (and added).
    const qsizetype seriesCount = batch.Series.size();
    std::vector<qint64> ids;
    // The previous batch's ids are reused when its series list is shared with this one and of the
    // same length, so a steady stream looks up no series at all.
    if (batch.Series.isSharedWith(FKnownSeries) && FKnownIds.size() == size_t(seriesCount))
        ids = FKnownIds;
    else
        ids.assign(size_t(seriesCount), -1);
    QHash<QString, qint64> added;
    // Resolves a batch index to its id on first use only, and an index out of range fails.
    auto resolve = [&](int series) {
        if (series < 0 || series >= seriesCount) return false;
        qint64& id = ids[size_t(series)];
        if (id < 0) id = seriesId(batch.Series[series], added);
        return id >= 0;
    };

    // One row per (series, t): a later value of the same millisecond replaces the earlier
    // one, also in a single statement (where the server refuses to touch a row twice).
    std::vector<const THistorySample*> rows;
    rows.reserve(batch.Samples.size());
    for (const THistorySample& s : batch.Samples) {
        // Samples whose index lies outside the series list are skipped, not failed.
        if (s.Series < 0 || s.Series >= seriesCount) continue;
        if (!resolve(s.Series)) return rollback();
        rows.push_back(&s);
    }
    for (const THistoryEvent& e : batch.Events)
        if (e.Series >= 0 && e.Series < seriesCount && !resolve(e.Series)) return rollback();
    // The stable sort keeps arrival order within one (series, t), so the last sample of a
    // millisecond wins: (1, 100, a) then (1, 100, b) leaves b.
    std::stable_sort(rows.begin(), rows.end(), [](const THistorySample* a, const THistorySample* b) {
        return a->Series != b->Series ? a->Series < b->Series : a->T < b->T;
    });
    std::vector<const THistorySample*> unique;
    unique.reserve(rows.size());
    for (const THistorySample* s : rows) {
        if (!unique.empty() && unique.back()->Series == s->Series && unique.back()->T == s->T)
            unique.back() = s;
        else
            unique.push_back(s);
    }

    if (native) {
        if (!nativeInsertSamples(unique, ids)) return rollback();
    } else {
        auto sampleSql = [](int n) {
            QString sql = QStringLiteral("INSERT INTO sample (series, t, v, s) VALUES ");
            for (int i = 0; i < n; ++i) sql += i ? QStringLiteral(",(?,?,?,?)") : QStringLiteral("(?,?,?,?)");
            sql += QStringLiteral(" ON CONFLICT (series, t) DO UPDATE SET v = excluded.v, s = excluded.s");
            return sql;
        };
        // Chunks hold up to 256 rows, so 600 rows run as 256, 256 and 88, with one kept statement
        // per size.
        for (size_t start = 0; start < unique.size(); start += ChunkRows) {
            const int n = int(std::min<size_t>(ChunkRows, unique.size() - start));
            // Replies mostly carry the same number of values: their statement is kept.
            if (FSampleInserts.size() > 16 && !FSampleInserts.count(n)) FSampleInserts.clear();
            // A failed prepare is erased below so the next batch tries again.
            auto [it, fresh] = FSampleInserts.try_emplace(n, FDb);
            QSqlQuery* q = &it->second;
            if (fresh && !q->prepare(sampleSql(n))) {
                const QSqlError error = q->lastError();
                FSampleInserts.erase(it);
                return fail(QStringLiteral("prepare samples"), error), rollback();
            }
            int p = 0;
            for (int i = 0; i < n; ++i) {
                const THistorySample& s = *unique[start + size_t(i)];
                q->bindValue(p++, ids[size_t(s.Series)]);
                q->bindValue(p++, s.T);
                // Typed null variants bind NULL for the unused column of each row: v for text, s
                // for numbers.
                q->bindValue(p++, s.IsText ? QVariant(QMetaType(QMetaType::Double)) : QVariant(s.Number));
                q->bindValue(p++, s.IsText ? QVariant(s.Text) : QVariant(QMetaType(QMetaType::QString)));
            }
            if (!q->exec()) return fail(QStringLiteral("store samples"), q->lastError()), rollback();
        }
    }

    if (!batch.Events.empty()) {
        QSqlQuery q(FDb);
        if (!q.prepare(QStringLiteral("INSERT INTO event (series, t, type, msg, s) VALUES (?, ?, ?, ?, ?)")))
            return fail(QStringLiteral("prepare events"), q.lastError()), rollback();
        for (const THistoryEvent& e : batch.Events) {
            if (e.Series < 0 || e.Series >= seriesCount) continue;
            q.bindValue(0, ids[size_t(e.Series)]);
            q.bindValue(1, e.T);
            q.bindValue(2, int(e.Type));
            q.bindValue(3, e.Msg);
            q.bindValue(4, e.Text.isNull() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(e.Text));
            if (!q.exec()) return fail(QStringLiteral("store events"), q.lastError()), rollback();
        }
    }
    if (native ? !nativeStep(FNativeCommit, QStringLiteral("COMMIT")) : !execKept(FCommit, QStringLiteral("COMMIT")))
        return rollback();
    // Only after commit do the new ids and this series list become the cache for the next batch.
    FSeriesIds.insert(added);
    FKnownSeries = batch.Series;
    FKnownIds = std::move(ids);
    return true;
}

// Deletes samples and events older than cutoffMs, but never past one slice beyond the oldest
// sample, so a large backlog goes in several short transactions. With the oldest at 1000, a slice
// of 500 and a cutoff of 5000, it deletes t < 1500. Returns the rows removed or -1, and on a file
// an incremental vacuum follows any deletion.
qint64 THistoryStore::pruneOlderThan(qint64 cutoffMs, qint64 sliceMs)
{
    if (!isOpen()) return -1;
    QSqlQuery first(FDb);
    if (!first.exec(QStringLiteral("SELECT min(t) FROM sample")))
        return fail(QStringLiteral("oldest sample"), first.lastError()), -1;
    qint64 until = cutoffMs;
    // An empty table gives a NULL min(t), leaving the plain cutoff.
    if (first.next() && !first.value(0).isNull())
        until = std::min(cutoffMs, first.value(0).toLongLong() + std::max<qint64>(1, sliceMs));
    if (!exec(FServer ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"))) return -1;
    qint64 removed = 0;
    for (const char* table : {"sample", "event"}) {
        QSqlQuery q(FDb);
        q.prepare(QStringLiteral("DELETE FROM %1 WHERE t < ?").arg(QLatin1String(table)));
        q.addBindValue(until);
        if (!q.exec()) {
            fail(QStringLiteral("prune"), q.lastError());
            QSqlQuery(FDb).exec(QStringLiteral("ROLLBACK"));
            return -1;
        }
        removed += q.numRowsAffected();
    }
    if (!exec(QStringLiteral("COMMIT"))) return -1;
    if (!FServer && removed > 0) QSqlQuery(FDb).exec(QStringLiteral("PRAGMA incremental_vacuum"));
    return removed;
}

// On a server it totals the three tables with their indexes. On a file it multiplies the pages in
// use by the page size, so freed pages awaiting vacuum do not count. Returns -1 on any failure.
qint64 THistoryStore::usedBytes()
{
    QSqlQuery q(FDb);
    if (FServer) {
        if (!q.exec(QStringLiteral("SELECT pg_total_relation_size('sample') + "
                                   "pg_total_relation_size('event') + pg_total_relation_size('series')"))
            || !q.next())
            return fail(QStringLiteral("size"), q.lastError()), -1;
        return q.value(0).toLongLong();
    }
    auto pragma = [&](const char* name) -> qint64 {
        QSqlQuery p(FDb);
        if (!p.exec(QStringLiteral("PRAGMA %1").arg(QLatin1String(name))) || !p.next()) return -1;
        return p.value(0).toLongLong();
    };
    const qint64 pages = pragma("page_count");
    const qint64 freePages = pragma("freelist_count");
    const qint64 pageSize = pragma("page_size");
    if (pages < 0 || freePages < 0 || pageSize < 0) return -1;
    return (pages - freePages) * pageSize;
}

// Repeats up to 64 rounds while the store is above maxBytes, each cutting the oldest share of the
// sample time span. With used 1200 and max 1000 the overshoot is 1/6 and the share about 0.27, so
// a span from 0 to 9999 is cut at 2666.
qint64 THistoryStore::pruneToSize(qint64 maxBytes)
{
    qint64 removed = 0;
    for (int round = 0; round < 64; ++round) {
        const qint64 used = usedBytes();
        if (used < 0) return -1;
        if (used <= maxBytes) break;
        QSqlQuery span(FDb);
        if (!span.exec(QStringLiteral("SELECT min(t), max(t), count(*) FROM sample")) || !span.next())
            return fail(QStringLiteral("span"), span.lastError()), -1;
        // With no samples there is no span to cut, so the rounds stop even if events keep the size
        // over the limit.
        if (span.value(2).toLongLong() == 0) break;
        const qint64 lo = span.value(0).toLongLong();
        const qint64 hi = span.value(1).toLongLong();
        // Drop the oldest share that brings the size under the limit, plus a tenth so the
        // next samples do not cross it again at once.
        const double over = double(used - maxBytes) / double(used);
        const double share = std::clamp(over + 0.1, 0.02, 1.0);
        const qint64 cut = lo + std::max<qint64>(1, qint64(double(hi - lo + 1) * share));
        // The slice is wider than the whole span, so each round deletes everything before cut in
        // one transaction.
        const qint64 n = pruneOlderThan(cut, hi - lo + 2);
        if (n < 0) return -1;
        removed += n;
    }
    // Checkpointing with TRUNCATE shrinks the WAL file as well.
    if (!FServer && removed > 0)
        QSqlQuery(FDb).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    return removed;
}

// A null app lists every series, and an empty one lists only those with an empty app, in id order.
// A failed query returns an empty list with the failure recorded.
QList<THistoryStore::TSeriesInfo> THistoryStore::series(const QString& app)
{
    QList<TSeriesInfo> out;
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT id, app, unit, var, kind, station FROM series")
              + (app.isNull() ? QString() : QStringLiteral(" WHERE app = ?"))
              + QStringLiteral(" ORDER BY id"));
    if (!app.isNull()) q.addBindValue(app);
    if (!q.exec()) {
        fail(QStringLiteral("series"), q.lastError());
        return out;
    }
    while (q.next()) {
        TSeriesInfo s;
        s.Id = q.value(0).toLongLong();
        s.Key.App = q.value(1).toString();
        s.Key.Unit = q.value(2).toString();
        s.Key.Var = q.value(3).toString();
        s.Key.Kind = quint8(q.value(4).toInt());
        s.Key.Station = q.value(5).toString();
        out.append(s);
    }
    return out;
}

// Groups one series' samples in [t0, t1) into n pixel columns by integer division: with t0 0, t1
// 1000 and n 100, t 995 falls in column 99. Text samples (v NULL) are left out, and a column with
// no samples is simply absent. The first three bindings fill the column expression, in order.
std::vector<THistoryStore::TColumn> THistoryStore::columns(qint64 series, qint64 t0, qint64 t1, int n)
{
    std::vector<TColumn> out;
    if (t1 <= t0 || n <= 0) return out;
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    // The column is an integer division in the database: both sides agree to the pixel.
    q.prepare(QStringLiteral("SELECT (t - ?) * ? / ? AS c, min(v), max(v), count(*), min(t), max(t) "
                             "FROM sample WHERE series = ? AND t >= ? AND t < ? AND v IS NOT NULL "
                             "GROUP BY c ORDER BY c"));
    q.addBindValue(t0);
    q.addBindValue(qint64(n));
    q.addBindValue(t1 - t0);
    q.addBindValue(series);
    q.addBindValue(t0);
    q.addBindValue(t1);
    if (!q.exec()) {
        fail(QStringLiteral("columns"), q.lastError());
        return out;
    }
    while (q.next()) {
        TColumn c;
        c.Col = q.value(0).toInt();
        c.Min = q.value(1).toDouble();
        c.Max = q.value(2).toDouble();
        c.Count = q.value(3).toLongLong();
        c.FirstT = q.value(4).toLongLong();
        c.LastT = q.value(5).toLongLong();
        out.push_back(c);
    }
    return out;
}

// A row counts as text only when v is NULL and s is not; a row with both NULL reads as the number
// 0.
std::optional<THistoryStore::TPoint> THistoryStore::lastBefore(qint64 series, qint64 t)
{
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT t, v, s FROM sample WHERE series = ? AND t < ? "
                             "ORDER BY t DESC LIMIT 1"));
    q.addBindValue(series);
    q.addBindValue(t);
    if (!q.exec()) {
        fail(QStringLiteral("last value"), q.lastError());
        return std::nullopt;
    }
    if (!q.next()) return std::nullopt;
    TPoint p;
    p.T = q.value(0).toLongLong();
    p.IsText = q.value(1).isNull() && !q.value(2).isNull();
    p.Number = q.value(1).toDouble();
    p.Text = q.value(2).toString();
    return p;
}

// Streams samples of the given series in [t0, t1), by time with ties ordered by series id, to row
// until it returns false, reusing one TPoint. Here any row with a NULL v is text. Returns false
// only when the query fails.
bool THistoryStore::forEachSample(const QList<qint64>& series, qint64 t0, qint64 t1,
                                  const std::function<bool(qint64, const TPoint&)>& row)
{
    if (series.isEmpty()) return true;
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT series, t, v, s FROM sample WHERE series IN (%1) "
                             "AND t >= ? AND t < ? ORDER BY t, series")
                  .arg(InList(series)));
    q.addBindValue(t0);
    q.addBindValue(t1);
    if (!q.exec()) return fail(QStringLiteral("samples"), q.lastError());
    TPoint p;
    while (q.next()) {
        p.T = q.value(1).toLongLong();
        const QVariant v = q.value(2);
        p.IsText = v.isNull();
        p.Number = p.IsText ? 0 : v.toDouble();
        p.Text = p.IsText ? q.value(3).toString() : QString();
        if (!row(q.value(0).toLongLong(), p)) break;
    }
    return true;
}

// Events of the given series in [t0, t1), by time. On failure the list is empty and the failure
// recorded.
std::vector<THistoryStore::TEventRow> THistoryStore::events(const QList<qint64>& series, qint64 t0, qint64 t1)
{
    std::vector<TEventRow> out;
    if (series.isEmpty()) return out;
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT series, t, type, msg, s FROM event WHERE series IN (%1) "
                             "AND t >= ? AND t < ? ORDER BY t")
                  .arg(InList(series)));
    q.addBindValue(t0);
    q.addBindValue(t1);
    if (!q.exec()) {
        fail(QStringLiteral("events"), q.lastError());
        return out;
    }
    while (q.next()) {
        TEventRow e;
        e.Series = q.value(0).toLongLong();
        e.T = q.value(1).toLongLong();
        e.Type = quint8(q.value(2).toInt());
        e.Msg = q.value(3).toInt();
        e.Text = q.value(4).toString();
        out.push_back(e);
    }
    return out;
}

// The earliest and latest sample time over the given series, or nothing for no series, no samples
// or a failed query.
std::optional<std::pair<qint64, qint64>> THistoryStore::timeSpan(const QList<qint64>& series)
{
    if (series.isEmpty()) return std::nullopt;
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT min(t), max(t) FROM sample WHERE series IN (%1)").arg(InList(series)))
        || !q.next()) {
        fail(QStringLiteral("span"), q.lastError());
        return std::nullopt;
    }
    if (q.value(0).isNull()) return std::nullopt;
    return std::make_pair(q.value(0).toLongLong(), q.value(1).toLongLong());
}
