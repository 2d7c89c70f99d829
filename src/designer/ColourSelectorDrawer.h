#pragma once
// The colour selector: a drawer in which the user picks one colour on a hue and brightness
// panel or types it as a name or number. It is opened for one colour box (a colour row of
// Edit Options or the desktop colour box); "OK" writes the colour into that box, nothing if
// the box has gone meanwhile, and "CANCEL" writes nothing. The box's owner applies it later.

#include "designer/Drawer.h"
#include "core/DesignModel.h"

#include <QPointer>

class QFrame;
class QLineEdit;
class QPushButton;
class TColourBox;
class TColourPanel;

class TColourSelectorDrawer : public Drawer
{
    Q_OBJECT
public:
    explicit TColourSelectorDrawer(QWidget* parent);

    // Opens the selector for a box: the panel takes the box's colour.
    void OpenFor(TColourBox* target);
    TColourBox* Target() const { return FTarget; }

    TColourPanel* SelectorColorPanel() const { return FPanel; }
    TColourBox* SelectorColorBox() const { return FPreview; }
    QLineEdit* SelectorColorNumber() const { return FNumber; }
    QPushButton* OKButton() const { return FOK; }
    QPushButton* CancelButton() const { return FCancel; }
    QList<QFrame*> PrevColors() const { return FPrev; }

    // Handlers.
    void SelectorColorPanelChange();
    void DoColorSelectorValidating();
    void DoColourSelectorTextChange();
    void ColourSelectorOKButtonClick();
    void ColourSelectorCancelButtonClick();

private:
    TColourPanel* FPanel = nullptr;
    TColourBox* FPreview = nullptr;
    QLineEdit* FNumber = nullptr;
    QPushButton* FOK = nullptr;
    QPushButton* FCancel = nullptr;
    QList<QFrame*> FPrev;
    QPointer<TColourBox> FTarget;
};
