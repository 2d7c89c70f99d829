/*
 * Serves the --history command line. ParseArgs fills a THistoryArgs, and RunHistoryCommand turns
 * the times into a millisecond range and opens the database named by the settings or the local
 * history file. Output columns follow the APP's design in the library, then variables only the
 * history holds. Each chosen series maps to a column index, and forEachSample streams the samples
 * into a THistoryTable that writes through TStdoutDevice. Each error is one prefixed line on the
 * error FILE, with the exit status returned.
 */
#include "app/HistoryCommand.h"

#include "app/CommandLine.h"
#include "controls/FMXControl.h"
#include "core/WindowState.h"
#include "history/HistoryCsv.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "library/Library.h"
#include "library/LibraryFormat.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace {

// Null strings mark options not given: RunHistoryCommand keeps its default times for them.
struct THistoryArgs
{
    QString App;
    QString From;
    QString To;
    QStringList Vars;
    THistoryTable::TFormat Format = THistoryTable::Csv;
};

// The variable as the control shows it: the kinds with an index show it after a point.
QString ControlVarRef(const TControlRec& rec)
{
    // Buttons, toggle buttons and LEDs give their VarIndex; other kinds pass 255 in its place.
    const bool indexed = rec.CompType == otButton || rec.CompType == otToggleButton || rec.CompType == otLED;
    return TFMXControl::MakeVarRef(rec.VarID, rec.VarNum, indexed ? rec.VarIndex : 255);
}

// Reads the options after --history; an error text when they are wrong.
QString ParseArgs(const QStringList& args, THistoryArgs& a)
{
    bool formatSeen = false;
    // Index 0 is the program name. A value comes after '=' in the same argument or from the next
    // one, so --from=-1h and --from -1h read alike, and --from= gives an empty value.
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        auto value = [&](QString& into) -> QString {
            const qsizetype eq = arg.indexOf(QLatin1Char('='));
            if (eq > 0) {
                into = arg.mid(eq + 1);
                return QString();
            }
            if (i + 1 >= args.size()) return QStringLiteral("%1 needs a value.").arg(arg);
            into = args[++i];
            return QString();
        };
        const QString name = arg.section(QLatin1Char('='), 0, 0);
        QString error;
        if (name == QLatin1String("--history")) {
            if (!a.App.isNull()) return QStringLiteral("--history given twice.");
            error = value(a.App);
            if (error.isEmpty() && a.App.isEmpty()) return QStringLiteral("--history needs an APP name.");
        } else if (name == QLatin1String("--from")) {
            error = value(a.From);
        } else if (name == QLatin1String("--to")) {
            error = value(a.To);
        } else if (name == QLatin1String("--vars")) {
            QString list;
            error = value(list);
            // Repeated --vars accumulate; items split on commas, empty ones are dropped and the
            // rest trimmed, so "U3, W7," gives U3 and W7.
            for (const QString& v : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) a.Vars << v.trimmed();
            if (error.isEmpty() && a.Vars.isEmpty()) return QStringLiteral("--vars needs variables, as in U3,W7.");
        } else if (name == QLatin1String("--format")) {
            QString f;
            error = value(f);
            // A second --format is rejected even when it repeats the first; a missing value is
            // reported as missing, not as an unknown format.
            if (formatSeen) return QStringLiteral("--format given twice.");
            formatSeen = true;
            if (f == QLatin1String("csv"))
                a.Format = THistoryTable::Csv;
            else if (f == QLatin1String("jsonl"))
                a.Format = THistoryTable::JsonLines;
            else if (error.isEmpty())
                return QStringLiteral("--format is csv or jsonl, not '%1'.").arg(f);
        } else {
            return QStringLiteral("Unexpected argument '%1' with --history.").arg(arg);
        }
        if (!error.isEmpty()) return error;
    }
    if (a.App.isEmpty()) return QStringLiteral("--history needs an APP name.");
    return QString();
}

void Say(FILE* f, const QString& line)
{
    // Adds the program prefix, converts to the local 8-bit encoding and flushes at once, so the
    // line is out before the command returns.
    const QByteArray b = (QStringLiteral("panelforge: ") + line + QLatin1Char('\n')).toLocal8Bit();
    fwrite(b.constData(), 1, size_t(b.size()), f);
    fflush(f);
}

class TStdoutDevice : public QIODevice
{
public:
    // Write-only and unbuffered: each write goes straight to fwrite and returns the count it
    // wrote; reads fail with -1.
    explicit TStdoutDevice(FILE* f) : FFile(f) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override
    {
        return qint64(fwrite(data, 1, size_t(len), FFile));
    }

private:
    FILE* FFile;
};

} // namespace

bool IsHistoryCommand(const QStringList& args)
{
    for (qsizetype i = 1; i < args.size(); ++i)
        if (args[i] == QLatin1String("--history") || args[i].startsWith(QLatin1String("--history=")))
            return true;
    return false;
}

int RunHistoryCommand(const QStringList& args, const QString& dataFolder, FILE* out, FILE* err)
{
    THistoryArgs a;
    if (const QString error = ParseArgs(args, a); !error.isEmpty()) {
        Say(err, error);
        // Only a wrong command line returns ExitUsage; every later failure returns 1.
        return ExitUsage;
    }
    const QString folder = dataFolder.isEmpty() ? DataFolder() : dataFolder;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Without --from or --to, the range runs from a quarter of the qint64 minimum to one
    // millisecond past now; given times, absolute or relative, are parsed against that same now.
    qint64 from = std::numeric_limits<qint64>::min() / 4;
    qint64 to = now + 1;
    for (auto [text, into, what] : {std::tuple{a.From, &from, "--from"}, std::tuple{a.To, &to, "--to"}}) {
        if (text.isNull()) continue;
        const auto t = ParseHistoryTime(text, now);
        if (!t) {
            Say(err, QStringLiteral("%1 '%2' is not a time: give an ISO 8601 time such as "
                                    "2024-05-01T12:00:00Z, now, or -5m, -1h, -7d.")
                         .arg(QLatin1String(what), text));
            return 1;
        }
        *into = *t;
    }
    if (to <= from) {
        Say(err, QStringLiteral("--to must be later than --from."));
        return 1;
    }

    const THistorySettings settings =
        THistorySettings::read(QSettings(QStringLiteral("Kestrune"), QStringLiteral("Panelforge")));
    THistoryStore store;
    // A configured database takes precedence over the local file. An address that does not parse
    // reports ParseHistoryServer's reason; one that fails to open reports the store's error.
    if (!settings.Database.isEmpty()) {
        QString why;
        const auto server = ParseHistoryServer(settings.Database, &why);
        if (!server || !store.openServer(*server, true)) {
            Say(err, QStringLiteral("cannot read the history database: %1").arg(server ? store.errorText() : why));
            return 1;
        }
    } else {
        const QString file = HistoryFilePath(folder);
        if (!QFileInfo::exists(file)) {
            Say(err, QStringLiteral("no history has been recorded yet (%1).").arg(file));
            return 1;
        }
        if (!store.openFile(file, true)) {
            Say(err, QStringLiteral("cannot read the history: %1").arg(store.errorText()));
            return 1;
        }
    }

    // The design's bound variables give the columns their order; recorded ones not in it
    // (the design changed since) follow.
    QStringList designVars;
    TLibrary library(folder);
    TCollectingSink design;
    bool inLibrary = false;
    try {
        // The APP counts as in the library only when the library reads and loading the APP returns
        // no error text; an exception leaves the design out.
        inLibrary = library.ReadLibrary() && library.LoadAppFromLibrary(a.App, design).isEmpty();
    } catch (...) {
        // A library that cannot be read leaves the history's own order.
        design.controls.clear();
    }
    if (inLibrary)
        for (const TControlRec& rec : design.controls)
            if (const QString v = ControlVarRef(rec); !v.isEmpty() && !designVars.contains(v)) designVars << v;

    QList<THistoryStore::TSeriesInfo> recorded;
    for (const auto& s : store.series(a.App))
        if (!s.Key.Var.isEmpty()) recorded << s;
    // The command fails only when the APP is in neither place; a design with nothing recorded
    // still yields its columns, empty.
    if (recorded.isEmpty() && !inLibrary) {
        Say(err, QStringLiteral("no APP named \"%1\" in the library or the history.").arg(a.App));
        return 1;
    }
    QStringList known = designVars;
    for (const auto& s : recorded)
        if (!known.contains(s.Key.Var)) known << s.Key.Var;
    // --vars picks and orders the columns; each name must match a known variable exactly as shown,
    // such as U3 or I1.0.
    const QStringList wanted = a.Vars.isEmpty() ? known : a.Vars;
    for (const QString& v : wanted) {
        if (!known.contains(v)) {
            Say(err, QStringLiteral("APP \"%1\" has no variable %2 (it has: %3).")
                         .arg(a.App, v, known.isEmpty() ? QStringLiteral("none") : known.join(QStringLiteral(", "))));
            return 1;
        }
    }

    // One column per variable and station; two kinds on one variable share its column.
    QStringList stations;
    for (const auto& s : recorded)
        if (!stations.contains(s.Key.Station)) stations << s.Key.Station;
    QStringList columns;
    QHash<qint64, int> columnOf;
    QList<qint64> ids;
    for (const QString& v : wanted) {
        for (const QString& station : stations) {
            // Stations keep their order of first appearance, and the suffix appears only with two
            // or more: with stations A and B, U3 gives U3@A and U3@B; with A alone, just U3.
            // Series of different kinds on one variable and station share a column through
            // columnOf.
            const QString name = stations.size() > 1 ? v + QLatin1Char('@') + station : v;
            for (const auto& s : recorded) {
                if (s.Key.Var != v || s.Key.Station != station) continue;
                if (!columns.contains(name)) columns << name;
                columnOf.insert(s.Id, int(columns.indexOf(name)));
                ids << s.Id;
            }
        }
        if (stations.isEmpty() || !std::any_of(recorded.begin(), recorded.end(),
                                               [&](const auto& s) { return s.Key.Var == v; }))
            columns << v; // bound but never recorded: an empty column
    }

    TStdoutDevice device(out);
    THistoryTable table(device, a.Format, columns);
    // The callback returns true to keep reading; text samples keep their text and numbers go
    // through HistoryNumberText. The table is finished and stdout flushed even when reading fails,
    // before the error is reported.
    const bool ok = store.forEachSample(ids, from, to, [&](qint64 series, const THistoryStore::TPoint& p) {
        table.add(p.T, columnOf.value(series), p.IsText ? p.Text : HistoryNumberText(p.Number), p.IsText);
        return true;
    });
    table.finish();
    fflush(out);
    if (!ok) {
        Say(err, QStringLiteral("reading the history failed: %1").arg(store.errorText()));
        return 1;
    }
    if (!table.ok()) {
        Say(err, QStringLiteral("could not write the output."));
        return 1;
    }
    return 0;
}
