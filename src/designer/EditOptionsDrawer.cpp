/*
 * Builds the Edit Options drawer for the selected control and writes its settings back.
 * BuildEditOptions() drops the old rows and lays out the rows that RowRowsOf() lists for the
 * control's kind, at absolute positions in FArea. It then fills them from the control, watches the
 * text and number fields for Escape, and opens the drawer. Every row widget has a name that begins
 * with Prefix: inputs get Prefix plus their key, so Fill, ApplyEditOptions and
 * SetEditOptionsVarRef find them by key, and the other widgets get counter names.
 * ApplyEditOptions() reads the rows back into the control and sets AppModified only when the
 * captured record changed.
 */
#include "designer/EditOptionsDrawer.h"

#include "controls/Caption.h"
#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "controls/TextLabel.h"
#include "designer/ColourBox.h"
#include "designer/ControlFactory.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Escape in a text or number row puts back what the row held before this edit: when it took
// the focus, or when the last edit was finished (Enter, or leaving it). A row that holds that
// already lets the key go on, which closes the drawer as before.
class TFieldEscape : public QObject
{
public:
    using QObject::QObject;

    // Call Watch only after the row holds its real value, so the first baseline is that value.
    void Watch(QWidget* field)
    {
        field->installEventFilter(this);
        // The baseline is refreshed on focus-in and on editingFinished, so Escape undoes only the
        // current edit.
        Remember(field);
        if (auto* line = qobject_cast<QLineEdit*>(field))
            connect(line, &QLineEdit::editingFinished, this, [this, line] { Remember(line); });
        else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field))
            connect(spin, &QAbstractSpinBox::editingFinished, this,
                    [this, spin] { Remember(spin); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* field = qobject_cast<QWidget*>(watched);
        if (!field) return false;
        if (event->type() == QEvent::FocusIn) {
            Remember(field);
            return false;
        }
        if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
        if (static_cast<QKeyEvent*>(event)->key() != Qt::Key_Escape) return false;
        // The release belongs to this filter only if the press just restored this field. FRestored
        // is cleared either way, so a later Escape release is not swallowed by mistake.
        if (event->type() == QEvent::KeyRelease) {
            const bool mine = FRestored == field;
            FRestored = nullptr;
            return mine; // the release of an Escape that restored closes nothing
        }
        // The text is compared for both kinds, so a spin box at its baseline also lets Escape
        // through.
        if (Shown(field) == field->property(WasText).toString()) return false;
        if (auto* line = qobject_cast<QLineEdit*>(field))
            line->setText(field->property(WasText).toString());
        else if (auto* spin = qobject_cast<QDoubleSpinBox*>(field))
            spin->setValue(field->property(WasValue).toDouble());
        // Swallowing the press keeps the drawer from closing on this Escape.
        FRestored = field;
        return true;
    }

private:
    static constexpr const char* WasText = "panelforgeTextBeforeEdit";
    static constexpr const char* WasValue = "panelforgeValueBeforeEdit";

    static QString Shown(const QWidget* field)
    {
        if (auto* line = qobject_cast<const QLineEdit*>(field)) return line->text();
        if (auto* spin = qobject_cast<const QAbstractSpinBox*>(field)) return spin->text();
        return QString();
    }
    static void Remember(QWidget* field)
    {
        field->setProperty(WasText, Shown(field));
        if (auto* spin = qobject_cast<QDoubleSpinBox*>(field))
            field->setProperty(WasValue, spin->value());
    }

    // A QPointer, so a row deleted by DestroyRows does not leave a dangling match.
    QPointer<QWidget> FRestored;
};

QFont RowFont(bool bold)
{
    QFont f(QStringLiteral("Segoe UI"));
    // Pixel size rather than point size, so FitSelectorFont can shrink it one pixel at a time.
    f.setPixelSize(16);
    f.setBold(bold);
    return f;
}

// The single-space item means no variable: SetEditOptionsVarRef treats index 0 as unbound, and
// TReader::VarID turns it into 0x20.
const QStringList VarClassItems = {QStringLiteral(" "), QStringLiteral("C"), QStringLiteral("E"),
                                   QStringLiteral("F"), QStringLiteral("I"), QStringLiteral("S"),
                                   QStringLiteral("W"), QStringLiteral("U")};

// The size of a scale control's font as the font size row shows it.
float FontPixels(const QFont& f)
{
    // A font set in points reports pixelSize() as -1, so the point size is shown instead. Example:
    // a 12 pt font shows 12.
    return f.pixelSize() > 0 ? float(f.pixelSize()) : float(f.pointSizeF());
}

// Every item of a selector must read in full in the selector's text field. Where the row font
// is wider than the selector allows (a fallback family standing in for "Segoe UI"), the
// selector's font is made smaller until its widest item fits.
void FitSelectorFont(QComboBox* c)
{
    QStyleOptionComboBox opt;
    opt.initFrom(c);
    opt.editable = false;
    opt.frame = true;
    // The style draws the text one pixel in from each side of the field.
    const int room =
        c->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, c).width() - 2;
    QFont f = c->font();
    auto widest = [c](const QFont& font) {
        const QFontMetrics fm(font);
        int w = 0;
        for (int i = 0; i < c->count(); ++i)
            w = std::max(w, fm.horizontalAdvance(c->itemText(i)));
        return w;
    };
    // Shrinks one pixel per step while the widest item is wider than the room, and stops at 9.
    // Example: 16 px with a widest item 150 against 140 of room steps down until it fits or
    // reaches 9. A point-sized font has pixelSize -1 and is left unchanged.
    while (f.pixelSize() > 9 && widest(f) > room)
        f.setPixelSize(f.pixelSize() - 1);
    c->setFont(f);
}

} // namespace

TEditOptionsDrawer::TEditOptionsDrawer(TAppState& state, QWidget* parent)
    : Drawer(QStringLiteral("Edit Options"), 320, RightSide, parent), FState(state)
{
    setObjectName(QStringLiteral("EditOptions"));
    FDone = addHeaderButton(QStringLiteral("Done"), QStringLiteral("EditOptionsDoneButton"));
    FDone->setProperty("styleName", QStringLiteral("PrimaryButtonStyle"));
    FDone->setToolTip(QStringLiteral("Apply these options to the control and close"));
    connect(FDone, &QPushButton::clicked, this, &TEditOptionsDrawer::EditOptionsDoneButtonClick);

    // Rows are placed at absolute positions; the area grows with them so the drawer scrolls.
    body()->setContentsMargins(2, 2, 2, 2);
    // FArea is created without a parent; addWidget places it inside the body's content widget,
    // which becomes its owner.
    FArea = new QWidget;
    FArea->setObjectName(QStringLiteral("FramedVertScrollBox3"));
    FArea->setMinimumSize(300, 10);
    body()->addWidget(FArea);
    // One filter object serves every text and number row across rebuilds, because Watch only adds
    // fields to it.
    FFieldEscape = new TFieldEscape(this);
}

QString TEditOptionsDrawer::CounterName()
{
    // The counter never resets, so names stay unique across rebuilds while rows from a previous
    // build still await deletion. The Prefix lets DestroyRows and Captions find these widgets.
    return Prefix + QString::number(FNameCounter++);
}

QWidget* TEditOptionsDrawer::FindEditOption(const QString& key) const
{
    // findChild searches the whole tree under FArea, which is what finds a colour box that sits
    // inside its frame panel.
    return FArea->findChild<QWidget*>(Prefix + key);
}

TColourBox* TEditOptionsDrawer::ColourOption(const QString& key) const
{
    return qobject_cast<TColourBox*>(FindEditOption(key));
}
QDoubleSpinBox* TEditOptionsDrawer::NumberOption(const QString& key) const
{
    return qobject_cast<QDoubleSpinBox*>(FindEditOption(key));
}
QComboBox* TEditOptionsDrawer::SelectorOption(const QString& key) const
{
    return qobject_cast<QComboBox*>(FindEditOption(key));
}
QLineEdit* TEditOptionsDrawer::TextOption(const QString& key) const
{
    return qobject_cast<QLineEdit*>(FindEditOption(key));
}

QStringList TEditOptionsDrawer::Captions() const
{
    QList<QLabel*> labels;
    for (QObject* o : FArea->children())
        if (auto* l = qobject_cast<QLabel*>(o); l && l->objectName().startsWith(Prefix))
            labels.append(l);
    // Sorting by y restores the on-screen order. A stable sort keeps creation order for labels at
    // the same height.
    std::stable_sort(labels.begin(), labels.end(),
                     [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    QStringList out;
    for (QLabel* l : labels)
        out.append(l->text());
    return out;
}

void TEditOptionsDrawer::DestroyRows()
{
    const QObjectList children = FArea->children();
    // Pass 1: direct children of FArea with the Prefix; anything else in the area is left alone.
    for (auto it = children.crbegin(); it != children.crend(); ++it) {
        auto* w = qobject_cast<QWidget*>(*it);
        if (!w || !w->objectName().startsWith(Prefix))
            continue;
        // The row may be the sender of the signal being handled: unname and hide it now so
        // no lookup finds it, and free it once control is back in the event loop. A colour
        // box goes with its frame panel.
        for (QWidget* c : w->findChildren<QWidget*>())
            c->setObjectName(QString());
        w->setObjectName(QString());
        w->hide();
        w->deleteLater();
    }
}

void TEditOptionsDrawer::AddCaption(const QString& caption)
{
    auto* l = new QLabel(caption, FArea);
    l->setObjectName(CounterName());
    l->setFont(RowFont(false));
    l->setStyleSheet(QStringLiteral("color: black;"));
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    l->setWordWrap(true);
    // The caption is 48 high, the same as the row step in AddRow, so a wrapped caption of two
    // lines still stays within its row.
    l->setGeometry(10, int(FNextRowY), 160, 48);
    l->show();
}

void TEditOptionsDrawer::AddColour(const QString& key, const QString& caption)
{
    AddCaption(caption);
    auto* frame = new QFrame(FArea);
    frame->setObjectName(CounterName());
    frame->setProperty("styleName", QStringLiteral("BorderOnlyPanelGrey"));
    frame->setStyleSheet(QStringLiteral("QFrame { border: 1px solid #909090; }"));
    frame->setGeometry(170, int(FNextRowY) + 6, 120, 36);
    auto* box = new TColourBox(frame);
    box->setObjectName(Prefix + key);
    // Inset 3 px on each side of the 120x36 frame, giving a 114x30 box.
    box->setGeometry(3, 3, 120 - 6, 36 - 6);
    connect(box, &TColourBox::clicked, this, &TEditOptionsDrawer::ColourClick);
    frame->show();
}

void TEditOptionsDrawer::AddNumber(const QString& key, int x, int width, double min, double max)
{
    auto* n = new QDoubleSpinBox(FArea);
    n->setObjectName(Prefix + key);
    n->setProperty("styleName", QStringLiteral("SpinBoxstyle"));
    n->setDecimals(0); // whole numbers only
    n->setRange(min, max);
    // Starts at the minimum. Fill then sets the control's value, and a value outside the range is
    // clamped to it.
    n->setValue(min);
    n->setFont(RowFont(true));
    n->setCursor(Qt::IBeamCursor);
    n->setGeometry(x, int(FNextRowY) + 6, width, 36);
    n->show();
}

QComboBox* TEditOptionsDrawer::AddSelector(const QString& key, int x, int width,
                                           const QStringList& items)
{
    auto* c = new QComboBox(FArea);
    c->setObjectName(Prefix + key);
    c->setProperty("styleName", QStringLiteral("ComboBox1Style1"));
    c->addItems(items);
    c->setCurrentIndex(0);
    c->setFont(RowFont(true));
    // With no focus the selector never has it, so Drawer's wheel guard always passes the wheel
    // over it to the drawer's scrolling.
    c->setFocusPolicy(Qt::NoFocus);
    c->setGeometry(x, int(FNextRowY) + 6, width, 36);
    // Runs after the items and row font are set, because it measures them.
    FitSelectorFont(c);
    c->show();
    return c;
}

void TEditOptionsDrawer::AddButtons()
{
    auto* move = new QPushButton(QStringLiteral("Move / Resize"), FArea);
    move->setObjectName(CounterName());
    move->setProperty("styleName", QStringLiteral("PrimaryButtonStyle"));
    move->setStyleSheet(QStringLiteral("background: #2a62c0; color: white; font-weight: bold; border-radius: 4px;"));
    move->setFont(RowFont(false));
    // Buttons sit 12 below the row top and 40 high, which is why AddRow advances 64 for this row
    // instead of 48.
    move->setGeometry(20, int(FNextRowY) + 12, 140, 40);
    move->setToolTip(QStringLiteral("Apply these options, then move or resize the control on the desktop "
                                    "(arrow keys nudge it; DONE or Esc ends)"));
    connect(move, &QPushButton::clicked, this, &TEditOptionsDrawer::MoveResizeButtonClick);
    move->show();
    auto* del = new QPushButton(QStringLiteral("Delete"), FArea);
    del->setObjectName(CounterName());
    del->setProperty("styleName", QStringLiteral("CancelButtonStyle"));
    del->setStyleSheet(QStringLiteral("background: #c0392b; color: white; font-weight: bold; border-radius: 4px;"));
    del->setFont(RowFont(false));
    del->setGeometry(200, int(FNextRowY) + 12, 74, 40);
    del->setToolTip(QStringLiteral("Remove the control from the desktop (Delete)"));
    connect(del, &QPushButton::clicked, this, &TEditOptionsDrawer::DeleteComponentButtonClick);
    del->show();
}

// What a row sets, shown by its caption and its inputs.
static QString RowTip(int row)
{
    static const QStringList tips = {
        QStringLiteral("Fill colour of the control; click to choose it"),
        QStringLiteral("Colour of the control's border; click to choose it"),
        QStringLiteral("Colour of the marker, ticks or trace; click to choose it"),
        QStringLiteral("Colour of the lit lamp; click to choose it"),
        QStringLiteral("Colour of the control's text; click to choose it"),
        QStringLiteral("Text the control shows"),
        QStringLiteral("Size of the control's text, 6 to 40"),
        QStringLiteral("Turn of the control on the desktop"),
        QStringLiteral("Send the value once the slider is let go, or all the while it moves"),
        QStringLiteral("Variable of the unit the control is bound to: class letter (blank: not bound) and number"),
        QStringLiteral("Element of the variable, for an indexed variable"),
        QStringLiteral("Spacing of the tick marks"),
        QStringLiteral("Value at the low end of the scale"),
        QStringLiteral("Value at the high end of the scale"),
        QStringLiteral("Number of points along the X axis"),
        QStringLiteral("Spacing of the X-axis markers"),
        QStringLiteral("Spacing of the Y-axis markers"),
        QStringLiteral("Value at the bottom of the Y axis"),
        QStringLiteral("Value at the top of the Y axis"),
    };
    // Indexed by the TRow value. Any value outside the list gets an empty tip, which leaves the
    // widgets without a tooltip.
    return row >= 0 && row < tips.size() ? tips[row] : QString();
}

void TEditOptionsDrawer::AddRow(TRow row)
{
    // Everything this row adds gets the row's tip (the buttons have their own).
    const QObjectList before = FArea->children();
    // Work is done in a destructor, so the tips are also applied on the early return for rButtons.
    // Only widgets created by this call that still have no tooltip get one, along with all their
    // inner widgets, such as a colour box inside its frame.
    struct TTip
    {
        TEditOptionsDrawer* d;
        QObjectList before;
        int row;
        ~TTip()
        {
            for (QObject* o : d->FArea->children())
                if (auto* w = qobject_cast<QWidget*>(o); w && !before.contains(o) && w->toolTip().isEmpty()) {
                    w->setToolTip(RowTip(row));
                    for (QWidget* inner : w->findChildren<QWidget*>())
                        inner->setToolTip(RowTip(row));
                }
        }
    } tip{this, before, int(row)};
    auto number = [this](const QString& caption, const QString& key, double min, double max) {
        AddCaption(caption);
        // Every plain number row puts its box at x 172, 118 wide, right of the 160-wide caption.
        AddNumber(key, 172, 118, min, max);
    };
    switch (row) {
    case rBackground: AddColour(QStringLiteral("BackgroundColor"), QStringLiteral("Background Colour")); break;
    case rOutline: AddColour(QStringLiteral("OutlineColor"), QStringLiteral("Outline Colour")); break;
    case rMarker: AddColour(QStringLiteral("MarkerColor"), QStringLiteral("Marker Colour")); break;
    case rLEDColour: AddColour(QStringLiteral("LEDColor"), QStringLiteral("LED Colour")); break;
    case rTextColour: AddColour(QStringLiteral("TextColor"), QStringLiteral("Text Colour")); break;
    case rText: {
        AddCaption(QStringLiteral("Text"));
        auto* t = new QLineEdit(FArea);
        t->setObjectName(Prefix + QStringLiteral("Text"));
        t->setProperty("styleName", QStringLiteral("TextEditStyle1"));
        t->setFont(RowFont(true));
        t->setGeometry(52, int(FNextRowY) + 6, 238, 36);
        t->show();
        break;
    }
    case rFontSize: number(QStringLiteral("Font Size"), QStringLiteral("FontSize"), 6, 40); break;
    case rOrientation:
        AddCaption(QStringLiteral("Orientation"));
        AddSelector(QStringLiteral("Orientation"), 142, 148,
                    {QStringLiteral("0 Degrees"), QStringLiteral("90 Degrees"),
                     QStringLiteral("180 Degrees"), QStringLiteral("270 Degrees")});
        break;
    case rVarUpdate:
        AddCaption(QStringLiteral("VAR Update"));
        AddSelector(QStringLiteral("TrackBarUpdateType"), 142, 148,
                    {QStringLiteral("When Changed"), QStringLiteral("When Changing")});
        break;
    case rVariable: {
        AddCaption(QStringLiteral("VAR ID/Number"));
        QComboBox* id = AddSelector(QStringLiteral("VarRefID"), 142, 54, VarClassItems);
        AddNumber(QStringLiteral("VarRefNumber"), 200, 90, 0, 127);
        // Changing the class letter re-runs the enable rules. The direct call sets the first
        // state, before Fill sets the real selection.
        connect(id, &QComboBox::currentIndexChanged, this, [this] { SetEditOptionsVarRef(sender()); });
        SetEditOptionsVarRef();
        break;
    }
    case rVarIndex: {
        AddCaption(QStringLiteral("VAR Index"));
        QComboBox* ix = AddSelector(QStringLiteral("VarRefIndexing"), 96, 100,
                                    {QStringLiteral("No Index"), QStringLiteral("Indexed")});
        AddNumber(QStringLiteral("VarRefIndex"), 200, 90, 0, 127);
        connect(ix, &QComboBox::currentIndexChanged, this, [this] { SetEditOptionsVarRef(sender()); });
        SetEditOptionsVarRef();
        break;
    }
    case rStep: number(QStringLiteral("Tick Spacing"), QStringLiteral("Step"), 0, 100); break;
    // No more than a saved library reads back exactly (a float field holds every whole number
    // up to MaxExactFloatField); a larger value would be refused when the APP is loaded.
    case rMinimum: number(QStringLiteral("Minimum Value"), QStringLiteral("MinimumValue"), 0, MaxExactFloatField); break;
    // Minimum 1 rather than 0.
    case rMaximum: number(QStringLiteral("Maximum Value"), QStringLiteral("MaximumValue"), 1, MaxExactFloatField); break;
    case rXPoints: number(QStringLiteral("X-Axis Points"), QStringLiteral("XAxisPoints"), 2, 128); break;
    case rXSpacing: number(QStringLiteral("X-Axis Marker Spacing"), QStringLiteral("XAxisMarkerSpacing"), 0, 128); break;
    case rYSpacing: number(QStringLiteral("Y-Axis Marker Spacing"), QStringLiteral("YAxisMarkerSpacing"), 0, 128); break;
    case rYMinimum: number(QStringLiteral("Y-Axis Minimum Value"), QStringLiteral("YAxisMinimum"), 0, 255); break;
    case rYMaximum: number(QStringLiteral("Y-Axis Maximum Value"), QStringLiteral("YAxisMaximum"), 1, 255); break;
    case rButtons:
        AddButtons();
        // The return skips the shared 48-pixel step at the end.
        FNextRowY += 64;
        return;
    }
    // Example: a button has 7 ordinary rows and the button row, so FNextRowY goes 6 + 7 × 48 + 64
    // = 406, and FArea gets a minimum height of 412.
    FNextRowY += 48;
}

QList<TEditOptionsDrawer::TRow> TEditOptionsDrawer::RowsOf(quint8 kind)
{
    // The list order is the top-to-bottom order of the rows on screen. An unknown kind gets no
    // rows at all.
    switch (kind) {
    case otButton:
        return {rBackground, rOutline, rTextColour, rButtons, rText, rFontSize, rVariable, rVarIndex};
    case otToggleButton:
        return {rBackground, rOutline, rTextColour, rLEDColour, rButtons, rFontSize, rText, rVariable, rVarIndex};
    case otTrackBar:
        return {rBackground, rOutline, rMarker, rButtons, rOrientation, rMinimum, rMaximum, rStep,
                rVariable, rVarUpdate, rFontSize};
    case otLabel:
        return {rTextColour, rButtons, rOrientation, rFontSize, rText};
    case otLED:
        return {rLEDColour, rOutline, rButtons, rVariable, rVarIndex};
    case otTextBox:
        return {rBackground, rOutline, rTextColour, rButtons, rVariable, rFontSize, rText};
    case otLinearGauge:
        return {rBackground, rOutline, rMarker, rButtons, rOrientation, rMinimum, rMaximum, rStep,
                rVariable, rFontSize};
    case otGraph:
        return {rBackground, rOutline, rMarker, rButtons, rYMinimum, rYMaximum, rXSpacing, rYSpacing,
                rXPoints, rVariable};
    default:
        return {};
    }
}

void TEditOptionsDrawer::BuildEditOptions()
{
    // Old rows go first, so a cleared selection leaves an empty area and the drawer does not open.
    DestroyRows();
    QGraphicsWidget* control = FState.SelectedControl;
    if (FState.SelectedName.isEmpty() || !control)
        return;
    const quint8 kind = TControlFactory::KindOf(control);
    FNextRowY = 6;
    for (TRow row : RowsOf(kind))
        AddRow(row);
    // The area's minimum height is set from the rows so that the scroll area scrolls once the rows
    // pass the drawer height.
    FArea->setMinimumHeight(int(FNextRowY) + 6);
    Fill(control, kind);
    auto* escape = static_cast<TFieldEscape*>(FFieldEscape);
    for (QWidget* w : FArea->findChildren<QWidget*>()) {
        const bool spin = qobject_cast<QDoubleSpinBox*>(w);
        // A line edit whose parent is a spin box is that box's own editor, so only the spin box
        // itself is watched.
        const bool line =
            qobject_cast<QLineEdit*>(w) && !qobject_cast<QAbstractSpinBox*>(w->parentWidget());
        // Watched after Fill, so Escape's first baseline is the control's value, not the row's
        // starting minimum.
        if (spin || line) escape->Watch(w);
    }
    scrollArea()->ensureVisible(0, 0);
    // open() runs last, so its wheel guard sees the rows just built.
    open();
}

namespace {

// Each setter does nothing when the row is missing, so one filler serves every kind.
struct TFiller
{
    const TEditOptionsDrawer& d;
    void Colour(const char* key, TAlphaColor c) const
    {
        if (auto* b = d.ColourOption(QLatin1String(key))) b->SetColour(c);
    }
    void Number(const char* key, double v) const
    {
        if (auto* n = d.NumberOption(QLatin1String(key))) n->setValue(v);
    }
    void Text(const QString& t) const
    {
        if (auto* e = d.TextOption(QStringLiteral("Text"))) e->setText(t);
    }
    void Orientation(qreal angle) const
    {
        if (auto* c = d.SelectorOption(QStringLiteral("Orientation")))
            c->setCurrentIndex(AngleToQuadrant(float(angle)));
    }
    void Variable(quint8 varID, quint8 varNum) const
    {
        if (auto* c = d.SelectorOption(QStringLiteral("VarRefID")))
            c->setCurrentIndex(c->findText(QString(QChar(varID)).toUpper(), Qt::MatchExactly | Qt::MatchCaseSensitive));
        Number("VarRefNumber", varNum);
    }
    void Index(quint8 varIndex) const
    {
        if (auto* c = d.SelectorOption(QStringLiteral("VarRefIndexing")))
            c->setCurrentIndex(varIndex != 255 ? 1 : 0);
        Number("VarRefIndex", varIndex);
    }
};

// The colour rows a control has properties for; a kind without the row skips it (the scale
// controls' FontColor has no Text Colour row).
template <class C>
void FillColours(const TFiller& f, const C* c)
{
    // Each line compiles only for a type with that getter, so a row is filled only where the
    // control has the property.
    if constexpr (requires { c->BackgroundColor(); }) f.Colour("BackgroundColor", c->BackgroundColor());
    if constexpr (requires { c->OutlineColor(); }) f.Colour("OutlineColor", c->OutlineColor());
    if constexpr (requires { c->MarkerColor(); }) f.Colour("MarkerColor", c->MarkerColor());
    if constexpr (requires { c->FontColor(); }) f.Colour("TextColor", c->FontColor());
}

} // namespace

void TEditOptionsDrawer::Fill(QGraphicsWidget* control, quint8 kind)
{
    const TFiller f{*this};
    switch (kind) {
    case otButton: {
        auto* c = static_cast<TFMXButton*>(control);
        FillColours(f, c);
        f.Text(c->Text());
        f.Number("FontSize", c->FontSize());
        f.Variable(c->VarID(), c->VarNum());
        f.Index(c->VarIndex());
        break;
    }
    case otToggleButton: {
        auto* c = static_cast<TFMXToggleButton*>(control);
        FillColours(f, c);
        f.Colour("LEDColor", c->LEDBaseColor());
        f.Text(c->Text());
        f.Number("FontSize", c->FontSize());
        f.Variable(c->VarID(), c->VarNum());
        f.Index(c->VarIndex());
        break;
    }
    case otTrackBar: {
        auto* c = static_cast<TFMXTrackBar*>(control);
        FillColours(f, c);
        f.Orientation(c->rotation());
        f.Number("MinimumValue", c->Minimum());
        f.Number("MaximumValue", c->Maximum());
        f.Number("Step", c->Step());
        f.Variable(c->VarID(), c->VarNum());
        if (auto* u = SelectorOption(QStringLiteral("TrackBarUpdateType")))
            u->setCurrentIndex(c->VarUpdateType() < u->count() ? c->VarUpdateType() : -1);
        f.Number("FontSize", FontPixels(c->Font()));
        break;
    }
    case otLabel: {
        auto* c = static_cast<TTextLabel*>(control);
        f.Colour("TextColor", c->TextColor());
        f.Orientation(c->rotation());
        f.Number("FontSize", c->FontSize());
        f.Text(c->Text());
        break;
    }
    case otLED: {
        auto* c = static_cast<TFMXLED*>(control);
        f.Colour("LEDColor", c->BaseColor());
        f.Colour("OutlineColor", c->OutlineColor());
        f.Variable(c->VarID(), c->VarNum());
        f.Index(c->VarIndex());
        break;
    }
    case otTextBox: {
        auto* c = static_cast<TFMXTextBox*>(control);
        FillColours(f, c);
        f.Variable(c->VarID(), c->VarNum());
        f.Number("FontSize", c->FontSize());
        f.Text(c->Text());
        break;
    }
    case otLinearGauge: {
        auto* c = static_cast<TFMXLinearGauge*>(control);
        FillColours(f, c);
        f.Orientation(c->rotation());
        f.Number("MinimumValue", c->Minimum());
        f.Number("MaximumValue", c->Maximum());
        f.Number("Step", c->Step());
        f.Variable(c->VarID(), c->VarNum());
        f.Number("FontSize", FontPixels(c->Font()));
        break;
    }
    case otGraph: {
        auto* c = static_cast<TFMXGraph*>(control);
        FillColours(f, c);
        f.Number("YAxisMinimum", c->YAxisMinimum());
        f.Number("YAxisMaximum", c->YAxisMaximum());
        f.Number("XAxisMarkerSpacing", c->XAxisFreq());
        f.Number("YAxisMarkerSpacing", c->YAxisFreq());
        f.Number("XAxisPoints", c->XAxisPoints());
        f.Variable(c->VarID(), c->VarNum());
        break;
    }
    default:
        break;
    }
    // Fill changed the selections programmatically, so the enabled states are brought in line once
    // at the end.
    SetEditOptionsVarRef();
}

void TEditOptionsDrawer::SetEditOptionsVarRef(QObject*)
{
    QComboBox* id = SelectorOption(QStringLiteral("VarRefID"));
    if (!id)
        return;
    QWidget* number = FindEditOption(QStringLiteral("VarRefNumber"));
    QComboBox* indexing = SelectorOption(QStringLiteral("VarRefIndexing"));
    QWidget* index = FindEditOption(QStringLiteral("VarRefIndex"));
    // The number and indexing rows are live only when a class letter is chosen. The index box also
    // needs "Indexed" to be selected.
    const bool bound = id->currentIndex() != 0;
    if (number) number->setEnabled(bound);
    if (indexing) indexing->setEnabled(bound);
    if (index) index->setEnabled(bound && indexing && indexing->currentIndex() == 1);
}

namespace {

// Reads the rows back; a missing row leaves the property alone.
struct TReader
{
    const TEditOptionsDrawer& d;
    template <class F> void Colour(const char* key, F set) const
    {
        if (auto* b = d.ColourOption(QLatin1String(key))) set(b->Colour());
    }
    template <class F> void Number(const char* key, F set) const
    {
        if (auto* n = d.NumberOption(QLatin1String(key))) set(n->value());
    }
    template <class F> void Text(F set) const
    {
        if (auto* e = d.TextOption(QStringLiteral("Text"))) set(e->text());
    }
    template <class F> void Orientation(F set) const
    {
        if (auto* c = d.SelectorOption(QStringLiteral("Orientation"))) set(QuadrantToAngle(c->currentIndex()));
    }
    quint8 VarID() const
    {
        auto* c = d.SelectorOption(QStringLiteral("VarRefID"));
        const QString t = c && c->currentIndex() >= 0 ? c->currentText() : QString();
        // A blank or missing selection reads as 0x20, the same value that Fill maps back to the
        // blank item.
        return t.isEmpty() ? quint8(0x20) : quint8(t.at(0).unicode());
    }
    template <class F> void VarNum(F set) const
    {
        // Rounds half to even through RoundHalfEvenToInt before narrowing: 2.5 gives 2, 3.5 gives
        // 4.
        Number("VarRefNumber", [&](double v) { set(quint8(RoundHalfEvenToInt(v))); });
    }
    quint8 VarIndex() const
    {
        auto* c = d.SelectorOption(QStringLiteral("VarRefIndexing"));
        auto* n = d.NumberOption(QStringLiteral("VarRefIndex"));
        // 255 stands for no index: the row is missing, "No Index" is selected, or the index box is
        // gone.
        if (!c || c->currentIndex() <= 0 || !n)
            return 255;
        return quint8(RoundHalfEvenToInt(n->value()));
    }
    template <class T> void IndexedBinding(T* c) const
    {
        c->SetVarID(VarID());
        VarNum([c](quint8 v) { c->SetVarNum(v); });
        // A kind shown without the indexing row keeps the index it already has.
        if (d.SelectorOption(QStringLiteral("VarRefIndexing")))
            c->SetVarIndex(VarIndex());
    }
};

template <class C>
void ApplyColours(const TReader& r, C* c)
{
    // The 0u argument checks that the setter takes an unsigned colour, and the row is applied only
    // where such a setter exists.
    if constexpr (requires { c->SetBackgroundColor(0u); })
        r.Colour("BackgroundColor", [c](TAlphaColor v) { c->SetBackgroundColor(v); });
    if constexpr (requires { c->SetOutlineColor(0u); })
        r.Colour("OutlineColor", [c](TAlphaColor v) { c->SetOutlineColor(v); });
    if constexpr (requires { c->SetMarkerColor(0u); })
        r.Colour("MarkerColor", [c](TAlphaColor v) { c->SetMarkerColor(v); });
    if constexpr (requires { c->SetFontColor(0u); })
        r.Colour("TextColor", [c](TAlphaColor v) { c->SetFontColor(v); });
}

} // namespace

void TEditOptionsDrawer::ApplyEditOptions()
{
    QGraphicsWidget* control = FState.SelectedControl;
    if (!control)
        return;
    TControlRec before;
    // The record before the change is captured, so a Done that changes nothing leaves AppModified
    // alone.
    TControlFactory::CaptureControl(control, before);
    const TReader r{*this};
    switch (TControlFactory::KindOf(control)) {
    case otButton: {
        auto* c = static_cast<TFMXButton*>(control);
        ApplyColours(r, c);
        r.Text([c](const QString& t) { c->SetText(t); });
        r.Number("FontSize", [c](double v) { c->SetFontSize(float(v)); });
        r.IndexedBinding(c);
        break;
    }
    case otToggleButton: {
        auto* c = static_cast<TFMXToggleButton*>(control);
        ApplyColours(r, c);
        r.Colour("LEDColor", [c](TAlphaColor v) { c->SetLEDBaseColor(v); });
        r.Text([c](const QString& t) { c->SetText(t); });
        r.Number("FontSize", [c](double v) { c->SetFontSize(float(v)); });
        r.IndexedBinding(c);
        break;
    }
    case otTrackBar: {
        auto* c = static_cast<TFMXTrackBar*>(control);
        ApplyColours(r, c);
        r.Number("MinimumValue", [c](double v) { c->SetMinimum(float(v)); });
        r.Number("MaximumValue", [c](double v) { c->SetMaximum(float(v)); });
        // Runs after both limits are set, so the value is put at the new minimum.
        c->SetValue(c->Minimum());
        r.Number("Step", [c](double v) { c->SetStep(float(v)); });
        r.Orientation([c](float a) { c->SetRotationAngle(a); });
        c->SetVarID(r.VarID());
        // Only the pixel size comes from the row; PixelFont is given the current font as its base.
        r.Number("FontSize", [c](double v) { c->SetFont(PixelFont(float(v), c->Font())); });
        r.VarNum([c](quint8 v) { c->SetVarNum(v); });
        if (auto* u = SelectorOption(QStringLiteral("TrackBarUpdateType")); u && u->currentIndex() >= 0)
            c->SetVarUpdateType(quint8(u->currentIndex()));
        break;
    }
    case otLabel: {
        auto* c = static_cast<TTextLabel*>(control);
        r.Orientation([c](float a) { c->SetRotationAngle(a); });
        r.Colour("TextColor", [c](TAlphaColor v) { c->SetTextColor(v); });
        r.Text([c](const QString& t) { c->SetText(t); });
        r.Number("FontSize", [c](double v) { c->SetFontSize(float(v)); });
        break;
    }
    case otLED: {
        auto* c = static_cast<TFMXLED*>(control);
        r.Colour("LEDColor", [c](TAlphaColor v) { c->SetBaseColor(v); });
        r.Colour("OutlineColor", [c](TAlphaColor v) { c->SetOutlineColor(v); });
        // Sets the LED's state to true on every apply.
        c->SetState(true);
        r.IndexedBinding(c);
        break;
    }
    case otTextBox: {
        auto* c = static_cast<TFMXTextBox*>(control);
        ApplyColours(r, c);
        r.Text([c](const QString& t) { c->SetText(t); });
        r.Number("FontSize", [c](double v) { c->SetFontSize(float(v)); });
        c->SetVarID(r.VarID());
        r.VarNum([c](quint8 v) { c->SetVarNum(v); });
        break;
    }
    case otLinearGauge: {
        auto* c = static_cast<TFMXLinearGauge*>(control);
        ApplyColours(r, c);
        r.Number("MinimumValue", [c](double v) { c->SetMinimum(float(v)); });
        r.Number("MaximumValue", [c](double v) { c->SetMaximum(float(v)); });
        r.Number("Step", [c](double v) { c->SetStep(float(v)); });
        r.Orientation([c](float a) { c->SetRotationAngle(a); });
        c->SetVarID(r.VarID());
        r.Number("FontSize", [c](double v) { c->SetFont(PixelFont(float(v), c->Font())); });
        r.VarNum([c](quint8 v) { c->SetVarNum(v); });
        break;
    }
    case otGraph: {
        auto* c = static_cast<TFMXGraph*>(control);
        ApplyColours(r, c);
        r.Number("XAxisMarkerSpacing", [c](double v) { c->SetXAxisFreq(float(v)); });
        r.Number("YAxisMarkerSpacing", [c](double v) { c->SetYAxisFreq(float(v)); });
        r.Number("YAxisMinimum", [c](double v) { c->SetYAxisMinimum(float(v)); });
        r.Number("YAxisMaximum", [c](double v) { c->SetYAxisMaximum(float(v)); });
        c->SetVarID(r.VarID());
        r.VarNum([c](quint8 v) { c->SetVarNum(v); });
        r.Number("XAxisPoints", [c](double v) { c->SetXAxisPoints(float(v)); });
        break;
    }
    default:
        break;
    }
    // Only a change to what Save stores is unsaved work; Done on untouched rows is none.
    TControlRec after;
    TControlFactory::CaptureControl(control, after);
    // Comparing whole records marks changes made by any row, including rounding of the variable
    // number.
    if (!(after == before))
        FState.AppModified = true;
}
