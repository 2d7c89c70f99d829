// Value messages of a played APP: the readback request, the writes of real controls driven
// by mouse events, the value text of a track bar, and readback values applied per kind
// with their guards and the failure rule.

#include "app/PlayBinding.h"
#include "comms/PayloadRecord.h"
#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "controls/TextLabel.h"
#include "designer/ControlFactory.h"

#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QLocale>
#include <QTest>

namespace {

// Drives a TPlayBinding by building a small design on a graphics scene, starting play, and then
// either sending real mouse events to its controls or handing ApplyReadback crafted payloads.
// Design owns the scene, the item list whose positions become record indices, and a fake send
// queue that records priority payloads and numbers them from 100, so checks can compare exact
// payload strings and message numbers. As the expected strings show, a payload record is a
// four-hex-digit index, a two-hex-digit length and that many characters. Writes go out only
// between play and StopPlay. mouse builds one scene mouse event at a local point and delivers it
// straight to the item.
void mouse(QGraphicsScene& scene, QGraphicsWidget* item, QEvent::Type type, QPointF local)
{
    QGraphicsSceneMouseEvent ev(type);
    ev.setPos(local);
    ev.setScenePos(item->mapToScene(local));
    // A move carries no trigger button; a press or a release names the left button.
    ev.setButton(type == QEvent::GraphicsSceneMouseMove ? Qt::NoButton : Qt::LeftButton);
    // The held-buttons set is empty only after release, so a move during a drag still reads as the
    // left button being held.
    ev.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
    scene.sendEvent(item, &ev);
}

// A design on a scene: `fillers` labels first, so the controls that follow get the indices
// the examples use; every write goes to a recording queue.
struct Design
{
    QGraphicsScene scene;
    QList<QGraphicsWidget*> items;
    QStringList queued;
    qint32 nextNum = 100;
    bool queueWorks = true;
    // Send callback: a refused send (queueWorks false) or a non-priority send returns 0 and is not
    // recorded; each accepted priority payload is appended and takes the next number, so the first
    // write is numbered 100 and the second 101.
    TPlayBinding binding{[this](const QString& payload, bool priority) {
        if (!queueWorks || !priority)
            return 0;
        queued.append(payload);
        return nextNum++;
    }};

    // Filler labels take indices 0 to fillers-1, so Design(40) puts the next control at index 40,
    // which is 0028 in a record.
    explicit Design(int fillers = 0)
    {
        for (int i = 0; i < fillers; ++i)
            add(new TTextLabel);
    }
    template <class T>
    T* add(T* item)
    {
        scene.addItem(item);
        items.append(item);
        if constexpr (std::is_base_of_v<TFMXControl, T>)
            item->SetVarID(quint8(' ')); // unbound, as a new design record makes it
        // Only these three kinds get their change callbacks routed into the binding, and those
        // callbacks are where mouse-driven writes come from.
        if constexpr (std::is_same_v<T, TFMXButton>)
            item->OnChanged = [this](TFMXControl* s, bool st) { binding.MyFMXButtonOnChanged(s, st); };
        if constexpr (std::is_same_v<T, TFMXToggleButton>)
            item->OnChanged = [this](TFMXControl* s, bool st) { binding.MyFMXToggleButtonOnChanged(s, st); };
        if constexpr (std::is_same_v<T, TFMXTrackBar>) {
            item->OnValueChanging = [this](TFMXControl* s, float v) { binding.MyFMXTrackBarOnValueChanging(s, v); };
            item->OnValueChanged = [this](TFMXControl* s, float v) { binding.MyFMXTrackBarOnValueChanged(s, v); };
        }
        return item;
    }
    template <class T>
    T* bound(T* item, char id, int num, int index = 255)
    {
        add(item);
        item->SetVarID(quint8(id));
        item->SetVarNum(quint8(num));
        // Only indexed controls take an index; with the default 255 the name has no ".index" part,
        // as with U3 in buttonPressAndRelease.
        if constexpr (std::is_base_of_v<TFMXIndexedControl, T>)
            item->SetVarIndex(quint8(index));
        return item;
    }
    QString play()
    {
        // SetControls must come first, because PrepareRunMode works over the list it was given; it
        // returns the readback request.
        binding.SetControls(items);
        return binding.PrepareRunMode();
    }
    void click(QGraphicsWidget* item, bool release = true)
    {
        const QPointF mid(item->size().width() / 2, item->size().height() / 2);
        mouse(scene, item, QEvent::GraphicsSceneMousePress, mid);
        if (release)
            mouse(scene, item, QEvent::GraphicsSceneMouseRelease, mid);
    }
    // Drags a vertical track bar's thumb through the positions of `values` and lets go.
    void drag(TFMXTrackBar* bar, const QList<float>& values)
    {
        // A twin of the same geometry tells where each value sits.
        TFMXTrackBar probe;
        // The probe is never added to the scene and has no callbacks wired, so moving it writes
        // nothing.
        probe.SetBounds(0, 0, bar->Width(), bar->Height());
        probe.SetMinimum(bar->Minimum());
        probe.SetMaximum(bar->Maximum());
        // A press on the thumb is what makes the bar BeingUsed, as heldTrackBarIgnoresReadback
        // checks.
        const QPointF grab = bar->ThumbRect().center();
        mouse(scene, bar, QEvent::GraphicsSceneMousePress, grab);
        QPointF at = grab;
        for (float v : values) {
            probe.SetValue(v);
            // From the formula, ValueToPos counts up from the bottom of the track, so y is the
            // height, less half a thumb, less that offset. For example, 12.5 over 0..100 on a
            // 200-pixel track sits 25 pixels up.
            at.setY(bar->Height() - bar->ThumbSize() / 2 - probe.ValueToPos());
            mouse(scene, bar, QEvent::GraphicsSceneMouseMove, at);
        }
        // Release at the last point ends the drag; with update type 0 it sends the only write.
        mouse(scene, bar, QEvent::GraphicsSceneMouseRelease, at);
    }
};

// Sets the default locale for one scope; saved is initialised before the constructor body runs, so
// it holds the previous default.
struct LocaleScope
{
    QLocale saved;
    explicit LocaleScope(const QLocale& l) { QLocale::setDefault(l); }
    ~LocaleScope() { QLocale::setDefault(saved); }
};

} // namespace

// Each slot is one QtTest case, and each _data slot feeds rows to the slot of the same name.
class TestPlayBinding : public QObject
{
    Q_OBJECT

private slots:
    void readbackRequest();
    void readbackParts_data();
    void readbackParts();
    void prepareResetsControls();
    void buttonPressAndRelease();
    void buttonNotHeldWritesNothing();
    void toggleClickWritesTwice();
    void trackBarDrag_data();
    void trackBarDrag();
    void trackBarValueText_data();
    void trackBarValueText();
    void writesOnlyWhileLive();
    void refusedWriteClearsMsgNum();
    void ledValues_data();
    void ledValues();
    void msgNumGuard();
    void heldToggleIgnoresReadback();
    void heldTrackBarIgnoresReadback();
    void valuesPerKind();
    void unconvertibleValueSkipped_data();
    void unconvertibleValueSkipped();
    void recordsThatNameNothing_data();
    void recordsThatNameNothing();
    void numbersWithRegionalSeparator();
    void resetMessageNumbers();
};

void TestPlayBinding::readbackRequest()
{
    Design d(40);
    d.bound(new TFMXLED, 'I', 1, 0);    // 40: I1.0
    d.bound(new TFMXTextBox, 'S', 2);   // 41: S2
    d.add(new TFMXToggleButton);        // 42: unbound, no record
    d.add(new TTextLabel);              // 43: label
    d.bound(new TFMXTrackBar, 'W', 7);  // 44: W7
    d.bound(new TFMXButton, 'U', 3, 2); // 45: U3.2
    // 002804I1.0 is index 40, four characters, I1.0. Indices 42 (unbound toggle) and 43 (label)
    // have no record, and the non-indexed text box S2 has no index part.
    QCOMPARE(d.play(), QString("002804I1.0002902S2002C02W7002D04U3.2"));
    // Calling play again yields the same string, and a design this small fits in one part.
    QCOMPARE(d.binding.ReadbackRequest(), d.play());
    QCOMPARE(d.binding.ReadbackRequests(), QStringList{d.play()});
    Design empty;
    empty.add(new TFMXToggleButton);
    QCOMPARE(empty.play(), QString());
    QCOMPARE(empty.binding.ReadbackRequests(), QStringList{QString()}); // still sent
}

// Big designs: the request is cut where the longest possible reply would no longer fit one
// datagram, into as few parts as that allows; designs that fit are not cut.
void TestPlayBinding::readbackParts_data()
{
    QTest::addColumn<int>("graphs");
    QTest::addColumn<int>("boxes");
    QTest::addColumn<int>("leds");
    QTest::addColumn<int>("parts");
    // Each reply record costs a six-character header plus the kind's longest value; these figures
    // take that value as 128 for a graph, 255 for a text box and 11 for an LED.
    const int graphReply = 6 + 128, boxReply = 6 + 255, ledReply = 6 + 11;
    const int maxGraphs = TPlayBinding::MaxReplyPayload / graphReply;
    QTest::newRow("30 controls") << 10 << 10 << 10 << 1;
    QTest::newRow("graphs, just fitting") << maxGraphs << 0 << 0 << 1;
    QTest::newRow("graphs, one too many") << maxGraphs + 1 << 0 << 0 << 2;
    // Ceiling division: each part holds at most maxGraphs graphs.
    QTest::newRow("2000 graphs") << 2000 << 0 << 0 << (2000 + maxGraphs - 1) / maxGraphs;
    // The expected count is the total worst-case reply length divided by MaxReplyPayload, plus one
    // for the remainder.
    QTest::newRow("2500 mixed") << 800 << 700 << 1000
                                << (800 * graphReply + 700 * boxReply + 1000 * ledReply) / TPlayBinding::MaxReplyPayload + 1;
}

void TestPlayBinding::readbackParts()
{
    QFETCH(int, graphs);
    QFETCH(int, boxes);
    QFETCH(int, leds);
    QFETCH(int, parts);
    Design d;
    for (int i = 0; i < graphs; ++i)
        d.bound(new TFMXGraph, 'F', i % 200);
    for (int i = 0; i < boxes; ++i)
        d.bound(new TFMXTextBox, 'S', i % 200);
    for (int i = 0; i < leds; ++i)
        d.bound(new TFMXLED, 'I', i % 200);
    const QString whole = d.play();
    const QStringList got = d.binding.ReadbackRequests();
    QCOMPARE(got.size(), parts);
    // Parts split at record boundaries, so joined in order they rebuild the single request.
    QCOMPARE(got.join(QString()), whole);
    for (const QString& part : got) {
        // The longest reply to this part, record by record, fits one datagram.
        int reply = 0;
        const QByteArray bytes = part.toLatin1();
        PayloadWalker w(bytes);
        TPayloadRecord rec;
        while (w.next(rec))
            reply += 6 + TPlayBinding::MaxValueLength(TControlFactory::KindOf(d.items[rec.Index]));
        QVERIFY(reply <= TPlayBinding::MaxReplyPayload);
    }
}

void TestPlayBinding::prepareResetsControls()
{
    Design d;
    auto* label = d.add(new TTextLabel);
    auto* toggle = d.add(new TFMXToggleButton);
    auto* graph = d.bound(new TFMXGraph, 'C', 4);
    auto* led = d.add(new TFMXLED);
    // Message numbers set before play must be cleared by PrepareRunMode.
    toggle->SetMsgNum(77);
    led->SetMsgNum(12);
    // Graph data set before play is cleared, so point 0 reads NoPoint.
    graph->SetGraphData("abc");
    d.play();
    // Tag is the position in the list, counting labels and unbound controls.
    QCOMPARE(d.binding.Tag(label), 0);
    QCOMPARE(d.binding.Tag(toggle), 1);
    QCOMPARE(d.binding.Tag(graph), 2);
    QCOMPARE(d.binding.Tag(led), 3);
    QCOMPARE(toggle->MsgNum(), 0);
    QCOMPARE(led->MsgNum(), 0);
    QVERIFY(toggle->Active());
    QVERIFY(graph->Active());
    QCOMPARE(graph->Point(0), TFMXGraph::NoPoint);
}

void TestPlayBinding::buttonPressAndRelease()
{
    // 45 fillers put the button at index 45, hex 2D.
    Design d(45);
    auto* button = d.bound(new TFMXButton, 'U', 3);
    d.play();
    // Press only: the held button writes =1, numbered 100.
    d.click(button, false);
    QCOMPARE(d.queued, QStringList{"002D04U3=1"});
    QCOMPARE(button->MsgNum(), 100);
    // A release at (5,5) rather than the centre still writes =0, numbered 101.
    mouse(d.scene, button, QEvent::GraphicsSceneMouseRelease, QPointF(5, 5));
    QCOMPARE(d.queued, (QStringList{"002D04U3=1", "002D04U3=0"}));
    QCOMPARE(button->MsgNum(), 101);
}

void TestPlayBinding::buttonNotHeldWritesNothing()
{
    Design d;
    auto* button = d.bound(new TFMXButton, 'U', 3);
    d.play();
    d.binding.MyFMXButtonOnChanged(button, true); // raised without a hand on it
    QVERIFY(d.queued.isEmpty());
    // With no write, the number stays at its reset value of 0.
    QCOMPARE(button->MsgNum(), 0);
}

void TestPlayBinding::toggleClickWritesTwice()
{
    // Three fillers make the bound toggle index 3 and the unbound one index 4.
    Design d(3);
    auto* toggle = d.bound(new TFMXToggleButton, 'F', 1, 4);
    auto* unbound = d.add(new TFMXToggleButton);
    d.play();
    d.click(toggle);
    // One click writes the new state twice with the same text; F1.4=1 is six characters, hence the
    // length 06.
    QCOMPARE(d.queued, (QStringList{"000306F1.4=1", "000306F1.4=1"}));
    d.click(toggle);
    QCOMPARE(d.queued.mid(2), (QStringList{"000306F1.4=0", "000306F1.4=0"}));
    d.queued.clear();
    d.click(unbound); // written even when unbound
    // An unbound toggle's record has an empty name: =1 is two characters.
    QCOMPARE(d.queued, (QStringList{"000402=1", "000402=1"}));
}

void TestPlayBinding::trackBarDrag_data()
{
    // Update type 1 writes on every move, while 0 writes only the final value on release.
    QTest::addColumn<int>("updateType");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("when changing") << 1 << QStringList{"000A07W7=6.25", "000A07W7=12.5"};
    QTest::newRow("when changed") << 0 << QStringList{"000A07W7=12.5"};
}

void TestPlayBinding::trackBarDrag()
{
    QFETCH(int, updateType);
    QFETCH(QStringList, expected);
    Design d(10);
    auto* bar = d.bound(new TFMXTrackBar, 'W', 7);
    bar->SetBounds(0, 0, 90, 235); // a 200-pixel track over 0..100: half steps land exactly
    bar->SetVarUpdateType(quint8(updateType));
    d.play();
    d.drag(bar, {6.25f, 12.5f});
    QCOMPARE(bar->Value(), 12.5f);
    QCOMPARE(d.queued, expected);
    // One write leaves number 100, and two leave 101.
    QCOMPARE(bar->MsgNum(), 100 + int(expected.size()) - 1);
    // A value set from outside (as a readback does) writes nothing.
    d.queued.clear();
    bar->SetValue(50);
    QVERIFY(d.queued.isEmpty());
}

void TestPlayBinding::trackBarValueText_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");
    const QLocale c(QLocale::C);
    const QLocale de(QLocale::German, QLocale::Germany);
    QTest::newRow("whole") << c << 120.0f << "120";
    QTest::newRow("half") << c << 12.5f << "12.5";
    // The text is the float's exact value rounded to 15 significant digits, not the 0.1 that was
    // typed.
    QTest::newRow("0.1 as float") << c << 0.1f << "0.100000001490116";
    QTest::newRow("negative") << c << -3.75f << "-3.75";
    QTest::newRow("zero") << c << 0.0f << "0";
    // The decimal separator follows the default locale, so German gives a comma.
    QTest::newRow("regional comma") << de << 12.5f << "12,5";
}

void TestPlayBinding::trackBarValueText()
{
    QFETCH(QLocale, locale);
    QFETCH(float, value);
    QFETCH(QString, text);
    LocaleScope scope(locale);
    QCOMPARE(TPlayBinding::TrackBarValueText(value), text);
}

void TestPlayBinding::writesOnlyWhileLive()
{
    Design d;
    auto* button = d.bound(new TFMXButton, 'U', 3);
    // The controls are known but PrepareRunMode has not run, so the binding is not live.
    d.binding.SetControls(d.items);
    d.click(button); // designing: not played yet
    QVERIFY(d.queued.isEmpty());
    d.play();
    // After StopPlay, clicks write nothing again.
    d.binding.StopPlay();
    d.click(button);
    QVERIFY(d.queued.isEmpty());
}

void TestPlayBinding::refusedWriteClearsMsgNum()
{
    Design d;
    auto* toggle = d.bound(new TFMXToggleButton, 'U', 1);
    d.play();
    // 55 is stored both on the control and in the binding's runtime entry.
    d.binding.SetMsgNum(toggle, 55);
    // From here on, the queue returns 0 for every write.
    d.queueWorks = false;
    d.click(toggle);
    // A refused write leaves 0 in both places instead of keeping 55.
    QCOMPARE(toggle->MsgNum(), 0);
    QCOMPARE(d.binding.Runtime().value(d.binding.Tag(toggle)).MsgNum, 0);
}

void TestPlayBinding::ledValues_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<bool>("state");
    // 0028011 is index 40, length 1, value 1. Odd values light the LED and even values clear it.
    QTest::newRow("1 on") << QByteArray("0028011") << true;
    QTest::newRow("2 off") << QByteArray("0028012") << false;
    QTest::newRow("3 on") << QByteArray("0028013") << true;
    // 0x0B is 11, which is odd, and 0XFE is 254, which is even. Either hex prefix case and a
    // leading sign are accepted.
    QTest::newRow("hex 0x0B on") << QByteArray("0028040x0B") << true;
    QTest::newRow("hex 0XFE off") << QByteArray("0028040XFE") << false;
    QTest::newRow("negative odd on") << QByteArray("002802-7") << true;
    QTest::newRow("signed even off") << QByteArray("002802+4") << false;
}

void TestPlayBinding::ledValues()
{
    QFETCH(QByteArray, payload);
    QFETCH(bool, state);
    Design d(40);
    auto* led = d.bound(new TFMXLED, 'I', 1, 0);
    d.play();
    // Starting from the opposite state forces the readback to change it.
    led->SetState(!state);
    // A return of 0 means no record failed to convert; the applied record gives the LED number 5.
    QCOMPARE(d.binding.ApplyReadback(5, payload), 0);
    QCOMPARE(led->State(), state);
    QCOMPARE(led->MsgNum(), 5);
}

void TestPlayBinding::msgNumGuard()
{
    Design d;
    auto* button = d.bound(new TFMXButton, 'U', 3);
    d.play();
    d.binding.SetMsgNum(button, 20); // its last write had number 20
    // A readback applies only when its number is greater than the control's number: 20 is not, but
    // 21 is.
    QCOMPARE(d.binding.ApplyReadback(20, "0000011"), 0);
    QCOMPARE(button->State(), false);
    QCOMPARE(d.binding.ApplyReadback(21, "0000011"), 0);
    QCOMPARE(button->State(), true);
    QCOMPARE(button->MsgNum(), 21);
    QCOMPARE(d.binding.ApplyReadback(19, "0000010"), 0); // late reply to an older message
    QCOMPARE(button->State(), true);
    Design fresh;
    auto* led = fresh.bound(new TFMXLED, 'I', 1);
    fresh.play();
    QCOMPARE(fresh.binding.ApplyReadback(0, "0000011"), 0); // a reply numbered 0 changes nothing
    QCOMPARE(led->State(), false);
}

void TestPlayBinding::heldToggleIgnoresReadback()
{
    Design d;
    auto* toggle = d.bound(new TFMXToggleButton, 'U', 1);
    d.play();
    d.click(toggle, false); // held: state on, writes numbered 100
    QVERIFY(toggle->State());
    // A newer number (500) is still ignored while the toggle is held, and the number stays 100.
    QCOMPARE(d.binding.ApplyReadback(500, "0000010"), 0);
    QVERIFY(toggle->State());
    QCOMPARE(toggle->MsgNum(), 100);
    mouse(d.scene, toggle, QEvent::GraphicsSceneMouseRelease, QPointF(5, 5));
    // Once the toggle is released, 501 beats 100 and the value 0 turns it off.
    QCOMPARE(d.binding.ApplyReadback(501, "0000010"), 0);
    QVERIFY(!toggle->State());
}

void TestPlayBinding::heldTrackBarIgnoresReadback()
{
    Design d;
    auto* bar = d.bound(new TFMXTrackBar, 'W', 7);
    d.play();
    mouse(d.scene, bar, QEvent::GraphicsSceneMousePress, bar->ThumbRect().center());
    QVERIFY(bar->BeingUsed());
    // 00000240 is index 0, value 40. It is ignored while the bar is held, and the number stays 0.
    QCOMPARE(d.binding.ApplyReadback(9, "00000240"), 0);
    QCOMPARE(bar->Value(), 0.0f);
    QCOMPARE(bar->MsgNum(), 0);
    // Letting go reports the value even without movement: that write is numbered 100.
    mouse(d.scene, bar, QEvent::GraphicsSceneMouseRelease, bar->ThumbRect().center());
    QCOMPARE(d.queued, QStringList{"000004W7=0"});
    QCOMPARE(d.binding.ApplyReadback(100, "00000240"), 0); // its own reply: not newer
    QCOMPARE(bar->Value(), 0.0f);
    // 101 is newer than 100, so 40 applies.
    QCOMPARE(d.binding.ApplyReadback(101, "00000240"), 0);
    QCOMPARE(bar->Value(), 40.0f);
    QCOMPARE(d.queued.size(), 1); // the readback did not write
}

void TestPlayBinding::valuesPerKind()
{
    Design d;
    auto* button = d.bound(new TFMXButton, 'U', 3);
    auto* toggle = d.bound(new TFMXToggleButton, 'U', 4);
    auto* bar = d.bound(new TFMXTrackBar, 'W', 7);
    auto* box = d.bound(new TFMXTextBox, 'S', 2);
    auto* gauge = d.bound(new TFMXLinearGauge, 'W', 8);
    auto* graph = d.bound(new TFMXGraph, 'C', 1);
    d.play();
    // Records run for indices 0 to 5 in order. 0B is the eleven characters of text, including two
    // non-ASCII bytes. The toggle's 5 is odd, so the toggle turns on.
    const QByteArray payload = QByteArray("0000011") + "0001015" + "0002043.25" + "00030Bhello\xe9 wo\x01l"
        + "0004030.5" + "000503A\x80z";
    QCOMPARE(d.binding.ApplyReadback(7, payload), 0);
    QVERIFY(button->State());
    QVERIFY(toggle->State());
    QCOMPARE(bar->Value(), 3.25f);
    // Text is read as Latin-1, byte for byte.
    QCOMPARE(box->Text(), QString::fromLatin1("hello\xe9 wo\x01l"));
    QCOMPARE(gauge->Value(), 0.5f);
    // A graph takes one point per byte of its value, and the remaining points are left as NoPoint.
    QCOMPARE(graph->Point(0), quint16('A'));
    QCOMPARE(graph->Point(1), quint16(0x80));
    QCOMPARE(graph->Point(2), quint16('z'));
    QCOMPARE(graph->Point(3), TFMXGraph::NoPoint);
    // Every control that took a value carries the readback's number, 7.
    for (QGraphicsWidget* item : d.items)
        QCOMPARE(qobject_cast<TFMXControl*>(item)->MsgNum(), 7);
    // A button takes exactly "1"; anything else is off.
    QCOMPARE(d.binding.ApplyReadback(8, "0000021 "), 0);
    QVERIFY(!button->State());
    // Values outside the bar's range are left to the bar (ignored), not a failure.
    QCOMPARE(d.binding.ApplyReadback(9, "000203999"), 0);
    QCOMPARE(bar->Value(), 3.25f);
    // An ignored value still counts as applied, so the number moves to 9.
    QCOMPARE(bar->MsgNum(), 9);
}

void TestPlayBinding::unconvertibleValueSkipped_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QByteArray>("bad");
    // Each row holds a value its kind cannot convert: not whole, wider than 32 bits, an empty hex
    // body, beyond float range, or containing a group separator.
    QTest::newRow("toggle, not whole") << int(otToggleButton) << QByteArray("1.5");
    QTest::newRow("toggle, a track bar's value") << int(otToggleButton) << QByteArray("86.6847839355469");
    QTest::newRow("toggle, hex too long") << int(otToggleButton) << QByteArray("0x123456789");
    QTest::newRow("led, empty hex") << int(otLED) << QByteArray("0x");
    QTest::newRow("led, out of 32 bits") << int(otLED) << QByteArray("99999999999");
    QTest::newRow("track bar, not a number") << int(otTrackBar) << QByteArray("abc");
    QTest::newRow("track bar, beyond float") << int(otTrackBar) << QByteArray("1e40");
    QTest::newRow("gauge, group separator") << int(otLinearGauge) << QByteArray("1,000");
}

void TestPlayBinding::unconvertibleValueSkipped()
{
    QFETCH(int, kind);
    QFETCH(QByteArray, bad);
    // The C locale fixes how 1,000 and 1e40 are judged.
    LocaleScope scope(QLocale(QLocale::C));
    Design d;
    TFMXControl* target = nullptr;
    switch (kind) {
    case otToggleButton: target = d.bound(new TFMXToggleButton, 'U', 1); break;
    case otLED: target = d.bound(new TFMXLED, 'I', 1); break;
    case otTrackBar: target = d.bound(new TFMXTrackBar, 'W', 1); break;
    default: target = d.bound(new TFMXLinearGauge, 'W', 2); break;
    }
    auto* before = d.bound(new TFMXTextBox, 'S', 1);
    auto* after = d.bound(new TFMXTextBox, 'S', 2);
    d.play();
    // The target sits at index 0, between the text boxes at 1 and 2. Its length is the bad value's
    // size in two hex digits; for example, 0x123456789 is 11 characters, which gives 0B.
    const QByteArray payload = QByteArray("000102ok") + "0000"
        + QByteArray::number(bad.size(), 16).rightJustified(2, '0') + bad + "000205later";
    const auto capture = [](const TFMXControl* c) {
        TControlRec rec;
        TControlFactory::CaptureControl(c, rec);
        return rec;
    };
    const TControlRec was = capture(target);
    // A return of 1 means one record failed, and the walk continues past it.
    QCOMPARE(d.binding.ApplyReadback(12, payload), 1);
    // The records around it apply; the control keeps its value and its number.
    QCOMPARE(before->Text(), QString("ok"));
    QCOMPARE(after->Text(), QString("later"));
    QCOMPARE(after->MsgNum(), 12);
    // The failed record leaves the target's number at 0, so any later, higher-numbered readback
    // still applies.
    QCOMPARE(target->MsgNum(), 0);
    QVERIFY(capture(target) == was);
    // It takes the next value it can read.
    const QByteArray good = kind == otTrackBar || kind == otLinearGauge ? "2" : "1";
    QCOMPARE(d.binding.ApplyReadback(13, "000001" + good), 0);
    QCOMPARE(target->MsgNum(), 13);
}

void TestPlayBinding::recordsThatNameNothing_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QString>("text");
    // A label at index 0 sits in front of the text box at 1. Every row applies nothing wrong and
    // returns 0, so none of these records counts as a failure.
    QTest::newRow("five characters") << QByteArray("00010") << "";
    QTest::newRow("trailing fragment") << QByteArray("000102ok00010") << "ok";
    QTest::newRow("index past the list") << QByteArray("0009011000102ok") << "ok";
    QTest::newRow("label record skipped") << QByteArray("0000011000102ok") << "ok";
    QTest::newRow("empty text skipped") << QByteArray("000100000102ok") << "ok";
    // A non-hex index skips only that record, and the next record still applies.
    QTest::newRow("index not hex") << QByteArray("00G102no000102ok") << "ok";
    // A length that runs past the end of the payload drops the record, so the text stays empty.
    QTest::newRow("length past the payload") << QByteArray("000109short") << "";
}

void TestPlayBinding::recordsThatNameNothing()
{
    QFETCH(QByteArray, payload);
    QFETCH(QString, text);
    Design d;
    d.add(new TTextLabel);
    auto* box = d.bound(new TFMXTextBox, 'S', 1);
    d.play();
    QCOMPARE(d.binding.ApplyReadback(3, payload), 0);
    QCOMPARE(box->Text(), text);
}

void TestPlayBinding::numbersWithRegionalSeparator()
{
    // Under the German locale, a comma is the decimal separator, so 12.5 with a point is
    // unreadable and returns 1.
    LocaleScope scope(QLocale(QLocale::German, QLocale::Germany));
    Design d;
    auto* gauge = d.bound(new TFMXLinearGauge, 'W', 8);
    d.play();
    QCOMPARE(d.binding.ApplyReadback(4, "00000412,5"), 0);
    QCOMPARE(gauge->Value(), 12.5f);
    QCOMPARE(d.binding.ApplyReadback(5, "00000412.5"), 1);
}

void TestPlayBinding::resetMessageNumbers()
{
    Design d;
    auto* led = d.bound(new TFMXLED, 'I', 1);
    auto* box = d.bound(new TFMXTextBox, 'S', 1);
    d.play();
    // A high number raises both controls' numbers to 0xFFFFF0; the LED turns on and the box reads
    // 8.
    QCOMPARE(d.binding.ApplyReadback(0xFFFFF0, "00000110001018"), 0);
    QCOMPARE(box->Text(), QString("8"));
    // Without the reset, 2 would fall below 0xFFFFF0 and be ignored. After it, both numbers are 0
    // and 2 applies, so the LED value 2, which is even, turns it off.
    d.binding.ResetMessageNumbers();
    QCOMPARE(led->MsgNum(), 0);
    QCOMPARE(box->MsgNum(), 0);
    QCOMPARE(d.binding.ApplyReadback(2, "00000120001019"), 0);
    QVERIFY(!led->State());
    QCOMPARE(box->Text(), QString("9"));
}

QTEST_MAIN(TestPlayBinding)
#include "tst_playbinding.moc"
