#pragma once
// The Edit Options drawer: rows built afresh for the kind of the selected control each time
// it opens, filled from that control, and written back on "Done" or "Move / Resize".
// Every row component is named "PanelforgeEditOptions" + key (inputs) or + a counter that is
// never reset (captions, colour frames, the two buttons), which is how rows are found and
// removed.

#include "designer/Drawer.h"
#include "core/AppState.h"
#include "core/DesignModel.h"

#include <QStringList>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPushButton;
class TColourBox;

class TEditOptionsDrawer : public Drawer
{
    Q_OBJECT
public:
    static inline const QString Prefix = QStringLiteral("PanelforgeEditOptions");

    TEditOptionsDrawer(TAppState& state, QWidget* parent);

    // Destroys the old rows; with a selection, builds and fills the rows of its kind and opens.
    void BuildEditOptions();
    // Writes the rows back into the selected control and marks the design changed.
    void ApplyEditOptions();
    // The input of that key ("FontSize", "VarRefID", ...), or null.
    QWidget* FindEditOption(const QString& key) const;
    // Enabling of the variable rows from the two variable selectors; sender is ignored.
    void SetEditOptionsVarRef(QObject* sender = nullptr);

    // The scrolling area holding the rows, and where the next row would start.
    QWidget* RowArea() const { return FArea; }
    float NextRowY() const { return FNextRowY; }
    QPushButton* EditOptionsDoneButton() const { return FDone; }
    // The captions of the current rows, top to bottom.
    QStringList Captions() const;

    // Handlers: each hands the action to whoever wires the drawer (TDesigner).
    void EditOptionsDoneButtonClick() { emit doneClicked(); }
    void MoveResizeButtonClick() { emit moveResizeClicked(); }
    void DeleteComponentButtonClick() { emit deleteClicked(); }
    void ColourClick(TColourBox* box) { emit colourClicked(box); }

    // Typed accessors for the inputs (null when the row is not present).
    TColourBox* ColourOption(const QString& key) const;
    QDoubleSpinBox* NumberOption(const QString& key) const;
    QComboBox* SelectorOption(const QString& key) const;
    QLineEdit* TextOption(const QString& key) const;

signals:
    void doneClicked();
    void moveResizeClicked();
    void deleteClicked();
    void colourClicked(TColourBox* box);

private:
    enum TRow {
        rBackground, rOutline, rMarker, rLEDColour, rTextColour, rText, rFontSize, rOrientation,
        rVarUpdate, rVariable, rVarIndex, rStep, rMinimum, rMaximum, rXPoints, rXSpacing,
        rYSpacing, rYMinimum, rYMaximum, rButtons
    };
    static QList<TRow> RowsOf(quint8 kind);

    QString CounterName();
    void DestroyRows();
    void AddRow(TRow row);
    void AddCaption(const QString& caption);
    void AddColour(const QString& key, const QString& caption);
    void AddNumber(const QString& key, int x, int width, double min, double max);
    QComboBox* AddSelector(const QString& key, int x, int width, const QStringList& items);
    void AddButtons();
    void Fill(QGraphicsWidget* control, quint8 kind);

    TAppState& FState;
    QWidget* FArea = nullptr;
    QPushButton* FDone = nullptr;
    float FNextRowY = 6;
    int FNameCounter = 0; // never reset: no row name is reused within one run
    QObject* FFieldEscape = nullptr; // Escape in a text or number row puts back its value
};
