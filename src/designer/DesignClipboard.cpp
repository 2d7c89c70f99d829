/*
 * Copies, pastes and duplicates design controls by capturing each live control into a record and
 * turning the records into text with the codec's writer, then reading them back with its reader.
 * Paste and Duplicate share one path: Placed shifts the records and Create makes each one through
 * the factory, which gives it a new name. When the codec's writer or reader is unset, copying or
 * reading the clipboard yields nothing.
 */
#include "designer/DesignClipboard.h"

#include "designer/ControlFactory.h"
#include "designer/DesignControls.h"
#include "designer/Desktop.h"

#include <QClipboard>
#include <QGraphicsWidget>
#include <QGuiApplication>
#include <QMimeData>
#include <cmath>

TDesignClipboard::TDesignClipboard(TAppState& state, TDesignControls& controls,
                                   TControlFactory& factory, TDesktop* desktop)
    : FState(state), FControls(controls), FFactory(factory), FDesktop(desktop)
{
}

namespace {
// Controls of no known kind are left out, so the clipboard carries only kinds the factory can make
// again.
QList<TControlRec> Captured(const QList<QGraphicsWidget*>& controls)
{
    QList<TControlRec> out;
    for (const QGraphicsWidget* c : controls) {
        TControlRec r;
        TControlFactory::CaptureControl(c, r);
        if (r.CompType != otNone)
            out.append(r);
    }
    return out;
}

// The shift along one axis that keeps [lo, hi] + d inside [0, limit] where it fits, preferring
// whole grid steps so that controls on the grid stay on it.
double KeepInside(double lo, double hi, double d, double limit, int g)
{
    // Past the far edge it pulls back by whole grid steps when that keeps the near edge inside.
    // For example, lo 100, hi 380, d 40, limit 400, g 8 gives most 20, so d becomes 16.
    if (hi + d > limit) {
        const double most = limit - hi;
        const double onGrid = std::floor(most / g) * g;
        d = lo + onGrid >= 0 ? onGrid : most;
    }
    // This runs after the far-edge check, so a group wider than the desktop ends with its near
    // edge at 0.
    if (lo + d < 0) {
        const double onGrid = std::ceil(-lo / g) * g;
        d = hi + onGrid <= limit ? onGrid : -lo;
    }
    return std::round(d);
}
} // namespace

QMimeData* TDesignClipboard::MimeFor(const QList<QGraphicsWidget*>& controls) const
{
    const QList<TControlRec> records = Captured(controls);
    if (records.isEmpty() || !Codec.Write)
        return nullptr;
    const QString text = Codec.Write(records);
    auto* mime = new QMimeData;
    mime->setData(ControlsMimeType, text.toUtf8());
    mime->setText(text);
    return mime;
}

bool TDesignClipboard::Copy(const QList<QGraphicsWidget*>& controls) const
{
    QMimeData* mime = MimeFor(controls);
    if (!mime)
        return false;
    // The clipboard takes ownership of the mime data.
    QGuiApplication::clipboard()->setMimeData(mime);
    return true;
}

QList<TControlRec> TDesignClipboard::Records(QString* why) const
{
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    if (!mime || !Codec.Read)
        return {};
    // Plain text is the fallback, so control XML pasted in from a text editor is read too.
    const QString text = mime->hasFormat(ControlsMimeType)
                             ? QString::fromUtf8(mime->data(ControlsMimeType))
                             : mime->text();
    QList<TControlRec> records;
    if (!Codec.Read(text, records, why))
        return {};
    return records;
}

QList<TControlRec> TDesignClipboard::Placed(QList<TControlRec> records, std::optional<QPointF> at,
                                            QSizeF desktop, int gridSize)
{
    if (records.isEmpty())
        return records;
    // A grid size below 1 is treated as 1, so the divisions below stay defined.
    const int g = qMax(1, gridSize);
    double left = records.first().X, top = records.first().Y, right = left, bottom = top;
    for (const TControlRec& r : records) {
        left = qMin(left, double(r.X));
        top = qMin(top, double(r.Y));
        // A negative size counts as zero.
        right = qMax(right, double(r.X) + qMax(0.f, r.width));
        bottom = qMax(bottom, double(r.Y) + qMax(0.f, r.height));
    }
    const QRectF box(QPointF(left, top), QPointF(right, bottom));
    double dx = g, dy = g;
    if (at) {
        // The group's top-left to the grid point nearest the pointer.
        dx = RoundHalfEven((at->x() - 2) / g) * g + 2 - box.left();
        dy = RoundHalfEven((at->y() - 2) / g) * g + 2 - box.top();
    }
    dx = KeepInside(box.left(), box.right(), dx, desktop.width(), g);
    dy = KeepInside(box.top(), box.bottom(), dy, desktop.height(), g);
    for (TControlRec& r : records) {
        r.X = float(RoundHalfEven(r.X + dx));
        r.Y = float(RoundHalfEven(r.Y + dy));
    }
    return records;
}

QList<QGraphicsWidget*> TDesignClipboard::Create(const QList<TControlRec>& records)
{
    QList<QGraphicsWidget*> made;
    for (const TControlRec& r : records)
        if (QGraphicsWidget* c = FControls.Find(FFactory.CreateControl(r)))
            made.append(c);
    return made;
}

QList<QGraphicsWidget*> TDesignClipboard::Paste(std::optional<QPointF> at, QString* why)
{
    const QSizeF desktop = FDesktop ? FDesktop->Size() : QSizeF();
    return Create(Placed(Records(why), at, desktop, FState.GridSize));
}

QList<QGraphicsWidget*> TDesignClipboard::Duplicate(const QList<QGraphicsWidget*>& controls)
{
    const QSizeF desktop = FDesktop ? FDesktop->Size() : QSizeF();
    return Create(Placed(Captured(controls), std::nullopt, desktop, FState.GridSize));
}
