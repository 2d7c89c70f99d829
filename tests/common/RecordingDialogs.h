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

    struct Asked
    {
        QString title;
        QString label;
        QString text;
        std::function<QString(const QString&)> check;
        std::function<void(const QString&)> onAccepted;
        QStringList refusals; // what the dialog said of texts it did not take
    };
    void askText(const QString& title, const QString& label, const QString& text,
                 std::function<QString(const QString&)> check,
                 std::function<void(const QString&)> onAccepted) override
    {
        asked.append({title, label, text, std::move(check), std::move(onAccepted), {}});
    }
    // Types text into the oldest open text dialog and presses OK. A text its check refuses
    // leaves the dialog open with the refusal noted (false); else it closes and answers.
    bool answerText(const QString& text)
    {
        if (asked.isEmpty()) return false;
        const QString why = asked.first().check ? asked.first().check(text) : QString();
        if (!why.isEmpty()) {
            asked.first().refusals << why;
            return false;
        }
        Asked a = asked.takeFirst();
        if (a.onAccepted) a.onAccepted(text);
        return true;
    }
    // Cancels the oldest open text dialog.
    bool cancelText()
    {
        if (asked.isEmpty()) return false;
        asked.removeFirst();
        return true;
    }

    struct Result
    {
        QString title;
        QString text;
        QString actionText;
        std::function<void()> onAction;
    };
    // Recorded with its text among the messages too: it is a message with more to it.
    void showResult(const QString& title, const QString& text, const QString& actionText,
                    std::function<void()> onAction) override
    {
        results.append({title, text, actionText, std::move(onAction)});
        messages << text;
    }

    // Forgets everything shown and asked so far.
    void clear()
    {
        messages.clear();
        pending.clear();
        asked.clear();
        results.clear();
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
    QList<Asked> asked;
    QList<Result> results;
};
