// What the designer shows must match what the design holds: a label framed by the text it was
// given in Edit Options, selector items that can be read in full, a selection frame that sits
// on the snapped control once a move ends, and design-mode clicks that select without changing
// the design.

#include "DesignerFixture.h"

#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "controls/TextLabel.h"
#include "designer/EditOptionsDrawer.h"
#include "designer/SelectionFrame.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QtTest>

namespace {

TControlRec LabelRec(const QString& text, float fontSize)
{
    TControlRec r = TDesktopEditor::ControlTemplate(otLabel, 218, 280, 10);
    r.Text = text;
    r.FontSize = fontSize;
    return r;
}

// The size the designer gives a label when it frames it: select it, start a move and touch
// the frame once without moving it.
QSizeF DesignerFramedSize(const QString& text, float fontSize)
{
    TDesignerFixture f;
    const QString name = f.factory().CreateControl(LabelRec(text, fontSize));
    f.editor().SelectControl(name);
    f.editor().BeginMoveResize();
    f.Click(f.editor().Selection1()->Bounds().center());
    return f.designer->Controls().Find(name)->size();
}

QPushButton* ButtonRowButton(TEditOptionsDrawer* d, const QString& text)
{
    for (QPushButton* b : d->RowArea()->findChildren<QPushButton*>())
        if (b->text() == text) return b;
    return nullptr;
}

} // namespace

class TestDesignerFit : public QObject
{
    Q_OBJECT
private slots:
    void labelFramedByAppliedText_data();
    void labelFramedByAppliedText();
    void selectorItemsReadInFull_data();
    void selectorItemsReadInFull();
    void frameSitsOnTheControlAfterAMove_data();
    void frameSitsOnTheControlAfterAMove();
    void designClickLeavesTheDesignUnchanged_data();
    void designClickLeavesTheDesignUnchanged();
};

void TestDesignerFit::labelFramedByAppliedText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("fontSize");
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("reframed");
    // The template label is "Label" at 14 in a 130 x 110 box.
    QTest::newRow("longer text, larger font, Done") << "My Test Panel" << 18.0 << "Done" << true;
    QTest::newRow("longer text, Done") << "A much longer heading" << 14.0 << "Done" << true;
    QTest::newRow("larger font, Done") << "Label" << 40.0 << "Done" << true;
    QTest::newRow("new text, Move / Resize") << "My Test Panel" << 18.0 << "Move / Resize" << true;
    QTest::newRow("nothing changed keeps its box") << "Label" << 14.0 << "Done" << false;
}

void TestDesignerFit::labelFramedByAppliedText()
{
    QFETCH(QString, text);
    QFETCH(double, fontSize);
    QFETCH(QString, button);
    QFETCH(bool, reframed);
    TDesignerFixture f;
    const QString name = f.factory().CreateControl(LabelRec(QStringLiteral("Label"), 14));
    f.editor().SelectControl(QString()); // idle: every control answers clicks
    auto* label = qobject_cast<TTextLabel*>(f.designer->Controls().Find(name));
    QVERIFY(label);
    const QPointF topLeft = label->pos();
    const QSizeF before = label->size();
    f.Click(topLeft + QPointF(5, 5)); // a design-mode click opens Edit Options
    TEditOptionsDrawer* d = f.designer->EditOptions();
    QVERIFY(d->isOpen());
    d->TextOption(QStringLiteral("Text"))->setText(text);
    d->NumberOption(QStringLiteral("FontSize"))->setValue(fontSize);
    if (button == "Done")
        d->EditOptionsDoneButton()->click();
    else
        ButtonRowButton(d, button)->click();

    QCOMPARE(label->Text(), text);
    QCOMPARE(label->pos(), topLeft);
    QCOMPARE(label->size(), reframed ? DesignerFramedSize(text, float(fontSize)) : before);
    if (reframed) { // the whole first line is inside the label
        const qreal line = QFontMetricsF(PixelFont(float(fontSize))).horizontalAdvance(text);
        QVERIFY(label->size().width() >= line);
    }
}

void TestDesignerFit::selectorItemsReadInFull_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("button") << int(otButton);
    QTest::newRow("toggle button") << int(otToggleButton);
    QTest::newRow("track bar") << int(otTrackBar);
    QTest::newRow("label") << int(otLabel);
    QTest::newRow("LED") << int(otLED);
    QTest::newRow("linear gauge") << int(otLinearGauge);
}

void TestDesignerFit::selectorItemsReadInFull()
{
    QFETCH(int, kind);
    TDesignerFixture f;
    f.editor().SelectControl(
        f.factory().CreateControl(TDesktopEditor::ControlTemplate(quint8(kind), 218, 280, 10)));
    TEditOptionsDrawer* d = f.designer->EditOptions();
    d->BuildEditOptions();
    const QList<QComboBox*> selectors = d->RowArea()->findChildren<QComboBox*>();
    QVERIFY(!selectors.isEmpty());
    for (QComboBox* c : selectors) {
        QStyleOptionComboBox opt;
        opt.initFrom(c);
        opt.editable = false;
        opt.frame = true;
        const QRect field =
            c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c);
        const QFontMetrics fm(c->font());
        for (int i = 0; i < c->count(); ++i) // the text is drawn 1 pixel in from each side
            QVERIFY2(fm.horizontalAdvance(c->itemText(i)) <= field.width() - 2,
                     qPrintable(QStringLiteral("%1: \"%2\" needs %3, has %4")
                                    .arg(c->objectName(), c->itemText(i))
                                    .arg(fm.horizontalAdvance(c->itemText(i)))
                                    .arg(field.width())));
        QCOMPARE(c->font().family(), QStringLiteral("Segoe UI"));
        QVERIFY(c->font().bold());
    }
}

void TestDesignerFit::frameSitsOnTheControlAfterAMove_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QPointF>("grab");
    QTest::addColumn<QPointF>("by");
    QTest::addColumn<QRectF>("dragged"); // the frame under the pointer, before the release
    // The template button is framed 160,250 - 294,324; the LED 210,270 - 244,304.
    QTest::newRow("button moved right 1")
        << int(otButton) << QPointF(227, 287) << QPointF(1, 0) << QRectF(161, 250, 134, 74);
    QTest::newRow("button moved left 7, down 13")
        << int(otButton) << QPointF(227, 287) << QPointF(-7, 13) << QRectF(153, 263, 134, 74);
    QTest::newRow("button right edge out 15")
        << int(otButton) << QPointF(294, 287) << QPointF(15, 0) << QRectF(160, 250, 149, 74);
    QTest::newRow("button corner in 12")
        << int(otButton) << QPointF(294, 324) << QPointF(-12, -12) << QRectF(160, 250, 122, 62);
    QTest::newRow("LED pulled wide")
        << int(otLED) << QPointF(244, 287) << QPointF(33, 0) << QRectF(210, 270, 67, 34);
}

void TestDesignerFit::frameSitsOnTheControlAfterAMove()
{
    QFETCH(int, kind);
    QFETCH(QPointF, grab);
    QFETCH(QPointF, by);
    QFETCH(QRectF, dragged);
    TDesignerFixture f;
    f.editor().AddControl(quint8(kind));
    QGraphicsWidget* c = f.state.SelectedControl;
    TSelectionFrame* frame = f.editor().Selection1();

    f.Press(grab);
    f.Move(grab + by);
    QCOMPARE(frame->Bounds(), dragged); // while the pointer moves, only the control snaps
    f.Release(grab + by);
    const QRectF control(c->pos(), c->size());
    QCOMPARE(frame->Bounds(), control.adjusted(-2, -2, 2, 2));

    // Touching the frame again leaves the control where it is.
    f.Click(frame->Bounds().center());
    QCOMPARE(QRectF(c->pos(), c->size()), control);
}

void TestDesignerFit::designClickLeavesTheDesignUnchanged_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("gesture");
    QTest::newRow("toggle button click") << int(otToggleButton) << "click";
    QTest::newRow("track bar click above the thumb") << int(otTrackBar) << "page";
    QTest::newRow("track bar thumb dragged") << int(otTrackBar) << "drag";
}

void TestDesignerFit::designClickLeavesTheDesignUnchanged()
{
    QFETCH(int, kind);
    QFETCH(QString, gesture);
    TDesignerFixture f;
    const QString name =
        f.factory().CreateControl(TDesktopEditor::ControlTemplate(quint8(kind), 218, 280, 10));
    f.editor().SelectControl(QString());
    QGraphicsWidget* c = f.designer->Controls().Find(name);
    const QList<TControlRec> before = f.designer->CaptureDesignControls();

    const QPointF at = c->pos();
    if (auto* bar = qobject_cast<TFMXTrackBar*>(c)) {
        const QPointF thumb = at + bar->ThumbRect().center();
        if (gesture == "page")
            f.Click(at + QPointF(c->size().width() / 2, 20));
        else
            f.Drag(thumb, thumb - QPointF(0, 60));
    } else {
        f.Click(at + QPointF(c->size().width() / 2, c->size().height() / 2));
    }
    QCOMPARE(f.state.SelectedName, name); // the click selected the control
    QVERIFY(f.designer->EditOptions()->isOpen());
    // The control itself still answers the gesture as a control does in every mode (an
    // inactive toggle button goes dark, a track bar pages or follows its thumb)...
    if (auto* bar = qobject_cast<TFMXTrackBar*>(c))
        QVERIFY(bar->Value() > bar->Minimum());
    else
        QVERIFY(!qobject_cast<TFMXToggleButton*>(c)->State());
    // ...but nothing of that reaches the design.
    QCOMPARE(f.designer->CaptureDesignControls(), before);
}

QTEST_MAIN(TestDesignerFit)
#include "tst_designerfit.moc"
