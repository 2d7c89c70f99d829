#pragma once
// The "Device Information" drawer: everything one unit reported, as read-only lines, opened
// from the arrow accessory of a target device list item.
//
// Public API
//   DeviceInformationLines(values)  the page's lines for one item's data values (serial, name,
//                                   MAC, address, HTTP port, Wi-Fi, connection, firmware, boot
//                                   loader, expansion devices), each followed by an empty line.
//   ExpansionDeviceCount(values)    "NumExpDev" as a whole number; 0 when it is empty, not a
//                                   number, or outside 0..15.
//   InformationPanelSize(listView, lines, lineWidth)
//                                   the page's size for a list view of that size: width W - 20
//                                   when the widest line + 45 does not fit in it, otherwise the
//                                   larger of that need and W / 2; height the list's height - 100.
//                                   The page takes the width; like every drawer it spans the
//                                   window's height.
//
//   TDeviceInfoPage (Drawer "Device Information", 250 wide, right side)
//     ShowDeviceInformation(values, listViewSize)  fills DeviceInfoMemo, then
//                                   ResizeInformationPanel(listViewSize).
//     ResizeInformationPanel(listViewSize)  sets the page's width from the memo's lines,
//                                   measured in the window's default font; never below 100.
//     DeviceInfoPageOKButtonClick() closes the page.
//     Lines()                       the memo's lines.

#include "app/TargetDeviceSelector.h"
#include "designer/Drawer.h"

#include <QSize>
#include <QStringList>
#include <functional>

class QLabel;
class QPushButton;

QStringList DeviceInformationLines(const TDeviceValues& values);
int ExpansionDeviceCount(const TDeviceValues& values);
QSize InformationPanelSize(const QSizeF& listView, const QStringList& lines,
                           const std::function<qreal(const QString&)>& lineWidth);

class TDeviceInfoPage : public Drawer
{
    Q_OBJECT
public:
    static constexpr int MinimumPageSide = 100;

    explicit TDeviceInfoPage(QWidget* parent);

    QPushButton* OKButton = nullptr;
    QLabel* DeviceInfoMemo = nullptr;

    void ShowDeviceInformation(const TDeviceValues& values, const QSizeF& listViewSize);
    void ResizeInformationPanel(const QSizeF& listViewSize);
    void DeviceInfoPageOKButtonClick();

    QStringList Lines() const;
};
