/*
 * Shows a plain-text label centred at the foot of its parent window and hides it again when a
 * single-shot timer runs out. The note filters its window's events, so a resize while it shows
 * centres it again. ShowStatusNote reuses the window's direct child named "StatusNote" or makes
 * one, so each call replaces the text and restarts the timer.
 */
#include "app/StatusNote.h"

#include <QEvent>

TStatusNote::TStatusNote(QWidget* window) : QLabel(window)
{
    setObjectName(QStringLiteral("StatusNote"));
    setTextFormat(Qt::PlainText);
    setAttribute(Qt::WA_TransparentForMouseEvents); // never in the way of the desktop
    setStyleSheet(
        QStringLiteral("#StatusNote { background: #2f3640; color: white; padding: 4px 10px;"
                       " border-radius: 3px; }"));
    hide();
    FTimer.setSingleShot(true);
    connect(&FTimer, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
}

void TStatusNote::Show(const QString& text)
{
    setText(text);
    adjustSize();
    Place();
    show();
    raise();
    FTimer.start(ShowMilliseconds);
}

void TStatusNote::Dismiss()
{
    FTimer.stop();
    hide();
}

void TStatusNote::Place()
{
    const QWidget* window = parentWidget();
    if (!window) return;
    // Capped at the window's width less 16, leaving 8 pixels each side: a 300-wide window and a
    // 400-wide hint give width 284 at x 8.
    const int width = qMin(sizeHint().width(), window->width() - 16);
    resize(width, sizeHint().height());
    move((window->width() - width) / 2, window->height() - height() - 8);
}

bool TStatusNote::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) Place();
    return false;
}

TStatusNote* ShowStatusNote(QWidget& window, const QString& text)
{
    auto* note =
        window.findChild<TStatusNote*>(QStringLiteral("StatusNote"), Qt::FindDirectChildrenOnly);
    if (!note) note = new TStatusNote(&window);
    note->Show(text);
    return note;
}

void HideStatusNote(QWidget& window)
{
    if (auto* note = window.findChild<TStatusNote*>(QStringLiteral("StatusNote"), Qt::FindDirectChildrenOnly))
        note->Dismiss();
}
