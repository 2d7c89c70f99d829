/*
 * Routes errors nobody caught to one report: RunGuarded wraps a single handler body and the notify
 * override wraps every event dispatch. Both catch any exception, log its text as a warning and,
 * once setReportDialogs has stored a dialogs object, pass the text to its showMessage.
 */
#include "app/ErrorReport.h"

#include "designer/Dialogs.h"

#include <QDebug>
#include <exception>

static IDialogs* g_reportDialogs = nullptr;

PanelforgeApplication::PanelforgeApplication(int& argc, char** argv) : QApplication(argc, argv) {}

void PanelforgeApplication::setReportDialogs(IDialogs* dialogs) { g_reportDialogs = dialogs; }

void ReportError(const QString& text)
{
    qWarning().noquote() << "Panelforge error:" << text;
    if (g_reportDialogs) g_reportDialogs->showMessage(text);
}

void RunGuarded(const std::function<void()>& body)
{
    try {
        body();
    } catch (const std::exception& e) {
        ReportError(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportError(QStringLiteral("Unknown error"));
    }
}

bool PanelforgeApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ReportError(QString::fromUtf8(e.what()));
    } catch (...) {
        ReportError(QStringLiteral("Unknown error"));
    }
    // Reached only after a throw: the event counts as unhandled and the event loop goes on with
    // the next one.
    return false;
}
