#pragma once
// Undo and redo of the open design. Every completed edit is one step that holds the design
// before and after it as the records Save and the window state already round-trip: the
// settings, the grid size and every control's record with its name. Undo and redo rebuild the
// controls whose records differ through the control factory, under their old names, in their
// old order, so a step cannot bring back anything Save would not write.
//
// Edits announce themselves with Commit(text) once they are complete (a drag on release, Edit
// Options on Done); Commit compares the design with the last step and pushes a step only when
// something changed. Consecutive commits of one merge id and key (nudges of one selection,
// the steps of one spin box) make one step.
//
// AppModified follows the history: it is true exactly when what Save stores differs from the
// state last saved or loaded (Restart, MarkSaved), or when no state of the history is saved
// (an import, an APP deleted from the library: ForgetClean).
//
// Use:
//   TDesignUndo undo(state, controls, factory);
//   undo.CaptureSettings = [&] { return window.CurrentSettings(); };
//   undo.ApplySettings = [&](const TDesignSettings& s, int grid) { ... };
//   ... an edit ...; undo.Commit(QStringLiteral("Move Button3"));
//   { TDesignUndo::THold hold(undo); load an APP; }   // a fresh history, clean if not modified

#include "core/AppState.h"
#include "core/DesignModel.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>

class QGraphicsWidget;
class QUndoStack;
class TControlFactory;
class TDesignControls;

struct TNamedControl
{
    QString Name;
    TControlRec Rec;
    // What a text box shows. Not part of the design (Save does not store it), so it makes no
    // step of its own; it is carried so that a text box made again shows its text again.
    QString ShownText;
    bool operator==(const TNamedControl& other) const
    {
        return Name == other.Name && Rec == other.Rec;
    }
};

struct TDesignSnapshot
{
    // The settings Save stores; the window's place and size are left at their defaults, as
    // they follow the window manager and the screen as much as the user.
    TDesignSettings Settings;
    int GridSize = NewAppGridSize;
    QList<TNamedControl> Controls;

    bool operator==(const TDesignSnapshot&) const = default;
    // Whether Save would store the same APP for both (names and grid size do not count).
    bool SameStoredDesign(const TDesignSnapshot& other) const;
};

class TDesignUndo : public QObject
{
    Q_OBJECT
public:
    // Merge ids: consecutive commits of one id and key make one step.
    enum TMerge { mNone = -1, mNudge = 1, mOrientation, mTarget, mInterval, mGrid };

    TDesignUndo(TAppState& state, TDesignControls& controls, TControlFactory& factory,
                QObject* parent = nullptr);
    ~TDesignUndo() override;

    // The design settings as the window holds them, and putting them back with the grid size.
    // Without them the settings stay those of a new APP.
    std::function<TDesignSettings()> CaptureSettings;
    std::function<void(const TDesignSettings& settings, int gridSize)> ApplySettings;
    // Called after undo or redo rebuilt the design: the selection and drawers follow it.
    std::function<void()> AfterApply;

    QUndoStack* Stack() const { return FStack; }
    TDesignSnapshot Capture() const;
    // The design as the last step left it.
    const TDesignSnapshot& Current() const { return FCurrent; }

    // Records what changed since the last step as one step named text; false when nothing
    // changed (or while commits are held).
    bool Commit(const QString& text, int mergeId = mNone, const QStringList& mergeKey = {});
    void Undo();
    void Redo();
    // A fresh history from the design as it is now; it is the saved state unless AppModified.
    void Restart();
    // Save wrote the design as it is now.
    void MarkSaved();
    // No state of the history is saved any more (the APP left the library, an import).
    void ForgetClean();
    // True while undo or redo rebuilds the design, or while a hold lasts.
    bool Busy() const { return FApplying || FHolds > 0; }

    // While it lives, the edits that make one step (a paste of several controls) do not make
    // steps of their own; the caller commits once at the end.
    class TBatch
    {
    public:
        explicit TBatch(TDesignUndo& undo) : FUndo(undo) { ++FUndo.FBatches; }
        ~TBatch() { --FUndo.FBatches; }
        TBatch(const TBatch&) = delete;
        TBatch& operator=(const TBatch&) = delete;

    private:
        TDesignUndo& FUndo;
    };
    bool Batching() const { return FBatches > 0; }

    // While it lives, edits are not recorded (a load fills the design field by field); when
    // it ends the history starts afresh from the result.
    class THold
    {
    public:
        explicit THold(TDesignUndo& undo) : FUndo(undo) { ++FUndo.FHolds; }
        ~THold()
        {
            if (--FUndo.FHolds == 0)
                FUndo.Restart();
        }
        THold(const THold&) = delete;
        THold& operator=(const THold&) = delete;

    private:
        TDesignUndo& FUndo;
    };

    // "Button3": the kind and number of a design control, as steps name it.
    static QString ControlLabel(const QGraphicsWidget* control);
    // One control's label, or "3 controls".
    static QString ControlsLabel(const QList<QGraphicsWidget*>& controls);

signals:
    // AppModified was computed afresh (after a step, undo, redo, a restart or a save).
    void modifiedChanged(bool modified);

private:
    friend class TDesignStep;
    void Apply(const TDesignSnapshot& target);
    void UpdateModified();

    TAppState& FState;
    TDesignControls& FControls;
    TControlFactory& FFactory;
    QUndoStack* FStack;
    TDesignSnapshot FCurrent;
    TDesignSnapshot FSaved;
    bool FSavedKnown = true;
    bool FApplying = false;
    int FHolds = 0;
    int FBatches = 0;
};
