// The Edit Options drawer: rows per kind, names and geometry, filling, the variable rows'
// enabling, applying, and the Done / Move / Resize / Delete buttons.

#include "DesignerFixture.h"

#include "controls/FMXButton.h"
#include "controls/FMXLED.h"
#include "controls/FMXTrackBar.h"
#include "designer/ColourBox.h"
#include "designer/EditOptionsDrawer.h"
#include "designer/SelectionFrame.h"
#include "library/LibraryFormat.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtTest>

// Registers TControlRec with the meta-type system so it can be a QTest data column, as in
// fillThenApplyGivesTheSameControl_data.
Q_DECLARE_METATYPE(TControlRec)

namespace {

// Starts from the kind's template and overwrites the fields the drawer edits with values unlike
// the defaults, so filling and applying can be told apart. VarIndex is 3 only for the three kinds
// with a VAR Index row; every other kind gets 255, which the drawer shows as "No Index".
TControlRec Rec(quint8 kind)
{
    TControlRec r = TDesktopEditor::ControlTemplate(kind, 218, 280, 10);
    r.VarID = 'W';
    r.VarNum = 12;
    r.VarIndex = kind == otButton || kind == otToggleButton || kind == otLED ? 3 : 255;
    r.FontSize = 18;
    r.Text = QStringLiteral("Text");
    r.MarkerColor = 0xFF123456;
    r.BackgroundColor = 0xFF654321;
    r.MinimumValue = 5;
    r.MaximumValue = 90;
    r.Step = 15;
    r.VarUpdateType = 1;
    return r;
}

// Creates the control from the record, selects it and builds the drawer, so the rows open already
// filled for that control. Selecting must come first: nothingSelected shows that a build with no
// selection stays closed.
struct TOpened : TDesignerFixture
{
    TEditOptionsDrawer* d;
    QString name;
    explicit TOpened(const TControlRec& r)
    {
        d = designer->EditOptions();
        name = factory().CreateControl(r);
        editor().SelectControl(name);
        d->BuildEditOptions();
    }
    // Looked up by name on each call, so it also finds the control after the drawer has applied to
    // it.
    QGraphicsWidget* control() { return designer->Controls().Find(name); }
    // The four variable-reference inputs: class letter, number, the Indexed / No Index choice and
    // the index.
    QComboBox* id() { return d->SelectorOption(QStringLiteral("VarRefID")); }
    QComboBox* indexing() { return d->SelectorOption(QStringLiteral("VarRefIndexing")); }
    QDoubleSpinBox* number() { return d->NumberOption(QStringLiteral("VarRefNumber")); }
    QDoubleSpinBox* index() { return d->NumberOption(QStringLiteral("VarRefIndex")); }
};

// Collects every child name carrying the drawer's Prefix. That covers both the counter-numbered
// widgets and the inputs named by key.
QStringList RowNames(QWidget* area)
{
    QStringList out;
    for (QWidget* w : area->findChildren<QWidget*>())
        if (w->objectName().startsWith(TEditOptionsDrawer::Prefix))
            out << w->objectName();
    return out;
}

} // namespace

// Each case opens the drawer on a freshly created control, so the rows, names and counters seen
// come from one build or from a rebuild made in that same case.
class TestEditOptions : public QObject
{
    Q_OBJECT
private slots:
    void drawer();
    void rowsPerKind_data();
    void rowsPerKind();
    void rowGeometry();
    void nothingSelected();
    void fillThenApplyGivesTheSameControl_data();
    void fillThenApplyGivesTheSameControl();
    void doneMarksTheAppOnlyWhenARowChanged_data();
    void doneMarksTheAppOnlyWhenARowChanged();
    void indexed();
    void noIndex();
    void lowerCaseClass();
    void unknownClass();
    void spaceDisablesButStillWrites();
    void orientation();
    void fontSizeRange();
    void valueRangeIsWhatTheLibraryReadsBack_data();
    void valueRangeIsWhatTheLibraryReadsBack();
    void counterNamesNeverReused();
    void applyWritesEdits();
    void moveResizeAppliesAndFrames();
    void closingOtherwiseAppliesNothing();
    void scrollsWhenRowsExceedTheWindow();
};

void TestEditOptions::drawer()
{
    TDesignerFixture f;
    TEditOptionsDrawer* d = f.designer->EditOptions();
    QCOMPARE(d->title(), QStringLiteral("Edit Options"));
    QCOMPARE(d->drawerWidth(), 320);
    QCOMPARE(d->side(), Drawer::RightSide);
    QCOMPARE(d->EditOptionsDoneButton()->text(), QStringLiteral("Done"));
}

// Captions are the row labels in order. Keys name the inputs. The VAR ID/Number and VAR Index
// captions each carry two inputs, which is why a kind can have more keys than captions.
void TestEditOptions::rowsPerKind_data()
{
    QTest::addColumn<quint8>("kind");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("button") << quint8(otButton)
        << QStringList{"Background Colour", "Outline Colour", "Text Colour", "Text", "Font Size", "VAR ID/Number", "VAR Index"}
        << QStringList{"BackgroundColor", "OutlineColor", "TextColor", "Text", "FontSize", "VarRefID", "VarRefNumber", "VarRefIndexing", "VarRefIndex"};
    QTest::newRow("toggle") << quint8(otToggleButton)
        << QStringList{"Background Colour", "Outline Colour", "Text Colour", "LED Colour", "Font Size", "Text", "VAR ID/Number", "VAR Index"}
        << QStringList{"BackgroundColor", "OutlineColor", "TextColor", "LEDColor", "FontSize", "Text", "VarRefID", "VarRefNumber", "VarRefIndexing", "VarRefIndex"};
    QTest::newRow("track bar") << quint8(otTrackBar)
        << QStringList{"Background Colour", "Outline Colour", "Marker Colour", "Orientation", "Minimum Value", "Maximum Value", "Tick Spacing", "VAR ID/Number", "VAR Update", "Font Size"}
        << QStringList{"BackgroundColor", "OutlineColor", "MarkerColor", "Orientation", "MinimumValue", "MaximumValue", "Step", "VarRefID", "VarRefNumber", "TrackBarUpdateType", "FontSize"};
    QTest::newRow("label") << quint8(otLabel)
        << QStringList{"Text Colour", "Orientation", "Font Size", "Text"}
        << QStringList{"TextColor", "Orientation", "FontSize", "Text"};
    QTest::newRow("LED") << quint8(otLED)
        << QStringList{"LED Colour", "Outline Colour", "VAR ID/Number", "VAR Index"}
        << QStringList{"LEDColor", "OutlineColor", "VarRefID", "VarRefNumber", "VarRefIndexing", "VarRefIndex"};
    QTest::newRow("text box") << quint8(otTextBox)
        << QStringList{"Background Colour", "Outline Colour", "Text Colour", "VAR ID/Number", "Font Size", "Text"}
        << QStringList{"BackgroundColor", "OutlineColor", "TextColor", "VarRefID", "VarRefNumber", "FontSize", "Text"};
    QTest::newRow("gauge") << quint8(otLinearGauge)
        << QStringList{"Background Colour", "Outline Colour", "Marker Colour", "Orientation", "Minimum Value", "Maximum Value", "Tick Spacing", "VAR ID/Number", "Font Size"}
        << QStringList{"BackgroundColor", "OutlineColor", "MarkerColor", "Orientation", "MinimumValue", "MaximumValue", "Step", "VarRefID", "VarRefNumber", "FontSize"};
    QTest::newRow("graph") << quint8(otGraph)
        << QStringList{"Background Colour", "Outline Colour", "Marker Colour", "Y-Axis Minimum Value", "Y-Axis Maximum Value", "X-Axis Marker Spacing", "Y-Axis Marker Spacing", "X-Axis Points", "VAR ID/Number"}
        << QStringList{"BackgroundColor", "OutlineColor", "MarkerColor", "YAxisMinimum", "YAxisMaximum", "XAxisMarkerSpacing", "YAxisMarkerSpacing", "XAxisPoints", "VarRefID", "VarRefNumber"};
}

void TestEditOptions::rowsPerKind()
{
    QFETCH(quint8, kind);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, keys);
    TOpened o(Rec(kind));
    QVERIFY(o.d->isOpen());
    // Captions() must list the labels top to bottom, exactly as in the data row.
    QCOMPARE(o.d->Captions(), captions);
    // Inputs appear top to bottom in the documented order, and no others.
    QList<QWidget*> inputs;
    for (const QString& k : keys) {
        QWidget* w = o.d->FindEditOption(k);
        QVERIFY2(w, qPrintable(k));
        inputs << w;
    }
    // Uses >= rather than >, because the two inputs of one VAR row share a row and so a top edge.
    for (int i = 1; i < inputs.size(); ++i)
        QVERIFY(inputs[i]->mapTo(o.d->RowArea(), QPoint()).y() >= inputs[i - 1]->mapTo(o.d->RowArea(), QPoint()).y());
    int named = 0;
    for (QWidget* w : o.d->RowArea()->findChildren<QWidget*>())
        if (w->objectName().startsWith(TEditOptionsDrawer::Prefix)) {
            const QString key = w->objectName().mid(TEditOptionsDrawer::Prefix.size());
            // A numeric suffix marks a counter-named widget (caption, colour frame or button). Any
            // other suffix must be one of this kind's keys.
            bool counter = false;
            key.toInt(&counter);
            QVERIFY2(counter || keys.contains(key), qPrintable(key));
            ++named;
        }
    // Captions, one frame per colour row, the two buttons, and the inputs.
    const int colours = int(std::count_if(keys.begin(), keys.end(), [](const QString& k) { return k.endsWith(QLatin1String("Color")); }));
    // For the button: 7 captions + 3 colour frames + 2 buttons + 9 inputs = 21 named widgets.
    QCOMPARE(named, captions.size() + colours + 2 + keys.size());
    QStringList buttons;
    for (QPushButton* b : o.d->RowArea()->findChildren<QPushButton*>())
        buttons << b->text();
    // findChildren returns Move / Resize before Delete. moveResizeAppliesAndFrames depends on that
    // when it takes first().
    QCOMPARE(buttons, (QStringList{"Move / Resize", "Delete"}));
}

// Pins the button drawer's layout. Rows start at 6 and are 48 apart. The gap from 102 to 214 is
// one 48 row plus the 64 px button row.
void TestEditOptions::rowGeometry()
{
    TOpened o(Rec(otButton));
    QWidget* area = o.d->RowArea();
    QList<QLabel*> labels = area->findChildren<QLabel*>();
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    // Three colour rows, the button row (64), then Text, Font Size, Variable, Index.
    const QList<int> ys = {6, 54, 102, 214, 262, 310, 358};
    for (int i = 0; i < labels.size(); ++i) {
        QCOMPARE(labels[i]->geometry(), QRect(10, ys[i], 160, 48));
        QCOMPARE(labels[i]->font().family(), QStringLiteral("Segoe UI"));
        QCOMPARE(labels[i]->font().pixelSize(), 16);
    }
    // The next free row starts right under the last label: 358 + 48 = 406.
    QCOMPARE(o.d->NextRowY(), 406.f);
    auto* box = o.d->ColourOption(QStringLiteral("BackgroundColor"));
    // The colour frame sits 6 px below its row's top (6 + 6 = 12), and the box is inset 3 px
    // inside it on every side.
    QCOMPARE(box->parentWidget()->geometry(), QRect(170, 12, 120, 36));
    QCOMPARE(box->geometry(), QRect(3, 3, 114, 30));
    QCOMPARE(o.d->TextOption(QStringLiteral("Text"))->geometry(), QRect(52, 220, 238, 36));
    QCOMPARE(o.d->NumberOption(QStringLiteral("FontSize"))->geometry(), QRect(172, 268, 118, 36));
    QVERIFY(o.d->NumberOption(QStringLiteral("FontSize"))->font().bold());
    QCOMPARE(o.id()->geometry(), QRect(142, 316, 54, 36));
    QCOMPARE(o.number()->geometry(), QRect(200, 316, 90, 36));
    QCOMPARE(o.indexing()->geometry(), QRect(96, 364, 100, 36));
    QCOMPARE(o.index()->geometry(), QRect(200, 364, 90, 36));
    QList<QPushButton*> buttons = area->findChildren<QPushButton*>();
    QCOMPARE(buttons[0]->geometry(), QRect(20, 162, 140, 40));
    QCOMPARE(buttons[1]->geometry(), QRect(200, 162, 74, 40));
    // Eight class letters, from the blank " " at index 0 to "U" at index 7. Choosing the blank one
    // unbinds the control.
    QCOMPARE(o.id()->count(), 8);
    QCOMPARE(o.id()->itemText(0), QStringLiteral(" "));
    QCOMPARE(o.id()->itemText(7), QStringLiteral("U"));
    // The index box tops out at 127, which is also the value it shows when there is no index.
    QCOMPARE(o.index()->maximum(), 127.0);
    QCOMPARE(o.d->NumberOption(QStringLiteral("FontSize"))->minimum(), 6.0);
}

// With nothing selected, a build leaves the drawer closed and removes every row. Applying then
// leaves the APP unmarked.
void TestEditOptions::nothingSelected()
{
    TOpened o(Rec(otButton));
    o.d->close();
    o.editor().SelectControl(QString());
    o.d->BuildEditOptions();
    QVERIFY(!o.d->isOpen());
    // Runs the pending deferred deletes so the rows dropped by the build are really gone before
    // they are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(RowNames(o.d->RowArea()).isEmpty());
    // Applying without a selection changes nothing.
    o.state.AppModified = false;
    o.d->ApplyEditOptions();
    QVERIFY(!o.state.AppModified);
}

// One row per kind code from otButton through otToggleButton, named from CompTypeNames. Added to
// these are a gauge turned to 270 and an LED with no class and no index.
void TestEditOptions::fillThenApplyGivesTheSameControl_data()
{
    QTest::addColumn<TControlRec>("rec");
    for (quint8 k = otButton; k <= otToggleButton; ++k)
        QTest::newRow(qPrintable(CompTypeNames[k])) << Rec(k);
    TControlRec turned = Rec(otLinearGauge);
    turned.Rotation = 270;
    QTest::newRow("gauge at 270") << turned;
    TControlRec unbound = Rec(otLED);
    unbound.VarID = ' ';
    unbound.VarIndex = 255;
    QTest::newRow("unbound LED") << unbound;
}

void TestEditOptions::fillThenApplyGivesTheSameControl()
{
    QFETCH(TControlRec, rec);
    TOpened o(rec);
    // Runtime state is moved away from its starting point first. After Done it is back at the
    // minimum and the LED is on, yet the records compare equal, so that state is not part of what
    // the comparison sees.
    if (auto* t = qobject_cast<TFMXTrackBar*>(o.control()))
        t->SetValue(40);
    if (auto* l = qobject_cast<TFMXLED*>(o.control()))
        l->SetState(false);
    TControlRec before;
    // CaptureControl reads the live control back into a record. Comparing the captures before and
    // after Done tests fill and apply together.
    TControlFactory::CaptureControl(o.control(), before);
    o.state.AppModified = false;
    o.d->EditOptionsDoneButton()->click();
    TControlRec after;
    TControlFactory::CaptureControl(o.control(), after);
    QVERIFY(before == after);
    QVERIFY(!o.state.AppModified); // Done on untouched rows changes nothing Save would store
    QVERIFY(!o.d->isOpen());
    // Done clears the selection as well as closing the drawer.
    QVERIFY(o.state.SelectedName.isEmpty());
    if (auto* t = qobject_cast<TFMXTrackBar*>(o.control()))
        QCOMPARE(t->Value(), t->Minimum());
    if (auto* l = qobject_cast<TFMXLED*>(o.control()))
        QVERIFY(l->State());
}

// The ", same" rows set a row to the value Rec already put there (text "Text", FF654321, maximum
// 90, number 12). Such a row is rewritten but must not count as a change.
void TestEditOptions::doneMarksTheAppOnlyWhenARowChanged_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value"); // a row's new text, number, item or colour (hex)
    QTest::addColumn<bool>("changed");
    QTest::newRow("button text") << int(otButton) << "Text" << "Other" << true;
    QTest::newRow("button text, same") << int(otButton) << "Text" << "Text" << false;
    QTest::newRow("button font size") << int(otButton) << "FontSize" << "24" << true;
    QTest::newRow("button background") << int(otButton) << "BackgroundColor" << "FF00FF00" << true;
    QTest::newRow("button background, same") << int(otButton) << "BackgroundColor" << "FF654321" << false;
    QTest::newRow("button variable number") << int(otButton) << "VarRefNumber" << "13" << true;
    QTest::newRow("button no index") << int(otButton) << "VarRefIndexing" << "No Index" << true;
    QTest::newRow("toggle LED colour") << int(otToggleButton) << "LEDColor" << "FF0000FF" << true;
    QTest::newRow("track bar maximum") << int(otTrackBar) << "MaximumValue" << "100" << true;
    QTest::newRow("track bar maximum, same") << int(otTrackBar) << "MaximumValue" << "90" << false;
    QTest::newRow("track bar update") << int(otTrackBar) << "TrackBarUpdateType" << "When Changed" << true;
    QTest::newRow("gauge orientation") << int(otLinearGauge) << "Orientation" << "90 Degrees" << true;
    QTest::newRow("label text") << int(otLabel) << "Text" << "Longer label" << true;
    QTest::newRow("graph marker") << int(otGraph) << "MarkerColor" << "FF111111" << true;
    QTest::newRow("LED variable class") << int(otLED) << "VarRefID" << "U" << true;
    QTest::newRow("text box variable number, same") << int(otTextBox) << "VarRefNumber" << "12" << false;
}

// Done on untouched rows leaves the APP as saved; a row changed to another value is unsaved work.
void TestEditOptions::doneMarksTheAppOnlyWhenARowChanged()
{
    QFETCH(int, kind);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(bool, changed);
    TOpened o(Rec(quint8(kind)));
    // The key alone does not say which widget type carries it, so each lookup is tried in turn. A
    // key that none of them finds fails the case.
    if (QLineEdit* t = o.d->TextOption(key))
        t->setText(value);
    else if (QDoubleSpinBox* n = o.d->NumberOption(key))
        n->setValue(value.toDouble());
    else if (QComboBox* s = o.d->SelectorOption(key)) {
        QVERIFY2(s->findText(value) >= 0, qPrintable(value));
        s->setCurrentIndex(s->findText(value));
    } else if (TColourBox* c = o.d->ColourOption(key))
        c->SetColour(value.toUInt(nullptr, 16));
    else
        QFAIL(qPrintable(QStringLiteral("no row ") + key));
    // Cleared after editing, so only the Done click can mark the APP changed.
    o.state.AppModified = false;
    o.d->EditOptionsDoneButton()->click();
    QVERIFY(!o.d->isOpen());
    QCOMPARE(o.state.AppModified, changed);
}

// Rec's index 3 opens as "Indexed" with 3 in an enabled box, and applying writes 3 back.
void TestEditOptions::indexed()
{
    TOpened o(Rec(otButton)); // index 3
    QCOMPARE(o.indexing()->currentText(), QStringLiteral("Indexed"));
    QCOMPARE(o.index()->value(), 3.0);
    QVERIFY(o.index()->isEnabled());
    QCOMPARE(o.id()->currentText(), QStringLiteral("W"));
    QCOMPARE(o.number()->value(), 12.0);
    o.designer->EditOptionsDoneButtonClick();
    QCOMPARE(qobject_cast<TFMXButton*>(o.control())->VarIndex(), quint8(3));
}

void TestEditOptions::noIndex()
{
    TControlRec r = Rec(otButton);
    r.VarIndex = 255;
    TOpened o(r);
    QCOMPARE(o.indexing()->currentText(), QStringLiteral("No Index"));
    // With no index the box shows 127 but is disabled. The indexing selector itself stays usable.
    QCOMPARE(o.index()->value(), 127.0);
    QVERIFY(!o.index()->isEnabled());
    QVERIFY(o.indexing()->isEnabled());
    o.designer->EditOptionsDoneButtonClick();
    QCOMPARE(qobject_cast<TFMXButton*>(o.control())->VarIndex(), quint8(255));
    // Choosing "Indexed" enables the box.
    o.editor().SelectControl(o.name);
    o.d->BuildEditOptions();
    // Item 1 is "Indexed". It enables the box, which still holds 127, so applying writes 127.
    o.indexing()->setCurrentIndex(1);
    QVERIFY(o.index()->isEnabled());
    o.designer->EditOptionsDoneButtonClick();
    QCOMPARE(qobject_cast<TFMXButton*>(o.control())->VarIndex(), quint8(127));
}

// A lower-case class letter is shown in upper case and written back in upper case.
void TestEditOptions::lowerCaseClass()
{
    TControlRec r = Rec(otLED);
    r.VarID = 'c';
    TOpened o(r);
    QCOMPARE(o.id()->currentText(), QStringLiteral("C"));
    o.designer->EditOptionsDoneButtonClick();
    QCOMPARE(qobject_cast<TFMXLED*>(o.control())->VarID(), quint8('C'));
}

// A class letter that is not in the list selects nothing (index -1). The other inputs stay
// enabled, and applying writes the blank class.
void TestEditOptions::unknownClass()
{
    TControlRec r = Rec(otButton);
    r.VarID = 'V';
    TOpened o(r);
    QCOMPARE(o.id()->currentIndex(), -1);
    QVERIFY(o.number()->isEnabled() && o.indexing()->isEnabled() && o.index()->isEnabled());
    o.designer->EditOptionsDoneButtonClick();
    QCOMPARE(qobject_cast<TFMXButton*>(o.control())->VarID(), quint8(' '));
}

// The blank class disables the number, indexing and index inputs. Values already put into them are
// still written, but the control then has no VarRef text.
void TestEditOptions::spaceDisablesButStillWrites()
{
    TOpened o(Rec(otButton));
    o.id()->setCurrentIndex(0);
    QVERIFY(!o.number()->isEnabled());
    QVERIFY(!o.indexing()->isEnabled());
    QVERIFY(!o.index()->isEnabled());
    o.number()->setValue(33);
    o.index()->setValue(9);
    o.designer->EditOptionsDoneButtonClick();
    auto* b = qobject_cast<TFMXButton*>(o.control());
    QCOMPARE(b->VarID(), quint8(' '));
    QCOMPARE(b->VarNum(), quint8(33));
    QCOMPARE(b->VarIndex(), quint8(9));
    QCOMPARE(b->VarRef(), QString());
}

void TestEditOptions::orientation()
{
    TControlRec r = Rec(otTrackBar);
    TOpened o(r);
    o.d->close();
    // A rotation of 100, which is not one of the listed orientations, opens as "90 Degrees".
    // Applying writes exactly 90, turned about the control's centre.
    o.control()->setRotation(100);
    o.editor().SelectControl(o.name);
    o.d->BuildEditOptions();
    QCOMPARE(o.d->SelectorOption(QStringLiteral("Orientation"))->currentText(), QStringLiteral("90 Degrees"));
    o.designer->EditOptionsDoneButtonClick();
    QCOMPARE(o.control()->rotation(), 90.0);
    QCOMPARE(o.control()->transformOriginPoint(), QPointF(o.control()->size().width() / 2, o.control()->size().height() / 2));
}

// The font size box holds 6 to 40. A stored 50 opens as 40 and a stored 2.5 applies as 6, so the
// control gets the clamped value.
void TestEditOptions::fontSizeRange()
{
    TControlRec r = Rec(otButton);
    r.FontSize = 50;
    TOpened o(r);
    QCOMPARE(o.d->NumberOption(QStringLiteral("FontSize"))->value(), 40.0);
    o.designer->EditOptionsDoneButtonClick();
    QCOMPARE(qobject_cast<TFMXButton*>(o.control())->FontSize(), 40.f);
    r.FontSize = 2.5;
    // A second fixture with its own control. The first one stays as it was.
    TOpened small(r);
    small.designer->EditOptionsDoneButtonClick();
    QCOMPARE(qobject_cast<TFMXButton*>(small.control())->FontSize(), 6.f);
}

// Every typed Minimum or Maximum above MaxExactFloatField comes out as that limit. Minimum is
// floored at 0, Maximum at 1, and Tick Spacing is capped at 100. The same rows run for the track
// bar and the gauge.
void TestEditOptions::valueRangeIsWhatTheLibraryReadsBack_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("typed");
    QTest::addColumn<float>("applied");
    const double top = MaxExactFloatField;
    for (const int kind : {int(otTrackBar), int(otLinearGauge)}) {
        const QString k = CompTypeNames[kind];
        for (const char* key : {"MinimumValue", "MaximumValue"}) {
            // Builds the row name from kind, key and case, so the repeated cases stay unique
            // across both kinds and both keys.
            auto row = [&](const char* what) -> QTestData& {
                return QTest::newRow((k + u' ' + key + u' ' + what).toUtf8().constData());
            };
            row("at the top") << kind << key << top << float(top);
            row("one past") << kind << key << top + 1 << float(top);
            row("int32 largest") << kind << key << 2147483647.0 << float(top);
            row("2^32") << kind << key << 4294967296.0 << float(top);
        }
        auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow((k + u' ' + what).toUtf8().constData());
        };
        row("MinimumValue below 0") << kind << "MinimumValue" << -1.0 << 0.f;
        row("MaximumValue below 1") << kind << "MaximumValue" << 0.0 << 1.f;
        row("Step at the top") << kind << "Step" << 100.0 << 100.f;
        row("Step past it") << kind << "Step" << 4294967296.0 << 100.f;
    }
}

// Minimum, Maximum and Tick Spacing hold nothing a saved library would refuse on loading: the
// value typed is kept within the box, applied to the control, and saved and read back the same.
void TestEditOptions::valueRangeIsWhatTheLibraryReadsBack()
{
    QFETCH(int, kind);
    QFETCH(QString, key);
    QFETCH(double, typed);
    QFETCH(float, applied);
    TOpened o(Rec(quint8(kind)));
    QDoubleSpinBox* box = o.d->NumberOption(key);
    QVERIFY(box);
    // QDoubleSpinBox::setValue clamps to the box's range, so an out-of-range number reaches the
    // control already clamped.
    box->setValue(typed);
    o.d->EditOptionsDoneButton()->click();
    TControlRec rec;
    TControlFactory::CaptureControl(o.control(), rec);
    // Picks the record field that belongs to the key under test.
    const float got = key == u"MinimumValue"   ? rec.MinimumValue
                      : key == u"MaximumValue" ? rec.MaximumValue
                                               : rec.Step;
    QCOMPARE(got, applied);

    QString saved;
    QXmlStreamWriter w(&saved);
    WriteAppElement(w, QStringLiteral("Range"), TDesignSettings{}, {rec}, 1);
    QXmlStreamReader r(saved);
    // Moves the reader onto the first start element, so ReadAppElement begins at the app element
    // just written.
    while (!r.atEnd() && r.readNext() != QXmlStreamReader::StartElement) {
    }
    TCollectingSink back;
    // A TLibraryError, which is what refusing the saved value looks like, becomes a test failure
    // carrying its message.
    try {
        ReadAppElement(r, back);
    } catch (const TLibraryError& e) {
        QFAIL(e.what());
    }
    QCOMPARE(back.controls.size(), 1);
    // The whole record read back must equal the applied one, not just the field under test.
    QVERIFY(back.controls.first() == rec);
}

// Each build names captions, frames and buttons from a counter that keeps rising. Input names come
// from their keys and repeat.
void TestEditOptions::counterNamesNeverReused()
{
    TOpened o(Rec(otLED));
    const QStringList first = RowNames(o.d->RowArea());
    auto numbers = [](const QStringList& names) {
        QList<int> n;
        for (const QString& s : names) {
            bool ok = false;
            const int v = s.mid(TEditOptionsDrawer::Prefix.size()).toInt(&ok);
            if (ok)
                n << v;
        }
        std::sort(n.begin(), n.end());
        return n;
    };
    // Rebuilding for the same LED replaces every row. The old ones go once deferred deletes run.
    o.d->BuildEditOptions();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QStringList second = RowNames(o.d->RowArea());
    const QList<int> a = numbers(first), b = numbers(second);
    QCOMPARE(a.size(), 8); // 4 captions, 2 colour frames, 2 buttons
    QCOMPARE(b.size(), a.size());
    // Every counter from the rebuild is above every counter from the first build, so no widget
    // name is handed out twice.
    QVERIFY(b.first() > a.last());
    QCOMPARE(second.size(), first.size());
    // Inputs keep their key names.
    QVERIFY(second.contains(TEditOptionsDrawer::Prefix + QStringLiteral("LEDColor")));
}

// Checks that edits reach the control for three kinds. Graph rows write to differently named
// fields: XAxisPoints to Points, YAxisMaximum to MaximumValue, XAxisMarkerSpacing to FreqX.
void TestEditOptions::applyWritesEdits()
{
    TOpened o(Rec(otButton));
    o.d->ColourOption(QStringLiteral("BackgroundColor"))->SetColour(0xFF00FF00);
    o.d->TextOption(QStringLiteral("Text"))->setText(QStringLiteral("Pump"));
    o.d->NumberOption(QStringLiteral("FontSize"))->setValue(22);
    o.id()->setCurrentText(QStringLiteral("U"));
    o.number()->setValue(3);
    // Item 0 is "No Index", so the reference becomes "U3" with no index part.
    o.indexing()->setCurrentIndex(0);
    o.designer->EditOptionsDoneButtonClick();
    auto* b = qobject_cast<TFMXButton*>(o.control());
    QCOMPARE(b->BackgroundColor(), 0xFF00FF00u);
    QCOMPARE(b->Text(), QStringLiteral("Pump"));
    QCOMPARE(b->FontSize(), 22.f);
    QCOMPARE(b->VarRef(), QStringLiteral("U3"));

    TControlRec g = Rec(otGraph);
    TOpened graph(g);
    graph.d->NumberOption(QStringLiteral("XAxisPoints"))->setValue(100);
    graph.d->NumberOption(QStringLiteral("YAxisMaximum"))->setValue(200);
    graph.d->NumberOption(QStringLiteral("XAxisMarkerSpacing"))->setValue(25);
    graph.designer->EditOptionsDoneButtonClick();
    TControlRec back;
    TControlFactory::CaptureControl(graph.control(), back);
    QCOMPARE(back.Points, 100.f);
    QCOMPARE(back.MaximumValue, 200.f);
    QCOMPARE(back.FreqX, 25.f);

    TOpened track(Rec(otTrackBar));
    track.d->NumberOption(QStringLiteral("MinimumValue"))->setValue(20);
    track.d->SelectorOption(QStringLiteral("TrackBarUpdateType"))->setCurrentIndex(0);
    track.d->NumberOption(QStringLiteral("FontSize"))->setValue(20);
    track.designer->EditOptionsDoneButtonClick();
    auto* t = qobject_cast<TFMXTrackBar*>(track.control());
    // Raising the minimum to 20 also brings the value up to 20.
    QCOMPARE(t->Minimum(), 20.f);
    QCOMPARE(t->Value(), 20.f);
    QCOMPARE(t->VarUpdateType(), quint8(0));
    // The font size row sets the track bar font's pixel size.
    QCOMPARE(t->Font().pixelSize(), 20);
}

// Move / Resize applies the edits and closes the drawer, marks the APP changed and starts
// move/resize. It keeps the selection so the frame has a control to wrap.
void TestEditOptions::moveResizeAppliesAndFrames()
{
    TOpened o(Rec(otButton));
    QSignalSpy started(&o.editor(), &TDesktopEditor::moveResizeStarted);
    o.d->TextOption(QStringLiteral("Text"))->setText(QStringLiteral("Moved"));
    o.state.AppModified = false;
    // The first push button in the row area is "Move / Resize", as rowsPerKind shows.
    QPushButton* move = o.d->RowArea()->findChildren<QPushButton*>().first();
    move->click();
    QVERIFY(!o.d->isOpen());
    QCOMPARE(qobject_cast<TFMXButton*>(o.control())->Text(), QStringLiteral("Moved"));
    QVERIFY(o.state.AppModified);
    QCOMPARE(started.count(), 1);
    QVERIFY(o.editor().Selection1()->isVisible());
    QCOMPARE(o.state.SelectedName, o.name); // kept for the move
}

// Closing the drawer any other way drops the edits and leaves the APP unmarked. The rows and the
// selection are kept.
void TestEditOptions::closingOtherwiseAppliesNothing()
{
    TOpened o(Rec(otButton));
    o.d->TextOption(QStringLiteral("Text"))->setText(QStringLiteral("Lost"));
    o.state.AppModified = false;
    o.d->close();
    QCOMPARE(qobject_cast<TFMXButton*>(o.control())->Text(), QStringLiteral("Text"));
    QVERIFY(!o.state.AppModified);
    QVERIFY(o.d->TextOption(QStringLiteral("Text"))); // the rows stay until the next build
    QCOMPARE(o.state.SelectedName, o.name);
}

// The graph has the most rows. In a 400 px tall window the row area keeps its full height and the
// drawer scrolls instead.
void TestEditOptions::scrollsWhenRowsExceedTheWindow()
{
    TOpened o(Rec(otGraph));
    o.window.resize(436, 400);
    QCoreApplication::processEvents();
    // The row area is at least as tall as the bottom of its last row, so no row is cut off.
    QVERIFY(o.d->RowArea()->height() >= int(o.d->NextRowY()));
    QVERIFY(o.d->scrollArea()->verticalScrollBar()->maximum() > 0);
}

QTEST_MAIN(TestEditOptions)
#include "tst_editoptions.moc"
