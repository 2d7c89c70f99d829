#pragma once
// A transient status line at the foot of a window: one line of text that says what just
// happened (an APP saved) and goes by itself after a few seconds, with nothing to click. A
// window has at most one; a new note replaces the one showing.

#include <QLabel>
#include <QTimer>

class TStatusNote : public QLabel
{
    Q_OBJECT
public:
    static constexpr int ShowMilliseconds = 4000;

    explicit TStatusNote(QWidget* window);
    // Shows the text at the window's foot from now for ShowMilliseconds.
    void Show(const QString& text);
    // Hides it now.
    void Dismiss();
    // Counts down to hiding while the note shows.
    const QTimer& Timer() const { return FTimer; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Place();
    QTimer FTimer;
};

// The window's note (made on first use), showing text.
TStatusNote* ShowStatusNote(QWidget& window, const QString& text);
// Hides the window's note, if it shows.
void HideStatusNote(QWidget& window);
