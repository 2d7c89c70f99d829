// Start to first painted frame of the program playing a stand-alone APP of many controls,
// against a bare Qt window holding a graphics view, started alternately in the same run on
// an Xvfb display of its own (run inside scripts/isolated-lan; see README.md).
//
//   bench_startup [runs=9] [controls=100] [share]   (share: sharing with browsers left on)
//   bench_startup --bare          (the bare window itself, started by the benchmark)
//   bench_startup --bare-text     (the same with a line of text above the view: what showing
//                                  any text adds, font configuration and the first font loaded)

#include "WindowRig.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {

// The least a graphics-view program does: a window, a view and one item; the same probe.
int BareWindow(int argc, char** argv, bool withText)
{
    QApplication app(argc, argv);
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    column->setContentsMargins(0, 0, 0, 0);
    if (withText)
        column->addWidget(new QLabel(QStringLiteral("A bare window with a line of text"), &window));
    QGraphicsScene scene(0, 0, 436, 510);
    scene.addRect(0, 0, 436, 510, Qt::NoPen, QColor(0xF0, 0xF0, 0xFF));
    auto* view = new QGraphicsView(&scene, &window);
    view->setObjectName(QStringLiteral("DesktopView"));
    column->addWidget(view);
    window.resize(436, 560);
    bool first = true;
    struct Probe : QObject
    {
        bool* first;
        bool eventFilter(QObject* watched, QEvent* event) override
        {
            if (*first && event->type() == QEvent::Paint && watched->parent()
                && watched->parent()->objectName() == QLatin1String("DesktopView")) {
                *first = false;
                QTimer::singleShot(0, [] {
                    std::printf("first-frame %.6f\n", bench::MonotonicSeconds());
                    std::fflush(stdout);
                });
            }
            return false;
        }
    } probe;
    probe.first = &first;
    app.installEventFilter(&probe);
    window.show();
    return app.exec();
}

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Milliseconds from starting the process to its first-frame line.
double StartOnce(const QString& program, const QStringList& args, const QProcessEnvironment& env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setStandardErrorFile(QProcess::nullDevice());
    const double t0 = bench::MonotonicSeconds();
    p.start(program, args);
    const double t1 = bench::ReadFirstFrame(p);
    bench::Stop(p);
    // The next start begins on a quiet machine. Without the pause, what follows an ended
    // program (the display server releasing what it held, the kernel its memory) overlapped
    // the next start: the bare window measured 38 ms so, 27 ms with the pause.
    QThread::msleep(150);
    return t1 > 0 ? (t1 - t0) * 1000 : -1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && (QByteArray(argv[1]) == "--bare" || QByteArray(argv[1]) == "--bare-text"))
        return BareWindow(argc, argv, QByteArray(argv[1]) == "--bare-text");
    QCoreApplication app(argc, argv);
    bench::RequireIsolatedLan("bench_startup");
    const QStringList args = app.arguments().mid(1);
    const int runs = args.value(0, QStringLiteral("9")).toInt();
    const int controls = args.value(1, QStringLiteral("100")).toInt();
    // "share": the program starts with sharing with browsers left on, as a user may leave it.
    const bool share = args.value(2) == QLatin1String("share");

    bench::Home home;
    const QString appName = QStringLiteral("Start%1").arg(controls);
    home.saveApp(appName, controls, QStringLiteral("05-00000007"));
    if (share) {
        QSettings settings(home.config() + QStringLiteral("/Kestrune/Panelforge.conf"), QSettings::IniFormat);
        settings.setValue(QStringLiteral("Web/Share"), true);
        settings.setValue(QStringLiteral("Web/Bind"), QStringLiteral("127.0.0.1"));
        settings.setValue(QStringLiteral("Web/Port"), 18080);
    }
    bench::Display display;
    const QProcessEnvironment env = bench::WindowEnvironment(home, display, true);
    const QString program = bench::BuildDir() + QStringLiteral("/src/app/panelforge");

    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> bare, full, ratio, text, textRatio;
    StartOnce(self, {QStringLiteral("--bare")}, env); // warm the caches
    StartOnce(self, {QStringLiteral("--bare-text")}, env);
    StartOnce(program, {appName}, env);
    for (int r = 0; r < runs; ++r) {
        bare.push_back(StartOnce(self, {QStringLiteral("--bare")}, env));
        full.push_back(StartOnce(program, {appName}, env));
        text.push_back(StartOnce(self, {QStringLiteral("--bare-text")}, env));
        ratio.push_back(full.back() / bare.back());
        textRatio.push_back(full.back() / text.back());
        std::printf("run %d: bare window %.1f ms, panelforge %s (%d controls) %.1f ms, ratio %.2f; "
                    "bare window with text %.1f ms (program / it %.2f)\n",
                    r + 1, bare.back(), qPrintable(appName), controls, full.back(), ratio.back(), text.back(),
                    textRatio.back());
    }
    std::printf("median of %d: bare window %.1f ms, panelforge %.1f ms, ratio %.2f (goal <= 1.3); "
                "bare window with text %.1f ms (program / it %.2f); load %s\n",
                runs, Median(bare), Median(full), Median(ratio), Median(text), Median(textRatio),
                qPrintable(bench::LoadAverage()));
    return 0;
}
