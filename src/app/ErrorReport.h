#pragma once
// The general error report: an error that no handler caught abandons that handler, its text is
// shown in a message box, and the program goes on in whatever state the handler reached.

#include <QApplication>
#include <functional>

class IDialogs;

class PanelforgeApplication : public QApplication
{
public:
    PanelforgeApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Where the report goes; null shows it on standard error only.
    static void setReportDialogs(IDialogs* dialogs);
};

// Runs a handler body and reports what it throws instead of letting it cross the event loop.
void RunGuarded(const std::function<void()>& body);
void ReportError(const QString& text);
