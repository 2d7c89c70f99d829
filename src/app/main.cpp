#include "app/Application.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <ctime>

namespace {
// bench/startup times the start to the first painted frame: with PANELFORGE_BENCH_FIRST_FRAME
// set, the monotonic time after the desktop view's first paint has reached the screen is
// printed as "first-frame <seconds>".
class TFirstFrameProbe : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && watched->parent()
            && watched->parent()->objectName() == QLatin1String("DesktopView")) {
            qApp->removeEventFilter(this);
            // Runs after the paint and the flush of the window that follows it.
            QTimer::singleShot(0, this, [] {
                timespec t{};
                clock_gettime(CLOCK_MONOTONIC, &t);
                std::printf("first-frame %.6f\n", double(t.tv_sec) + double(t.tv_nsec) / 1e9);
                std::fflush(stdout);
            });
        }
        return false;
    }
};

void InstallFirstFrameProbe()
{
    if (qEnvironmentVariableIsSet("PANELFORGE_BENCH_FIRST_FRAME"))
        qApp->installEventFilter(new TFirstFrameProbe(qApp));
}
} // namespace

Q_COREAPP_STARTUP_FUNCTION(InstallFirstFrameProbe)

int main(int argc, char** argv) { return RunPanelforge(argc, argv); }
