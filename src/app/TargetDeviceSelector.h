#pragma once
// The "Target Device" drawer: every unit of the discovery table as one list item, "Done" to take
// the marked unit as the APP's target and "Refresh List" to start discovery afresh.
//
// Public API
//   TDeviceValues                 the named data values one list item carries ("DevNo", ...,
//                                 "Exp<k>Type", "Exp<k>SerialNo", ..., "FullSerial"). The
//                                 information page and Done read these, never the unit table.
//   DeviceDataValues(unit)        those values for one unit; "FullSerial" formed again from
//                                 DevNo and SerialNo.
//   DeviceItemText(values)        Sn: 03-00001234 __ "UNIT1"
//   DeviceItemDetail(values)      "MAC: <mac>\r\nIPv4: <address>"
//   TTargetDevice / TargetFromValues(values)
//                                 what the two target fields of the settings page show once a
//                                 unit is taken: its full serial (padded again) and NetBIOS name.
//   ShowTargetDeviceFields(serialField, netbiosField, targetIPAddr)
//                                 enables the two fields when the target's address is known and
//                                 greys them when it is empty; the settings page calls it with the
//                                 address UpdateTargetIPAddrDeviceDisplay last found.
//
//   TTargetDeviceSelector (Drawer "Target Device", 360 wide, right side)
//     TargetSerial               hook: the text of the settings page's serial field (the current
//                                target); SelectTargetInList compares with it.
//     VexloCommsListChange(units) rebuilds the list from a copy of the unit table, then
//                                SelectTargetInList, then emits updateTargetDisplayRequested.
//     SelectTargetInList()       makes the target's item the list's current item (runs when the
//                                drawer starts showing); no match leaves the selection alone.
//     DevicesListViewItemClickEx(position, part)
//                                marks the item; a click on its accessory also fills the
//                                attached information page and opens it.
//     TargetDeviceSelectorDoneButtonClick()
//                                takes the marked unit (emits targetChosen), closes the drawer,
//                                emits updateTargetDisplayRequested.
//     RefreshDevicesListButtonClick()  empties the list and emits refreshRequested.
//     InitializeSelection()      forgets the marked unit (a new APP).
//     AttachInformationPage(page) the page the accessory opens.
//     AccessoryRect(itemRect)    where an item's arrow accessory (38 x 22) sits.
//     LocalNetwork               hook: "<adapter> <address>" of the host, named by the line the
//                                empty list shows.
//     EmptyListNotice            a disabled line over the empty list: "Searching..." for the first
//                                SearchMilliseconds after the drawer opens or the list is
//                                refreshed, then "No Vexlo units found on <adapter> <address>" and
//                                the hints; hidden while units are listed.
//     EndSearching()             the searching time is over (its timer calls it).
//   signals: targetChosen(serial, netbios), updateTargetDisplayRequested(), refreshRequested()
//
// The marked unit is kept by its full serial, not by its position, so a list rebuilt between
// the click and "Done" can neither shift the choice onto another unit nor leave a position
// that no longer exists. When the marked unit has left the list, Done still takes it from the
// values copied at the click: it is the unit the user chose, and the link finds it again once
// it answers discovery.

#include "comms/UnitInfo.h"
#include "designer/Drawer.h"

#include <QList>
#include <QMap>
#include <QString>
#include <functional>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTimer;
class TDeviceInfoPage;

using TDeviceValues = QMap<QString, QString>;

TDeviceValues DeviceDataValues(const TVexloUnitInfo& unit);
QString DeviceItemText(const TDeviceValues& values);
QString DeviceItemDetail(const TDeviceValues& values);

struct TTargetDevice
{
    QString Serial;
    QString NetBios;
};
TTargetDevice TargetFromValues(const TDeviceValues& values);
void ShowTargetDeviceFields(QLineEdit* serialField, QLineEdit* netbiosField,
                            const QString& targetIPAddr);
// What to check when no unit answers, as one line (the ports are those in use).
QString DiscoveryHints();

class TTargetDeviceSelector : public Drawer
{
    Q_OBJECT
public:
    enum TItemPart
    {
        ipItem,
        ipAccessory
    };

    static constexpr int ItemHeight = 75;
    static constexpr int AccessoryWidth = 38;
    static constexpr int AccessoryHeight = 22;
    static constexpr int MainTextPoints = 16;
    static constexpr int DetailTextPoints = 16;
    static constexpr int DetailOffset = 32; // detail text starts this far below the main text
    static constexpr int ValuesRole = Qt::UserRole + 1; // the item's TDeviceValues
    static constexpr int DetailRole = Qt::UserRole + 2; // the two-line detail text

    explicit TTargetDeviceSelector(QWidget* parent);

    std::function<QString()> TargetSerial;
    // The target's name as the settings page shows it (named in the empty list's notice).
    std::function<QString()> TargetName;
    std::function<QString()> LocalNetwork;

    static constexpr int SearchMilliseconds = 3000;
    QLabel* EmptyListNotice = nullptr;
    bool Searching() const { return FSearching; }
    void EndSearching();

    QPushButton* DoneButton = nullptr;
    QPushButton* RefreshDevicesListButton = nullptr;
    QListWidget* DevicesListView = nullptr;

    void AttachInformationPage(TDeviceInfoPage* page) { FInfoPage = page; }

    void VexloCommsListChange(const QList<TVexloUnitInfo>& units);
    void SelectTargetInList();
    void DevicesListViewItemClickEx(int position, TItemPart part);
    void TargetDeviceSelectorDoneButtonClick();
    void RefreshDevicesListButtonClick();
    void InitializeSelection();

    // The marked unit: its full serial ("" for none) and its current position in the list
    // (-1 when nothing is marked or the marked unit is not listed now).
    QString MarkedSerial() const { return FMarked.value(QStringLiteral("FullSerial")); }
    int SelectedDevicePosition() const;

    TDeviceValues ItemValues(int position) const;
    static QRect AccessoryRect(const QRect& itemRect);

signals:
    void targetChosen(const QString& serial, const QString& netbios);
    void updateTargetDisplayRequested();
    void refreshRequested();

private:
    void StartSearching();
    void UpdateEmptyListNotice();

    QTimer* FSearchTimer = nullptr;
    bool FSearching = false;
    TDeviceInfoPage* FInfoPage = nullptr;
    bool FHasMark = false;
    TDeviceValues FMarked; // copied at the click
};
