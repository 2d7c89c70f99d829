#pragma once
// The "Traffic" drawer: every datagram the program sent and received, newest at the bottom,
// with the counters since play started above it, Pause, Clear and a text filter.
//
// Public API
//   TTrafficModel(monitor)        table model over the monitor's ring: time (ms since play
//                                 started), direction, peer, kind, message number, size and the
//                                 decoded content. sync() takes in what the ring gained (one
//                                 insertion at the end) and drops what fell out of it (one
//                                 removal at the top); the page calls it while open and not
//                                 paused, so a closed view costs nothing and signals nothing.
//   TTrafficPage(monitor, parent) the drawer; QueueDepth is asked for the counters line.
//     Table, Filter, PauseButton, ClearButton, CountersLabel
//                                 (the counters: selectable with the mouse, copied with the
//                                 copy key or its menu; a selection keeps its place while the
//                                 numbers change)
//     refresh()                   sync the rows and the counters now (the page does it every
//                                 500 ms while open). Rows added at the end repaint only
//                                 themselves; the counters line relays the drawer out only when
//                                 it takes another number of lines.
//     countersText()              the counters line as shown.

#include "designer/Drawer.h"

#include <QAbstractTableModel>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;
class QTimer;
class TTrafficMonitor;
class TTrafficCountersBox;
class TTrafficTable;

class TTrafficModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum TColumn { ColTime, ColDir, ColPeer, ColKind, ColMsg, ColSize, ColContent, ColumnCount };

    explicit TTrafficModel(const TTrafficMonitor& monitor, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Brings the rows in line with the ring; returns whether anything was added.
    bool sync();
    // Removes the rows whose datagrams have left the ring (also while paused); returns
    // whether any went.
    bool dropGone();
    // Forgets every row (the monitor was cleared).
    void reset();

private:
    const TTrafficMonitor& FMonitor;
    quint64 FFirst = 0; // sequence number of row 0
    quint64 FEnd = 0;   // one past the last row's
};

class TTrafficPage : public Drawer
{
    Q_OBJECT
public:
    TTrafficPage(TTrafficMonitor& monitor, QWidget* parent);

    std::function<int()> QueueDepth;

    QLabel* CountersLabel = nullptr;
    QLineEdit* Filter = nullptr;
    QPushButton* PauseButton = nullptr;
    QPushButton* ClearButton = nullptr;
    QPushButton* CloseButton = nullptr;
    QTableView* Table = nullptr;
    // The selected row in full, under the table.
    QLabel* Detail = nullptr;
    TTrafficModel* Model() const { return FModel; }
    QSortFilterProxyModel* Proxy() const { return FProxy; }

    void refresh();
    void showDetail(const QModelIndex& current);
    QString countersText() const;

private:
    TTrafficMonitor& FMonitor;
    TTrafficModel* FModel = nullptr;
    QSortFilterProxyModel* FProxy = nullptr;
    TTrafficCountersBox* FCounters = nullptr; // holds CountersLabel
    TTrafficTable* FTable = nullptr;          // Table
    QTimer* FTimer = nullptr;
    bool FFollowing = true; // the view shows the newest row and keeps it in sight
};
