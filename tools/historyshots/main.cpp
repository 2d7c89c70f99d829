// historyshots OUT.png: draws the History drawer over a day of the demo APP as the recorder
// keeps it (the counter every second, the gauge's wave, the Pump pressed now and then with
// its writes, the Lamp, and an hour and ten minutes without the unit), for the README.
// The day is generated here with the demo's rates; nothing is sent anywhere.

#include "app/HistoryChart.h"
#include "app/HistoryPage.h"
#include "core/DesignModel.h"
#include "history/HistoryStore.h"

#include <QApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <QTimeZone>
#include <cmath>
#include <cstdio>

namespace {

constexpr qint64 Hour = 3600 * 1000;

void FillDay(THistoryStore& store, qint64 end)
{
    const qint64 start = end - 24 * Hour;
    const qint64 lostFrom = start + 14 * Hour, lostTo = lostFrom + 70 * 60000;
    const QString app = QStringLiteral("Panelforge Demo"), unit = QStringLiteral("01-00001001");
    THistoryBatch b;
    const int sApp = b.seriesIndex({app, unit, QString(), 0, {}});
    const int sCounter = b.seriesIndex({app, unit, QStringLiteral("C1"), otTextBox, {}});
    const int sWave = b.seriesIndex({app, unit, QStringLiteral("W1"), otLinearGauge, {}});
    const int sPump = b.seriesIndex({app, unit, QStringLiteral("U2"), otButton, {}});
    const int sLamp = b.seriesIndex({app, unit, QStringLiteral("U3"), otToggleButton, {}});
    b.Events.push_back({sApp, start, hePlayStarted, 0, {}});
    b.Events.push_back({sApp, lostFrom, heLinkLost, 0, {}});
    b.Events.push_back({sApp, lostTo, heLinkRegained, 0, {}});
    int counter = 0;
    for (qint64 t = start; t < end; t += 1000) {
        if (t >= lostFrom && t < lostTo) continue;
        counter = (counter + 1) % 1000;
        b.Samples.push_back({sCounter, t, double(counter), {}, false});
        const double hours = double(t - start) / Hour;
        b.Samples.push_back({sWave, t, std::round(128 + 100 * std::sin(hours * 2.1) + 20 * std::sin(hours * 37)), {}, false});
    }
    // The Pump is pressed every two and a half hours and let go twenty minutes later; the
    // Lamp follows three quarters of an hour after. Unchanged values are written again each
    // minute, as the recorder's heartbeat does.
    qint32 msg = 100;
    auto pumpOn = [&](qint64 t) {
        const qint64 k = (t - start - 40 * 60000) % (150 * 60000);
        return t >= start + 40 * 60000 && k >= 0 && k < 20 * 60000 && !(t >= lostFrom - 10 * 60000 && t < lostTo);
    };
    auto lampOn = [&](qint64 t) { return t >= start + 85 * 60000 && ((t - start - 85 * 60000) / (150 * 60000)) % 2 == 0; };
    bool pump = false, lamp = false;
    qint64 pumpAt = 0, lampAt = 0;
    for (qint64 t = start; t < end; t += 1000) {
        if (t >= lostFrom && t < lostTo) continue;
        if (const bool on = pumpOn(t); on != pump || t - pumpAt >= 60000) {
            if (on != pump) {
                b.Events.push_back({sPump, t - 300, heWriteSent, ++msg, on ? QStringLiteral("1") : QStringLiteral("0")});
                b.Events.push_back({sPump, t, heWriteAnswered, msg, {}});
            }
            pump = on;
            pumpAt = t;
            b.Samples.push_back({sPump, t, on ? 1.0 : 0.0, {}, false});
        }
        if (const bool on = lampOn(t); on != lamp || t - lampAt >= 60000) {
            lamp = on;
            lampAt = t;
            b.Samples.push_back({sLamp, t, on ? 1.0 : 0.0, {}, false});
        }
    }
    // The write sent as the unit went silent was never answered.
    b.Events.push_back({sPump, lostFrom + 5 * 60000, heWriteSent, ++msg, QStringLiteral("1")});
    store.append(b);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("history.png");
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("PanelforgeHistory.sqlite"));
    const qint64 end = QDateTime(QDate(2026, 5, 4), QTime(18, 0), Qt::UTC).toMSecsSinceEpoch();
    {
        THistoryStore store;
        if (!store.openFile(file)) return 1;
        FillDay(store, end);
    }
    QWidget window;
    window.resize(760, 640);
    Drawer::setSlideMilliseconds(0);
    auto* page = new THistoryPage(&window);
    page->setClock([end] { return end; });
    page->setStoreOpener([file](THistoryStore& s) { return s.openFile(file, true); });
    page->setApp(QStringLiteral("Panelforge Demo"),
                 {{QStringLiteral("U2"), QStringLiteral("Pump")}, {QStringLiteral("U3"), QStringLiteral("Lamp")},
                  {QStringLiteral("C1"), QStringLiteral("Counter")}, {QStringLiteral("W1"), QStringLiteral("Gauge")}});
    window.show();
    page->open();
    page->reposition();
    page->setFollowLive(false);
    page->showRange(end - 24 * Hour, end);
    page->tickSeries({QStringLiteral("C1"), QStringLiteral("W1"), QStringLiteral("U2"), QStringLiteral("U3")});
    QApplication::processEvents();
    page->reload();
    page->chart()->setCursorTime(end - 5 * Hour - 17 * 60000);
    QApplication::processEvents();
    const bool ok = page->grab().save(out, "PNG");
    std::printf("%s %s\n", ok ? "wrote" : "could not write", qPrintable(out));
    return ok ? 0 : 1;
}
