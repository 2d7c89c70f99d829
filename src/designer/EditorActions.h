#pragma once
// The designer's keys and its context menu as actions of the main window: undo and redo, the
// clipboard, delete, select all, Escape, stacking, the arrow-key nudges, align and distribute,
// and the window's own keys (save, new, open, export, test). The actions only say what was asked;
// the designer and the main window connect them to the work.
//
// Keys do nothing while a text field has the focus (the field keeps its own keys) and outside
// design mode; the editing keys also rest while the design is being tested. Enabled() is
// worked out afresh whenever a key could trigger one of them.

#include <QList>
#include <QObject>
#include <functional>

class QAction;
class QMenu;
class QUndoStack;
class QWidget;

class TEditorActions : public QObject
{
    Q_OBJECT
public:
    // window: the widget whose keys these are (its children's too).
    explicit TEditorActions(QWidget* window);
    ~TEditorActions() override;

    // Design mode (not stand-alone): the window's keys work.
    std::function<bool()> Designing;
    // Designing and not testing: the editing keys work.
    std::function<bool()> Editing;
    // Whether there is a selection, and how many controls are in it.
    std::function<int()> SelectionCount;
    QUndoStack* Stack = nullptr;

    QAction* Undo;
    QAction* Redo;
    QAction* Cut;
    QAction* Copy;
    QAction* Paste;
    QAction* Duplicate;
    QAction* Delete;
    QAction* SelectAll;
    QAction* Escape;
    QAction* EditOptions;
    // Stacking: to the top, one up, one down, to the bottom.
    QAction* BringToFront;
    QAction* BringForward;
    QAction* SendBackward;
    QAction* SendToBack;
    // Left, right, up, down by a grid step, then the same by one pixel (Shift).
    QList<QAction*> Nudges;
    QAction* Save;
    QAction* New;
    QAction* Open;
    QAction* Export;
    QAction* Test;

    // A text input has the keyboard: line edits, number boxes, editable selectors.
    static bool TextFieldFocused();
    // Enables each action by the rules above (and the menu entries by what they act on).
    void Refresh();
    // The shortcut as the menus write it, e.g. "Ctrl+Z".
    static QString KeyText(const QAction* action);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* Make(const QString& text, const QList<QKeySequence>& keys, const QString& name);
    QWidget* FWindow;
};
