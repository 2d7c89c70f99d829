// Where align, distribute, paste and a drag put controls: the shifts of AlignShifts for boxes as
// the controls show them, the places TDesignClipboard::Placed gives pasted records, the shift
// DragShift gives dragged controls, and the order the stacking commands leave.

#include "designer/AlignTools.h"
#include "designer/ControlDrag.h"
#include "designer/DesignClipboard.h"
#include "designer/DesignControls.h"

#include <QGraphicsWidget>

#include <QTest>

using TBoxes = QList<QRectF>;
using TShifts = QList<QPointF>;

// Table-driven tests of the pure placement functions. Each data function lists rows, and its test
// fetches one row, calls the function once and compares the whole result. An expected list
// therefore holds one entry per input box, in input order.
class TestAlignAndPlace : public QObject
{
    Q_OBJECT
private slots:
    void alignShifts_data()
    {
        QTest::addColumn<int>("how");
        QTest::addColumn<TBoxes>("boxes");
        QTest::addColumn<TShifts>("shifts");
        // The boxes span x 22..62 and 102..162 and y 12..32 and 52..82. Left aligns to the
        // smallest left edge, so B moves 22 - 102 = -80. Right lifts A's right edge from 62 to
        // 162, +100, and bottom lifts A's bottom from 32 to 82, +50.
        const TBoxes two = {QRectF(22, 12, 40, 20), QRectF(102, 52, 60, 30)};
        QTest::newRow("left") << int(TAlign::Left) << two << TShifts{{0, 0}, {-80, 0}};
        QTest::newRow("right") << int(TAlign::Right) << two << TShifts{{100, 0}, {0, 0}};
        QTest::newRow("top") << int(TAlign::Top) << two << TShifts{{0, 0}, {0, -40}};
        QTest::newRow("bottom") << int(TAlign::Bottom) << two << TShifts{{0, 50}, {0, 0}};
        // The box spans 22..162 (centre 92) and 12..82 (centre 47).
        QTest::newRow("horizontal centres") << int(TAlign::HorizontalCentres) << two << TShifts{{50, 0}, {-40, 0}};
        // Centres go to the centre of the pair's joint box, not to the mean of their centres: A's
        // vertical centre 22 moves to 47, +25, and B's 67 moves to 47, -20.
        QTest::newRow("vertical centres") << int(TAlign::VerticalCentres) << two << TShifts{{0, 25}, {0, -20}};
        // A single box still gets one zero shift, so shifts and boxes stay paired by index.
        QTest::newRow("one box aligns nothing") << int(TAlign::Left) << TBoxes{QRectF(5, 5, 10, 10)} << TShifts{{0, 0}};
        QTest::newRow("distributing two does nothing") << int(TAlign::DistributeHorizontally) << two
                                                       << TShifts{{0, 0}, {0, 0}};
        // 0..20, 30..40, 90..100: 100 wide, 40 of boxes, gaps of 30; the middle one goes to 50.
        const TBoxes three = {QRectF(90, 0, 10, 10), QRectF(0, 0, 20, 10), QRectF(30, 5, 10, 10)};
        // Spacing is worked out on boxes ordered by left edge, but shifts come back in input
        // order. The third input (30..40) is the middle box and moves to 20 + 30 = 50, a shift of
        // +20.
        QTest::newRow("distribute horizontally, outer two stay") << int(TAlign::DistributeHorizontally) << three
                                                                 << TShifts{{0, 0}, {0, 0}, {20, 0}};
        // The ideal shifts 21.67 and -32.67 are expected rounded to whole pixels, 22 and -33, so
        // the distributed gaps can differ by a pixel.
        const TBoxes column = {QRectF(0, 0, 10, 10), QRectF(0, 12, 10, 10), QRectF(0, 100, 10, 10),
                               QRectF(0, 101, 10, 10)};
        // 0..111, 40 of boxes: gaps of 71/3 = 23.67: starts 0, 33.67, 67.33, 101.
        QTest::newRow("distribute vertically, whole pixels") << int(TAlign::DistributeVertically) << column
                                                             << TShifts{{0, 0}, {0, 22}, {0, -33}, {0, 0}};
    }
    // The enum travels through the table as an int and is cast back, so each row must hold a valid
    // TAlign value.
    void alignShifts()
    {
        QFETCH(int, how);
        QFETCH(TBoxes, boxes);
        QFETCH(TShifts, shifts);
        QCOMPARE(AlignShifts(TAlign(how), boxes), shifts);
    }

    void pastedPlaces_data()
    {
        QTest::addColumn<QRectF>("first");
        QTest::addColumn<QRectF>("second");
        QTest::addColumn<bool>("atPointer");
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<QPointF>("firstAt");
        QTest::addColumn<QPointF>("secondAt");
        // a and b sit 2 pixels off the 10-pixel grid. Without a pointer, both move one grid step,
        // +10 on each axis, and keep their distance apart.
        const QRectF a(22, 32, 60, 40), b(102, 52, 30, 30);
        QTest::newRow("one grid step down and right") << a << b << false << QPointF() << QPointF(32, 42) << QPointF(112, 62);
        // The offset from a's top-left (22,32) to the pointer is (126,171). Rounded to whole grid
        // steps it is (130,170), and the expected places apply that to both records: (152,202) and
        // (232,222).
        QTest::newRow("at the pointer, on the grid") << a << b << true << QPointF(148, 203) << QPointF(152, 202)
                                                     << QPointF(232, 222);
        // The second record ends at x 432, so a full step right would reach 442, past the 436-wide
        // desktop. The 4 pixels of room are less than a step, so x stays put and only y moves by
        // 10.
        QTest::newRow("no room on the right: stays in whole grid steps")
            << QRectF(380, 32, 40, 40) << QRectF(412, 32, 20, 20) << false << QPointF() << QPointF(380, 42)
            << QPointF(412, 42);
        // The pair's joint box ends at (132,82). The pointer shift (410,470) is cut to the largest
        // whole steps that stay within 436 x 510: 304 rounds down to 300 and 428 to 420.
        QTest::newRow("pointer near the bottom right") << a << b << true << QPointF(430, 500) << QPointF(322, 452)
                                                       << QPointF(402, 472);
        // The group is pulled back by (500,80) so its top-left lands on the desktop origin, and
        // the two keep their 30 and 20 pixel offsets.
        QTest::newRow("off the top left comes back") << QRectF(-500, -80, 40, 40) << QRectF(-470, -60, 20, 20) << false
                                                     << QPointF() << QPointF(0, 0) << QPointF(30, 20);
        // The group spans 100..1000, so no shift fits it in 436. The left edge wins at 0, while y
        // still moves one step, to 20.
        QTest::newRow("wider than the desktop: left edge at 0")
            << QRectF(100, 10, 900, 40) << QRectF(120, 10, 20, 20) << false << QPointF() << QPointF(0, 20)
            << QPointF(20, 20);
    }
    // Each row becomes two button records carrying the rectangles as floats. Placed gets a 436 x
    // 510 desktop and a grid of 10.
    void pastedPlaces()
    {
        QFETCH(QRectF, first);
        QFETCH(QRectF, second);
        QFETCH(bool, atPointer);
        QFETCH(QPointF, pointer);
        QFETCH(QPointF, firstAt);
        QFETCH(QPointF, secondAt);
        QList<TControlRec> recs(2);
        for (int i = 0; i < 2; ++i) {
            const QRectF r = i ? second : first;
            recs[i].CompType = otButton;
            recs[i].X = float(r.x());
            recs[i].Y = float(r.y());
            recs[i].width = float(r.width());
            recs[i].height = float(r.height());
            recs[i].VarID = 'U';
        }
        const QList<TControlRec> placed = TDesignClipboard::Placed(
            recs, atPointer ? std::optional<QPointF>(pointer) : std::nullopt, QSizeF(436, 510), 10);
        QCOMPARE(QPointF(placed[0].X, placed[0].Y), firstAt);
        QCOMPARE(QPointF(placed[1].X, placed[1].Y), secondAt);
        // Width and VarID check that a record comes back unchanged apart from its place.
        QCOMPARE(placed[1].width, recs[1].width); // only the place changes
        QCOMPARE(placed[1].VarID, quint8('U'));
    }

    // The expected shifts put the lead on grid points 2 + k × grid. In the first row, lead +
    // pointer = (55,40) goes to the nearest such point, (52,42), a shift of (30,20).
    void dragShift_data()
    {
        QTest::addColumn<QPointF>("lead");
        QTest::addColumn<QPointF>("pointer");
        QTest::addColumn<TBoxes>("shown");
        QTest::addColumn<int>("grid");
        QTest::addColumn<bool>("snap");
        QTest::addColumn<QPointF>("shift");
        const TBoxes one{QRectF(22, 22, 120, 60)};
        const QPointF lead(22, 22);
        QTest::newRow("nearest grid point")
            << lead << QPointF(33, 18) << one << 10 << true << QPointF(30, 20);
        // (37,47) lies midway between 32 and 42 and between 42 and 52. Ties go to the even step,
        // 42 both times, giving a shift of (20,20).
        QTest::newRow("halves to even")
            << lead << QPointF(15, 25) << one << 10 << true << QPointF(20, 20);
        QTest::newRow("no snap: whole pixels")
            << lead << QPointF(33.4, 17.6) << one << 10 << false << QPointF(33, 18);
        // lead + pointer = (35,27). x goes to the nearer point 32, and y ties between 22 and 32
        // and takes 22 as the even step, so the shift is (7,-5).
        QTest::newRow("off the grid: onto it")
            << QPointF(25, 27) << QPointF(10, 0) << TBoxes{QRectF(25, 27, 40, 40)} << 10 << true
            << QPointF(7, -5);
        // With grid 25 the points are 2, 27, 52, 77. lead + pointer = (57,62) goes to 52 on both
        // axes, a shift of (25,50).
        QTest::newRow("grid 25") << QPointF(27, 2) << QPointF(30, 60)
                                 << TBoxes{QRectF(27, 2, 40, 40)} << 25 << true << QPointF(25, 50);
        // The lead would reach -78. It stops at 2, the first grid point on the desktop, a shift of
        // -20; without snapping it stops at 0, -22.
        QTest::newRow("left edge: the first grid point on the desktop")
            << lead << QPointF(-100, 0) << one << 10 << true << QPointF(-20, 0);
        QTest::newRow("left edge, no snap: at it")
            << lead << QPointF(-100, 0) << one << 10 << false << QPointF(-22, 0);
        // The right limit uses the shown width 120. 312 is the last grid point with 312 + 120 ≤
        // 436, so the shift is 290.
        QTest::newRow("right edge: the last grid point that keeps the box on")
            << lead << QPointF(1000, 0) << one << 10 << true << QPointF(290, 0); // 312 + 120 <= 436
        QTest::newRow("bottom edge, no snap")
            << lead << QPointF(0, 1000) << one << 10 << false << QPointF(0, 428); // 450 + 60 = 510
        // A turned box shows beyond its unturned place: the shown box is what stays on.
        QTest::newRow("turned track bar at the top")
            << QPointF(102, 102) << QPointF(0, -200) << TBoxes{QRectF(22, 182, 200, 40)} << 10
            << true << QPointF(0, -180);
        // The joint shown box spans 22..500, 478 wide, more than the desktop. The left limit wins
        // and the lead lands on 2 although the pointer moved right.
        QTest::newRow("a group wider than the desktop keeps its left edge on it")
            << lead << QPointF(50, 0) << TBoxes{QRectF(22, 22, 120, 60), QRectF(300, 22, 200, 60)}
            << 10 << true << QPointF(-20, 0);
        // Without a desktop size the lead simply follows the snapped pointer to 5022.
        QTest::newRow("no desktop size: no right limit")
            << lead << QPointF(5000, 0) << one << 10 << true << QPointF(5000, 0);
    }
    void dragShift()
    {
        QFETCH(QPointF, lead);
        QFETCH(QPointF, pointer);
        QFETCH(TBoxes, shown);
        QFETCH(int, grid);
        QFETCH(bool, snap);
        QFETCH(QPointF, shift);
        // The desktop size is not a column. Rows whose tag starts with "no desktop" get an invalid
        // QSizeF and all others get 436 x 510, so renaming that row changes what it tests.
        const bool unbounded = QString(QTest::currentDataTag()).startsWith("no desktop");
        const QSizeF desktop = unbounded ? QSizeF() : QSizeF(436, 510);
        QCOMPARE(DragShift(lead, pointer, shown, desktop, grid, snap), shift);
    }

    // Strings list controls bottom to top. Chosen controls keep their stacking order among
    // themselves whatever order they are chosen in.
    void stackedOrder_data()
    {
        QTest::addColumn<QString>("order"); // bottom to top, one letter a control
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<int>("how");
        QTest::addColumn<QString>("after");
        const int front = int(TStacking::BringToFront), forward = int(TStacking::BringForward),
                  backward = int(TStacking::SendBackward), back = int(TStacking::SendToBack);
        QTest::newRow("to the front") << "abcd"
                                      << "b" << front << "acdb";
        // "ca" is chosen c first, yet a stays below c at the top.
        QTest::newRow("two to the front keep their order") << "abcd"
                                                           << "ca" << front << "bdac";
        QTest::newRow("to the back") << "abcd"
                                     << "c" << back << "cabd";
        // At the back, the chosen keep their order too: b then d at the bottom.
        QTest::newRow("two to the back") << "abcd"
                                         << "db" << back << "bdac";
        QTest::newRow("forward one") << "abcd"
                                     << "b" << forward << "acbd";
        // The adjacent pair a, b moves up as one block past c, instead of b passing c alone.
        QTest::newRow("forward: two together pass one") << "abcd"
                                                        << "ab" << forward << "cabd";
        // Separated chosen controls each move one place: a swaps with b, and c swaps with d.
        QTest::newRow("forward: two apart, one step each") << "abcd"
                                                           << "ac" << forward << "badc";
        QTest::newRow("forward at the top: no change") << "abcd"
                                                       << "d" << forward << "abcd";
        QTest::newRow("backward one") << "abcd"
                                      << "c" << backward << "acbd";
        QTest::newRow("backward: two together pass one") << "abcd"
                                                         << "cd" << backward << "acdb";
        QTest::newRow("backward at the bottom: no change") << "abcd"
                                                           << "a" << backward << "abcd";
        QTest::newRow("nothing chosen") << "abcd"
                                        << "" << front << "abcd";
    }
    // Bare QGraphicsWidgets stand in as controls and are owned by the unique_ptrs. Two hashes map
    // letters to widgets and back, so the result can be compared as a string.
    void stackedOrder()
    {
        QFETCH(QString, order);
        QFETCH(QString, chosen);
        QFETCH(int, how);
        QFETCH(QString, after);
        std::vector<std::unique_ptr<QGraphicsWidget>> controls;
        QHash<QChar, QGraphicsWidget*> byLetter;
        QHash<QGraphicsWidget*, QChar> letterOf;
        for (QChar c : order) {
            controls.push_back(std::make_unique<QGraphicsWidget>());
            byLetter.insert(c, controls.back().get());
            letterOf.insert(controls.back().get(), c);
        }
        QList<QGraphicsWidget*> list, picked;
        for (QChar c : order)
            list << byLetter[c];
        for (QChar c : chosen)
            picked << byLetter[c];
        QString result;
        for (QGraphicsWidget* w : StackedOrder(list, picked, TStacking(how)))
            result += letterOf[w];
        QCOMPARE(result, after);
    }
};

// QTEST_MAIN provides the application object and runs each private slot as a test.
QTEST_MAIN(TestAlignAndPlace)
#include "tst_alignandplace.moc"
