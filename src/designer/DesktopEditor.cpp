/*
 * Places, selects, frames and resizes design controls on the desktop, and removes them. New
 * controls are built from ControlTemplate and handed to the factory. The selected control is
 * tracked in the shared app state as a name plus a pointer, and Selected() rechecks that pointer
 * against the design list. While a control is being moved, the enabled frame drives SnapToFrame
 * and a watch marks the design modified. Outside moving, the grips-only handles follow one control
 * through its geometryChanged signal.
 */
#include "designer/DesktopEditor.h"

#include "controls/Caption.h"
#include "controls/DesktopItem.h"
#include "controls/TextLabel.h"
#include "designer/ControlFactory.h"
#include "designer/DesignControls.h"
#include "designer/Desktop.h"
#include "designer/SelectionFrame.h"

#include <QFontMetricsF>

TDesktopEditor::TDesktopEditor(TAppState& state, TDesktop* desktop, TDesignControls& controls,
                               TControlFactory& factory, QObject* parent)
    : QObject(parent), FState(state), FDesktop(desktop), FControls(controls), FFactory(factory)
{
    // Both frames are children of the desktop, so they share its coordinates with the controls;
    // the moving frame stays hidden and disabled until BeginMoveResize.
    FFrame = new TSelectionFrame(desktop);
    FFrame->setVisible(false);
    FFrame->setEnabled(false);
    connect(FFrame, &TSelectionFrame::changed, this, &TDesktopEditor::TrackSelectionFrame);
    connect(FFrame, &TSelectionFrame::released, this, &TDesktopEditor::FrameReleased);
    FHandles = new TSelectionFrame(desktop);
    FHandles->setObjectName(QStringLiteral("SelectionHandles"));
    FHandles->SetGripsOnly(true);
    FHandles->setVisible(false);
    connect(FHandles, &TSelectionFrame::changed, this, &TDesktopEditor::TrackHandles);
    // When a pull at the handles ends, they are refitted around the snapped control before anyone
    // is told, so the next pull starts from the control itself.
    connect(FHandles, &TSelectionFrame::released, this, [this] {
        FitHandles();
        if (FHandled) emit handlesReleased(FHandled);
    });
}

// The offsets dx and dy put the template roughly centred on (cx, cy); the left and top edges are
// snapped first, and the width is measured from the snapped left to the snapped right edge, so the
// right and bottom edges land on the grid.
TControlRec TDesktopEditor::ControlTemplate(quint8 kind, int cx, int cy, double g)
{
    TControlRec r;
    InitControlRec(r);
    r.CompType = kind;
    int dx = 0, dy = 0, w = 0, h = 0;
    switch (kind) {
    case otButton:
    case otToggleButton:
        dx = 60, dy = 30, w = 120, h = 60;
        r.BackgroundColor = 0xFFAAAAAA;
        r.OutlineColor = 0xFF000000;
        r.TextColor = 0xFF000000;
        r.Text = QStringLiteral("Button");
        if (kind == otToggleButton)
            r.LEDColor = 0xFFFF0000;
        break;
    case otTrackBar:
    case otLinearGauge:
        dx = 20, dy = 100, w = 40, h = 200;
        r.BackgroundColor = 0xFFAAAAAA;
        r.MarkerColor = 0xFF000000;
        r.OutlineColor = 0xFF000000;
        r.MinimumValue = 0;
        r.MaximumValue = 100;
        r.Step = 10;
        r.Rotation = 0;
        break;
    case otLabel:
        dx = 60, dy = 50, w = 120, h = 100;
        r.TextColor = 0xFF000000;
        r.Text = QStringLiteral("Label");
        r.Rotation = 0;
        break;
    case otLED:
        dx = 12, dy = 12, w = 25, h = 25;
        r.BackgroundColor = 0xFFFF0000;
        r.OutlineColor = 0xFF000000;
        break;
    case otTextBox:
        dx = 50, dy = 10, w = 100, h = 20;
        r.BackgroundColor = 0xFFFFFFFF;
        r.OutlineColor = 0xFF000000;
        r.TextColor = 0xFF000000;
        r.Text = QStringLiteral("Text");
        break;
    case otGraph:
        dx = 50, dy = 50, w = 100, h = 100;
        r.BackgroundColor = 0xFFFFFFFF;
        r.OutlineColor = 0xFF000000;
        r.MarkerColor = 0xFF000000;
        r.MinimumValue = 0;
        r.MaximumValue = 255;
        r.FreqX = 8;
        r.FreqY = 32;
        r.Points = 32;
        r.Rotation = 0;
        break;
    // An unknown kind keeps the record from InitControlRec with only CompType set, and no place or
    // size.
    default:
        return r;
    }
    const int x = SnapUpToGrid(cx - dx, g);
    const int y = SnapUpToGrid(cy - dy, g);
    r.X = float(x);
    r.Y = float(y);
    r.width = float(SnapUpToGrid(x + w, g) - x);
    r.height = float(SnapUpToGrid(y + h, g) - y);
    return r;
}

QString TDesktopEditor::AddNewControl(quint8 kind)
{
    // This range check depends on the order of the kind constants; any kind outside it gives an
    // empty name and creates nothing.
    if (kind < otButton || kind > otToggleButton)
        return QString();
    return FFactory.CreateControl(
        ControlTemplate(kind, FState.DesktopCentreX, FState.DesktopCentreY, FState.GridSize));
}

void TDesktopEditor::AddControl(quint8 kind)
{
    // An empty name clears the selection, and BeginMoveResize then returns at once, so a failed
    // add leaves nothing framed.
    const QString name = AddNewControl(kind);
    SelectControl(name);
    BeginMoveResize();
}

QGraphicsWidget* TDesktopEditor::Selected() const
{
    // Returns null once the stored control is no longer in the design list, for example after it
    // was removed.
    if (!FState.SelectedControl || FControls.IndexOf(FState.SelectedControl) < 0)
        return nullptr;
    return FState.SelectedControl;
}

bool TDesktopEditor::SelectControl(const QString& name)
{
    // Clearing first means a name that is not found leaves nothing selected; selectionReplaced is
    // emitted in every case, even when the selection is unchanged.
    FState.SelectedName.clear();
    FState.SelectedControl = nullptr;
    if (name.isEmpty()) {
        FFrame->setEnabled(false);
        FFrame->setVisible(false);
        FFrame->SetEdges(-1, -1, -1, -1);
        SetControlsEnabled(true, QString());
    } else {
        FState.SelectedControl = FControls.Find(name);
        if (FState.SelectedControl) FState.SelectedName = name;
    }
    emit selectionReplaced();
    return FState.SelectedControl != nullptr;
}

void TDesktopEditor::SetControlsEnabled(bool value, const QString& exceptName)
{
    for (QGraphicsWidget* w : FControls.Items()) {
        if (!IsDesignControlName(w->objectName()) || TControlFactory::KindOf(w) == otNone)
            continue;
        // With value false, every other control is disabled and only the excepted one stays
        // enabled; mouse buttons are refused by all of them, so presses reach the frame instead.
        w->setEnabled(w->objectName() == exceptName ? !value : value);
        w->setAcceptedMouseButtons(value ? Qt::AllButtons : Qt::NoButton);
    }
}

QRectF TDesktopEditor::FrameBoundsOf(const QGraphicsWidget* c)
{
    // The frame sits 2 pixels outside the control on each side; a control at (160, 200) sized 120
    // x 60 gives the frame (158, 198, 124, 64).
    const int x = RoundHalfEvenToInt(c->pos().x()) - 2;
    const int y = RoundHalfEvenToInt(c->pos().y()) - 2;
    if (TControlFactory::KindOf(c) == otLabel) {
        // A label is framed by its text (plus "DD" of room), not by its stored size.
        auto* label = static_cast<const TTextLabel*>(c);
        const QSizeF text = QFontMetricsF(PixelFont(label->FontSize()))
                                .size(0, label->Text() + QStringLiteral("DD"));
        return QRectF(x, y, text.width() + 4, 2 * text.height() + 4);
    }
    return QRectF(x, y, RoundHalfEvenToInt(c->size().width()) + 4,
                  RoundHalfEvenToInt(c->size().height()) + 4);
}

void TDesktopEditor::FitSelectionFrame()
{
    // This runs before the selection check, so the other controls are disabled even when
    // Selected() turns out to be null.
    SetControlsEnabled(false, FState.SelectedName);
    QGraphicsWidget* c = Selected();
    if (!c)
        return;
    FFrame->SetBounds(FrameBoundsOf(c));
    const quint8 kind = TControlFactory::KindOf(c);
    // Only these kinds take the control's rotation; the frame stays upright for buttons, LEDs and
    // text boxes.
    const bool turns = kind == otTrackBar || kind == otLabel || kind == otLinearGauge || kind == otGraph;
    FFrame->SetRotationAngle(turns ? c->rotation() : 0);
    FFrame->setVisible(true);
    FFrame->setEnabled(true);
}

void TDesktopEditor::BeginMoveResize()
{
    if (FState.SelectedName.isEmpty() || !Selected())
        return;
    FMoving = true;
    // Dropping the previous watch first ensures that only the control being moved marks the design
    // modified.
    disconnect(FMoveWatch);
    FMoveWatch = connect(Selected(), &QGraphicsWidget::geometryChanged, this,
                         [this] { FState.AppModified = true; });
    emit moveResizeStarted();
    FitSelectionFrame();
    FFrame->setVisible(true);
    FFrame->setEnabled(true);
}

void TDesktopEditor::SnapToFrame(QGraphicsWidget* c, const QRectF& frame, bool snap) const
{
    const double g = FState.GridSize;
    // Without snapping, the 2-pixel margin is removed again: the frame (158, 198, 124, 64) has a
    // right edge of 282, which gives a position of (160, 200) and a width of 280 - 160 = 120.
    int top = RoundHalfEvenToInt(frame.top()) + 2;
    int left = RoundHalfEvenToInt(frame.left()) + 2;
    int right = RoundHalfEvenToInt(frame.right()) - 2;
    int bottom = RoundHalfEvenToInt(frame.bottom()) - 2;
    // With snapping, the frame's own edges are snapped, top and left up, right and bottom down,
    // which keeps the control inside the frame.
    if (snap) {
        top = SnapUpToGrid(RoundHalfEvenToInt(frame.top()), g);
        left = SnapUpToGrid(RoundHalfEvenToInt(frame.left()), g);
        right = SnapDownToGrid(RoundHalfEvenToInt(frame.right()), g);
        bottom = SnapDownToGrid(RoundHalfEvenToInt(frame.bottom()), g);
    }
    int w = right - left;
    int h = bottom - top;
    if (TControlFactory::KindOf(c) == otLED)
        w = h = qMin(w, h); // the LED stays a square of the smaller side
    c->setPos(left, top);
    // A grid coarser than the frame can give zero or less; a widget cannot be negative.
    c->resize(qMax(0, w), qMax(0, h));
}

void TDesktopEditor::TrackSelectionFrame()
{
    QGraphicsWidget* c = Selected();
    // Changes to the frame are ignored unless a move is in progress and the selected control still
    // exists.
    if (!FFrame->isEnabled() || !c)
        return;
    SnapToFrame(c, FFrame->Bounds());
}

void TDesktopEditor::FrameReleased()
{
    // While the pointer moves the frame follows it freely; once let go it shows where the
    // control really is, so the next drag starts from the control, not up to a step away.
    QGraphicsWidget* c = Selected();
    if (!FFrame->isEnabled() || !c)
        return;
    FFrame->SetBounds(QRectF(c->pos(), c->size()).adjusted(-2, -2, 2, 2));
}

void TDesktopEditor::ShowHandles(QGraphicsWidget* control)
{
    // The watch is reconnected only when the control changes, so calling this again does not stack
    // connections; FHandled is a QPointer and becomes null if the control is deleted.
    if (control != FHandled) {
        disconnect(FHandleWatch);
        FHandled = control;
        if (control)
            FHandleWatch = connect(control, &QGraphicsWidget::geometryChanged, this,
                                   &TDesktopEditor::FitHandles);
    }
    FitHandles();
}

void TDesktopEditor::FitHandles()
{
    QGraphicsWidget* c = FHandled;
    if (!c || FControls.IndexOf(c) < 0) {
        FHandles->setVisible(false);
        return;
    }
    // Around the control's own box (a label's too: that is where it takes the mouse).
    FHandles->SetBounds(QRectF(c->pos(), c->size()).adjusted(-2, -2, 2, 2));
    const quint8 kind = TControlFactory::KindOf(c);
    const bool turns =
        kind == otTrackBar || kind == otLabel || kind == otLinearGauge || kind == otGraph;
    FHandles->SetRotationAngle(turns ? c->rotation() : 0);
    FHandles->setVisible(true);
}

void TDesktopEditor::TrackHandles()
{
    QGraphicsWidget* c = FHandled;
    if (!c || !FHandles->isVisible() || FControls.IndexOf(c) < 0) return;
    // A press alone, or a pull back to where it started, leaves the control as it was, on the
    // grid or not.
    const bool unmoved = FHandles->Bounds() == FHandles->PressBounds();
    SnapToFrame(c, FHandles->Bounds(), !unmoved && !(FHandles->Modifiers() & Qt::AltModifier));
}

void TDesktopEditor::FrameLabelByText(QGraphicsWidget* label)
{
    // Other kinds are left alone; a label is resized to its text-based frame and snapped.
    if (TControlFactory::KindOf(label) == otLabel)
        SnapToFrame(label, FrameBoundsOf(label));
}

void TDesktopEditor::HideSelectionFrame()
{
    // Geometry changes after the move no longer mark the design modified.
    disconnect(FMoveWatch);
    FFrame->setEnabled(false);
    FFrame->setVisible(false);
    FFrame->SetEdges(-1, -1, -1, -1);
    SetControlsEnabled(true, QString());
    if (FDesktop)
        FDesktop->update();
}

void TDesktopEditor::EndMoveResize()
{
    // The frame is hidden and the controls are re-enabled before moveResizeEnded, so listeners see
    // the finished state.
    HideSelectionFrame();
    FMoving = false;
    emit moveResizeEnded();
}

void TDesktopEditor::RemoveControl(const QString& name)
{
    QGraphicsWidget* c = FControls.Find(name);
    if (!c || TControlFactory::KindOf(c) == otNone)
        return;
    // The control is taken out of the list before deletion, so Selected() and FitHandles stop
    // finding it.
    FControls.Remove(c);
    if (FState.SelectedControl == c)
        FState.SelectedControl = nullptr;
    delete c;
}
