/*
 * Turns TControlRec records into live desktop controls and turns controls back into records, and
 * routes each control's callbacks to the Hooks set by its owner. Make builds a control of the
 * record's kind under a given name, registers it in the shared control list and marks the design
 * modified; CreateControl and CreateNamedControl first choose or check that name. CaptureControl
 * reads a control back into a freshly initialised record. The callbacks wired in Make pass events
 * to Hooks while playing, or select the control in design mode.
 */
#include "designer/ControlFactory.h"

#include "controls/FMXButton.h"
#include "controls/FMXGraph.h"
#include "controls/FMXLED.h"
#include "controls/FMXLinearGauge.h"
#include "controls/FMXTextBox.h"
#include "controls/FMXToggleButton.h"
#include "controls/FMXTrackBar.h"
#include "controls/TextLabel.h"
#include "designer/DesignControls.h"
#include "designer/Desktop.h"

// The desktop is the parent of every control Make creates; the state and the control list are held
// by reference and must outlive the factory.
TControlFactory::TControlFactory(TAppState& state, TDesktop* desktop, TDesignControls& controls)
    : FState(state), FDesktop(desktop), FControls(controls)
{
}

namespace {

// A new control: on the desktop, disabled, deaf to the mouse, visible.
void SetNewState(TDesktopItem* c)
{
    c->setEnabled(false);
    c->setAcceptedMouseButtons(Qt::NoButton);
    c->setVisible(true);
}

void SetGeometry(TDesktopItem* c, const TControlRec& r)
{
    // The record's X and Y are the top-left position; CaptureControl reads them back from pos()
    // and size().
    c->SetBounds(r.X, r.Y, r.width, r.height);
}

// Background, outline and marker colours, then the turn: the same tail for the track bar,
// the gauge and the graph.
template <class T>
void SetColoursAndTurn(T* c, const TControlRec& r)
{
    c->SetBackgroundColor(r.BackgroundColor);
    c->SetOutlineColor(r.OutlineColor);
    c->SetMarkerColor(r.MarkerColor);
    c->SetRotationAngle(r.Rotation);
}

// What the track bar and the gauge share after their geometry.
void SetScale(TFMXScaleControl* c, const TControlRec& r)
{
    // Only the range, step, colours and turn come from the record. Tick marks, shown values, inner
    // border and snapping are fixed here, and CaptureControl stores none of them, so they are the
    // same after every rebuild.
    c->SetMinimum(r.MinimumValue);
    c->SetMaximum(r.MaximumValue);
    c->SetStep(r.Step);
    SetColoursAndTurn(c, r);
    c->SetShowValues(false);
    c->SetShowInnerBorder(false);
    c->SetSnapToTickMarks(false);
    c->SetTickMarkSize(5);
    c->SetShowTickMarks(true);
    c->setOpacity(1);
}

template <class T>
void CaptureColoursAndTurn(const T* c, TControlRec& r)
{
    // The rotation is stored snapped by SnapToRightAngle; the binding taken here lacks VarIndex,
    // which each caller either sets or leaves at its initial value.
    r.BackgroundColor = c->BackgroundColor();
    r.OutlineColor = c->OutlineColor();
    r.MarkerColor = c->MarkerColor();
    r.Rotation = float(SnapToRightAngle(float(c->rotation())));
    r.VarID = c->VarID();
    r.VarNum = c->VarNum();
}

// Face, caption and binding shared by the push button and the toggle button.
template <class T>
void CaptureFacedButton(const T* c, TControlRec& r)
{
    // Reads the binding with VarIndex as well; in Make that binding is set by SetIndexedBinding
    // before the colours.
    r.BackgroundColor = c->BackgroundColor();
    r.OutlineColor = c->OutlineColor();
    r.TextColor = c->FontColor();
    r.Text = c->Text();
    r.FontSize = c->FontSize();
    r.VarID = c->VarID();
    r.VarNum = c->VarNum();
    r.VarIndex = c->VarIndex();
}

template <class T>
void SetIndexedBinding(T* c, const TControlRec& r)
{
    c->SetVarID(r.VarID);
    c->SetVarNum(r.VarNum);
    c->SetVarIndex(r.VarIndex);
}

} // namespace

QString TControlFactory::CreateControl(const TControlRec& r)
{
    // The counter advances before each try and is never lowered here, so a name is not handed out
    // twice even after its control is gone. With the counter at 4 and a control already named for
    // 5, the loop ends at 6. A record of no known kind still uses up a number and returns an empty
    // name.
    QString name;
    do {
        ++FState.ControlNameCounter;
        name = DesignControlName(FState.ControlNameCounter);
    } while (FControls.Contains(name));
    return Make(r, name) ? name : QString();
}

QGraphicsWidget* TControlFactory::CreateNamedControl(const TControlRec& r, const QString& name)
{
    // The counter is left alone here, and a clash or an empty name creates nothing.
    if (name.isEmpty() || FControls.Contains(name))
        return nullptr;
    return Make(r, name);
}

QGraphicsWidget* TControlFactory::Make(const TControlRec& r, const QString& name)
{
    // Every case creates its control with the desktop as parent and names it first; a record of
    // unknown kind returns null before anything is registered.
    TDesktopItem* item = nullptr;
    switch (r.CompType) {
    case otButton: {
        auto* c = new TFMXButton(FDesktop);
        item = c;
        c->setObjectName(name);
        // The push button gets no OnClick: in design mode it is selected through
        // MyFMXButtonOnChanged when the button reports State false.
        c->OnChanged = [this](TFMXControl* s, bool st) { MyFMXButtonOnChanged(s, st); };
        SetIndexedBinding(c, r);
        SetNewState(c);
        c->SetState(false);
        SetGeometry(c, r);
        c->SetBackgroundColor(r.BackgroundColor);
        c->SetOutlineColor(r.OutlineColor);
        c->SetText(r.Text);
        c->SetFontColor(r.TextColor);
        c->SetFontSize(r.FontSize);
        break;
    }
    case otToggleButton: {
        auto* c = new TFMXToggleButton(FDesktop);
        item = c;
        c->setObjectName(name);
        c->OnChanged = [this](TFMXControl* s, bool st) { MyFMXToggleButtonOnChanged(s, st); };
        c->OnClick = [this](TDesktopItem* s) { MyControlOnClick(s); };
        SetIndexedBinding(c, r);
        SetNewState(c);
        c->SetState(true);
        c->SetActive(false);
        SetGeometry(c, r);
        c->SetBackgroundColor(r.BackgroundColor);
        c->SetOutlineColor(r.OutlineColor);
        c->SetText(r.Text);
        c->SetLEDBaseColor(r.LEDColor);
        c->SetFontColor(r.TextColor);
        c->SetFontSize(r.FontSize);
        break;
    }
    case otTrackBar: {
        auto* c = new TFMXTrackBar(FDesktop);
        item = c;
        c->setObjectName(name);
        c->SetSliderLocked(false);
        c->OnClick = [this](TDesktopItem* s) { MyControlOnClick(s); };
        c->OnValueChanging = [this](TFMXControl* s, float v) { MyFMXTrackBarOnValueChanging(s, v); };
        c->OnValueChanged = [this](TFMXControl* s, float v) { MyFMXTrackBarOnValueChanged(s, v); };
        // The track bar's binding has no VarIndex but does have an update type, which
        // CaptureControl reads back.
        c->SetVarID(r.VarID);
        c->SetVarNum(r.VarNum);
        c->SetVarUpdateType(r.VarUpdateType);
        SetNewState(c);
        SetGeometry(c, r);
        SetScale(c, r);
        c->SetThumbSize(25);
        c->SetShowProgress(false);
        c->SetShowThumb(true);
        break;
    }
    case otLabel: {
        auto* c = new TTextLabel(FDesktop);
        item = c;
        c->setObjectName(name);
        c->OnClick = [this](TDesktopItem* s) { MyControlOnClick(s); };
        SetNewState(c);
        SetGeometry(c, r);
        c->SetTextColor(r.TextColor);
        c->SetFontSize(r.FontSize);
        c->SetText(r.Text);
        c->SetRotationAngle(r.Rotation);
        c->setOpacity(1);
        break;
    }
    case otLED: {
        auto* c = new TFMXLED(FDesktop);
        item = c;
        c->setObjectName(name);
        c->OnClick = [this](TDesktopItem* s) { MyControlOnClick(s); };
        SetIndexedBinding(c, r);
        SetNewState(c);
        SetGeometry(c, r);
        c->SetBaseColor(r.LEDColor);
        c->SetOutlineColor(r.OutlineColor);
        c->SetState(true);
        c->setOpacity(1);
        break;
    }
    case otTextBox: {
        auto* c = new TFMXTextBox(FDesktop);
        item = c;
        c->setObjectName(name);
        c->OnClick = [this](TDesktopItem* s) { MyControlOnClick(s); };
        c->SetVarID(r.VarID);
        c->SetVarNum(r.VarNum);
        SetNewState(c);
        SetGeometry(c, r);
        c->SetBackgroundColor(r.BackgroundColor);
        c->SetOutlineColor(r.OutlineColor);
        c->SetText(r.Text);
        c->SetFontColor(r.TextColor);
        c->SetFontSize(r.FontSize);
        break;
    }
    case otLinearGauge: {
        auto* c = new TFMXLinearGauge(FDesktop);
        item = c;
        c->setObjectName(name);
        c->OnClick = [this](TDesktopItem* s) { MyControlOnClick(s); };
        c->SetVarID(r.VarID);
        c->SetVarNum(r.VarNum);
        SetNewState(c);
        SetGeometry(c, r);
        SetScale(c, r);
        break;
    }
    case otGraph: {
        auto* c = new TFMXGraph(FDesktop);
        item = c;
        c->setObjectName(name);
        c->OnClick = [this](TDesktopItem* s) { MyControlOnClick(s); };
        c->SetVarID(r.VarID);
        c->SetVarNum(r.VarNum);
        SetNewState(c);
        SetGeometry(c, r);
        c->SetXAxisFreq(r.FreqX);
        c->SetYAxisFreq(r.FreqY);
        c->SetXAxisPoints(r.Points);
        c->SetYAxisMinimum(r.MinimumValue);
        c->SetYAxisMaximum(r.MaximumValue);
        SetColoursAndTurn(c, r);
        c->setOpacity(1);
        break;
    }
    default:
        return nullptr; // no kind: nothing created, the design is unchanged
    }
    // Reached only for a known kind, so the list, the modified flag and the Created hook see only
    // controls that exist.
    FControls.Append(item);
    FState.AppModified = true;
    if (Hooks.Created)
        Hooks.Created(item);
    return item;
}

quint8 TControlFactory::KindOf(const QGraphicsWidget* c)
{
    if (!c)
        return otNone;
    // The first matching class decides; null, or any other class, gives otNone, which
    // CaptureControl treats as nothing to capture.
    if (qobject_cast<const TFMXButton*>(c)) return otButton;
    if (qobject_cast<const TFMXToggleButton*>(c)) return otToggleButton;
    if (qobject_cast<const TFMXTrackBar*>(c)) return otTrackBar;
    if (qobject_cast<const TTextLabel*>(c)) return otLabel;
    if (qobject_cast<const TFMXLED*>(c)) return otLED;
    if (qobject_cast<const TFMXTextBox*>(c)) return otTextBox;
    if (qobject_cast<const TFMXLinearGauge*>(c)) return otLinearGauge;
    if (qobject_cast<const TFMXGraph*>(c)) return otGraph;
    return otNone;
}

TControlRec TControlFactory::CaptureControl(int position) const
{
    TControlRec rec;
    CaptureControl(FControls.At(position), rec);
    return rec;
}

void TControlFactory::CaptureControl(const QGraphicsWidget* control, TControlRec& r)
{
    // The record is reset first, so fields a kind does not capture keep their initial values and
    // an unknown control yields just the reset record.
    InitControlRec(r);
    const quint8 kind = KindOf(control);
    if (kind == otNone)
        return;
    // Position and size are read the same way for every kind before the kind-specific fields.
    r.X = float(control->pos().x());
    r.Y = float(control->pos().y());
    r.height = float(control->size().height());
    r.width = float(control->size().width());

    switch (kind) {
    case otButton: {
        r.CompType = otButton;
        CaptureFacedButton(static_cast<const TFMXButton*>(control), r);
        break;
    }
    case otToggleButton: {
        auto* c = static_cast<const TFMXToggleButton*>(control);
        r.CompType = otToggleButton;
        CaptureFacedButton(c, r);
        r.LEDColor = c->LEDBaseColor();
        break;
    }
    case otTrackBar: {
        auto* c = static_cast<const TFMXTrackBar*>(control);
        r.CompType = otTrackBar;
        CaptureColoursAndTurn(c, r);
        r.MinimumValue = c->Minimum();
        r.MaximumValue = c->Maximum();
        r.Step = c->Step();
        // Fixed for the track bar rather than read from it, as for the graph below.
        r.VarIndex = 255;
        r.VarUpdateType = c->VarUpdateType();
        break;
    }
    case otLabel: {
        auto* c = static_cast<const TTextLabel*>(control);
        r.CompType = otLabel;
        r.TextColor = c->TextColor();
        r.Text = c->Text();
        r.FontSize = c->FontSize();
        // The label's rotation is snapped like the others, but the label has no binding or colours
        // besides the text colour.
        r.Rotation = float(SnapToRightAngle(float(c->rotation())));
        break;
    }
    case otLED: {
        auto* c = static_cast<const TFMXLED*>(control);
        r.CompType = otLED;
        r.LEDColor = c->BaseColor();
        r.OutlineColor = c->OutlineColor();
        r.VarID = c->VarID();
        r.VarNum = c->VarNum();
        r.VarIndex = c->VarIndex();
        break;
    }
    case otTextBox: {
        auto* c = static_cast<const TFMXTextBox*>(control);
        r.CompType = otTextBox;
        r.BackgroundColor = c->BackgroundColor();
        r.OutlineColor = c->OutlineColor();
        r.TextColor = c->FontColor();
        r.Text.clear(); // the shown text is data, not design
        r.FontSize = c->FontSize();
        r.VarID = c->VarID();
        r.VarNum = c->VarNum();
        break;
    }
    case otLinearGauge: {
        auto* c = static_cast<const TFMXLinearGauge*>(control);
        r.CompType = otLinearGauge;
        CaptureColoursAndTurn(c, r);
        // The gauge's range and step pass through RoundHalfEven, while the track bar's are stored
        // unchanged.
        r.MinimumValue = float(RoundHalfEven(c->Minimum()));
        r.MaximumValue = float(RoundHalfEven(c->Maximum()));
        r.Step = float(RoundHalfEven(c->Step()));
        break;
    }
    case otGraph: {
        auto* c = static_cast<const TFMXGraph*>(control);
        r.CompType = otGraph;
        CaptureColoursAndTurn(c, r);
        r.FreqX = c->XAxisFreq();
        r.FreqY = c->YAxisFreq();
        r.Points = c->XAxisPoints();
        r.MaximumValue = c->YAxisMaximum();
        r.MinimumValue = c->YAxisMinimum();
        r.VarIndex = 255;
        break;
    }
    default:
        break;
    }
}

void TControlFactory::ResetControlsForMode()
{
    // Only controls with a design name are reset. Buttons, toggle buttons and LEDs take the look
    // from DesignLook, the track bar and gauge go to their minimum, the text box is emptied, the
    // graph is made inactive and a label is left alone. ModeReset runs once after all of them.
    const bool look = DesignLook();
    for (QGraphicsWidget* w : FControls.Items()) {
        if (!IsDesignControlName(w->objectName()))
            continue;
        if (auto* c = qobject_cast<TFMXButton*>(w)) {
            c->SetState(look);
        } else if (auto* c = qobject_cast<TFMXToggleButton*>(w)) {
            c->SetState(look);
            c->SetActive(false);
        } else if (auto* c = qobject_cast<TFMXTrackBar*>(w)) {
            c->SetValue(c->Minimum());
        } else if (auto* c = qobject_cast<TFMXLED*>(w)) {
            c->SetState(look);
        } else if (auto* c = qobject_cast<TFMXTextBox*>(w)) {
            c->SetText(QString());
        } else if (auto* c = qobject_cast<TFMXLinearGauge*>(w)) {
            c->SetValue(c->Minimum());
        } else if (auto* c = qobject_cast<TFMXGraph*>(w)) {
            c->SetActive(false);
        }
    }
    if (Hooks.ModeReset) Hooks.ModeReset();
}

void TControlFactory::RemoveAllControls()
{
    // Iterates over a copy from the end, because Remove changes the list being walked; controls
    // without a design name or of no known kind are skipped and stay in the list.
    const QList<QGraphicsWidget*> items = FControls.Items();
    for (auto it = items.crbegin(); it != items.crend(); ++it) {
        QGraphicsWidget* w = *it;
        if (!IsDesignControlName(w->objectName()) || KindOf(w) == otNone)
            continue;
        FControls.Remove(w);
        // The selection is the caller's to clear, but it must never point at a freed control.
        if (FState.SelectedControl == w)
            FState.SelectedControl = nullptr;
        delete w;
    }
    if (FDesktop)
        FDesktop->update();
}

void TControlFactory::MyFMXButtonOnChanged(TFMXControl* Sender, bool State)
{
    // While playing, every change goes to ButtonChanged; in design mode only the report with State
    // false selects the button, and a null sender selects by an empty name.
    if (FState.Playing()) {
        if (Hooks.ButtonChanged)
            Hooks.ButtonChanged(Sender, State);
        return;
    }
    // Design mode: the release selects the button and opens Edit Options.
    if (State)
        return;
    if (Hooks.SelectControl)
        Hooks.SelectControl(Sender ? Sender->objectName() : QString());
    if (Hooks.BuildEditOptions)
        Hooks.BuildEditOptions();
}

void TControlFactory::MyFMXToggleButtonOnChanged(TFMXControl* Sender, bool State)
{
    // Toggle buttons and track bars report only while playing; in design mode their OnChanged and
    // value callbacks do nothing.
    if (FState.Playing() && Hooks.ToggleButtonChanged)
        Hooks.ToggleButtonChanged(Sender, State);
}

void TControlFactory::MyFMXTrackBarOnValueChanging(TFMXControl* Sender, float Value)
{
    if (FState.Playing() && Hooks.TrackBarValueChanging)
        Hooks.TrackBarValueChanging(Sender, Value);
}

void TControlFactory::MyFMXTrackBarOnValueChanged(TFMXControl* Sender, float Value)
{
    if (FState.Playing() && Hooks.TrackBarValueChanged)
        Hooks.TrackBarValueChanged(Sender, Value);
}

void TControlFactory::MyControlOnClick(TDesktopItem* Sender)
{
    if (FState.Playing() || !Sender)
        return;
    // Edit Options are built only when SelectControl exists and reports success; in play mode, or
    // with a null sender, a click does nothing.
    if (Hooks.SelectControl && Hooks.SelectControl(Sender->objectName()) && Hooks.BuildEditOptions)
        Hooks.BuildEditOptions();
}
