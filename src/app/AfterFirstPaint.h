#pragma once
// Work the first frame does not show, run once the window's first frame is out.

#include <QObject>

#include <functional>

class QWidget;

// Runs `fn` once, after the first paint of `widget` has reached the screen, or after
// `latestMs` (when not negative) if the widget has not been painted by then: a window that
// starts minimized or hidden is not painted, and work such as serving must not wait for it.
void AfterFirstPaint(QWidget* widget, std::function<void()> fn, int latestMs = -1);
