/*
 * Builds the ADD drawer: a column of fixed-size buttons, one per entry of Kinds(), followed by a
 * Cancel button. Each kind button is connected to a member handler, and each handler passes its
 * own kind to Choose, which closes the drawer and emits addRequested. Cancel only closes the
 * drawer. The buttons are kept in FItems in the same order as Kinds(), so that Items()[i] creates
 * Kinds()[i].
 */
#include "designer/AddOptionsDrawer.h"

#include "core/DesignModel.h"

#include <QPushButton>
#include <QVBoxLayout>

// Built once, on the first call; the returned reference stays valid for the whole run.
const QList<quint8>& TAddOptionsDrawer::Kinds()
{
    static const QList<quint8> kinds = {otButton, otTrackBar,    otToggleButton,    otGraph,
                                        otLabel,  otTextBox, otLinearGauge, otLED};
    return kinds;
}

TAddOptionsDrawer::TAddOptionsDrawer(QWidget* parent)
    : Drawer(QStringLiteral("ADD a Control"), 217, LeftSide, parent)
{
    setObjectName(QStringLiteral("AddOptions"));

    using Handler = void (TAddOptionsDrawer::*)();
    // Button i is connected to handlers[i], so this array needs one entry per Kinds() entry, in
    // the same order. Each handler must also choose the same kind that its position stands for.
    const Handler handlers[] = {
        &TAddOptionsDrawer::AddButtonListItemClick,      &TAddOptionsDrawer::AddTrackBarListItemClick,
        &TAddOptionsDrawer::AddListItemToggleButtonClick, &TAddOptionsDrawer::AddListItemGraphClick,
        &TAddOptionsDrawer::AddLabelListItemClick,        &TAddOptionsDrawer::AddTextBoxListItemClick,
        &TAddOptionsDrawer::AddListItemLinearGaugeClick,  &TAddOptionsDrawer::AddLEDListItemClick,
    };
    body()->setSpacing(6);
    for (int i = 0; i < Kinds().size(); ++i) {
        // The caption and the object name are looked up by the kind's value. The object name is
        // "Add" plus the kind's CompTypeNames entry plus "Item".
        auto* b = new QPushButton(CompTypeCaptions[Kinds()[i]]);
        b->setObjectName(QStringLiteral("Add%1Item").arg(CompTypeNames[Kinds()[i]]));
        b->setFixedSize(181, 48);
        b->setCursor(Qt::PointingHandCursor);
        b->setStyleSheet(QStringLiteral(
            "QPushButton { background: white; border: 1px solid #b0b0b0; border-radius: 4px;"
            " font-size: 16px; text-align: left; padding-left: 12px; }"
            "QPushButton:pressed { background: #dde6f7; }"));
        connect(b, &QPushButton::clicked, this, handlers[i]);
        body()->addWidget(b, 0, Qt::AlignHCenter);
        FItems.append(b);
    }
    // Below the list: the narrow header has no room beside the title.
    FCancel = new QPushButton(QStringLiteral("Cancel"));
    FCancel->setObjectName(QStringLiteral("AddOptionsCancelButton"));
    FCancel->setProperty("styleName", QStringLiteral("CancelButtonStyle"));
    FCancel->setFixedSize(181, 48);
    FCancel->setCursor(Qt::PointingHandCursor);
    FCancel->setStyleSheet(QStringLiteral("QPushButton { background: #c0392b; color: white; border: none;"
                                          " border-radius: 4px; font-size: 16px; font-weight: bold; }"));
    connect(FCancel, &QPushButton::clicked, this, &TAddOptionsDrawer::AddOptionsCancelButtonClick);
    body()->addSpacing(2);
    body()->addWidget(FCancel, 0, Qt::AlignHCenter);
}

void TAddOptionsDrawer::Choose(quint8 kind)
{
    // The drawer is closed before the signal, so it is already closing when receivers of
    // addRequested run.
    close();
    emit addRequested(kind);
}

void TAddOptionsDrawer::AddButtonListItemClick() { Choose(otButton); }
void TAddOptionsDrawer::AddTrackBarListItemClick() { Choose(otTrackBar); }
void TAddOptionsDrawer::AddListItemToggleButtonClick() { Choose(otToggleButton); }
void TAddOptionsDrawer::AddListItemGraphClick() { Choose(otGraph); }
void TAddOptionsDrawer::AddLabelListItemClick() { Choose(otLabel); }
void TAddOptionsDrawer::AddTextBoxListItemClick() { Choose(otTextBox); }
void TAddOptionsDrawer::AddListItemLinearGaugeClick() { Choose(otLinearGauge); }
void TAddOptionsDrawer::AddLEDListItemClick() { Choose(otLED); }
