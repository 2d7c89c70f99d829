// The colour selector drawer: its parts, typing colours, the picker panel, and "OK" versus
// "CANCEL" for an Edit Options row and for a desktop colour box.

#include "DesignerFixture.h"

#include "controls/FMXButton.h"
#include "designer/ColourBox.h"
#include "designer/ColourPanel.h"
#include "designer/ColourSelectorDrawer.h"
#include "designer/ColourText.h"
#include "designer/EditOptionsDrawer.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

// Each test builds its own TDesignerFixture, so no designer state carries between tests. The
// selector used is the one the designer owns.
class TestColourSelector : public QObject
{
    Q_OBJECT
private slots:
    void parts();
    void typing_data();
    void typing();
    void panelPicksAreOpaqueAndReported();
    void settingTheSameColourIsQuiet();
    void rowOkAndCancel();
    void desktopBoxOkAndCancel();
    void targetGoneWritesNothing();
    void squaresStayWhite();
};

// Pins the drawer's layout. The panel and the preview box are checked through their parent frames'
// geometry.
void TestColourSelector::parts()
{
    TDesignerFixture f;
    TColourSelectorDrawer* s = f.designer->ColourSelector();
    QCOMPARE(s->title(), QStringLiteral("Colour Selector"));
    QCOMPARE(s->drawerWidth(), 320);
    QCOMPARE(s->side(), Drawer::RightSide);
    QCOMPARE(s->titleLabel()->objectName(), QStringLiteral("ColourSelectorHeader"));
    QCOMPARE(s->SelectorColorPanel()->parentWidget()->geometry(), QRect(16, 8, 281, 241));
    QCOMPARE(s->SelectorColorNumber()->geometry(), QRect(128, 336, 167, 39));
    QCOMPARE(s->SelectorColorBox()->parentWidget()->geometry(), QRect(16, 336, 85, 109));
    QCOMPARE(s->OKButton()->text(), QStringLiteral("OK"));
    QCOMPARE(s->OKButton()->geometry(), QRect(128, 405, 73, 41));
    QCOMPARE(s->CancelButton()->text(), QStringLiteral("CANCEL"));
    QCOMPARE(s->CancelButton()->geometry(), QRect(216, 405, 81, 41));
    QCOMPARE(s->PrevColors().size(), 5);
    for (QFrame* sq : s->PrevColors())
        QCOMPARE(sq->size(), QSize(55, 57));
}

// Typing replaces the selected "#FF102030". colour is what the panel and preview hold after
// Return, and shown is the field's text afterwards.
void TestColourSelector::typing_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<quint32>("colour");
    QTest::addColumn<QString>("shown");
    // The panel starts at 0xFF102030.
    QTest::newRow("cyan") << "cyan" << 0xFF00FFFFu << "Aqua";
    // "#80FF0000" parses with alpha 0x80, but the selector takes it as opaque 0xFFFF0000, so the
    // field then shows the keyword.
    QTest::newRow("alpha forced") << "#80FF0000" << 0xFFFF0000u << "Red";
    // "255" parses to 0x000000FF, which the selector makes opaque, giving blue.
    QTest::newRow("decimal") << "255" << 0xFF0000FFu << "Blue";
    QTest::newRow("short hex") << "#12345" << 0xFF012345u << "#FF012345";
    QTest::newRow("short prefix") << "clRed" << 0xFFFF0000u << "Red";
    QTest::newRow("lower-case name") << "red" << 0xFFFF0000u << "Red";
    // The filter leaves "B", which does not parse. The panel keeps its colour and the field keeps
    // the filtered text rather than being reset.
    QTest::newRow("Blux filtered to B") << "Blux" << 0xFF102030u << "B";
    QTest::newRow("nothing") << "" << 0xFF102030u << "";
}

void TestColourSelector::typing()
{
    QFETCH(QString, typed);
    QFETCH(quint32, colour);
    QFETCH(QString, shown);
    TDesignerFixture f;
    // A free-standing colour box serves as the target; OpenFor loads its colour into the panel and
    // the field.
    TColourBox box(nullptr, 0xFF102030);
    TColourSelectorDrawer* s = f.designer->ColourSelector();
    s->OpenFor(&box);
    QCOMPARE(s->SelectorColorNumber()->text(), QStringLiteral("#FF102030"));
    QLineEdit* e = s->SelectorColorNumber();
    e->setFocus();
    e->selectAll();
    QTest::keyClicks(e, typed);
    // keyClicks with an empty string types nothing and leaves the selection in place, so Backspace
    // is what clears the field.
    if (typed.isEmpty())
        QTest::keyClick(e, Qt::Key_Backspace);
    QTest::keyClick(e, Qt::Key_Return); // ends editing: filter, then follow
    QCOMPARE(s->SelectorColorPanel()->Colour(), colour);
    QCOMPARE(e->text(), shown);
    QCOMPARE(s->SelectorColorBox()->Colour(), colour);
    // Typing moves only the panel and the preview; the target box keeps its colour.
    QCOMPARE(box.Colour(), 0xFF102030u); // nothing written before "OK"
}

// The target starts half transparent, yet every panel pick comes out with alpha 255 and emits
// colourChanged exactly once.
void TestColourSelector::panelPicksAreOpaqueAndReported()
{
    TDesignerFixture f;
    TColourBox box(nullptr, 0x80808080);
    TColourSelectorDrawer* s = f.designer->ColourSelector();
    s->OpenFor(&box);
    TColourPanel* p = s->SelectorColorPanel();
    QSignalSpy changes(p, &TColourPanel::colourChanged);
    const QRect field = p->FieldRect();
    // The field's top-right corner gives full saturation and value.
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(field.right(), field.top())); // full colour
    QCOMPARE(changes.count(), 1);
    QCOMPARE(qAlpha(p->Colour()), 255);
    QCOMPARE(s->SelectorColorNumber()->text(), ColourToText(p->Colour()));
    const TAlphaColor first = p->Colour();
    const QRect hue = p->HueRect();
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(hue.center().x(), hue.top() + hue.height() / 3));
    QCOMPARE(changes.count(), 2);
    QVERIFY(p->Colour() != first);
    QCOMPARE(qAlpha(p->Colour()), 255);
    // Pure red at the top of the hue strip, full saturation and value.
    QTest::mouseClick(p, Qt::LeftButton, {}, QPoint(hue.center().x(), hue.top()));
    // The hue click keeps the saturation and value of the first click, so the top of the strip
    // gives pure red, which the field shows by keyword.
    QCOMPARE(p->Colour(), 0xFFFF0000u);
    QCOMPARE(s->SelectorColorNumber()->text(), QStringLiteral("Red"));
}

// Unlike picks and typed text, SetColour stores alpha as given, and a repeated value emits
// nothing.
void TestColourSelector::settingTheSameColourIsQuiet()
{
    TColourPanel p;
    p.SetColour(0xFF00FF00);
    QSignalSpy changes(&p, &TColourPanel::colourChanged);
    p.SetColour(0xFF00FF00);
    QCOMPARE(changes.count(), 0);
    p.SetColour(0x8000FF00); // alpha kept as given
    QCOMPARE(changes.count(), 1);
    QCOMPARE(p.Colour(), 0x8000FF00u);
}

// A new button's BackgroundColor row holds 0xFFAAAAAA. Clicking the row opens the selector with
// that row as target.
void TestColourSelector::rowOkAndCancel()
{
    TDesignerFixture f;
    TControlRec r = TDesktopEditor::ControlTemplate(otButton, 218, 280, 10);
    const QString name = f.factory().CreateControl(r);
    f.editor().SelectControl(name);
    f.designer->EditOptions()->BuildEditOptions();
    TColourBox* row = f.designer->EditOptions()->ColourOption(QStringLiteral("BackgroundColor"));
    TColourSelectorDrawer* s = f.designer->ColourSelector();
    QTest::mouseClick(row, Qt::LeftButton); // ColourClick
    QVERIFY(s->isOpen());
    QCOMPARE(s->Target(), row);
    QCOMPARE(s->SelectorColorPanel()->Colour(), 0xFFAAAAAAu);
    QCOMPARE(s->SelectorColorNumber()->text(), QStringLiteral("#FFAAAAAA"));

    // CANCEL closes without writing. Reopening loads the row's colour again, not the discarded
    // pick.
    s->SelectorColorPanel()->SetColour(0xFF0000FF);
    s->CancelButton()->click();
    QVERIFY(!s->isOpen());
    QCOMPARE(row->Colour(), 0xFFAAAAAAu);

    QTest::mouseClick(row, Qt::LeftButton);
    QCOMPARE(s->SelectorColorPanel()->Colour(), 0xFFAAAAAAu);
    s->SelectorColorPanel()->SetColour(0xFF0000FF);
    // OK writes the pick to the row only. The control takes it when EditOptionsDoneButtonClick
    // applies the rows.
    s->OKButton()->click();
    QVERIFY(!s->isOpen());
    QCOMPARE(row->Colour(), 0xFF0000FFu);
    auto* button = qobject_cast<TFMXButton*>(f.designer->Controls().Find(name));
    QCOMPARE(button->BackgroundColor(), 0xFFAAAAAAu); // only the row changed so far
    f.designer->EditOptionsDoneButtonClick();
    QCOMPARE(button->BackgroundColor(), 0xFF0000FFu);
}

void TestColourSelector::desktopBoxOkAndCancel()
{
    TDesignerFixture f;
    TColourBox desktopBox(nullptr, 0xFFF0F0FF);
    TColourSelectorDrawer* s = f.designer->ColourSelector();
    s->OpenFor(&desktopBox);
    QCOMPARE(s->SelectorColorNumber()->text(), QStringLiteral("#FFF0F0FF"));
    s->SelectorColorPanel()->SetColour(0xFF008000);
    // 0xFF008000 is the Green keyword's value, so the field shows the name.
    QCOMPARE(s->SelectorColorNumber()->text(), QStringLiteral("Green"));
    s->CancelButton()->click();
    QCOMPARE(desktopBox.Colour(), 0xFFF0F0FFu);
    s->OpenFor(&desktopBox);
    s->SelectorColorPanel()->SetColour(0xFF008000);
    s->OKButton()->click();
    QCOMPARE(desktopBox.Colour(), 0xFF008000u);
    QCOMPARE(f.designer->Desktop()->FillColor(), NewAppDesktopColor); // applied by its owner later
}

// Rebuilding the options drawer replaces its rows while the selector still targets the old one.
void TestColourSelector::targetGoneWritesNothing()
{
    TDesignerFixture f;
    TControlRec r = TDesktopEditor::ControlTemplate(otButton, 218, 280, 10);
    const QString name = f.factory().CreateControl(r);
    f.editor().SelectControl(name);
    f.designer->EditOptions()->BuildEditOptions();
    TColourSelectorDrawer* s = f.designer->ColourSelector();
    QTest::mouseClick(f.designer->EditOptions()->ColourOption(QStringLiteral("OutlineColor")), Qt::LeftButton);
    // The drawer is rebuilt while the selector is open: the old row goes.
    f.designer->EditOptions()->BuildEditOptions();
    // Flushing DeferredDelete destroys the old row now, so OK runs after the target is gone. The
    // drawer still closes, and the new row keeps the outline colour 0xFF000000.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    s->SelectorColorPanel()->SetColour(0xFFFFFF00);
    s->OKButton()->click();
    QVERIFY(!s->isOpen());
    QCOMPARE(f.designer->EditOptions()->ColourOption(QStringLiteral("OutlineColor"))->Colour(), 0xFF000000u);
}

// A pick repaints the preview box, while the five recent-colour squares stay white.
void TestColourSelector::squaresStayWhite()
{
    TDesignerFixture f;
    TColourBox box(nullptr, 0xFF000000);
    TColourSelectorDrawer* s = f.designer->ColourSelector();
    s->OpenFor(&box);
    s->SelectorColorPanel()->SetColour(0xFF8B0000);
    // Lets queued repaints run before the widgets are grabbed.
    QCoreApplication::processEvents();
    for (QFrame* sq : s->PrevColors()) {
        const QImage img = sq->grab().toImage();
        QCOMPARE(img.pixelColor(img.width() / 2, img.height() / 2), QColor(Qt::white));
    }
    const QImage preview = s->SelectorColorBox()->grab().toImage();
    QCOMPARE(preview.pixelColor(preview.width() / 2, preview.height() / 2), QColor(0x8B, 0, 0));
}

// QTEST_MAIN supplies the application object the drawers and widgets need.
QTEST_MAIN(TestColourSelector)
#include "tst_colourselector.moc"
