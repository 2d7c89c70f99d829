#pragma once
// The History drawer (Ctrl+H, every mode): tick the APP's recorded controls (by caption and
// variable), pick a range (last 5 min, 1 h, 24 h, 7 d, or from/to), pan and zoom the chart,
// follow live, export the visible range as CSV or PNG. It reads through a store of its own
// (a read-only connection on this thread); the writer's notices (paused, buffering, a
// damaged file set aside) show in the line under the header.

#include "designer/Drawer.h"
#include "history/HistoryFrame.h"

#include <QTimer>
#include <functional>
#include <memory>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QListWidget;
class THistoryChart;

class THistoryPage : public Drawer
{
    Q_OBJECT
public:
    // A recorded variable's caption as the design shows it.
    struct TCaption
    {
        QString Var;
        QString Caption;
    };
    using TStoreOpener = std::function<bool(THistoryStore&)>;

    explicit THistoryPage(QWidget* parent);
    ~THistoryPage() override;

    // How to reach the history (the local file or the site database).
    void setStoreOpener(TStoreOpener opener);
    // The APP whose series are listed, with its controls' captions.
    void setApp(const QString& appName, const QList<TCaption>& captions);
    void setNotice(const QString& text);
    QString notice() const;

    // Ranges: the last `ms` up to now (following live), or a fixed one.
    void showLast(qint64 ms);
    void showRange(qint64 t0, qint64 t1);
    void setFollowLive(bool on);
    bool followLive() const;
    // Lists the APP's series again and ticks the first few when none is ticked.
    void refreshSeries();
    void tickSeries(const QStringList& vars);
    // Loads and paints the current range now.
    void reload();

    bool exportCsv(const QString& file, QString* error = nullptr);
    bool exportPng(const QString& file);
    THistoryChart* chart() const { return FChart; }
    // Wall clock; tests and pictures give their own.
    void setClock(std::function<qint64()> clock) { FClock = std::move(clock); }

private:
    bool ensureStore();
    std::vector<THistoryChoice> chosen() const;
    QList<qint64> appSeries() const;
    qint64 now() const;

    TStoreOpener FOpener;
    std::unique_ptr<THistoryStore> FStore;
    QString FApp;
    QList<TCaption> FCaptions;
    QList<THistoryStore::TSeriesInfo> FSeries;
    qint64 FT0 = 0;
    qint64 FT1 = 1;
    qint64 FLiveSpan = 3600 * 1000;
    std::function<qint64()> FClock;
    QLabel* FNotice = nullptr;
    QListWidget* FList = nullptr;
    THistoryChart* FChart = nullptr;
    QCheckBox* FFollow = nullptr;
    QDateTimeEdit* FFrom = nullptr;
    QDateTimeEdit* FTo = nullptr;
    QTimer FLiveTimer;
    QTimer FReloadSoon;
};
