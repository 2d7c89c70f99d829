// The recorder keeps each play's series (APP, unit, variable, kind, station): a later play of
// the same APP with other variables records under those, not under the earlier play's.

#include "comms/PayloadRecord.h"
#include "history/HistoryRecorder.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"
#include "play/PlayRuntime.h"

#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {
TControlRec Gauge(int num)
{
    TControlRec r;
    r.CompType = otLinearGauge;
    r.VarID = 'W';
    r.VarNum = quint8(num);
    r.VarIndex = 255;
    return r;
}
QByteArray Reply(int index, const char* text)
{
    return EncodePayloadRecord(index, QString::fromLatin1(text)).toLatin1();
}
} // namespace

class TestHistoryRecorder : public QObject
{
    Q_OBJECT
private slots:
    void laterPlayRecordsItsOwnVariables();
};

void TestHistoryRecorder::laterPlayRecordsItsOwnVariables()
{
    QTemporaryDir dir;
    THistoryWriterOptions o;
    o.File = dir.filePath(QStringLiteral("history.db"));
    THistoryWriter writer(o);
    writer.start();
    TPlayRuntime runtime([](const QString&, bool) { return 1; });
    THistoryRecorder recorder(runtime, writer);
    qint64 now = 1'700'000'000'000;
    recorder.setClock([&now] { return now += 1000; });
    recorder.setEnabled(true);

    // The same APP and unit, the same number of controls, another variable the second time
    // (the design was edited between the two plays).
    const QList<std::pair<int, const char*>> plays{{9, "42"}, {10, "17"}};
    qint32 msg = 1;
    for (const auto& [num, value] : plays) {
        runtime.setDesign(QStringLiteral("Tank"), {}, {Gauge(num)});
        runtime.start();
        runtime.applyReadback(msg++, Reply(0, value));
        runtime.stop();
    }
    QVERIFY(writer.flush(10000));

    THistoryStore store;
    QVERIFY(store.openFile(o.File, true));
    QSqlQuery q(store.database());
    QVERIFY(q.exec(QStringLiteral("SELECT var, v FROM sample JOIN series ON series.id = sample.series "
                                  "ORDER BY sample.t, var")));
    QStringList rows;
    while (q.next()) rows << q.value(0).toString() + QLatin1Char('=') + q.value(1).toString();
    QCOMPARE(rows, (QStringList{QStringLiteral("W9=42"), QStringLiteral("W10=17")}));
}

QTEST_GUILESS_MAIN(TestHistoryRecorder)
#include "tst_historyrecorder.moc"
