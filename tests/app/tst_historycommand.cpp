// panelforge --history run as a script runs it (no display, no network): the recorded rows of
// an APP as CSV or JSON lines, and one clear line with exit status 1 for an unknown APP,
// variable or time.

#include "history/HistorySettings.h"
#include "history/HistoryStore.h"

#include "common/HeadlessRun.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Built from PANELFORGE_BUILD_DIR; when that variable is unset the path starts at the file system
// root, so every run below needs it set to the build tree.
QString programPath()
{
    return qEnvironmentVariable("PANELFORGE_BUILD_DIR") + QStringLiteral("/src/app/panelforge");
}

// 2024-05-01T12:00:00Z
constexpr qint64 T0 = 1714564800000;

} // namespace

// Runs the built program as a separate process with FHome as its home, against one history file
// that initTestCase fills, and compares its standard output, standard error and exit status
// exactly.
class TestHistoryCommand : public QObject
{
    Q_OBJECT

    QTemporaryDir FHome;

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.isValid());
        // The history folder is placed under .local/share of the temporary home, which is where
        // the program, run with that home, has to find it.
        const QString folder = FHome.filePath(QStringLiteral(".local/share/Kestrune"));
        QVERIFY(QDir().mkpath(folder));
        THistoryStore store;
        QVERIFY(store.openFile(HistoryFilePath(folder)));
        THistoryBatch b;
        const QString unit = QStringLiteral("0004A3112233");
        // seriesIndex gives the index of a series key made of the APP, the unit, the variable and
        // two further fields; each sample names its series by that index.
        const int u3 = b.seriesIndex({QStringLiteral("Pump Demo"), unit, QStringLiteral("U3"), 1, {}});
        const int led = b.seriesIndex({QStringLiteral("Pump Demo"), unit, QStringLiteral("I1.0"), 4, {}});
        const int text = b.seriesIndex({QStringLiteral("Pump Demo"), unit, QStringLiteral("S2"), 5, {}});
        const int other = b.seriesIndex({QStringLiteral("Other"), unit, QStringLiteral("U3"), 1, {}});
        b.Samples.push_back({u3, T0, 0, {}, false});
        b.Samples.push_back({led, T0, 1, {}, false});
        // This text sample holds a comma and quotes, so CSV output must quote the field and double
        // each inner quote.
        b.Samples.push_back({text, T0 + 500, 0, QStringLiteral("Tank, \"low\""), true});
        b.Samples.push_back({u3, T0 + 1000, 1, {}, false});
        // The value repeats u3's last value of 1, so nothing in the table changes at this time,
        // and none of the expected outputs has a row for it.
        b.Samples.push_back({u3, T0 + 60000, 1, {}, false}); // heartbeat: no row of its own
        b.Samples.push_back({led, T0 + 61000, 0, {}, false});
        b.Samples.push_back({other, T0 + 2000, 7, {}, false});
        QVERIFY(store.append(b));
    }

    void output_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("out");
        // Columns follow the order in which the series were registered. Each row carries every
        // column's last value, with S2 empty until its first sample at +500 ms, and each line ends
        // in CRLF.
        QTest::newRow("every variable")
            << QStringList{"--history", "Pump Demo"}
            << "time,U3,I1.0,S2\r\n"
               "2024-05-01T12:00:00.000Z,0,1,\r\n"
               "2024-05-01T12:00:00.500Z,0,1,\"Tank, \"\"low\"\"\"\r\n"
               "2024-05-01T12:00:01.000Z,1,1,\"Tank, \"\"low\"\"\"\r\n"
               "2024-05-01T12:01:01.000Z,1,0,\"Tank, \"\"low\"\"\"\r\n";
        // With S2 left out, its change at +500 ms makes no row. Rows come only at 0, +1 s and +61
        // s, where I1.0 or U3 changes.
        QTest::newRow("chosen variables in the order given")
            << QStringList{"--history=Pump Demo", "--vars", "I1.0,U3"}
            << "time,I1.0,U3\r\n"
               "2024-05-01T12:00:00.000Z,1,0\r\n"
               "2024-05-01T12:00:01.000Z,1,1\r\n"
               "2024-05-01T12:01:01.000Z,0,1\r\n";
        // Only U3's change at +1 s lies between --from and --to. The 0 already in effect at --from
        // gets no row, and the heartbeat at +60 s is past --to.
        QTest::newRow("a time range")
            << QStringList{"--history", "Pump Demo", "--vars=U3", "--from", "2024-05-01T12:00:00.600Z",
                           "--to", "2024-05-01T12:00:30Z"}
            << "time,U3\r\n"
               "2024-05-01T12:00:01.000Z,1\r\n";
        // One JSON object per line, with the key U3 before time, and lines ended by LF alone.
        QTest::newRow("JSON lines")
            << QStringList{"--history", "Pump Demo", "--vars", "U3", "--format", "jsonl"}
            << "{\"U3\":0,\"time\":\"2024-05-01T12:00:00.000Z\"}\n"
               "{\"U3\":1,\"time\":\"2024-05-01T12:00:01.000Z\"}\n";
        QTest::newRow("another APP's series stay apart")
            << QStringList{"--history", "Other"}
            << "time,U3\r\n"
               "2024-05-01T12:00:02.000Z,7\r\n";
    }
    void output()
    {
        QFETCH(QStringList, args);
        const THeadlessRun r = RunHeadless(programPath(), args, FHome.path(), 60000);
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QTEST(QString::fromUtf8(r.out), "out");
        QVERIFY(r.err.isEmpty());
    }

    // Status 1 is for a name, variable or time that does not resolve; status 2 is for faults in
    // the arguments themselves.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("line");
        QTest::newRow("unknown APP") << QStringList{"--history", "Nope"} << 1
                                     << "panelforge: no APP named \"Nope\" in the library or the history.\n";
        QTest::newRow("unknown variable")
            << QStringList{"--history", "Pump Demo", "--vars", "U3,W7"} << 1
            << "panelforge: APP \"Pump Demo\" has no variable W7 (it has: U3, I1.0, S2).\n";
        QTest::newRow("not a time")
            << QStringList{"--history", "Pump Demo", "--from", "yesterday"} << 1
            << "panelforge: --from 'yesterday' is not a time: give an ISO 8601 time such as "
               "2024-05-01T12:00:00Z, now, or -5m, -1h, -7d.\n";
        // -1h lies before now, so the range would be empty and is refused.
        QTest::newRow("to before from")
            << QStringList{"--history", "Pump Demo", "--from", "now", "--to", "-1h"} << 1
            << "panelforge: --to must be later than --from.\n";
        QTest::newRow("unknown format")
            << QStringList{"--history", "Pump Demo", "--format", "xml"} << 2
            << "panelforge: --format is csv or jsonl, not 'xml'.\n";
        QTest::newRow("no APP") << QStringList{"--history"} << 2 << "panelforge: --history needs a value.\n";
        QTest::newRow("stray argument") << QStringList{"--history", "Pump Demo", "extra"} << 2
                                        << "panelforge: Unexpected argument 'extra' with --history.\n";
    }
    void refusals()
    {
        QFETCH(QStringList, args);
        const THeadlessRun r = RunHeadless(programPath(), args, FHome.path(), 60000);
        QTEST(r.exitCode, "status");
        QTEST(QString::fromUtf8(r.err), "line");
        // A refusal prints nothing to standard output, not even a header line.
        QVERIFY(r.out.isEmpty());
    }

    // A home with no history file at all gives status 1, checked only by the start of the message.
    void noHistoryYet()
    {
        QTemporaryDir empty;
        const THeadlessRun r = RunHeadless(programPath(), {"--history", "Pump Demo"}, empty.path(), 60000);
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.startsWith("panelforge: no history has been recorded yet"), r.err.constData());
    }
};

QTEST_GUILESS_MAIN(TestHistoryCommand)
#include "tst_historycommand.moc"
