#pragma once
// THistoryChart: the trend area of the History drawer, painted with QPainter. One lane per
// chosen series: numbers as lines through the min/max of each pixel column, switches as
// steps, writes as marks on the lane's top edge (filled: answered), gaps hatched across all
// lanes, and a cursor reading every series at one time. Drag pans, the wheel zooms about the
// pointer; rangeChanged asks the owner for a new frame.

#include "history/HistoryFrame.h"

#include <QWidget>

class THistoryChart : public QWidget
{
    Q_OBJECT
public:
    explicit THistoryChart(QWidget* parent = nullptr);
    void setFrame(THistoryFrame frame);
    const THistoryFrame& frame() const { return FFrame; }
    // The cursor's time (shown when set).
    void setCursorTime(std::optional<qint64> t);
    std::optional<qint64> cursorTime() const { return FCursor; }
    // The text the cursor reads for a trace at time t ("" when there is no value yet).
    static QString valueAt(const THistoryTrace& trace, const THistoryFrame& frame, qint64 t);
    // Width of the plotting area in pixels (the frame's columns).
    int plotWidth() const;

signals:
    void rangeChanged(qint64 t0, qint64 t1);
    void userMovedRange(); // drag or wheel: following live stops

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QRect plotRect() const;
    THistoryFrame FFrame;
    std::optional<qint64> FCursor;
    std::optional<QPoint> FDragFrom;
    qint64 FDragT0 = 0;
    qint64 FDragT1 = 0;
};
