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

private:
    QWidget* FParent;
};
