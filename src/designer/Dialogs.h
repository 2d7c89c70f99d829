#pragma once
// The one seam through which the program talks to the user in message boxes. The real
// implementation uses QMessageBox (confirmations asynchronous via open()); tests install a
// recording implementation that reads the text and answers.

#include <QMessageBox>
#include <QString>
#include <functional>

class IDialogs
{
public:
    virtual ~IDialogs() = default;
    // An information box with one OK button.
    virtual void showMessage(const QString& text) = 0;
    // An asynchronous confirmation. onAnswer runs later with the button that closed it
    // (QMessageBox::NoButton when the box was closed without a button).
    virtual void confirm(const QString& text, QMessageBox::StandardButtons buttons,
                         QMessageBox::StandardButton defaultButton,
                         std::function<void(QMessageBox::StandardButton)> onAnswer) = 0;
    // Asks for a line of text (a name) in a small dialog, asynchronously. check says what is
    // wrong with a text, empty when it will do; the dialog takes only a text that passes.
    // onAccepted runs later with that text; nothing runs when the dialog is cancelled (as with
    // this default, which asks nothing).
    virtual void askText(const QString& title, const QString& label, const QString& text,
                         std::function<QString(const QString&)> check,
                         std::function<void(const QString&)> onAccepted)
    {
        Q_UNUSED(title)
        Q_UNUSED(label)
        Q_UNUSED(text)
        Q_UNUSED(check)
        Q_UNUSED(onAccepted)
    }
    // A result under a title of its own with, besides OK, one button that does something more
    // (opens the folder a file went to): onAction runs when it is chosen. By default the text
    // alone, as showMessage shows it.
    virtual void showResult(const QString& title, const QString& text, const QString& actionText,
                            std::function<void()> onAction)
    {
        Q_UNUSED(title)
        Q_UNUSED(actionText)
        Q_UNUSED(onAction)
        showMessage(text);
    }
};

// Message texts separate lines with the pair LF CR; shown as plain line breaks.
QString DisplayText(const QString& text);

class MessageBoxDialogs : public IDialogs
{
public:
    explicit MessageBoxDialogs(QWidget* parent) : FParent(parent) {}
    void showMessage(const QString& text) override;
    void confirm(const QString& text, QMessageBox::StandardButtons buttons,
                 QMessageBox::StandardButton defaultButton,
                 std::function<void(QMessageBox::StandardButton)> onAnswer) override;
    void askText(const QString& title, const QString& label, const QString& text,
                 std::function<QString(const QString&)> check,
                 std::function<void(const QString&)> onAccepted) override;
    void showResult(const QString& title, const QString& text, const QString& actionText,
                    std::function<void()> onAction) override;

private:
    QWidget* FParent;
};
