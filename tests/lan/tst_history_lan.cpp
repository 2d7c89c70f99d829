// The window records what it plays against vexlo-sim on the virtual LAN: a value changed in
// the simulator is stored once the next readback brings it, an unchanged value again at the
// heartbeat, a press as writes with the unit's answers, and a silenced unit as the link lost
// and regained (the drawer draws a gap there).

#include "app/HistoryWiring.h"
#include "history/HistoryFrame.h"
#include "history/HistoryRecorder.h"
#include "history/HistorySettings.h"
#include "history/HistoryStore.h"
#include "history/HistoryWriter.h"

#include <QSqlQuery>
#include <QSqlRecord>

#include "LanWindow.h"

namespace {
const QString UnitSerial = QStringLiteral("05-00000008");

// Rec builds a record at X with Y 20 and width 80, 150 high for a linear gauge and 60 otherwise,
// bound to the variable named by id and num with range 0 to 100; for example Rec(otLinearGauge,
// 'W', 9, 120) is the W9 gauge whose samples the tests look for.
TControlRec Rec(quint8 kind, char id, int num, float x)
{
    TControlRec r;
    InitControlRec(r);
    r.CompType = kind;
    r.X = x;
    r.Y = 20;
    r.width = 80;
    r.height = kind == otLinearGauge ? 150 : 60;
    r.VarID = quint8(id);
    r.VarNum = quint8(num);
    r.MinimumValue = 0;
    r.MaximumValue = 100;
    return r;
}
} // namespace

// The slots run in order and share one window started in initTestCase, so each test starts from
// the store and link state the one before left.
class TestHistoryLan : public QObject
{
    Q_OBJECT

    TLanWindow FLan;
    // FNow is the time the recorder sees, moved by hand so the heartbeat and the gap length come
    // out exact.
    qint64 FNow = 0;

    bool tickUntil(const std::function<bool()>& done) { return FLan.TickUntil(done); }
    THistoryWriter& writer() { return *FLan.Form->History().writer(); }
    // Rows of the store once everything handed in is written.
    QList<QStringList> rows(const QString& sql)
    {
        // Flushing first puts everything handed to the writer into the file that the second store
        // opens; without it a count could lag behind what the window recorded.
        writer().flush(10000);
        THistoryStore r;
        QList<QStringList> out;
        // A file that will not open gives no rows, so size checks fail instead of reading.
        if (!r.openFile(HistoryFilePath(FLan.DataFolder()), true)) return out;
        QSqlQuery q(r.database());
        q.exec(sql);
        while (q.next()) {
            QStringList row;
            // Every column comes back as text, so a count compares as "1" and a kind as its
            // number.
            for (int i = 0; i < q.record().count(); ++i) row << q.value(i).toString();
            out << row;
        }
        return out;
    }

private slots:
    void initTestCase()
    {
        if (qgetenv("PANELFORGE_ISOLATED_LAN") != "1") QSKIP("needs the private virtual LAN (scripts/isolated-lan)");
        QVERIFY2(FLan.Start(QStringLiteral("dev=5,serial=8,name=HISTTEST")), "vexlo-sim did not start");
        TDesignSettings settings;
        settings.TargetSerial = UnitSerial;
        settings.TargetNetBios = QStringLiteral("HISTTEST");
        settings.UpdateInterval = 0.4;
        TControlRec button = Rec(otButton, 'U', 3, 20);
        button.VarIndex = 255;
        // The design has two controls: the button bound to U3 at X 20 and the gauge bound to W9 at
        // X 120.
        QVERIFY(FLan.SaveApp(QStringLiteral("LanHistory"), settings, {button, Rec(otLinearGauge, 'W', 9, 120)}));
        FLan.Open(QStringLiteral("LanHistory"));
        FLan.Form->show();
        QVERIFY(QTest::qWaitForWindowExposed(FLan.Form.get()));
        // With the timer stopped, only the test's ticks drive readbacks, so the number of
        // readbacks between checks is known.
        FLan.Form->Timer1().stop(); // the test ticks the window's handler itself
        // The recorder's clock is the test's: heartbeats without waiting a minute.
        FNow = QDateTime::currentMSecsSinceEpoch();
        // The lambda reads FNow on each call, so moving FNow moves the recorder's time.
        FLan.Form->History().recorder()->setClock([this] { return FNow; });
        // Samples come only from readbacks, which need the link up.
        QVERIFY(tickUntil([this] { return FLan.Form->Link().linkState() == TTargetLink::lsLinked; }));
    }
    void cleanupTestCase() { FLan.Close(); }

    void changesAndHeartbeat()
    {
        QVERIFY(FLan.Control(QStringLiteral("set %1 W9 42").arg(FLan.UnitAddr)));
        FNow += 1000;
        // Polling runs a flush and a query on each tick until the single 42 sample appears.
        QVERIFY(tickUntil([this] {
            return rows(QStringLiteral("SELECT v FROM sample JOIN series ON series.id = sample.series WHERE var = 'W9' AND v = 42"))
                       .size() == 1;
        }));
        // W9 must have exactly one series, keyed by app, unit serial and control kind.
        const auto series = rows(QStringLiteral("SELECT app, unit, kind FROM series WHERE var = 'W9'"));
        QCOMPARE(series.size(), 1);
        QCOMPARE(series[0], (QStringList{"LanHistory", UnitSerial, QString::number(otLinearGauge)}));
        // Readbacks of the same value add nothing; a minute later the heartbeat repeats it.
        for (int i = 0; i < 60; ++i) FLan.Tick();
        const QString count = QStringLiteral("SELECT count(*) FROM sample JOIN series ON series.id = sample.series WHERE var = 'W9'");
        // Sixty unchanged readbacks leave the count at 1.
        QCOMPARE(rows(count)[0][0], QStringLiteral("1"));
        FNow += THistoryRecorder::HeartbeatMs;
        FLan.Form->History().recorder()->heartbeat();
        // Once the clock has moved HeartbeatMs on, the direct heartbeat call stores the unchanged
        // value again, giving 2.
        QCOMPARE(rows(count)[0][0], QStringLiteral("2"));
    }

    void writesAndAnswers()
    {
        int index = -1;
        for (const TPlayControl& pc : FLan.Form->Runtime().controls())
            if (pc.kind() == otButton) index = pc.Index;
        QVERIFY(index >= 0);
        QVERIFY(FLan.Form->Runtime().pressButton(index, true) > 0);
        QVERIFY(FLan.Form->Runtime().pressButton(index, false) > 0);
        const QString sql = QStringLiteral("SELECT type, s FROM event JOIN series ON series.id = event.series "
                                           "WHERE var = 'U3' ORDER BY event.rowid");
        // Ordering by rowid gives insertion order: two sends, 1 then 0, then the two answers.
        QVERIFY(tickUntil([&] { return rows(sql).size() == 4; }));
        const auto events = rows(sql);
        QCOMPARE(events[0], (QStringList{QString::number(heWriteSent), "1"}));
        QCOMPARE(events[1][0], QString::number(heWriteSent));
        QCOMPARE(events[1][1], QStringLiteral("0"));
        QCOMPARE(events[2][0], QString::number(heWriteAnswered));
        QCOMPARE(events[3][0], QString::number(heWriteAnswered));
    }

    void silenceIsAGap()
    {
        QVERIFY(FLan.Control(QStringLiteral("silence %1").arg(FLan.UnitAddr)));
        QVERIFY(tickUntil([this] { return FLan.Form->Runtime().commsLoss(); }));
        // The clock moves 1000 ms between loss and resume, so the gap spans exactly that.
        FNow += 1000;
        QVERIFY(FLan.Control(QStringLiteral("resume %1").arg(FLan.UnitAddr)));
        QVERIFY(tickUntil([this] { return !FLan.Form->Runtime().commsLoss(); }));
        const auto events = rows(QStringLiteral("SELECT type FROM event JOIN series ON series.id = event.series "
                                                "WHERE var = '' ORDER BY event.rowid"));
        QStringList types;
        for (const auto& e : events) types << e[0];
        // Only the tail is checked, since earlier link events may come before the lost and
        // regained pair.
        QVERIFY2(types.join(',').endsWith(QStringLiteral("%1,%2").arg(heLinkLost).arg(heLinkRegained)),
                 qPrintable(types.join(',')));
        // Drawn as a gap over exactly that time.
        THistoryStore r;
        QVERIFY(r.openFile(HistoryFilePath(FLan.DataFolder()), true));
        QList<qint64> app;
        for (const auto& s : r.series(QStringLiteral("LanHistory")))
            if (s.Key.Var.isEmpty()) app << s.Id;
        const THistoryFrame f = LoadHistoryFrame(r, {}, app, FNow - 3600000, FNow + 3600000, 100);
        // One gap of 1000 ms is expected, equal to the clock step taken while silenced.
        QCOMPARE(f.Gaps.size(), size_t(1));
        QCOMPARE(f.Gaps[0].second - f.Gaps[0].first, 1000);
    }
};

QTEST_MAIN(TestHistoryLan)
#include "tst_history_lan.moc"
