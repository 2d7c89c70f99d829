/*
 * Runs a callback once, after a widget's first paint or after an optional time limit, whichever
 * comes first. A helper object parented to the widget watches its events; both the paint and the
 * timer lead to run(), and the helper then deletes itself.
 */
#include "app/AfterFirstPaint.h"

#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

class TAfterFirstPaint : public QObject
{
public:
    TAfterFirstPaint(QWidget* widget, std::function<void()> fn, int latestMs)
        : QObject(widget), FWidget(widget), FFn(std::move(fn))
    {
        widget->installEventFilter(this);
        if (latestMs >= 0) QTimer::singleShot(latestMs, this, [this] { run(); });
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The paint's pixels are flushed after the event: the work waits for the next turn.
        if (watched == FWidget && event->type() == QEvent::Paint) {
            FWidget->removeEventFilter(this);
            QTimer::singleShot(0, this, [this] { run(); });
        }
        return false;
    }

private:
    void run()
    {
        // Whichever of the paint and the timer arrives second finds the callback gone and does
        // nothing.
        if (!FFn) return;
        FWidget->removeEventFilter(this);
        const std::function<void()> fn = std::move(FFn);
        FFn = nullptr;
        deleteLater();
        fn();
    }
    QWidget* FWidget;
    std::function<void()> FFn;
};

} // namespace

void AfterFirstPaint(QWidget* widget, std::function<void()> fn, int latestMs)
{
    new TAfterFirstPaint(widget, std::move(fn), latestMs);
}
