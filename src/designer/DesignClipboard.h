#pragma once
// Copy, paste and duplicate of design controls through the system clipboard. The clipboard
// carries the controls' records as text in the library's own Control XML, twice: under a MIME
// type of its own, and as plain text, so controls move between APPs, between two running
// programs, and into a text editor and back. The XML belongs to the library; the main window
// hands its writer and reader in as the codec.
//
// Pasted controls are new controls with fresh names from the name counter and every property
// and binding of the originals; they land one grid step down and right of where they were, or
// with their top-left at a given point (a paste from the context menu), and are kept on the
// desktop. Text that is not valid controls pastes nothing, and nothing is pasted in part.

#include "core/AppState.h"
#include "core/DesignModel.h"

#include <QList>
#include <QPointF>
#include <QSizeF>
#include <QString>
#include <functional>
#include <optional>

class QGraphicsWidget;
class QMimeData;
class TControlFactory;
class TDesignControls;
class TDesktop;

inline const QString ControlsMimeType = QStringLiteral("application/x-panelforge-controls");

struct TControlsCodec
{
    std::function<QString(const QList<TControlRec>&)> Write;
    // All or nothing: false when the text holds no valid controls; then, when the text did
    // hold controls that were refused, the QString (if given) says why.
    std::function<bool(const QString&, QList<TControlRec>&, QString*)> Read;
};

class TDesignClipboard
{
public:
    TDesignClipboard(TAppState& state, TDesignControls& controls, TControlFactory& factory,
                     TDesktop* desktop);

    TControlsCodec Codec;

    // The clipboard's content for these controls; null when there is nothing to carry.
    QMimeData* MimeFor(const QList<QGraphicsWidget*>& controls) const;
    // Puts the controls on the system clipboard; false when there is nothing to put.
    bool Copy(const QList<QGraphicsWidget*>& controls) const;
    // The controls the clipboard holds (own type first, else its text); empty for anything else,
    // and then why, when the clipboard held controls that are refused (too many, a bad value).
    QList<TControlRec> Records(QString* why = nullptr) const;
    bool CanPaste() const { return !Records().isEmpty(); }
    // Creates the clipboard's controls; the new controls, none when it holds none (and then
    // why, if the clipboard's controls were refused).
    QList<QGraphicsWidget*> Paste(std::optional<QPointF> at = std::nullopt, QString* why = nullptr);
    // Copies of these controls, one grid step down and right; the clipboard is not touched.
    QList<QGraphicsWidget*> Duplicate(const QList<QGraphicsWidget*>& controls);

    // Records moved as a paste places them: by one grid step, or their top-left to `at` (on
    // the grid), then back onto a desktop of this size where they would leave it. Positions
    // stay whole numbers.
    static QList<TControlRec> Placed(QList<TControlRec> records, std::optional<QPointF> at,
                                     QSizeF desktop, int gridSize);

private:
    QList<QGraphicsWidget*> Create(const QList<TControlRec>& records);

    TAppState& FState;
    TDesignControls& FControls;
    TControlFactory& FFactory;
    TDesktop* FDesktop;
};
