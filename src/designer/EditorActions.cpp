/*
 * Builds the designer's named actions on the window and keeps their enabled state current. The
 * constructor creates each one through Make, which attaches it to the window with a window-wide
 * shortcut context, and then installs an application-wide event filter. Every ShortcutOverride
 * aimed at a widget in the same window runs Refresh. Refresh works out enabling from the focus
 * widget, the Designing, Editing and SelectionCount callbacks and the undo stack just before Qt
 * matches the key. Refresh can also be called directly, and the callbacks and Stack may be left
 * unset.
 */
#include "designer/EditorActions.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QUndoStack>
#include <QWidget>

TEditorActions::TEditorActions(QWidget* window) : QObject(window), FWindow(window)
{
    // Redo starts from the platform's bindings, and Ctrl+Shift+Z and Ctrl+Y are appended only when
    // absent, so no key is listed twice. For example, if the platform gives only Ctrl+Y, the list
    // ends as Ctrl+Y, Ctrl+Shift+Z.
    QList<QKeySequence> redo = QKeySequence::keyBindings(QKeySequence::Redo);
    for (const QKeySequence& k : {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)})
        if (!redo.contains(k))
            redo.append(k);
    Undo = Make(QStringLiteral("Undo"), QKeySequence::keyBindings(QKeySequence::Undo), QStringLiteral("UndoAction"));
    Redo = Make(QStringLiteral("Redo"), redo, QStringLiteral("RedoAction"));
    Cut = Make(QStringLiteral("Cut"), QKeySequence::keyBindings(QKeySequence::Cut), QStringLiteral("CutAction"));
    Copy = Make(QStringLiteral("Copy"), QKeySequence::keyBindings(QKeySequence::Copy), QStringLiteral("CopyAction"));
    Paste = Make(QStringLiteral("Paste"), QKeySequence::keyBindings(QKeySequence::Paste), QStringLiteral("PasteAction"));
    Duplicate = Make(QStringLiteral("Duplicate"), {QKeySequence(Qt::CTRL | Qt::Key_D)}, QStringLiteral("DuplicateAction"));
    Delete = Make(QStringLiteral("Delete"), {QKeySequence(Qt::Key_Delete), QKeySequence(Qt::Key_Backspace)},
                  QStringLiteral("DeleteAction"));
    SelectAll = Make(QStringLiteral("Select All"), QKeySequence::keyBindings(QKeySequence::SelectAll),
                     QStringLiteral("SelectAllAction"));
    Escape = Make(QStringLiteral("Clear Selection"), {QKeySequence(Qt::Key_Escape)}, QStringLiteral("EscapeAction"));
    // An empty key list: no key press triggers this action, only a direct trigger does.
    EditOptions = Make(QStringLiteral("Edit Options..."), {}, QStringLiteral("EditOptionsAction"));
    // Shift with a bracket gives a brace on many layouts; either spelling of the key works.
    BringToFront = Make(QStringLiteral("Bring to Front"),
                        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight),
                         QKeySequence(Qt::CTRL | Qt::Key_BraceRight),
                         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BraceRight)},
                        QStringLiteral("BringToFrontAction"));
    BringForward =
        Make(QStringLiteral("Bring Forward"), {QKeySequence(Qt::CTRL | Qt::Key_BracketRight)},
             QStringLiteral("BringForwardAction"));
    SendBackward =
        Make(QStringLiteral("Send Backward"), {QKeySequence(Qt::CTRL | Qt::Key_BracketLeft)},
             QStringLiteral("SendBackwardAction"));
    SendToBack = Make(QStringLiteral("Send to Back"),
                      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft),
                       QKeySequence(Qt::CTRL | Qt::Key_BraceLeft),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BraceLeft)},
                      QStringLiteral("SendToBackAction"));
    const Qt::Key arrows[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Up, Qt::Key_Down};
    const char* names[] = {"Left", "Right", "Up", "Down"};
    // Plain arrows are made first and Shift arrows second, so Nudges holds Left, Right, Up, Down
    // at 0–3 and their fine versions at 4–7. Each pair shares a text such as "Nudge Left" but has
    // distinct object names, "NudgeLeftAction" and "NudgeLeftFineAction".
    for (int fine = 0; fine < 2; ++fine)
        for (int i = 0; i < 4; ++i)
            Nudges.append(Make(QStringLiteral("Nudge %1").arg(QLatin1String(names[i])),
                               {QKeySequence(fine ? (Qt::SHIFT | arrows[i]) : QKeyCombination(arrows[i]))},
                               QStringLiteral("Nudge%1%2Action").arg(QLatin1String(names[i]), fine ? QStringLiteral("Fine") : QString())));
    Save = Make(QStringLiteral("Save"), QKeySequence::keyBindings(QKeySequence::Save), QStringLiteral("SaveAction"));
    New = Make(QStringLiteral("New"), QKeySequence::keyBindings(QKeySequence::New), QStringLiteral("NewAction"));
    Open = Make(QStringLiteral("Open"), QKeySequence::keyBindings(QKeySequence::Open), QStringLiteral("OpenAction"));
    Export = Make(QStringLiteral("Export"), {QKeySequence(Qt::CTRL | Qt::Key_E)}, QStringLiteral("ExportAction"));
    Test = Make(QStringLiteral("Test"), {QKeySequence(Qt::Key_F5)}, QStringLiteral("TestAction"));
    // Before a key is matched against the shortcuts, Qt offers it to the focus widget as a
    // ShortcutOverride: the moment to work out what is enabled.
    qApp->installEventFilter(this);
    // The callbacks are still empty and Stack is null here. Unless a text field has the focus, the
    // window, paste and select-all keys start enabled, while undo, redo and the selection keys
    // start disabled.
    Refresh();
}

TEditorActions::~TEditorActions()
{
    // Removing the filter keeps the application from delivering events to this object once it is
    // destroyed.
    qApp->removeEventFilter(this);
}

QAction* TEditorActions::Make(const QString& text, const QList<QKeySequence>& keys, const QString& name)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    a->setShortcuts(keys);
    // The keys fire wherever the focus lies inside FWindow's window, which matches the window test
    // in eventFilter.
    a->setShortcutContext(Qt::WindowShortcut);
    // A shortcut only receives keys once its action belongs to a widget, so adding it to the
    // window is what makes it live.
    FWindow->addAction(a);
    return a;
}

QString TEditorActions::KeyText(const QAction* action)
{
    // Only the primary key is shown: Redo's extra keys never appear, and EditOptions yields an
    // empty string.
    return action->shortcut().toString(QKeySequence::NativeText);
}

bool TEditorActions::TextFieldFocused()
{
    QWidget* w = QApplication::focusWidget();
    if (!w)
        return false;
    // A read-only line edit or a non-editable selector leaves the keys to the actions; spin boxes
    // and text edits count as typing even when read-only.
    if (auto* line = qobject_cast<QLineEdit*>(w))
        return !line->isReadOnly();
    if (auto* combo = qobject_cast<QComboBox*>(w))
        return combo->isEditable();
    return qobject_cast<QAbstractSpinBox*>(w) || qobject_cast<QTextEdit*>(w) ||
           qobject_cast<QPlainTextEdit*>(w);
}

void TEditorActions::Refresh()
{
    // Each level needs the one before it: a focused text field turns everything off, designing
    // also needs Designing(), and editing also needs Editing(). An unset callback counts as true.
    const bool typing = TextFieldFocused();
    const bool designing = !typing && (!Designing || Designing());
    const bool editing = designing && (!Editing || Editing());
    const int selected = SelectionCount ? SelectionCount() : 0;
    Undo->setEnabled(editing && Stack && Stack->canUndo());
    Redo->setEnabled(editing && Stack && Stack->canRedo());
    // The texts follow the stack alone, even while the action is disabled; a top command named
    // "Move" gives "Undo Move".
    Undo->setText(Stack && Stack->canUndo() ? QStringLiteral("Undo ") + Stack->undoText() : QStringLiteral("Undo"));
    Redo->setText(Stack && Stack->canRedo() ? QStringLiteral("Redo ") + Stack->redoText() : QStringLiteral("Redo"));
    // These act on the selection and need at least one control; an unset SelectionCount counts as
    // zero and leaves them disabled.
    for (QAction* a : {Cut, Copy, Duplicate, Delete, EditOptions, BringToFront, BringForward,
                       SendBackward, SendToBack})
        a->setEnabled(editing && selected > 0);
    Paste->setEnabled(editing); // reading the clipboard on every key would cost too much
    for (QAction* a : Nudges)
        a->setEnabled(editing && selected > 0);
    SelectAll->setEnabled(editing);
    Escape->setEnabled(editing);
    for (QAction* a : {Save, New, Open, Export})
        a->setEnabled(editing);
    // Test needs only designing, so it stays on while Editing() is false and the editing keys are
    // off.
    Test->setEnabled(designing);
}

bool TEditorActions::eventFilter(QObject* watched, QEvent* event)
{
    // The filter only watches and always returns false, so every event still reaches its target.
    if (event->type() == QEvent::ShortcutOverride) {
        auto* w = qobject_cast<QWidget*>(watched);
        // Comparing top-level windows limits Refresh to keys pressed within FWindow's window.
        if (w && w->window() == FWindow->window())
            Refresh();
    }
    return false;
}
