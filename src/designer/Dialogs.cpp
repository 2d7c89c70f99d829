/*
 * Shows the program's message boxes and its text prompt as window-modal dialogs that free
 * themselves. Each one returns at once after open(), and the caller's callback runs later from the
 * dialog's finished or accepted signal. Message text passes through DisplayText and is shown as
 * plain text.
 */
#include "designer/Dialogs.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Each LF CR pair becomes one LF, so "A\n\rB" shows as two lines with no stray carriage return.
QString DisplayText(const QString& text)
{
    QString t = text;
    t.replace(QLatin1String("\n\r"), QLatin1String("\n"));
    return t;
}

void MessageBoxDialogs::showMessage(const QString& text)
{
    auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Panelforge"),
                                DisplayText(text), QMessageBox::Ok, FParent);
    // Plain text ensures that angle brackets in a message are shown as written rather than read as
    // markup.
    box->setTextFormat(Qt::PlainText);
    // open() does not block, and WA_DeleteOnClose makes the box free itself once it is closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void MessageBoxDialogs::confirm(const QString& text, QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton,
                                std::function<void(QMessageBox::StandardButton)> onAnswer)
{
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Panelforge"),
                                DisplayText(text), buttons, FParent);
    box->setTextFormat(Qt::PlainText);
    box->setDefaultButton(defaultButton);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(box, &QMessageBox::finished, box, [box, onAnswer](int) {
        // A box closed without a button maps to QMessageBox::NoButton.
        const auto clicked = box->standardButton(box->clickedButton());
        if (onAnswer) onAnswer(clicked);
    });
    box->open();
}

void MessageBoxDialogs::askText(const QString& title, const QString& label, const QString& text,
                                std::function<QString(const QString&)> check,
                                std::function<void(const QString&)> onAccepted)
{
    auto* dialog = new QDialog(FParent);
    dialog->setObjectName(QStringLiteral("AskTextDialog"));
    dialog->setWindowTitle(title);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* column = new QVBoxLayout(dialog);
    auto* caption = new QLabel(label, dialog);
    caption->setTextFormat(Qt::PlainText);
    auto* edit = new QLineEdit(text, dialog);
    caption->setBuddy(edit);
    auto* problem = new QLabel(dialog);
    problem->setTextFormat(Qt::PlainText);
    problem->setStyleSheet(QStringLiteral("color: #b00020;"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    column->addWidget(caption);
    column->addWidget(edit);
    column->addWidget(problem);
    column->addWidget(buttons);
    // Runs the check on each edit, shows its complaint, and enables OK only when the complaint is
    // empty.
    const auto follow = [edit, problem, buttons, check] {
        const QString why = check ? check(edit->text()) : QString();
        problem->setText(why);
        problem->setVisible(!why.isEmpty());
        buttons->button(QDialogButtonBox::Ok)->setEnabled(why.isEmpty());
    };
    QObject::connect(edit, &QLineEdit::textChanged, dialog, follow);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog,
                     [dialog, edit, check, onAccepted] {
                         // The text is checked again on accept, so a text that fails the check
                         // never reaches onAccepted.
                         if (check && !check(edit->text()).isEmpty()) return;
                         // The text is read before accept(), which closes a dialog that is set to
                         // delete itself.
                         const QString accepted = edit->text();
                         dialog->accept();
                         if (onAccepted) onAccepted(accepted);
                     });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    // One run at the start puts OK in the right state for the initial text.
    follow();
    problem->hide(); // an empty field says nothing until the user types; OK just waits
    dialog->open();
    edit->setFocus();
}

void MessageBoxDialogs::showResult(const QString& title, const QString& text,
                                   const QString& actionText, std::function<void()> onAction)
{
    auto* box = new QMessageBox(QMessageBox::Information, title, DisplayText(text), QMessageBox::Ok,
                                FParent);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton* action =
        actionText.isEmpty() ? nullptr : box->addButton(actionText, QMessageBox::ActionRole);
    QObject::connect(box, &QMessageBox::finished, box, [box, action, onAction](int) {
        // onAction runs only when the extra button closed the box; OK, or a box with no extra
        // button, does nothing more.
        if (action && box->clickedButton() == action && onAction) onAction();
    });
    box->open();
}
