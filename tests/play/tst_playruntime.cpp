// The play runtime without a window: one design of records, writes from several views with
// the same bytes, replies applied once per reply as one batch, and the guards that keep a
// reply off a held or freshly written control.

#include "comms/PayloadRecord.h"
#include "play/PlayRuntime.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

TControlRec Rec(quint8 kind, char id = ' ', int num = 0, int varIndex = 255, int updateType = 0)
{
    TControlRec r;
    r.CompType = kind;
    r.VarID = quint8(id);
    r.VarNum = quint8(num);
    r.VarIndex = quint8(varIndex);
    r.VarUpdateType = quint8(updateType);
    return r;
}

QByteArray Reply(std::initializer_list<std::pair<int, const char*>> records)
{
    QString payload;
    for (const auto& [index, text] : records)
        payload += EncodePayloadRecord(index, QString::fromLatin1(text));
    return payload.toLatin1();
}

// label, push button U3.1, toggle U3, track bar W7 (writes on release), track bar W8 (writes
// while moving), LED I1.0, text box T2, gauge W9, graph G1
struct Rig
{
    QStringList queued;
    qint32 next = 100;
    TPlayRuntime rt{[this](const QString& payload, bool priority) {
        if (!priority) return 0;
        queued << payload;
        return next++;
    }};
    Rig()
    {
        rt.setDesign(QStringLiteral("Demo"), {},
                     {Rec(otLabel), Rec(otButton, 'U', 3, 1), Rec(otToggleButton, 'U', 3),
                      Rec(otTrackBar, 'W', 7, 255, 0), Rec(otTrackBar, 'W', 8, 255, 1),
                      Rec(otLED, 'I', 1, 0), Rec(otTextBox, 'T', 2), Rec(otLinearGauge, 'W', 9),
                      Rec(otGraph, 'G', 1)});
        rt.start();
    }
};

} // namespace

class TestPlayRuntime : public QObject
{
    Q_OBJECT
private slots:
    void designWithoutWidgets();
    void writesFromEveryViewAreTheSameBytes_data();
    void writesFromEveryViewAreTheSameBytes();
    void noWritesWhenNotPlayingOrWrongKind();
    void oneBatchPerReply();
    void guardsKeepRepliesOff();
    void unconvertibleValuesAreSkipped();
    void gaugeNumbersFollowTheLocale_data();
    void gaugeNumbersFollowTheLocale();
};

void TestPlayRuntime::designWithoutWidgets()
{
    Rig rig;
    const QList<TPlayControl>& c = rig.rt.controls();
    QCOMPARE(c.size(), 9);
    QCOMPARE(c[0].VarRef, QString()); // a label binds nothing
    QCOMPARE(c[1].VarRef, QStringLiteral("U3.1"));
    QCOMPARE(c[3].VarRef, QStringLiteral("W7")); // track bars carry no element index
    QCOMPARE(c[5].VarRef, QStringLiteral("I1.0"));
    QCOMPARE(c[1].Name, QStringLiteral("PanelforgeID2"));
    QCOMPARE(rig.rt.readbackRequest(),
             QStringLiteral("000104U3.1000202U3000302W7000402W8000504I1.0000602T2000702W9000802G1"));
    QCOMPARE(rig.rt.readbackRequests().size(), 1);
    // The design names the unit it plays against.
    TDesignSettings settings;
    settings.TargetSerial = QStringLiteral("05-00000007");
    rig.rt.setDesign(QStringLiteral("Tank"), settings, {Rec(otLED, 'I', 1)});
    QCOMPARE(rig.rt.targetSerial(), settings.TargetSerial);
    QVERIFY(rig.rt.isPlaying()); // a new design while playing plays on
    QCOMPARE(rig.rt.readbackRequest(), QStringLiteral("000002I1"));
}

void TestPlayRuntime::writesFromEveryViewAreTheSameBytes_data()
{
    QTest::addColumn<QString>("who");
    QTest::newRow("desktop") << QString();
    QTest::newRow("browser") << QStringLiteral("browser 10.231.0.9:50000");
}

void TestPlayRuntime::writesFromEveryViewAreTheSameBytes()
{
    QFETCH(QString, who);
    Rig rig;
    QSignalSpy changed(&rig.rt, &TPlayRuntime::valuesChanged);
    QSignalSpy written(&rig.rt, &TPlayRuntime::writeQueued);
    const TPlayOrigin origin{who};
    QCOMPARE(rig.rt.pressButton(1, true, origin), 100);
    QCOMPARE(rig.rt.pressButton(1, false, origin), 101);
    QCOMPARE(rig.rt.setToggle(2, true, origin), 102);
    QCOMPARE(rig.rt.moveTrackBar(3, 120, false, origin), 0); // W7 writes on release only
    QCOMPARE(rig.rt.moveTrackBar(3, 120, true, origin), 103);
    QCOMPARE(rig.rt.moveTrackBar(4, 0.1, false, origin), 104); // W8 writes while moving
    QCOMPARE(rig.rt.moveTrackBar(4, 0.1, true, origin), 0);
    QCOMPARE(rig.queued, (QStringList{QStringLiteral("000106U3.1=1"), QStringLiteral("000106U3.1=0"),
                                      QStringLiteral("000204U3=1"), QStringLiteral("000306W7=120"),
                                      QStringLiteral("000414W8=0.100000001490116")}));
    QCOMPARE(written.size(), 5);
    QCOMPARE(written.last().at(3).value<TPlayOrigin>().Who, who);
    // Every other view learns of each write, with who made it.
    QCOMPARE(changed.size(), 5);
    QCOMPARE(changed.first().at(0).value<QList<int>>(), QList<int>{1});
    QVERIFY(rig.rt.value(2).State);
    QCOMPARE(rig.rt.value(3).Number, 120.0);
    QCOMPARE(rig.rt.value(2).MsgNum, 102);
}

void TestPlayRuntime::noWritesWhenNotPlayingOrWrongKind()
{
    Rig rig;
    QCOMPARE(rig.rt.setToggle(1, true), 0);   // a push button is not a toggle
    QCOMPARE(rig.rt.pressButton(0, true), 0); // a label writes nothing
    QCOMPARE(rig.rt.pressButton(99, true), 0);
    QCOMPARE(rig.rt.pressButton(-1, true), 0);
    rig.rt.stop();
    QCOMPARE(rig.rt.pressButton(1, true), 0);
    QVERIFY(rig.queued.isEmpty());
}

void TestPlayRuntime::oneBatchPerReply()
{
    Rig rig;
    QSignalSpy changed(&rig.rt, &TPlayRuntime::valuesChanged);
    const QByteArray reply = Reply({{1, "1"}, {2, "1"}, {3, "12.5"}, {5, "0x3"}, {6, "hi, there"},
                                    {7, "-4"}, {8, "abc"}});
    QCOMPARE(rig.rt.applyReadback(1, reply), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).value<QList<int>>(), (QList<int>{1, 2, 3, 5, 6, 7, 8}));
    QVERIFY(changed.first().at(1).value<TPlayOrigin>().Reply);
    QVERIFY(rig.rt.value(5).State && rig.rt.value(5).Fresh && rig.rt.value(5).Known);
    QCOMPARE(rig.rt.value(6).Text, QStringLiteral("hi, there"));
    QCOMPARE(rig.rt.value(7).Number, -4.0);
    QCOMPARE(rig.rt.value(8).MsgNum, 1);
    // The same values again change nothing: no batch at all.
    QCOMPARE(rig.rt.applyReadback(2, reply), 0);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(rig.rt.value(8).MsgNum, 2);
    // One value differs: a batch of one.
    QCOMPARE(rig.rt.applyReadback(3, Reply({{6, "hi, there"}, {7, "5"}})), 0);
    QCOMPARE(changed.size(), 2);
    QCOMPARE(changed.last().at(0).value<QList<int>>(), QList<int>{7});
}

void TestPlayRuntime::guardsKeepRepliesOff()
{
    Rig rig;
    bool holding = true;
    QObject view;
    rig.rt.addHoldQuery(&view, [&](int index) { return holding && (index == 2 || index == 3); });
    rig.rt.applyReadback(1, Reply({{2, "1"}, {3, "50"}, {5, "1"}}));
    QVERIFY(!rig.rt.value(2).Known); // held toggle
    QVERIFY(!rig.rt.value(3).Known); // dragged track bar
    QVERIFY(rig.rt.value(5).State);  // an LED cannot be held
    holding = false;
    // A write numbered 100 outranks replies up to 100.
    QCOMPARE(rig.rt.setToggle(2, false), 100);
    rig.rt.applyReadback(99, Reply({{2, "1"}}));
    QVERIFY(!rig.rt.value(2).State);
    rig.rt.applyReadback(101, Reply({{2, "1"}}));
    QVERIFY(rig.rt.value(2).State);
    // A view that goes away stops holding.
    holding = true;
    rig.rt.removeHoldQuery(&view);
    rig.rt.applyReadback(102, Reply({{3, "7"}}));
    QCOMPARE(rig.rt.value(3).Number, 7.0);
}

void TestPlayRuntime::unconvertibleValuesAreSkipped()
{
    Rig rig;
    rig.rt.applyReadback(1, Reply({{7, "3"}}));
    for (int i = 0; i < 2; ++i) // once per control
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be converted")));
    QCOMPARE(rig.rt.applyReadback(2, Reply({{7, "x"}, {5, "zz"}, {6, "ok"}})), 2);
    QCOMPARE(rig.rt.value(7).Number, 3.0); // keeps its value and its number
    QCOMPARE(rig.rt.value(7).MsgNum, 1);
    QCOMPARE(rig.rt.value(6).Text, QStringLiteral("ok"));
    QCOMPARE(rig.rt.skippedValues(), quint64(2));
}

void TestPlayRuntime::gaugeNumbersFollowTheLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number"); // -1: the value does not convert
    QTest::newRow("C point") << "C" << "2.5" << 2.5;
    QTest::newRow("C group separator refused") << "C" << "1,000" << -1.0;
    QTest::newRow("German comma") << "de_DE" << "2,5" << 2.5;
    QTest::newRow("German group separator refused") << "de_DE" << "1.000" << -1.0;
    QTest::newRow("C again after German") << "C" << "3.25" << 3.25;
}

// A gauge's number is read in the program's locale, whichever it is at the time of the reply.
void TestPlayRuntime::gaugeNumbersFollowTheLocale()
{
    QFETCH(QString, locale);
    QFETCH(QString, text);
    QFETCH(double, number);
    const QLocale was;
    QLocale::setDefault(QLocale(locale));
    Rig rig;
    rig.rt.applyReadback(1, Reply({{7, "7"}}));
    if (number < 0)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cannot be converted")));
    const int skipped = rig.rt.applyReadback(2, Reply({{7, text.toLatin1().constData()}}));
    QLocale::setDefault(was);
    QCOMPARE(skipped, number < 0 ? 1 : 0);
    QCOMPARE(rig.rt.value(7).Number, number < 0 ? 7.0 : number);
}

QTEST_GUILESS_MAIN(TestPlayRuntime)
#include "tst_playruntime.moc"
