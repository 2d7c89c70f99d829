#pragma once
// The ADD drawer: one button per control kind and "Cancel". Choosing a kind closes the
// drawer and asks for a new control of that kind (addRequested).

#include "designer/Drawer.h"

#include <QList>

class QPushButton;

class TAddOptionsDrawer : public Drawer
{
    Q_OBJECT
public:
    explicit TAddOptionsDrawer(QWidget* parent);

    // The eight kind buttons, top to bottom, and the cancel button.
    const QList<QPushButton*>& Items() const { return FItems; }
    QPushButton* CancelButton() const { return FCancel; }
    // The kind each button creates, in the order of Items().
    static const QList<quint8>& Kinds();

    void AddButtonListItemClick();
    void AddTrackBarListItemClick();
    void AddListItemToggleButtonClick();
    void AddListItemGraphClick();
    void AddLabelListItemClick();
    void AddTextBoxListItemClick();
    void AddListItemLinearGaugeClick();
    void AddLEDListItemClick();
    void AddOptionsCancelButtonClick() { close(); }

signals:
    void addRequested(quint8 kind);

private:
    void Choose(quint8 kind);
    QList<QPushButton*> FItems;
    QPushButton* FCancel = nullptr;
};
