// Editing the desktop: the ADD drawer and the templates, selection, the selection frame and
// its grid snapping under real mouse drags, the enabling of controls, move/resize and delete.

#include "DesignerFixture.h"

#include "controls/Caption.h"
#include "controls/FMXLED.h"
#include "controls/TextLabel.h"
#include "designer/AddOptionsDrawer.h"
#include "designer/EditOptionsDrawer.h"
#include "designer/SelectionFrame.h"

#include <QFontMetricsF>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Each private slot is one Qt Test case, run in declaration order by QTEST_MAIN. The cases that
// need a designer build their own TDesignerFixture, so no control, selection or name counter
// carries from one case to the next. The template cases call the static
// TDesktopEditor::ControlTemplate and need no fixture.
class TestDesktopEditing : public QObject
{
    Q_OBJECT
private slots:
    void addDrawer();
    void templates_data();
    void templates();
    void everyNewLEDIsThirtySquare();
    void addItemCreatesFramedControl();
    void frameDrag_data();
    void frameDrag();
    void framePull_data();
    void framePull();
    void frameMinimumSize();
    void ledStaysSquare();
    void labelFramedByItsText();
    void rotatedFrame();
    void selectAndEnable();
    void trackingIgnoredWithoutFrameOrSelection();
    void doneEndsMoveKeepingSelection();
    void beginWithoutSelectionDoesNothing();
    void deleteRemovesOnlyThatControl();
    void removeControlIgnoresStrangers();
};

// Checks the ADD drawer's fixed look: title, width 217, left side, one 181 x 48 button per control
// kind. It then checks that Cancel only closes the drawer.
void TestDesktopEditing::addDrawer()
{
    TDesignerFixture f;
    TAddOptionsDrawer* d = f.designer->AddOptions();
    QCOMPARE(d->title(), QStringLiteral("ADD a Control"));
    QCOMPARE(d->drawerWidth(), 217);
    QCOMPARE(d->side(), Drawer::LeftSide);
    QStringList captions;
    // The order of Items() matters: other cases click Items()[0] for "Button" and Items()[7] for
    // "LED Indicator".
    for (QPushButton* b : d->Items()) {
        captions << b->text();
        QCOMPARE(b->size(), QSize(181, 48));
    }
    QCOMPARE(captions, (QStringList{"Button", "Track Bar", "Toggle Button", "Graph", "Label",
                                    "Text Box", "Linear Gauge", "LED Indicator"}));
    QCOMPARE(d->CancelButton()->text(), QStringLiteral("Cancel"));
    d->open();
    QVERIFY(d->isOpen());
    d->CancelButton()->click();
    QVERIFY(!d->isOpen());
    // Cancel must not create anything, so the fresh fixture still holds no controls.
    QCOMPARE(f.designer->Controls().Count(), 0);
}

// Each row gives a kind, a centre point (cx, cy) and a grid. It expects the exact top-left and
// size that the template returns for them.
void TestDesktopEditing::templates_data()
{
    QTest::addColumn<quint8>("kind");
    QTest::addColumn<int>("cx");
    QTest::addColumn<int>("cy");
    QTest::addColumn<int>("grid");
    QTest::addColumn<QRectF>("geometry");
    // With grid 10 every expected left and top here (162, 212, 202, 172 and 252, 272, 182) lies 2
    // past a grid line. The selection frame later puts its own outline in those 2 pixels.
    QTest::newRow("button") << quint8(otButton) << 218 << 280 << 10 << QRectF(162, 252, 130, 70);
    QTest::newRow("toggle") << quint8(otToggleButton) << 218 << 280 << 10 << QRectF(162, 252, 130, 70);
    QTest::newRow("LED") << quint8(otLED) << 218 << 280 << 10 << QRectF(212, 272, 30, 30);
    QTest::newRow("track bar") << quint8(otTrackBar) << 218 << 280 << 10 << QRectF(202, 182, 50, 210);
    QTest::newRow("text box") << quint8(otTextBox) << 218 << 280 << 10 << QRectF(172, 272, 110, 30);
    // The grid-1 and grid-50 rows show that the grid changes the size as well as the position: the
    // same button comes out 122 x 62 at grid 1.
    QTest::newRow("grid 1") << quint8(otButton) << 218 << 280 << 1 << QRectF(160, 252, 122, 62);
    QTest::newRow("grid 50") << quint8(otGraph) << 218 << 280 << 50 << QRectF(202, 252, 150, 150);
}

void TestDesktopEditing::templates()
{
    QFETCH(quint8, kind);
    QFETCH(int, cx);
    QFETCH(int, cy);
    QFETCH(int, grid);
    QFETCH(QRectF, geometry);
    // The template also carries the kind, so the record can go straight to CreateControl without
    // setting CompType again.
    const TControlRec r = TDesktopEditor::ControlTemplate(kind, cx, cy, grid);
    QCOMPARE(r.CompType, kind);
    QCOMPARE(QRectF(r.X, r.Y, r.width, r.height), geometry);
}

void TestDesktopEditing::everyNewLEDIsThirtySquare()
{
    // Sweeps 20 x centres and 7 y centres (200, 203 ... 218). Whatever the centre, the LED stays
    // 30 x 30 and its left edge lands 2 past a multiple of 10.
    for (int cx = 100; cx < 120; ++cx)
        for (int cy = 200; cy < 220; cy += 3) {
            const TControlRec r = TDesktopEditor::ControlTemplate(otLED, cx, cy, 10);
            QCOMPARE(r.width, 30.f);
            QCOMPARE(r.height, 30.f);
            QCOMPARE(int(r.X) % 10, 2);
        }
    // Besides geometry, the template fills kind-specific defaults: red for both LED colours, the
    // graph's spacings, point count and maximum, and the label's text.
    const TControlRec led = TDesktopEditor::ControlTemplate(otLED, 218, 280, 10);
    QCOMPARE(led.BackgroundColor, 0xFFFF0000u);
    QCOMPARE(led.LEDColor, 0xFFFF0000u);
    const TControlRec graph = TDesktopEditor::ControlTemplate(otGraph, 218, 280, 10);
    QCOMPARE(graph.FreqX, 8.f);
    QCOMPARE(graph.FreqY, 32.f);
    QCOMPARE(graph.Points, 32.f);
    QCOMPARE(graph.MaximumValue, 255.f);
    QCOMPARE(TDesktopEditor::ControlTemplate(otLabel, 218, 280, 10).Text, QStringLiteral("Label"));
}

// Adding through the drawer must close it, create and select the control, start move/resize once
// and mark the APP changed.
void TestDesktopEditing::addItemCreatesFramedControl()
{
    TDesignerFixture f;
    // The spy is attached before the click, so the moveResizeStarted emitted while adding is
    // counted.
    QSignalSpy started(&f.editor(), &TDesktopEditor::moveResizeStarted);
    f.designer->AddOptions()->open();
    f.designer->AddOptions()->Items()[0]->click(); // "Button"
    QVERIFY(!f.designer->AddOptions()->isOpen());
    // Names are counted from 1 in a fresh fixture, so the first control added is PanelforgeID1.
    QCOMPARE(f.state.SelectedName, QStringLiteral("PanelforgeID1"));
    QGraphicsWidget* c = f.state.SelectedControl;
    QCOMPARE(QRectF(c->pos(), c->size()), QRectF(162, 252, 130, 70));
    QCOMPARE(started.count(), 1);
    TSelectionFrame* frame = f.editor().Selection1();
    QVERIFY(frame->isVisible() && frame->isEnabled());
    // The frame wraps the control 2 px outward on every side: 162 - 2 = 160 and 130 + 4 = 134
    // wide, 70 + 4 = 74 tall.
    QCOMPARE(frame->Bounds(), QRectF(160, 250, 134, 74));
    QVERIFY(c->isEnabled()); // the selected control stays enabled, the frame takes the mouse
    // The control takes no mouse buttons while framed, so presses over it reach the frame on top.
    QCOMPARE(c->acceptedMouseButtons(), Qt::NoButton);
    QVERIFY(f.state.AppModified);
}

// Drags the whole frame sideways by dx and gives the control left edge and width expected after
// release. The last column says whether the APP then counts as changed.
void TestDesktopEditing::frameDrag_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("changed"); // the APP has unsaved changes
    // A 1 px drag in either direction already moves the control to another grid line and width.
    // Only the zero-distance row leaves the control and the saved state untouched.
    QTest::newRow("right 1") << 1 << 172 << 120 << true;
    QTest::newRow("right 10") << 10 << 172 << 130 << true;
    QTest::newRow("left 1") << -1 << 162 << 120 << true;
    QTest::newRow("left 10") << -10 << 152 << 130 << true;
    QTest::newRow("none") << 0 << 162 << 130 << false;
}

void TestDesktopEditing::frameDrag()
{
    QFETCH(int, dx);
    QFETCH(int, x);
    QFETCH(int, width);
    QFETCH(bool, changed);
    TDesignerFixture f;
    f.editor().AddControl(otButton);
    QGraphicsWidget* c = f.state.SelectedControl;
    // Cleared after adding, so only the drag can set it again.
    f.state.AppModified = false; // as if saved while the frame is up
    // 227,287 is the frame's centre: 160 + 134/2 and 250 + 74/2. That is far from the corner and
    // edge-middle grips, so the press moves the frame rather than resizing it.
    const QPointF grab(227, 287); // inside the frame, away from the grips
    // Hold presses and moves but leaves the button down, so the frame can be checked mid-drag
    // before Release.
    f.Hold(grab, grab + QPointF(dx, 0));
    QCOMPARE(f.editor().Selection1()->Left(), 160.0 + dx); // the frame follows freely
    f.Release(grab + QPointF(dx, 0));
    // On release the frame snaps back to 2 px outside the control's new left edge, however far it
    // was dragged.
    QCOMPARE(f.editor().Selection1()->Left(), qreal(x - 2)); // and, let go, sits on the control
    QCOMPARE(f.state.AppModified, changed);
    QCOMPARE(c->pos().x(), qreal(x));
    QCOMPARE(c->size().width(), qreal(width));
    QCOMPARE(c->pos().y(), 252.0);
    QCOMPARE(c->size().height(), 70.0);
}

// Grip points on the frame 160,250 - 294,324 and a pull distance. Expected are the frame while
// held and the control after release.
void TestDesktopEditing::framePull_data()
{
    QTest::addColumn<QPointF>("grip");
    QTest::addColumn<QPointF>("by");
    QTest::addColumn<QRectF>("frame"); // while held; let go, the frame sits on the control
    QTest::addColumn<QRectF>("control");
    // Frame 160,250 - 294,324 around the button 162,252 130 x 70.
    QTest::newRow("right edge out 15") << QPointF(294, 287) << QPointF(15, 0)
                                       << QRectF(160, 250, 149, 74) << QRectF(162, 252, 140, 70);
    QTest::newRow("bottom edge in 12") << QPointF(227, 324) << QPointF(0, -12)
                                       << QRectF(160, 250, 134, 62) << QRectF(162, 252, 130, 50);
    QTest::newRow("top-left corner out") << QPointF(160, 250) << QPointF(-20, -20)
                                         << QRectF(140, 230, 154, 94) << QRectF(142, 232, 150, 90);
    // 301 is 7 px right of the frame's edge at 294 and still takes the right grip. The 5 px pull
    // stretches the frame to 139, but the control stays 130 wide.
    QTest::newRow("grip just outside") << QPointF(301, 287) << QPointF(5, 0)
                                       << QRectF(160, 250, 139, 74) << QRectF(162, 252, 130, 70);
}

void TestDesktopEditing::framePull()
{
    QFETCH(QPointF, grip);
    QFETCH(QPointF, by);
    QFETCH(QRectF, frame);
    QFETCH(QRectF, control);
    TDesignerFixture f;
    f.editor().AddControl(otButton);
    f.Hold(grip, grip + by);
    QCOMPARE(f.editor().Selection1()->Bounds(), frame);
    f.Release(grip + by);
    // Let go, the frame re-wraps the control with the same 2 px margin on every side.
    QCOMPARE(f.editor().Selection1()->Bounds(), control.adjusted(-2, -2, 2, 2));
    QGraphicsWidget* c = f.state.SelectedControl;
    QCOMPARE(QRectF(c->pos(), c->size()), control);
}

// Pulling an edge past the opposite one clamps the frame at TSelectionFrame::MinSize and leaves
// the opposite edge where it was. After snapping the control comes out 20 px in that direction.
void TestDesktopEditing::frameMinimumSize()
{
    TDesignerFixture f;
    f.editor().AddControl(otButton);
    f.Hold(QPointF(294, 287), QPointF(60, 287)); // right edge far past the left one
    TSelectionFrame* frame = f.editor().Selection1();
    QCOMPARE(frame->Bounds().width(), TSelectionFrame::MinSize);
    QCOMPARE(frame->Left(), 160.0);
    f.Release(QPointF(60, 287));
    QCOMPARE(f.state.SelectedControl->size().width(), 20.0); // 162 .. SnapDown(190) = 182
    // 324 is the frame's bottom edge. Pulling it up to 200, above the top at 250, clamps the
    // height the same way.
    f.Hold(QPointF(175, 324), QPointF(175, 200)); // bottom edge up past the top
    QCOMPARE(frame->Bounds().height(), TSelectionFrame::MinSize);
    f.Release(QPointF(175, 200));
    QCOMPARE(f.state.SelectedControl->size().height(), 20.0);
}

// The LED grows only as a square, by the smaller of its two growths. A pull of 40 right and 0 down
// keeps 30 x 30, 40 and 20 gives 50 x 50, and 40 and 40 gives 70 x 70.
void TestDesktopEditing::ledStaysSquare()
{
    TDesignerFixture f;
    f.editor().AddControl(otLED); // 212,272 30 x 30, frame 210,270 - 244,304
    f.Drag(QPointF(244, 287), QPointF(284, 287)); // 40 wider
    QGraphicsWidget* c = f.state.SelectedControl;
    QCOMPARE(c->size(), QSizeF(30, 30));
    QCOMPARE(f.editor().Selection1()->Bounds(), QRectF(210, 270, 34, 34)); // back on the LED
    // Unlike the button cases, the LED's size is checked while the mouse is still held, so it
    // follows the corner during the drag.
    f.Hold(QPointF(244, 304), QPointF(284, 324)); // corner: 40 wider, 20 taller
    QCOMPARE(c->size(), QSizeF(50, 50));
    f.Move(QPointF(284, 344)); // and 40 taller: now 70 x 70
    QCOMPARE(c->size(), QSizeF(70, 70));
    f.Release(QPointF(284, 344));
    // Only the bottom-right corner moved, so the top-left stays at 212,272.
    QCOMPARE(c->pos(), QPointF(212, 272));
    QCOMPARE(f.editor().Selection1()->Bounds(), QRectF(210, 270, 74, 74));
}

// A new label is framed by its text rather than its stored size. The width is "LabelDD" at the
// label's pixel font, and the height is two text lines, each plus the 4 px frame margin.
void TestDesktopEditing::labelFramedByItsText()
{
    TDesignerFixture f;
    f.editor().AddControl(otLabel);
    auto* label = qobject_cast<TTextLabel*>(f.state.SelectedControl);
    QVERIFY(label);
    const QSizeF text = QFontMetricsF(PixelFont(label->FontSize())).size(0, QStringLiteral("LabelDD"));
    const QRectF frame = f.editor().Selection1()->Bounds();
    QCOMPARE(frame.topLeft(), label->pos() - QPointF(2, 2));
    QCOMPARE(frame.width(), text.width() + 4);
    QCOMPARE(frame.height(), 2 * text.height() + 4);
    QVERIFY(frame.width() < label->size().width()); // not the stored 130 x 110
    // The first notification gives the label the framed size, snapped.
    f.Click(frame.center());
    QCOMPARE(label->size().width(),
             qreal(SnapDownToGrid(qRound(frame.right()), 10) - SnapUpToGrid(qRound(frame.left()), 10)));
    QCOMPARE(label->size().height(),
             qreal(SnapDownToGrid(qRound(frame.bottom()), 10) - SnapUpToGrid(qRound(frame.top()), 10)));
}

// A track bar created at 90 degrees gets a frame turned with it. A button turned after creation
// gets an unturned frame.
void TestDesktopEditing::rotatedFrame()
{
    TDesignerFixture f;
    TControlRec r = TDesktopEditor::ControlTemplate(otTrackBar, 218, 280, 10);
    r.Rotation = 90;
    const QString track = f.factory().CreateControl(r);
    TControlRec b = TDesktopEditor::ControlTemplate(otButton, 100, 100, 10);
    const QString button = f.factory().CreateControl(b);
    // Set by hand so setRotation acts on the button itself before it is selected.
    f.state.SelectedControl = f.designer->Controls().Find(button);
    f.state.SelectedControl->setRotation(90); // a button's turn is not framed
    f.editor().SelectControl(button);
    f.editor().BeginMoveResize();
    QCOMPARE(f.editor().Selection1()->rotation(), 0.0);
    // Ends the button's move/resize so that the next BeginMoveResize builds the frame for the
    // track bar.
    f.editor().EndMoveResize();
    f.editor().SelectControl(track);
    f.editor().BeginMoveResize();
    QCOMPARE(f.editor().Selection1()->rotation(), 90.0);
    // The turned frame still snaps the control's own unrotated rectangle.
    QGraphicsWidget* c = f.state.SelectedControl;
    const QRectF before(c->pos(), c->size());
    // Tracking a turned frame that has not moved must leave the control's unrotated rectangle
    // exactly as it was.
    f.editor().TrackSelectionFrame();
    QCOMPARE(QRectF(c->pos(), c->size()), before);
}

// Selecting alone enables nothing. Selecting nothing enables every control for clicks.
// SetControlsEnabled flips every control but the one named.
void TestDesktopEditing::selectAndEnable()
{
    TDesignerFixture f;
    const QString a = f.factory().CreateControl(TDesktopEditor::ControlTemplate(otLED, 100, 100, 10));
    const QString b = f.factory().CreateControl(TDesktopEditor::ControlTemplate(otLED, 200, 200, 10));
    // An unknown name returns false and leaves no selection: both the name and the pointer are
    // cleared.
    QVERIFY(!f.editor().SelectControl(QStringLiteral("PanelforgeID99")));
    QVERIFY(f.state.SelectedName.isEmpty());
    QCOMPARE(f.state.SelectedControl, nullptr);
    QVERIFY(f.editor().SelectControl(a));
    QCOMPARE(f.state.SelectedName, a);
    // Nothing visible changes on a selection alone: still disabled from creation.
    QVERIFY(!f.designer->Controls().Find(a)->isEnabled());

    // The empty name also returns false, and it enables every control for left clicks.
    QVERIFY(!f.editor().SelectControl(QString()));
    for (const QString& n : {a, b}) {
        QVERIFY(f.designer->Controls().Find(n)->isEnabled());
        QVERIFY(f.designer->Controls().Find(n)->acceptedMouseButtons() & Qt::LeftButton);
    }
    // With nothing selected the frame is parked as the zero rectangle at -1,-1.
    QCOMPARE(f.editor().Selection1()->Bounds(), QRectF(QPointF(-1, -1), QPointF(-1, -1)));

    // With false, every control but b is disabled. b stays enabled but takes no mouse buttons, as
    // a framed control does.
    f.editor().SetControlsEnabled(false, b);
    QVERIFY(!f.designer->Controls().Find(a)->isEnabled());
    QVERIFY(f.designer->Controls().Find(b)->isEnabled());
    QCOMPARE(f.designer->Controls().Find(b)->acceptedMouseButtons(), Qt::NoButton);
    // With true, the roles swap: every other control is enabled and b alone is disabled.
    f.editor().SetControlsEnabled(true, b);
    QVERIFY(f.designer->Controls().Find(a)->isEnabled());
    QVERIFY(!f.designer->Controls().Find(b)->isEnabled());
}

// TrackSelectionFrame must not move the control when the frame is disabled, or when there is no
// selected control, even though the frame's bounds say otherwise.
void TestDesktopEditing::trackingIgnoredWithoutFrameOrSelection()
{
    TDesignerFixture f;
    f.editor().AddControl(otButton);
    QGraphicsWidget* c = f.state.SelectedControl;
    TSelectionFrame* frame = f.editor().Selection1();
    frame->setEnabled(false);
    frame->SetBounds(QRectF(0, 0, 100, 100));
    f.editor().TrackSelectionFrame();
    QCOMPARE(c->pos(), QPointF(162, 252));
    frame->setEnabled(true);
    // Only the pointer is cleared; the name stays. So the pointer alone is enough to stop
    // tracking.
    f.state.SelectedControl = nullptr;
    f.editor().TrackSelectionFrame();
    QCOMPARE(c->pos(), QPointF(162, 252));
}

// Ending move/resize hides, disables and parks the frame, and closes an open ADD drawer. It keeps
// the selection and re-enables the selected control.
void TestDesktopEditing::doneEndsMoveKeepingSelection()
{
    TDesignerFixture f;
    QSignalSpy ended(&f.editor(), &TDesktopEditor::moveResizeEnded);
    f.designer->AddOptions()->open();
    f.designer->AddOptions()->Items()[7]->click(); // "LED Indicator"
    // Reopened on purpose, to show that EndMoveResize closes the drawer as well.
    f.designer->AddOptions()->open();
    f.editor().EndMoveResize();
    QCOMPARE(ended.count(), 1);
    QVERIFY(!f.designer->AddOptions()->isOpen());
    TSelectionFrame* frame = f.editor().Selection1();
    QVERIFY(!frame->isVisible() && !frame->isEnabled());
    QCOMPARE(frame->Bounds(), QRectF(QPointF(-1, -1), QPointF(-1, -1)));
    QCOMPARE(f.state.SelectedName, QStringLiteral("PanelforgeID1"));
    QVERIFY(f.state.SelectedControl->isEnabled());
    QVERIFY(!f.editor().Moving());
    // Clicking another control replaces the selection.
    f.editor().AddControl(otButton);
    f.editor().EndMoveResize();
    // 200,260 lies inside the button at 162,252 130 x 70 and left of the LED at 212..242. The
    // click selects the button and opens Edit Options.
    f.Click(QPointF(200, 260));
    QCOMPARE(f.state.SelectedName, QStringLiteral("PanelforgeID2"));
    QVERIFY(f.designer->EditOptions()->isOpen());
}

// With no selection, BeginMoveResize emits nothing, keeps the frame hidden and leaves the control
// enabled.
void TestDesktopEditing::beginWithoutSelectionDoesNothing()
{
    TDesignerFixture f;
    f.factory().CreateControl(TDesktopEditor::ControlTemplate(otLED, 100, 100, 10));
    f.editor().SelectControl(QString());
    QSignalSpy started(&f.editor(), &TDesktopEditor::moveResizeStarted);
    f.editor().BeginMoveResize();
    QCOMPARE(started.count(), 0);
    QVERIFY(!f.editor().Selection1()->isVisible());
    QVERIFY(f.designer->Controls().At(0)->isEnabled());
}

// Delete removes only the selected button. It then marks the APP changed, clears the selection and
// closes Edit Options.
void TestDesktopEditing::deleteRemovesOnlyThatControl()
{
    TDesignerFixture f;
    f.factory().CreateControl(TDesktopEditor::ControlTemplate(otLED, 100, 100, 10));
    const QString b = f.factory().CreateControl(TDesktopEditor::ControlTemplate(otButton, 218, 280, 10));
    f.factory().CreateControl(TDesktopEditor::ControlTemplate(otLED, 300, 400, 10));
    f.editor().SelectControl(QString());
    // 200,280 lies inside the button centred on 218,280 and away from both LEDs.
    f.Click(QPointF(200, 280));
    QCOMPARE(f.state.SelectedName, b);
    f.state.AppModified = false;
    f.designer->DeleteComponentButtonClick();
    QVERIFY(f.state.AppModified); // a change that Save would store
    QCOMPARE(f.designer->Controls().Count(), 2);
    QVERIFY(!f.designer->Controls().Find(b));
    QVERIFY(f.state.SelectedName.isEmpty());
    QVERIFY(!f.designer->EditOptions()->isOpen());
    // Three controls were created as IDs 1 to 3. Deleting ID2 does not free its number, so the
    // next name is PanelforgeID4.
    QCOMPARE(f.editor().AddNewControl(otLED), QStringLiteral("PanelforgeID4"));
    // An unknown kind code creates nothing and returns an empty name.
    QCOMPARE(f.editor().AddNewControl(255), QString());
}

// Removing by an empty name, an unused name or the frame's own name "Selection1" must leave the
// one control and the frame in place.
void TestDesktopEditing::removeControlIgnoresStrangers()
{
    TDesignerFixture f;
    f.factory().CreateControl(TDesktopEditor::ControlTemplate(otLED, 100, 100, 10));
    f.editor().RemoveControl(QString());
    f.editor().RemoveControl(QStringLiteral("PanelforgeID7"));
    f.editor().RemoveControl(QStringLiteral("Selection1"));
    QCOMPARE(f.designer->Controls().Count(), 1);
    QVERIFY(f.editor().Selection1());
}

// QTEST_MAIN supplies main() and the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestDesktopEditing)
#include "tst_desktopediting.moc"
