/*
 * Builds the History drawer, where range buttons, a Follow live box, from/to editors, the chart, a
 * checkable series list and export buttons all act on one time window FT0..FT1. A change of range
 * or of ticks only restarts the zero-interval single-shot FReloadSoon, so several changes in one
 * event-loop pass cost a single reload, which reads the store and hands the chart a frame. While
 * following live, a one-second timer slides the window of length FLiveSpan up to now, but only
 * while the drawer is open. The store is opened through the opener whenever it is needed and not
 * open; without one the chart gets an empty frame and CSV export reports an error.
 */
#include "app/HistoryPage.h"

#include "app/HistoryChart.h"
#include "history/HistoryCsv.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDateTimeEdit>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>
#include <QVBoxLayout>

namespace {
constexpr int PageWidth = 720;
// Base role of the series items: SeriesRole holds the series id, +1 the label, +2 the kind and +3
// the variable; refreshSeries writes them, and chosen and tickSeries read them.
constexpr int SeriesRole = Qt::UserRole + 1;
} // namespace

THistoryPage::THistoryPage(QWidget* parent) : Drawer(QStringLiteral("History"), PageWidth, RightSide, parent)
{
    setObjectName(QStringLiteral("HistoryPage"));
    FNotice = new QLabel(this);
    FNotice->setObjectName(QStringLiteral("HistoryNotice"));
    FNotice->setWordWrap(true);
    FNotice->setStyleSheet(QStringLiteral("color: #8a4b00;"));
    FNotice->hide();
    body()->addWidget(FNotice);

    auto* ranges = new QHBoxLayout;
    // Each button shows a fixed span back from now, for example 5 * 60000 = 300000 ms for "5 min"
    // and 86400000 ms for one day.
    for (const auto& [text, ms] : {std::pair{"5 min", 5 * 60000LL}, std::pair{"1 h", 3600000LL},
                                   std::pair{"24 h", 86400000LL}, std::pair{"7 d", 7 * 86400000LL}}) {
        auto* b = new QPushButton(QLatin1String(text), this);
        // The object name is the label without spaces, so "5 min" gives HistoryLast5min.
        b->setObjectName(QStringLiteral("HistoryLast") + QString(QLatin1String(text)).remove(QLatin1Char(' ')));
        b->setToolTip(QStringLiteral("The last %1, following live").arg(QLatin1String(text)));
        // The init-capture copies the span, so each button keeps its own value after the loop.
        connect(b, &QPushButton::clicked, this, [this, ms = ms] { showLast(ms); });
        ranges->addWidget(b);
    }
    FFollow = new QCheckBox(QStringLiteral("Follow live"), this);
    FFollow->setObjectName(QStringLiteral("HistoryFollow"));
    // setFollowLive sets the box only when it differs, so this connection does not loop.
    connect(FFollow, &QCheckBox::toggled, this, &THistoryPage::setFollowLive);
    ranges->addWidget(FFollow);
    ranges->addStretch();
    body()->addLayout(ranges);

    auto* fromTo = new QHBoxLayout;
    FFrom = new QDateTimeEdit(this);
    FTo = new QDateTimeEdit(this);
    for (QDateTimeEdit* e : {FFrom, FTo}) {
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        e->setCalendarPopup(true);
    }
    auto* show = new QPushButton(QStringLiteral("Show"), this);
    show->setObjectName(QStringLiteral("HistoryShowRange"));
    // The editors' values are taken as they stand; showRange ignores an empty or reversed range.
    connect(show, &QPushButton::clicked, this, [this] {
        showRange(FFrom->dateTime().toMSecsSinceEpoch(), FTo->dateTime().toMSecsSinceEpoch());
    });
    fromTo->addWidget(new QLabel(QStringLiteral("From"), this));
    fromTo->addWidget(FFrom);
    fromTo->addWidget(new QLabel(QStringLiteral("to"), this));
    fromTo->addWidget(FTo);
    fromTo->addWidget(show);
    fromTo->addStretch();
    body()->addLayout(fromTo);

    FChart = new THistoryChart(this);
    FChart->setObjectName(QStringLiteral("HistoryChart"));
    FChart->setMinimumHeight(320);
    // A pan or zoom by the user stops live following, so the timer does not snap the view back to
    // now.
    connect(FChart, &THistoryChart::userMovedRange, this, [this] { setFollowLive(false); });
    connect(FChart, &THistoryChart::rangeChanged, this, [this](qint64 a, qint64 b) { showRange(a, b); });
    body()->addWidget(FChart, 1);

    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("HistorySeries"));
    FList->setMaximumHeight(150);
    // Ticking or unticking a series reloads on the next event-loop pass; refreshSeries and
    // tickSeries block this signal while they change items.
    connect(FList, &QListWidget::itemChanged, this, [this] { FReloadSoon.start(); });
    body()->addWidget(FList);

    auto* exports = new QHBoxLayout;
    auto* csv = new QPushButton(QStringLiteral("Export CSV…"), this);
    csv->setObjectName(QStringLiteral("HistoryExportCsv"));
    auto* png = new QPushButton(QStringLiteral("Export PNG…"), this);
    png->setObjectName(QStringLiteral("HistoryExportPng"));
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    connect(csv, &QPushButton::clicked, this, [this, downloads] {
        const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Export CSV"),
                                                       downloads + QLatin1Char('/') + FApp + QStringLiteral(".csv"),
                                                       QStringLiteral("CSV (*.csv)"));
        QString error;
        // An empty name means the dialog was cancelled; a failure's text goes to the notice line.
        if (!f.isEmpty() && !exportCsv(f, &error)) setNotice(error);
    });
    connect(png, &QPushButton::clicked, this, [this, downloads] {
        const QString f = QFileDialog::getSaveFileName(this, QStringLiteral("Export PNG"),
                                                       downloads + QLatin1Char('/') + FApp + QStringLiteral(".png"),
                                                       QStringLiteral("PNG (*.png)"));
        if (!f.isEmpty() && !exportPng(f)) setNotice(QStringLiteral("Could not write %1").arg(f));
    });
    exports->addWidget(csv);
    exports->addWidget(png);
    exports->addStretch();
    body()->addLayout(exports);

    // With interval 0 and single shot, restarting while a timeout is pending still gives one
    // reload.
    FReloadSoon.setSingleShot(true);
    FReloadSoon.setInterval(0);
    connect(&FReloadSoon, &QTimer::timeout, this, &THistoryPage::reload);
    FLiveTimer.setInterval(1000);
    // Keeps the span and moves the end to now: with a one-hour span, each tick shows [now -
    // 3600000, now].
    connect(&FLiveTimer, &QTimer::timeout, this, [this] {
        if (isOpen()) showRange(now() - FLiveSpan, now());
    });
    // On each opening the series are listed again, live following resumes if the box is ticked,
    // and the chart reloads.
    connect(this, &Drawer::startsShowing, this, [this] {
        refreshSeries();
        if (FFollow->isChecked()) FLiveTimer.start();
        FReloadSoon.start();
    });
    connect(this, &Drawer::startsHiding, this, [this] { FLiveTimer.stop(); });
    // The first window is FLiveSpan ending now; it is set before the box is ticked because that
    // tick calls setFollowLive(true), which takes FLiveSpan back from FT1 - FT0.
    FT1 = now();
    FT0 = FT1 - FLiveSpan;
    FFollow->setChecked(true);
}

THistoryPage::~THistoryPage() = default;

// Uses the injected clock when one is set, otherwise wall-clock milliseconds since the epoch.
qint64 THistoryPage::now() const { return FClock ? FClock() : QDateTime::currentMSecsSinceEpoch(); }

void THistoryPage::setStoreOpener(TStoreOpener opener)
{
    FOpener = std::move(opener);
    // Dropping the store makes the next ensureStore open one through the new opener.
    FStore.reset();
}

// An open store is reused; otherwise a fresh one is opened, and a failed one is discarded so that
// a later call tries again.
bool THistoryPage::ensureStore()
{
    if (FStore && FStore->isOpen()) return true;
    if (!FOpener) return false;
    FStore = std::make_unique<THistoryStore>();
    if (FOpener(*FStore)) return true;
    FStore.reset();
    return false;
}

void THistoryPage::setApp(const QString& appName, const QList<TCaption>& captions)
{
    FApp = appName;
    FCaptions = captions;
    // While the drawer is closed the list waits for the next opening, which calls refreshSeries.
    if (isOpen()) refreshSeries();
}

void THistoryPage::setNotice(const QString& text)
{
    FNotice->setText(text);
    FNotice->setVisible(!text.isEmpty());
}

QString THistoryPage::notice() const { return FNotice->text(); }

void THistoryPage::refreshSeries()
{
    // Ticks are remembered by label, so a series whose label changes, for example through a new
    // caption, comes back unticked.
    QStringList ticked;
    for (int i = 0; i < FList->count(); ++i)
        if (FList->item(i)->checkState() == Qt::Checked) ticked << FList->item(i)->data(SeriesRole + 1).toString();
    FSeries = ensureStore() ? FStore->series(FApp) : QList<THistoryStore::TSeriesInfo>();
    // Blocks itemChanged for the rest of the method, so rebuilding the list queues no reload per
    // item.
    const QSignalBlocker block(FList);
    FList->clear();
    QStringList stations;
    for (const auto& s : FSeries)
        if (!stations.contains(s.Key.Station)) stations << s.Key.Station;
    for (const auto& s : FSeries) {
        // Series with an empty variable are APP-wide ones; they are not listed, but appSeries
        // passes them to the frame loader.
        if (s.Key.Var.isEmpty()) continue;
        QString caption;
        // When several captions match, the last one that is not empty wins.
        for (const TCaption& c : FCaptions)
            if (c.Var == s.Key.Var && !c.Caption.isEmpty()) caption = c.Caption;
        // Caption "Flow" on variable "F1" gives "Flow (F1)", and "Flow (F1) @A" when several
        // stations are recorded.
        QString label = caption.isEmpty() ? s.Key.Var : QStringLiteral("%1 (%2)").arg(caption, s.Key.Var);
        if (stations.size() > 1) label += QStringLiteral(" @") + s.Key.Station;
        auto* item = new QListWidgetItem(label, FList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setData(SeriesRole, s.Id);
        item->setData(SeriesRole + 1, label);
        item->setData(SeriesRole + 2, int(s.Key.Kind));
        item->setData(SeriesRole + 3, s.Key.Var);
        item->setCheckState(ticked.contains(label) ? Qt::Checked : Qt::Unchecked);
    }
    // When nothing was ticked before, the first four items or fewer are ticked, still under the
    // blocker, so no reload is queued here.
    if (ticked.isEmpty())
        for (int i = 0; i < FList->count() && i < 4; ++i) FList->item(i)->setCheckState(Qt::Checked);
}

void THistoryPage::tickSeries(const QStringList& vars)
{
    {
        const QSignalBlocker block(FList);
        for (int i = 0; i < FList->count(); ++i)
            FList->item(i)->setCheckState(vars.contains(FList->item(i)->data(SeriesRole + 3).toString()) ? Qt::Checked
                                                                                                       : Qt::Unchecked);
    }
    FReloadSoon.start();
}

std::vector<THistoryChoice> THistoryPage::chosen() const
{
    std::vector<THistoryChoice> out;
    // Ticked items in list order, each with its series id, label and kind.
    for (int i = 0; i < FList->count(); ++i) {
        const QListWidgetItem* item = FList->item(i);
        if (item->checkState() != Qt::Checked) continue;
        out.push_back({item->data(SeriesRole).toLongLong(), item->data(SeriesRole + 1).toString(),
                       quint8(item->data(SeriesRole + 2).toInt())});
    }
    return out;
}

QList<qint64> THistoryPage::appSeries() const
{
    QList<qint64> ids;
    // The ids of the series that have no variable.
    for (const auto& s : FSeries)
        if (s.Key.Var.isEmpty()) ids << s.Id;
    return ids;
}

void THistoryPage::showLast(qint64 ms)
{
    // The span is at least 1000 ms, so 0 or a negative value shows the last second.
    const qint64 span = std::max<qint64>(1000, ms);
    showRange(now() - span, now());
    setFollowLive(true); // follows with the span just shown
}

void THistoryPage::showRange(qint64 t0, qint64 t1)
{
    // An empty or reversed range leaves the window and the editors unchanged.
    if (t1 <= t0) return;
    FT0 = t0;
    FT1 = t1;
    {
        // The editors only mirror the window, so they are set with their signals blocked.
        const QSignalBlocker b1(FFrom), b2(FTo);
        FFrom->setDateTime(QDateTime::fromMSecsSinceEpoch(t0));
        FTo->setDateTime(QDateTime::fromMSecsSinceEpoch(t1));
    }
    FReloadSoon.start();
}

void THistoryPage::setFollowLive(bool on)
{
    if (FFollow->isChecked() != on) FFollow->setChecked(on); // comes back here
    if (on) {
        // Live following keeps the width of the current window, for example 86400000 ms after "24
        // h".
        FLiveSpan = FT1 - FT0;
        if (isOpen()) FLiveTimer.start();
    } else {
        FLiveTimer.stop();
    }
}

bool THistoryPage::followLive() const { return FFollow->isChecked(); }

void THistoryPage::reload()
{
    if (!ensureStore()) {
        // Without a store the chart still gets the window, with no data and a width of at least 1.
        FChart->setFrame(THistoryFrame{FT0, FT1, std::max(1, FChart->plotWidth()), {}, {}});
        return;
    }
    // The chart's plot width is passed, so the loader can fit the samples to the pixels available.
    FChart->setFrame(LoadHistoryFrame(*FStore, chosen(), appSeries(), FT0, FT1, FChart->plotWidth()));
}

bool THistoryPage::exportCsv(const QString& file, QString* error)
{
    if (!ensureStore()) {
        if (error) *error = QStringLiteral("The history cannot be read.");
        return false;
    }
    const auto choice = chosen();
    QStringList columns;
    QHash<qint64, int> columnOf;
    QList<qint64> ids;
    for (const auto& c : choice) {
        // Columns follow the order of the ticked list, and columnOf maps each series id to its
        // column index.
        columnOf.insert(c.Series, int(columns.size()));
        columns << c.Label;
        ids << c.Series;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // export leaves any existing file as it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (error) *error = QStringLiteral("Could not write %1: %2").arg(file, out.errorString());
        return false;
    }
    THistoryTable table(out, THistoryTable::Csv, columns);
    // The callback returns true so that every sample in the window is visited.
    const bool read = FStore->forEachSample(ids, FT0, FT1, [&](qint64 s, const THistoryStore::TPoint& p) {
        // Text samples are written as text and numbers through HistoryNumberText, with the flag
        // telling the table which it is.
        table.add(p.T, columnOf.value(s), p.IsText ? p.Text : HistoryNumberText(p.Number), p.IsText);
        return true;
    });
    // The table is finished before the checks, so its own state is included in ok().
    table.finish();
    // A failed read, a failed write or a failed commit all give the same message; without a
    // commit, QSaveFile does not replace the target.
    if (!read || !table.ok() || !out.commit()) {
        if (error) *error = QStringLiteral("Could not write %1").arg(file);
        return false;
    }
    return true;
}

// Saves the chart widget as it is currently painted.
bool THistoryPage::exportPng(const QString& file) { return FChart->grab().save(file, "PNG"); }
