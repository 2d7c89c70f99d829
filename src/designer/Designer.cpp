#include "designer/Designer.h"

#include "controls/TextLabel.h"
#include "designer/AddOptionsDrawer.h"
#include "designer/ColourBox.h"
#include "designer/ColourSelectorDrawer.h"
#include "designer/Desktop.h"
#include "designer/EditOptionsDrawer.h"

TDesigner::TDesigner(TAppState& state, QWidget* window)
    : QObject(window), FState(state), FDesktop(new TDesktop)
{
    FFactory = std::make_unique<TControlFactory>(state, FDesktop, FControls);
    FEditor = std::make_unique<TDesktopEditor>(state, FDesktop, FControls, *FFactory);
    FAddOptions = new TAddOptionsDrawer(window);
    FEditOptions = new TEditOptionsDrawer(state, window);
    FColourSelector = new TColourSelectorDrawer(window);

    FFactory->Hooks.SelectControl = [this](const QString& name) { return FEditor->SelectControl(name); };
    FFactory->Hooks.BuildEditOptions = [this] { FEditOptions->BuildEditOptions(); };
    connect(FAddOptions, &TAddOptionsDrawer::addRequested, this,
            [this](quint8 kind) { FEditor->AddControl(kind); });
    connect(FEditor.get(), &TDesktopEditor::moveResizeEnded, FAddOptions, &Drawer::close);
    connect(FEditOptions, &TEditOptionsDrawer::doneClicked, this, &TDesigner::EditOptionsDoneButtonClick);
    connect(FEditOptions, &TEditOptionsDrawer::moveResizeClicked, this, &TDesigner::MoveResizeButtonClick);
    connect(FEditOptions, &TEditOptionsDrawer::deleteClicked, this, &TDesigner::DeleteComponentButtonClick);
    connect(FEditOptions, &TEditOptionsDrawer::colourClicked, FColourSelector, &TColourSelectorDrawer::OpenFor);
}

TDesigner::~TDesigner()
{
    // The desktop owns the controls and the frame; it goes unless a scene has taken it.
    if (FDesktop && !FDesktop->scene())
        delete FDesktop;
}

QList<TControlRec> TDesigner::CaptureDesignControls() const
{
    QList<TControlRec> out;
    for (QGraphicsWidget* w : FControls.Items()) {
        TControlRec rec;
        TControlFactory::CaptureControl(w, rec);
        if (rec.CompType != otNone)
            out.append(rec);
    }
    return out;
}

// A label shows its text within its own box: when the drawer gives it another text or font
// size, it is framed by the new text as the designer frames a label it is about to move.
void TDesigner::ApplyEditOptions()
{
    auto* label = qobject_cast<TTextLabel*>(FEditor->Selected());
    const QString text = label ? label->Text() : QString();
    const float fontSize = label ? label->FontSize() : 0;
    FEditOptions->ApplyEditOptions();
    if (label && (label->Text() != text || label->FontSize() != fontSize))
        FEditor->FrameLabelByText(label);
}

void TDesigner::EditOptionsDoneButtonClick()
{
    ApplyEditOptions();
    FEditor->SelectControl(QString());
    FEditOptions->close();
}

void TDesigner::MoveResizeButtonClick()
{
    FEditOptions->close();
    if (FState.SelectedName.isEmpty())
        return;
    ApplyEditOptions();
    FEditor->BeginMoveResize();
}

void TDesigner::DeleteComponentButtonClick()
{
    const int before = FControls.Count();
    FEditor->RemoveControl(FState.SelectedName);
    if (FControls.Count() != before)
        FState.AppModified = true; // the design that Save would store has changed
    FEditor->SelectControl(QString());
    FEditOptions->close();
}
