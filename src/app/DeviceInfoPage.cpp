#include "app/DeviceInfoPage.h"

#include "app/ErrorReport.h"
#include "core/DesignModel.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

namespace {

QString Value(const TDeviceValues& values, const char* key)
{
    return values.value(QString::fromLatin1(key));
}

QString Pad(const QString& text, int width)
{
    return PadLeft(text, width, u'0');
}

} // namespace

int ExpansionDeviceCount(const TDeviceValues& values)
{
    bool ok = false;
    const QString text = Value(values, "NumExpDev").trimmed();
    const int count = text.toInt(&ok);
    // A unit has 15 slots; any other count is taken as none rather than reading slots that
    // do not exist.
    if (!ok || count < 0 || count > ExpansionSlotCount) return 0;
    return count;
}

QStringList DeviceInformationLines(const TDeviceValues& values)
{
    QStringList lines;
    const auto add = [&lines](const QString& line) { lines << line << QString(); };

    add(QStringLiteral("Serial Number : ") + Pad(Value(values, "DevNo"), 2) + u'-' +
        Pad(Value(values, "SerialNo"), 8));
    add(QStringLiteral("NetBios Name : ") + Value(values, "NetBiosName"));
    add(QStringLiteral("MAC Address : ") + Value(values, "MACAddr"));
    add(QStringLiteral("IPv4 Address : ") + Value(values, "IPAddr"));
    add(QStringLiteral("HTTP Port : ") + Value(values, "HTTPPort"));
    add(Value(values, "WifiEnabled") == QStringLiteral("0")
            ? QStringLiteral("WIFI Module Fitted : NO")
            : QStringLiteral("WIFI Module Fitted : YES"));

    const QString connection = Value(values, "ConnectionType");
    if (!connection.isEmpty()) {
        bool ok = false;
        const int type = connection.trimmed().toInt(&ok);
        // Anything but 1 or 2, a text that is no number included, is "not set".
        lines << (ok && type == 1   ? QStringLiteral("Network Connection : ETHERNET")
                  : ok && type == 2 ? QStringLiteral("Network Connection : WIFI")
                                    : QStringLiteral("Network Connection : NOT SET"));
    }
    lines << QString();

    add(QStringLiteral("Firmware Version : ") + Pad(Value(values, "CoProVer"), 3) + u'-' +
        Pad(Value(values, "MainProVer"), 5));
    add(QStringLiteral("Bootloader Version : ") + Pad(Value(values, "BootLoaderVer"), 3));

    const int count = ExpansionDeviceCount(values);
    add(QStringLiteral("Number of Expansion Devices : ") + QString::number(count));
    if (count > 0) {
        lines << QStringLiteral("Expansion Devices") << QStringLiteral("-----------------");
        for (int k = 1; k <= count; ++k) {
            lines << QString::number(k) + QStringLiteral(" - ") +
                         Pad(values.value(QStringLiteral("Exp%1Type").arg(k)), 3) +
                         QStringLiteral("  S/N:") +
                         Pad(values.value(QStringLiteral("Exp%1SerialNo").arg(k)), 8);
        }
    }
    return lines;
}

QSize InformationPanelSize(const QSizeF& listView, const QStringList& lines,
                           const std::function<qreal(const QString&)>& lineWidth)
{
    const int w = int(std::lround(listView.width()));
    int need = 0;
    for (const QString& line : lines)
        need = std::max(need, int(std::lround(lineWidth(line))) + 45);
    const int width = (w - 20 < need) ? w - 20 : std::max(need, w / 2);
    return {width, int(std::lround(listView.height())) - 100};
}

TDeviceInfoPage::TDeviceInfoPage(QWidget* parent)
    : Drawer(QStringLiteral("Device Information"), 250, Drawer::RightSide, parent)
{
    setObjectName(QStringLiteral("DeviceInfoPage"));
    OKButton = addHeaderButton(QStringLiteral("OK"), QStringLiteral("DeviceInfoPageOKButton"));
    OKButton->setDefault(true);
    // The page can be as narrow as 250 pixels: a smaller title leaves room for OK.
    setStyleSheet(styleSheet() + QStringLiteral("QLabel#DrawerTitle { font-size: 13pt; }"));

    // Read-only lines that take no clicks and no focus; the label sizes itself to its lines and
    // the drawer's body scrolls when they do not fit.
    DeviceInfoMemo = new QLabel(this);
    DeviceInfoMemo->setObjectName(QStringLiteral("DeviceInfoMemo"));
    DeviceInfoMemo->setTextFormat(Qt::PlainText);
    DeviceInfoMemo->setWordWrap(false);
    DeviceInfoMemo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    DeviceInfoMemo->setFocusPolicy(Qt::NoFocus);
    DeviceInfoMemo->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    DeviceInfoMemo->setFont(QApplication::font());
    body()->addWidget(DeviceInfoMemo);
    body()->addStretch(1);

    connect(OKButton, &QPushButton::clicked, this, [this] { DeviceInfoPageOKButtonClick(); });
}

void TDeviceInfoPage::ShowDeviceInformation(const TDeviceValues& values, const QSizeF& listViewSize)
{
    DeviceInfoMemo->clear();
    DeviceInfoMemo->setText(DeviceInformationLines(values).join(u'\n'));
    ResizeInformationPanel(listViewSize);
}

void TDeviceInfoPage::ResizeInformationPanel(const QSizeF& listViewSize)
{
    const QFontMetricsF metrics(QApplication::font());
    const int width =
        InformationPanelSize(listViewSize, Lines(), [&metrics](const QString& line) {
            return metrics.horizontalAdvance(line);
        }).width();
    // Like every drawer the page spans the window's height, so it covers the selector below
    // it rather than leaving a strip of it showing. A list too narrow for the rule would make
    // the page vanish while it counts as open, so the page keeps a little width.
    setDrawerWidth(std::max(width, MinimumPageSide));
}

void TDeviceInfoPage::DeviceInfoPageOKButtonClick()
{
    close();
}

QStringList TDeviceInfoPage::Lines() const
{
    if (DeviceInfoMemo->text().isEmpty()) return {};
    return DeviceInfoMemo->text().split(u'\n');
}
