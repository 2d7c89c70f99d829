// The target device drawer and the device information page: list items built from units, the
// marked unit surviving list rebuilds, Done with and without a mark, the accessory click, and
// every line and size rule of the information page.

#include "app/DeviceInfoPage.h"
#include "app/TargetDeviceSelector.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>

namespace {

// Builds a unit with fixed values for every field the tests do not vary. FullSerial comes from
// MakeFullSerial so it agrees with DevNo and SerialNo; the rows below show "3" and "1234" as
// "03-00001234".
TVexloUnitInfo Unit(const QString& devNo, const QString& serialNo, const QString& name,
                    const QString& mac = QStringLiteral("00:04:A3:11:22:33"),
                    const QString& ip = QStringLiteral("192.168.1.50"))
{
    TVexloUnitInfo u;
    u.DevNo = devNo;
    u.SerialNo = serialNo;
    u.NetBiosName = name;
    u.MACAddr = mac;
    u.IPAddr = ip;
    u.BootLoaderVer = QStringLiteral("4");
    u.CoProVer = QStringLiteral("12");
    u.MainProVer = QStringLiteral("345");
    u.NumExpDev = QStringLiteral("0");
    u.WifiEnabled = QStringLiteral("1");
    u.ConnectionType = QStringLiteral("2");
    u.HTTPPort = QStringLiteral("80");
    u.FullSerial = MakeFullSerial(devNo, serialNo);
    u.CommsGood = true;
    return u;
}

// Writes a picture of the widget for the documentation when PANELFORGE_DRAWER_SHOTS names a folder.
void SaveShot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("PANELFORGE_DRAWER_SHOTS");
    // Without the variable nothing is written. A failed save fails the running test.
    if (!dir.isEmpty()) QVERIFY(w->grab().save(dir + u'/' + QLatin1String(name)));
}

// The window the drawers slide over, with both drawers wired as the main window wires them.
struct Fixture
{
    QWidget window;
    TTargetDeviceSelector* selector;
    TDeviceInfoPage* info;
    // The target serial the selector asks for is read from here each time, so a test may change it
    // after the fixture is built.
    QString target; // what the settings page's serial field holds

    Fixture()
    {
        window.resize(436, 700);
        selector = new TTargetDeviceSelector(&window);
        info = new TDeviceInfoPage(&window);
        // The information page is attached before any click, so the accessory click can open it.
        selector->AttachInformationPage(info);
        selector->TargetSerial = [this] { return target; };
        // The window is shown so the list has real geometry, and visualRect and grab give the
        // laid-out rows.
        window.show();
    }
    QStringList Texts() const
    {
        QStringList t;
        for (int i = 0; i < selector->DevicesListView->count(); ++i)
            t << selector->DevicesListView->item(i)->text();
        return t;
    }
    QPoint PointIn(int row, bool accessory) const
    {
        QListWidget* list = selector->DevicesListView;
        const QRect r = list->visualRect(list->model()->index(row, 0));
        // An accessory point is the centre of the row's accessory box. An item point is 40 pixels
        // in from the row's left edge at mid-height, clear of the accessory.
        return accessory ? TTargetDeviceSelector::AccessoryRect(r).center()
                         : QPoint(r.left() + 40, r.center().y());
    }
};

// By the key rule these rows are 01-00000009, 03-00001234 and 05-00000002 at rows 0, 1 and 2.
// Tests pick targets among them by those keys.
const QList<TVexloUnitInfo> ThreeUnits = {
    Unit(QStringLiteral("1"), QStringLiteral("9"), QStringLiteral("ALPHA"),
         QStringLiteral("00:04:A3:00:00:01"), QStringLiteral("10.231.0.2")),
    Unit(QStringLiteral("3"), QStringLiteral("1234"), QStringLiteral("UNIT1")),
    Unit(QStringLiteral("5"), QStringLiteral("2"), QStringLiteral("GAMMA"),
         QStringLiteral("00:04:A3:00:00:03"), QStringLiteral("10.231.0.4")),
};

} // namespace

class TestTargetDevice : public QObject
{
    Q_OBJECT

private slots:
    // A slide of zero milliseconds makes open and close take effect at once, so isOpen can be
    // checked right after a click.
    void initTestCase() { Drawer::setSlideMilliseconds(0); }

    // --- the list ------------------------------------------------------------------------

    void itemTexts_data()
    {
        QTest::addColumn<TVexloUnitInfo>("unit");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("detail");
        // Main text is "Sn: ", the device number padded to two digits, a dash, the serial padded
        // or cut to its last eight digits, " __ " and the quoted name. The detail joins MAC and
        // IPv4 with CRLF. For example "123456789" shows as "23456789".
        QTest::newRow("example unit")
            << Unit("3", "1234", "UNIT1") << "Sn: 03-00001234 __ \"UNIT1\""
            << "MAC: 00:04:A3:11:22:33\r\nIPv4: 192.168.1.50";
        QTest::newRow("nine-digit serial keeps the last eight")
            << Unit("12", "123456789", "BIG", "0A:0B:0C:0D:0E:0F", "10.0.0.9")
            << "Sn: 12-23456789 __ \"BIG\""
            << "MAC: 0A:0B:0C:0D:0E:0F\r\nIPv4: 10.0.0.9";
        QTest::newRow("empty name stays quoted") << Unit("0", "0", "") << "Sn: 00-00000000 __ \"\""
                                                 << "MAC: 00:04:A3:11:22:33\r\nIPv4: 192.168.1.50";
    }
    void itemTexts()
    {
        QFETCH(TVexloUnitInfo, unit);
        QFETCH(QString, text);
        QFETCH(QString, detail);
        Fixture f;
        f.selector->VexloCommsListChange({unit});
        QCOMPARE(f.selector->DevicesListView->count(), 1);
        QListWidgetItem* item = f.selector->DevicesListView->item(0);
        QCOMPARE(item->text(), text);
        QCOMPARE(item->data(TTargetDeviceSelector::DetailRole).toString(), detail);
        QCOMPARE(item->sizeHint().height(), 75);
        // The size hint alone is not enough: the view must actually lay the row out 75 pixels
        // high.
        QCOMPARE(f.selector->DevicesListView->visualItemRect(item).height(), 75);
    }

    void paintsItems()
    {
        Fixture f;
        // The target is row 1, so row 2, which is examined below, is painted as a row that is not
        // the target.
        f.target = QStringLiteral("03-00001234");
        f.selector->VexloCommsListChange(ThreeUnits);
        f.selector->open();
        SaveShot(f.selector, "target-device.png");
        QListWidget* list = f.selector->DevicesListView;
        // Converting to RGB32 lets pixel() be read as a plain colour whatever format the grab had.
        const QImage img = list->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QRect row = list->visualRect(list->model()->index(2, 0));
        const auto count = [&img](const QRect& area, auto pred) {
            int n = 0;
            for (int y = area.top(); y <= area.bottom(); ++y)
                for (int x = area.left(); x <= area.right(); ++x)
                    if (pred(QColor(img.pixel(x, y)))) ++n;
            return n;
        };
        // Blue means a blue channel over 150 and more than 80 above red. Dark means lightness
        // under 110 without such a blue cast, so the two never match the same pixel.
        const auto blue = [](const QColor& c) { return c.blue() > 150 && c.blue() - c.red() > 80; };
        const auto dark = [](const QColor& c) {
            return c.lightness() < 110 && c.blue() - c.red() < 30;
        };

        // The arrow accessory fills its 38 x 22 box, with a white chevron inside.
        const QRect acc = TTargetDeviceSelector::AccessoryRect(row);
        QCOMPARE(acc.size(), QSize(38, 22));
        QVERIFY(row.contains(acc));
        // Inset by 2 pixels the box is 34 by 18, or 612 pixels. More than half of them, over 306,
        // must be blue, and more than 10 nearly white for the chevron.
        QVERIFY(count(acc.adjusted(2, 2, -2, -2), blue) > 34 * 18 / 2);
        QVERIFY(count(acc.adjusted(2, 2, -2, -2),
                      [](const QColor& c) { return c.lightness() > 230; }) > 10);
        // An 8-pixel strip 12 to 4 pixels left of the accessory holds no blue, so the accessory
        // does not spill into the text.
        QCOMPARE(count(QRect(acc.left() - 12, row.top() + 2, 8, row.height() - 4), blue), 0);

        // Blue main text on the first line, dark detail lines starting 32 pixels lower.
        const QRect text(row.left(), row.top(), acc.left() - row.left() - 4, 28);
        // The detail area starts DetailOffset plus 4 below the row's top and runs to the row's
        // bottom, as wide as the text area.
        const QRect detail(row.left(), row.top() + 4 + TTargetDeviceSelector::DetailOffset,
                           text.width(),
                           row.bottom() - row.top() - 4 - TTargetDeviceSelector::DetailOffset);
        QVERIFY(count(text, blue) > 50);
        QCOMPARE(count(text, dark), 0);
        QVERIFY(count(detail, dark) > 100);
        QCOMPARE(count(detail, blue), 0);
        // Both detail lines are drawn: ink in its upper and its lower half.
        QVERIFY(count(detail.adjusted(0, 0, 0, -detail.height() / 2), dark) > 30);
        QVERIFY(count(detail.adjusted(0, detail.height() / 2, 0, 0), dark) > 30);
    }

    void dataValuesCopyEverySlot()
    {
        TVexloUnitInfo u = Unit("3", "1234", "UNIT1");
        for (int k = 1; k <= ExpansionSlotCount; ++k) {
            // Slot k is stored at index k - 1. Types run 101, 102, … and serials 5001, 5002, …, so
            // slot 15 gives "115" and "5015".
            u.ExpType[size_t(k - 1)] = QString::number(100 + k);
            u.ExpSerialNo[size_t(k - 1)] = QString::number(5000 + k);
        }
        u.FullSerial = QStringLiteral("stale"); // the item forms its key again
        const TDeviceValues v = DeviceDataValues(u);
        QCOMPARE(v.value("FullSerial"), QStringLiteral("03-00001234"));
        QCOMPARE(v.value("Exp1Type"), QStringLiteral("101"));
        QCOMPARE(v.value("Exp15Type"), QStringLiteral("115"));
        QCOMPARE(v.value("Exp15SerialNo"), QStringLiteral("5015"));
        QCOMPARE(v.value("HTTPPort"), QStringLiteral("80"));
        // The map holds 9 fixed keys, a type and a serial for each slot, and 4 further keys.
        QCOMPARE(v.size(), 9 + 2 * ExpansionSlotCount + 4);
    }

    void rebuildFollowsTheTable()
    {
        Fixture f;
        QSignalSpy display(f.selector, &TTargetDeviceSelector::updateTargetDisplayRequested);
        f.selector->VexloCommsListChange(ThreeUnits);
        QCOMPARE(f.Texts().size(), 3);
        // Each rebuild asks once for the target display to be updated.
        QCOMPARE(display.count(), 1);

        QList<TVexloUnitInfo> fewer = {ThreeUnits[2]};
        fewer[0].CommsGood = false; // silent units are listed like the others
        f.selector->VexloCommsListChange(fewer);
        QCOMPARE(f.Texts(), QStringList{"Sn: 05-00000002 __ \"GAMMA\""});
        QCOMPARE(display.count(), 2);

        // An empty table empties the list.
        f.selector->VexloCommsListChange({});
        QCOMPARE(f.selector->DevicesListView->count(), 0);
    }

    void targetIsSelected_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("before");
        QTest::addColumn<int>("expected");
        // "before" is the row made current before opening, and "expected" is the row current after
        // opening. A listed target moves the selection to its row; an unlisted one leaves row 2.
        // With no target, row 0 stays current.
        QTest::newRow("listed target") << "03-00001234" << 0 << 1;
        QTest::newRow("last item") << "05-00000002" << 0 << 2;
        QTest::newRow("unlisted target leaves the selection") << "07-00000001" << 2 << 2;
        QTest::newRow("no target") << "" << 0 << 0;
    }
    void targetIsSelected()
    {
        QFETCH(QString, target);
        QFETCH(int, before);
        QFETCH(int, expected);
        Fixture f;
        f.selector->VexloCommsListChange(ThreeUnits);
        f.target = target;
        f.selector->DevicesListView->setCurrentRow(before);
        f.selector->open(); // starts showing: SelectTargetInList
        QCOMPARE(f.selector->DevicesListView->currentRow(), expected);

        // A rebuild selects the target again; without a listed target the new list has none.
        f.selector->VexloCommsListChange(ThreeUnits);
        const bool listed = f.selector->ItemValues(expected).value("FullSerial") == target;
        // After the rebuild the row stays current only if its key equals the target. For the
        // unlisted target, row 2 is 05-00000002, not 07-00000001, so the current row is -1. For an
        // empty target, row 0 does not match, so it is -1 too.
        QCOMPARE(f.selector->DevicesListView->currentRow(), listed ? expected : -1);
    }

    // --- Done ------------------------------------------------------------------------------

    void done_data()
    {
        // click: row to click before Done (-1 none); rebuilt: the table Done sees afterwards.
        QTest::addColumn<int>("click");
        QTest::addColumn<QList<TVexloUnitInfo>>("rebuilt");
        QTest::addColumn<bool>("chosen");
        QTest::addColumn<QString>("serial");
        QTest::addColumn<QString>("netbios");

        QList<TVexloUnitInfo> shifted = ThreeUnits;
        shifted.prepend(Unit("0", "7", "FIRST"));
        QList<TVexloUnitInfo> renamed = ThreeUnits;
        renamed[1].NetBiosName = QStringLiteral("UNIT1-NEW");
        const QList<TVexloUnitInfo> without = {ThreeUnits[0], ThreeUnits[2]};

        // The target is row 0's key, so Done without a click emits no choice. A click on row 1
        // marks 03-00001234. After a rebuild, Done reports that serial wherever it now stands,
        // with the name from the new list. If the unit is gone, Done reports the name it had when
        // clicked.
        QTest::newRow("no item clicked keeps the target") << -1 << ThreeUnits << false << ""
                                                          << "";
        QTest::newRow("marked item") << 1 << ThreeUnits << true << "03-00001234"
                                     << "UNIT1";
        QTest::newRow("list rebuilt with a unit in front") << 1 << shifted << true << "03-00001234"
                                                           << "UNIT1";
        QTest::newRow("unit renamed since the click") << 1 << renamed << true << "03-00001234"
                                                      << "UNIT1-NEW";
        QTest::newRow("marked unit gone from a shorter list")
            << 1 << without << true << "03-00001234"
            << "UNIT1";
        QTest::newRow("marked unit gone, list empty")
            << 2 << QList<TVexloUnitInfo>() << true << "05-00000002"
            << "GAMMA";
    }
    void done()
    {
        QFETCH(int, click);
        QFETCH(QList<TVexloUnitInfo>, rebuilt);
        QFETCH(bool, chosen);
        QFETCH(QString, serial);
        QFETCH(QString, netbios);

        Fixture f;
        f.target = QStringLiteral("01-00000009");
        f.selector->VexloCommsListChange(ThreeUnits);
        f.selector->open();
        if (click >= 0)
            QTest::mouseClick(f.selector->DevicesListView->viewport(), Qt::LeftButton, {},
                              f.PointIn(click, false));
        // Clicking the item body marks the unit but does not open the information page.
        QVERIFY(!f.info->isOpen());
        f.selector->VexloCommsListChange(rebuilt);

        QSignalSpy targets(f.selector, &TTargetDeviceSelector::targetChosen);
        QSignalSpy display(f.selector, &TTargetDeviceSelector::updateTargetDisplayRequested);
        QTest::mouseClick(f.selector->DoneButton, Qt::LeftButton);
        QVERIFY(!f.selector->isOpen());
        // Done closes the drawer and asks for one display update whether or not a unit was chosen.
        QCOMPARE(display.count(), 1);
        QCOMPARE(targets.count(), chosen ? 1 : 0);
        if (chosen) {
            QCOMPARE(targets.at(0).at(0).toString(), serial);
            QCOMPARE(targets.at(0).at(1).toString(), netbios);
        }
    }

    void markedUnitStaysHighlightedAcrossRebuilds()
    {
        Fixture f;
        f.target = QStringLiteral("01-00000009");
        f.selector->VexloCommsListChange(ThreeUnits);
        // The click marks row 2, 05-00000002. Once a unit is put in front, that unit sits at row
        // 3, and both the mark and the current row follow it there.
        f.selector->DevicesListViewItemClickEx(2, TTargetDeviceSelector::ipItem);
        QList<TVexloUnitInfo> shifted = ThreeUnits;
        shifted.prepend(Unit("0", "7", "FIRST"));
        f.selector->VexloCommsListChange(shifted);
        QCOMPARE(f.selector->SelectedDevicePosition(), 3);
        QCOMPARE(f.selector->DevicesListView->currentRow(), 3);
    }

    void newAppForgetsTheMark()
    {
        Fixture f;
        f.selector->VexloCommsListChange(ThreeUnits);
        f.selector->DevicesListViewItemClickEx(1, TTargetDeviceSelector::ipItem);
        QCOMPARE(f.selector->MarkedSerial(), QStringLiteral("03-00001234"));
        // InitializeSelection drops the mark, so the position is -1 and Done emits no choice.
        f.selector->InitializeSelection();
        QCOMPARE(f.selector->SelectedDevicePosition(), -1);
        QSignalSpy targets(f.selector, &TTargetDeviceSelector::targetChosen);
        f.selector->TargetDeviceSelectorDoneButtonClick();
        QCOMPARE(targets.count(), 0);
    }

    void clickOutsideTheListIsIgnored()
    {
        Fixture f;
        f.selector->VexloCommsListChange(ThreeUnits);
        // Row 3 is one past the last of three rows and -1 is before the first. Neither click marks
        // anything or opens the page.
        f.selector->DevicesListViewItemClickEx(3, TTargetDeviceSelector::ipAccessory);
        f.selector->DevicesListViewItemClickEx(-1, TTargetDeviceSelector::ipItem);
        QCOMPARE(f.selector->SelectedDevicePosition(), -1);
        QVERIFY(!f.info->isOpen());
    }

    void refreshEmptiesAndRestartsDiscovery()
    {
        Fixture f;
        f.selector->VexloCommsListChange(ThreeUnits);
        QSignalSpy refresh(f.selector, &TTargetDeviceSelector::refreshRequested);
        // Refresh empties the list at once and asks for discovery once.
        QTest::mouseClick(f.selector->RefreshDevicesListButton, Qt::LeftButton);
        QCOMPARE(refresh.count(), 1);
        QCOMPARE(f.selector->DevicesListView->count(), 0);
    }

    void targetFields_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("address known") << "192.168.1.50" << true;
        QTest::newRow("unit not found") << "" << false;
    }
    void targetFields()
    {
        QFETCH(QString, address);
        QFETCH(bool, enabled);
        QLineEdit serial, netbios;
        // Both fields start in the opposite state, so the check proves ShowTargetDeviceFields set
        // them. A known address enables both; an empty one disables both.
        serial.setEnabled(!enabled);
        netbios.setEnabled(!enabled);
        ShowTargetDeviceFields(&serial, &netbios, address);
        QCOMPARE(serial.isEnabled(), enabled);
        QCOMPARE(netbios.isEnabled(), enabled);
        // TargetFromValues reads the serial back out of a values map built by DeviceDataValues.
        QCOMPARE(TargetFromValues(DeviceDataValues(Unit("3", "1234", "UNIT1"))).Serial,
                 QStringLiteral("03-00001234"));
    }

    // --- the information page --------------------------------------------------------------

    void accessoryOpensInformation()
    {
        Fixture f;
        f.selector->VexloCommsListChange(ThreeUnits);
        f.selector->open();
        QTest::mouseClick(f.selector->DevicesListView->viewport(), Qt::LeftButton, {},
                          f.PointIn(1, true));
        // The accessory click on row 1 both opens the page and marks row 1.
        QVERIFY(f.info->isOpen());
        SaveShot(f.info, "device-information.png");
        SaveShot(&f.window, "device-information-over-selector.png");
        QCOMPARE(f.selector->SelectedDevicePosition(), 1);
        QCOMPARE(f.info->Lines().value(0), QStringLiteral("Serial Number : 03-00001234"));
        QCOMPARE(f.info->Lines().value(2), QStringLiteral("NetBios Name : UNIT1"));

        // OK closes only the information page; the selector underneath stays open.
        QTest::mouseClick(f.info->OKButton, Qt::LeftButton);
        QVERIFY(!f.info->isOpen());
        QVERIFY(f.selector->isOpen());
    }

    void informationLines_data()
    {
        QTest::addColumn<TVexloUnitInfo>("unit");
        QTest::addColumn<QStringList>("lines");

        // Every line of the page is followed by an empty line, except the expansion list.
        // Expansion entries show the type in three digits and the serial in eight.
        const QStringList head = {"Serial Number : 03-00001234",
                                  "",
                                  "NetBios Name : UNIT1",
                                  "",
                                  "MAC Address : 00:04:A3:11:22:33",
                                  "",
                                  "IPv4 Address : 192.168.1.50",
                                  "",
                                  "HTTP Port : 80",
                                  ""};
        // Firmware is the co-processor version padded to three digits, a dash, and the main
        // version padded to five. The bootloader version is padded to three, so "12", "345" and
        // "4" become 012-00345 and 004.
        const QStringList firmware = {"Firmware Version : 012-00345", "",
                                      "Bootloader Version : 004", ""};

        TVexloUnitInfo two = Unit("3", "1234", "UNIT1");
        two.NumExpDev = "2";
        two.ExpType[0] = "5";
        two.ExpSerialNo[0] = "777";
        two.ExpType[1] = "12";
        two.ExpSerialNo[1] = "1000";
        two.ExpType[2] = "9"; // beyond the count: not shown
        QTest::newRow("two expansion devices")
            << two
            << head + QStringList{"WIFI Module Fitted : YES", "", "Network Connection : WIFI", ""} +
                   firmware +
                   QStringList{"Number of Expansion Devices : 2",
                               "",
                               "Expansion Devices",
                               "-----------------",
                               "1 - 005  S/N:00000777",
                               "2 - 012  S/N:00001000"};

        // A count of 16 is shown as 0 with no list, although slot 1 has a type. Connection type 0
        // shows NOT SET and WiFi "0" shows NO.
        TVexloUnitInfo sixteen = Unit("3", "1234", "UNIT1");
        sixteen.NumExpDev = "16";
        sixteen.ExpType[0] = "5";
        sixteen.WifiEnabled = "0";
        sixteen.ConnectionType = "0";
        QTest::newRow("sixteen shows none, connection type 0")
            << sixteen
            << head +
                   QStringList{"WIFI Module Fitted : NO", "", "Network Connection : NOT SET", ""} +
                   firmware + QStringList{"Number of Expansion Devices : 0", ""};

        // Type 1 is ETHERNET. An empty count shows as 0. Co-processor "1234" keeps its last three
        // digits, "234", and "65535" fills the five places.
        TVexloUnitInfo ethernet = Unit("3", "1234", "UNIT1");
        ethernet.ConnectionType = "1";
        ethernet.NumExpDev = "";
        ethernet.CoProVer = "1234"; // longer than 3: keeps the rightmost digits
        ethernet.MainProVer = "65535";
        QTest::newRow("ethernet, empty count, long versions")
            << ethernet
            << head +
                   QStringList{"WIFI Module Fitted : YES", "", "Network Connection : ETHERNET",
                               ""} +
                   QStringList{"Firmware Version : 234-65535", "", "Bootloader Version : 004", ""} +
                   QStringList{"Number of Expansion Devices : 0", ""};

        // An empty connection type drops its line but keeps the empty line after it. A count of -1
        // shows as 0.
        TVexloUnitInfo unset = Unit("3", "1234", "UNIT1");
        unset.ConnectionType = "";
        unset.NumExpDev = "-1";
        QTest::newRow("no connection type leaves its line out, negative count")
            << unset
            << head + QStringList{"WIFI Module Fitted : YES", "", ""} + firmware +
                   QStringList{"Number of Expansion Devices : 0", ""};

        // A connection type and a count that do not parse show as NOT SET and 0.
        TVexloUnitInfo garbage = Unit("3", "1234", "UNIT1");
        garbage.ConnectionType = "x";
        garbage.NumExpDev = "two";
        QTest::newRow("values that are no numbers")
            << garbage
            << head +
                   QStringList{"WIFI Module Fitted : YES", "", "Network Connection : NOT SET", ""} +
                   firmware + QStringList{"Number of Expansion Devices : 0", ""};
    }
    void informationLines()
    {
        QFETCH(TVexloUnitInfo, unit);
        QFETCH(QStringList, lines);
        QCOMPARE(DeviceInformationLines(DeviceDataValues(unit)), lines);

        // The page shows the same lines.
        Fixture f;
        // The page is given a 360 by 600 list size and must hold the same lines the free function
        // builds.
        f.info->ShowDeviceInformation(DeviceDataValues(unit), QSizeF(360, 600));
        QCOMPARE(f.info->Lines(), lines);
    }

    void fifteenExpansionDevices()
    {
        TVexloUnitInfo u = Unit("3", "1234", "UNIT1");
        u.NumExpDev = "15";
        for (int k = 1; k <= 15; ++k) {
            u.ExpType[size_t(k - 1)] = QString::number(k);
            u.ExpSerialNo[size_t(k - 1)] = QString::number(k * 11);
        }
        const QStringList lines = DeviceInformationLines(DeviceDataValues(u));
        // The fixed part is 22 lines: 10 head, 2 WiFi, 2 connection, 4 firmware, 2 count, the
        // heading and its rule. Fifteen entries follow, the last being type 15 as "015" and serial
        // 15 * 11 = 165 as "00000165".
        QCOMPARE(lines.size(), 22 + 15);
        QCOMPARE(lines.last(), QStringLiteral("15 - 015  S/N:00000165"));
    }

    void panelSize_data()
    {
        // Each character is 7 pixels wide in this table, so the need is 7 * length + 45.
        QTest::addColumn<QSizeF>("list");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QSize>("size");
        // For a 360 by 600 list, width is at least 180 (half), at most 340, and otherwise the
        // widest line's need. Height is 600 - 100 = 500. "abc" needs 66, so 180; 25 characters
        // need 220; 42 need 339; 60 need 465, capped at 340.
        QTest::newRow("short lines: half the list")
            << QSizeF(360, 600) << QStringList{"abc", ""} << QSize(180, 500);
        QTest::newRow("need between half and W - 20")
            << QSizeF(360, 600) << QStringList{QString(25, 'x')} << QSize(25 * 7 + 45, 500);
        QTest::newRow("need exactly W - 20")
            << QSizeF(360, 600) << QStringList{QString(42, 'x'), "a"} << QSize(42 * 7 + 45, 500);
        QTest::newRow("too wide: W - 20")
            << QSizeF(360, 600) << QStringList{QString(60, 'x')} << QSize(340, 500);
        QTest::newRow("no lines") << QSizeF(360, 600) << QStringList{} << QSize(180, 500);
        // Half of 359.6 is 179.8, which rounds to 180. 650.5 - 100 = 550.5 rounds to 551.
        QTest::newRow("fractional sizes round")
            << QSizeF(359.6, 650.5) << QStringList{"a"} << QSize(180, 551);
    }
    void panelSize()
    {
        QFETCH(QSizeF, list);
        QFETCH(QStringList, lines);
        QFETCH(QSize, size);
        // The measure is passed in, so the size rule can be tested with fixed character widths
        // instead of a real font.
        QCOMPARE(InformationPanelSize(list, lines, [](const QString& s) { return 7.0 * s.size(); }),
                 size);
    }

    void resizeInformationPanel()
    {
        Fixture f;
        f.selector->VexloCommsListChange(ThreeUnits);
        f.selector->open();
        f.selector->DevicesListViewItemClickEx(1, TTargetDeviceSelector::ipAccessory);
        const QSize list = f.selector->DevicesListView->size();
        const QFontMetricsF fm(QApplication::font());
        // The same rule is applied with the application font's metrics to the lines the page
        // actually shows, and the page must have exactly that width.
        const QSize expected = InformationPanelSize(
            list, f.info->Lines(), [&](const QString& s) { return fm.horizontalAdvance(s); });
        QVERIFY(expected.width() >= list.width() / 2);
        // The page sits against the window's right edge at full window height.
        QCOMPARE(f.info->geometry(), QRect(f.window.width() - expected.width(), 0,
                                           expected.width(), f.window.height()));
        f.window.resize(f.window.width(), f.window.height() + 40);
        QCOMPARE(f.info->height(), f.window.height()); // the window's full height, always

        // A list too small for the rule still leaves a page that can be seen and closed.
        f.info->ResizeInformationPanel(QSizeF(60, 80));
        QCOMPARE(f.info->size(), QSize(TDeviceInfoPage::MinimumPageSide, f.window.height()));
        QVERIFY(f.info->isVisible());
    }
};

QTEST_MAIN(TestTargetDevice)
#include "tst_targetdevice.moc"
