#include "designer/DesignUndo.h"

#include "controls/FMXTextBox.h"
#include "designer/ControlFactory.h"
#include "designer/DesignControls.h"

#include <QGraphicsWidget>
#include <QHash>
#include <QUndoCommand>
#include <QUndoStack>

namespace {
// Steps kept; older ones fall off (each holds two copies of the design).
constexpr int UndoLimit = 200;
} // namespace

bool TDesignSnapshot::SameStoredDesign(const TDesignSnapshot& other) const
{
    if (!(Settings == other.Settings) || Controls.size() != other.Controls.size())
        return false;
    for (qsizetype i = 0; i < Controls.size(); ++i)
        if (!(Controls[i].Rec == other.Controls[i].Rec))
            return false;
    return true;
}

// One step: the design before and after an edit.
class TDesignStep : public QUndoCommand
{
public:
    TDesignStep(TDesignUndo& undo, TDesignSnapshot before, TDesignSnapshot after, const QString& text,
                int mergeId, QStringList mergeKey)
        : QUndoCommand(text), FUndo(undo), FBefore(std::move(before)), FAfter(std::move(after)),
          FMergeId(mergeId), FMergeKey(std::move(mergeKey))
    {
    }

    void undo() override { FUndo.Apply(FBefore); }
    void redo() override
    {
        // Pushed after the edit was made: the first redo has nothing to do.
        if (FDone)
            FUndo.Apply(FAfter);
        FDone = true;
    }
    int id() const override { return FMergeId; }
    bool mergeWith(const QUndoCommand* other) override
    {
        auto* next = static_cast<const TDesignStep*>(other);
        if (next->FMergeKey != FMergeKey)
            return false;
        FAfter = next->FAfter;
        setObsolete(FBefore == FAfter); // back where it started: no step at all
        return true;
    }

private:
    TDesignUndo& FUndo;
    TDesignSnapshot FBefore;
    TDesignSnapshot FAfter;
    int FMergeId;
    QStringList FMergeKey;
    bool FDone = false;
};

TDesignUndo::TDesignUndo(TAppState& state, TDesignControls& controls, TControlFactory& factory,
                         QObject* parent)
    : QObject(parent), FState(state), FControls(controls), FFactory(factory),
      FStack(new QUndoStack(this))
{
    FStack->setUndoLimit(UndoLimit);
    FCurrent = Capture();
    FSaved = FCurrent;
}

TDesignUndo::~TDesignUndo()
{
    // The steps refer back to this object; they go first.
    FStack->clear();
}

TDesignSnapshot TDesignUndo::Capture() const
{
    TDesignSnapshot s;
    if (CaptureSettings) {
        const TDesignSettings now = CaptureSettings();
        s.Settings.DesktopColor = now.DesktopColor;
        s.Settings.DesktopOrientation = now.DesktopOrientation;
        s.Settings.TargetSerial = now.TargetSerial;
        s.Settings.TargetNetBios = now.TargetNetBios;
        s.Settings.UpdateInterval = now.UpdateInterval;
    }
    s.GridSize = FState.GridSize;
    for (QGraphicsWidget* w : FControls.Items()) {
        if (!IsDesignControlName(w->objectName()) || TControlFactory::KindOf(w) == otNone)
            continue;
        TNamedControl c;
        c.Name = w->objectName();
        TControlFactory::CaptureControl(w, c.Rec);
        if (auto* box = qobject_cast<const TFMXTextBox*>(w)) c.ShownText = box->Text();
        s.Controls.append(c);
    }
    return s;
}

bool TDesignUndo::Commit(const QString& text, int mergeId, const QStringList& mergeKey)
{
    if (Busy())
        return false;
    TDesignSnapshot now = Capture();
    if (now == FCurrent) {
        FCurrent = std::move(now); // the same design; what text boxes show is kept up to date
        return false;
    }
    auto* step = new TDesignStep(*this, FCurrent, now, text, mergeId, mergeKey);
    FCurrent = std::move(now);
    FStack->push(step);
    UpdateModified();
    return true;
}

void TDesignUndo::Undo()
{
    if (Busy())
        return;
    // Whatever changed without a step of its own is kept as one, so undo never loses it.
    Commit(QStringLiteral("Change"));
    FStack->undo();
}

void TDesignUndo::Redo()
{
    if (Busy())
        return;
    Commit(QStringLiteral("Change")); // a change after the last undo ends the redo steps, as any edit does
    FStack->redo();
}

void TDesignUndo::Restart()
{
    FStack->clear();
    FCurrent = Capture();
    FSaved = FCurrent;
    FSavedKnown = !FState.AppModified;
    if (!FSavedKnown)
        FStack->resetClean();
    UpdateModified();
}

void TDesignUndo::MarkSaved()
{
    Commit(QStringLiteral("Change"));
    FSaved = FCurrent;
    FSavedKnown = true;
    FStack->setClean();
    UpdateModified();
}

void TDesignUndo::ForgetClean()
{
    FSavedKnown = false;
    FStack->resetClean();
    UpdateModified();
}

void TDesignUndo::UpdateModified()
{
    FState.AppModified = !FSavedKnown || !FCurrent.SameStoredDesign(FSaved);
    emit modifiedChanged(FState.AppModified);
}

void TDesignUndo::Apply(const TDesignSnapshot& target)
{
    FApplying = true;
    FState.GridSize = target.GridSize;
    if (ApplySettings)
        ApplySettings(target.Settings, target.GridSize);

    auto remove = [this](QGraphicsWidget* w) {
        FControls.Remove(w);
        if (FState.SelectedControl == w)
            FState.SelectedControl = nullptr;
        delete w;
    };
    QHash<QString, QGraphicsWidget*> live;
    for (QGraphicsWidget* w : FControls.Items())
        if (IsDesignControlName(w->objectName()) && TControlFactory::KindOf(w) != otNone)
            live.insert(w->objectName(), w);
    // Controls whose record is unchanged stay as they are; the others are made again from
    // their records under their names.
    QList<QGraphicsWidget*> order;
    for (const TNamedControl& c : target.Controls) {
        QString shown = c.ShownText;
        if (QGraphicsWidget* w = live.take(c.Name)) {
            TControlRec now;
            TControlFactory::CaptureControl(w, now);
            if (now == c.Rec) {
                order.append(w);
                continue;
            }
            if (auto* box = qobject_cast<const TFMXTextBox*>(w))
                shown = box->Text(); // made again, it goes on showing what it showed
            remove(w);
        }
        if (QGraphicsWidget* made = FFactory.CreateNamedControl(c.Rec, c.Name)) {
            if (auto* box = qobject_cast<TFMXTextBox*>(made)) box->SetText(shown);
            order.append(made);
        }
    }
    for (QGraphicsWidget* w : std::as_const(live))
        remove(w);
    FControls.Reorder(order);
    FApplying = false;

    FCurrent = Capture();
    if (AfterApply)
        AfterApply();
    UpdateModified();
}

QString TDesignUndo::ControlLabel(const QGraphicsWidget* control)
{
    if (!control)
        return QString();
    const QString name = control->objectName();
    return CompTypeName(TControlFactory::KindOf(control)) +
           name.mid(int(sizeof(DesignControlPrefix)) - 1);
}

QString TDesignUndo::ControlsLabel(const QList<QGraphicsWidget*>& controls)
{
    if (controls.size() == 1)
        return ControlLabel(controls.first());
    return QStringLiteral("%1 controls").arg(controls.size());
}
