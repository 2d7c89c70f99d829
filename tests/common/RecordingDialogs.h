#pragma once
// A dialogs seam for tests: records every message and confirmation, and answers
// confirmations later, when the test says so (they are asynchronous in the program too).

#include "designer/Dialogs.h"

#include <QStringList>

class RecordingDialogs : public IDialogs
{
public:
    struct Pending
    {
        QString text;
        QMessageBox::StandardButtons buttons;
        QMessageBox::StandardButton defaultButton;
        std::function<void(QMessageBox::StandardButton)> onAnswer;
    };

    void showMessage(const QString& text) override { messages << text; }
    void confirm(const QString& text, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton defaultButton,
                 std::function<void(QMessageBox::StandardButton)> onAnswer) override
    {
        pending.append({text, buttons, defaultButton, std::move(onAnswer)});
    }

    // Answers the oldest open confirmation; false when none is open.
    bool answer(QMessageBox::StandardButton button)
    {
        if (pending.isEmpty()) return false;
        Pending p = pending.takeFirst();
        if (p.onAnswer) p.onAnswer(button);
        return true;
    }

    QStringList messages;
    QList<Pending> pending;
};
