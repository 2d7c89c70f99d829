/*
 * Builds the "Target Device" drawer's list from the unit table: each unit becomes a map of named
 * values kept on its item with a two-line detail text, painted by a delegate and hit-tested by a
 * viewport filter. A click copies the item's values into the mark, and Done finds the marked unit
 * again by full serial before emitting it. While the drawer shows, a single-shot timer switches
 * the empty list's notice from "Searching..." to the no-units text. The settings page is reached
 * only through the std::function hooks, each checked before it is called.
 */
#include "app/TargetDeviceSelector.h"

#include "play/LossGuidance.h"

#include "app/DeviceInfoPage.h"
#include "app/ErrorReport.h"
#include "comms/DiscoveryDatagram.h"
#include "comms/LinkFrame.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace {

// Turns a Latin-1 key name into the QString used by the value maps.
QString Key(const char* name)
{
    return QString::fromLatin1(name);
}

// The list's sizes are those of the window layout, in device-independent pixels: fonts are
// sized in pixels so that the two detail lines fit the 75-pixel item on every screen.
QFont ListFont(int pixels)
{
    QFont f;
    f.setPixelSize(pixels);
    return f;
}

// Paints one unit: blue main text, the two detail lines 32 pixels below it, the arrow at the
// right. Only the look lives here; clicks are sorted out by the selector's viewport filter.
class TDeviceItemDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // A fixed height for every item, matching the size hint each item is given when the list is
    // built.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {0, TTargetDeviceSelector::ItemHeight};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override
    {
        // Saved and restored, so the font, pens, brush and antialiasing set here do not carry over
        // into the next item's painting.
        p->save();
        const QRect r = option.rect;
        const bool selected = option.state & QStyle::State_Selected;
        p->fillRect(r, selected ? QColor(0xd6, 0xe6, 0xfb) : QColor(Qt::white));
        p->setPen(QColor(0xd0, 0xd0, 0xd0));
        p->drawLine(r.bottomLeft(), r.bottomRight());

        const QRect acc = TTargetDeviceSelector::AccessoryRect(r);
        // The text runs from 8 pixels in to 4 pixels short of the accessory. For an item at x 0
        // and 360 wide, the accessory starts at 314, and the text box is 302 wide, from 8 to 309.
        const QRect textArea(r.left() + 8, r.top() + 4, acc.left() - r.left() - 12, r.height() - 4);

        p->setFont(ListFont(TTargetDeviceSelector::MainTextPoints));
        p->setPen(QColor(0x00, 0x4f, 0xd6));
        // The main line is cut with an ellipsis at the right, so a long name never runs under the
        // accessory.
        p->drawText(textArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                    QFontMetrics(p->font()).elidedText(index.data(Qt::DisplayRole).toString(),
                                                       Qt::ElideRight, textArea.width()));

        p->setFont(ListFont(TTargetDeviceSelector::DetailTextPoints));
        p->setPen(QColor(0x30, 0x30, 0x30));
        // Drawn without TextSingleLine, so the detail's line break gives two lines, starting
        // DetailOffset below the main text.
        const QRect detail = textArea.adjusted(0, TTargetDeviceSelector::DetailOffset, 0, 0);
        p->drawText(detail, Qt::AlignLeft | Qt::AlignTop,
                    index.data(TTargetDeviceSelector::DetailRole).toString());

        // The "more" accessory: a rounded box with a chevron pointing right.
        p->setRenderHint(QPainter::Antialiasing, true);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0x2f, 0x6f, 0xd6));
        // Inset by half a pixel so the antialiased edge stays inside the accessory box.
        p->drawRoundedRect(QRectF(acc).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        QPen chevron(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p->setPen(chevron);
        p->setBrush(Qt::NoBrush);
        const QPointF c = QRectF(acc).center();
        QPainterPath path;
        // The chevron is 6 pixels wide and 12 high, centred on the accessory.
        path.moveTo(c.x() - 3, c.y() - 6);
        path.lineTo(c.x() + 3, c.y());
        path.lineTo(c.x() - 3, c.y() + 6);
        p->drawPath(path);
        p->restore();
    }
};

// Sends releases of the left button on an item to the selector with the part they landed on.
class TItemClickFilter : public QObject
{
public:
    explicit TItemClickFilter(TTargetDeviceSelector* selector)
        : QObject(selector), FSelector(selector)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto* me = static_cast<QMouseEvent*>(event);
            QListWidget* list = FSelector->DevicesListView;
            // Only left releases on the list's viewport count. The event is still passed on, so
            // the list keeps its own selection handling.
            if (me->button() == Qt::LeftButton && watched == list->viewport()) {
                const QPoint pos = me->position().toPoint();
                const QModelIndex index = list->indexAt(pos);
                if (index.isValid()) {
                    // Uses the same AccessoryRect the delegate paints with, so the clickable area
                    // is exactly the drawn box.
                    const auto part =
                        TTargetDeviceSelector::AccessoryRect(list->visualRect(index)).contains(pos)
                            ? TTargetDeviceSelector::ipAccessory
                            : TTargetDeviceSelector::ipItem;
                    const int row = index.row();
                    RunGuarded(
                        [this, row, part] { FSelector->DevicesListViewItemClickEx(row, part); });
                }
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    TTargetDeviceSelector* FSelector;
};

} // namespace

// Expansion slot keys are numbered from 1: "Exp1Type" and "Exp1SerialNo" come from index 0 of the
// unit's arrays.
TDeviceValues DeviceDataValues(const TVexloUnitInfo& unit)
{
    TDeviceValues v;
    v.insert(Key("DevNo"), unit.DevNo);
    v.insert(Key("BootLoaderVer"), unit.BootLoaderVer);
    v.insert(Key("CoProVer"), unit.CoProVer);
    v.insert(Key("MainProVer"), unit.MainProVer);
    v.insert(Key("SerialNo"), unit.SerialNo);
    v.insert(Key("MACAddr"), unit.MACAddr);
    v.insert(Key("NetBiosName"), unit.NetBiosName);
    v.insert(Key("IPAddr"), unit.IPAddr);
    v.insert(Key("NumExpDev"), unit.NumExpDev);
    for (int k = 1; k <= ExpansionSlotCount; ++k) {
        v.insert(QStringLiteral("Exp%1Type").arg(k), unit.ExpType[size_t(k - 1)]);
        v.insert(QStringLiteral("Exp%1SerialNo").arg(k), unit.ExpSerialNo[size_t(k - 1)]);
    }
    v.insert(Key("WifiEnabled"), unit.WifiEnabled);
    v.insert(Key("ConnectionType"), unit.ConnectionType);
    v.insert(Key("HTTPPort"), unit.HTTPPort);
    // Formed again rather than copied, so the key always follows the padding rule.
    v.insert(Key("FullSerial"), MakeFullSerial(unit.DevNo, unit.SerialNo));
    return v;
}

QString DeviceItemText(const TDeviceValues& values)
{
    return QStringLiteral("Sn: ") + values.value(Key("FullSerial")) + QStringLiteral(" __ \"") +
           values.value(Key("NetBiosName")) + QStringLiteral("\"");
}

QString DeviceItemDetail(const TDeviceValues& values)
{
    return QStringLiteral("MAC: ") + values.value(Key("MACAddr")) + QStringLiteral("\r\nIPv4: ") +
           values.value(Key("IPAddr"));
}

TTargetDevice TargetFromValues(const TDeviceValues& values)
{
    // The serial is formed again from DevNo and SerialNo, not read from "FullSerial", so any
    // values map gives the padded form.
    return {MakeFullSerial(values.value(Key("DevNo")), values.value(Key("SerialNo"))),
            values.value(Key("NetBiosName"))};
}

void ShowTargetDeviceFields(QLineEdit* serialField, QLineEdit* netbiosField,
                            const QString& targetIPAddr)
{
    // Only the enabled state changes, and the texts are left as they are. A null field is skipped.
    const bool known = !targetIPAddr.isEmpty();
    if (serialField) serialField->setEnabled(known);
    if (netbiosField) netbiosField->setEnabled(known);
}

QString DiscoveryHints() { return SilentNetworkHints(); }

TTargetDeviceSelector::TTargetDeviceSelector(QWidget* parent)
    : Drawer(QStringLiteral("Target Device"), 360, Drawer::RightSide, parent)
{
    setObjectName(QStringLiteral("TargetDeviceSelector"));
    DoneButton =
        addHeaderButton(QStringLiteral("Done"), QStringLiteral("TargetDeviceSelectorDoneButton"));

    DevicesListView = new QListWidget(this);
    DevicesListView->setObjectName(QStringLiteral("DevicesListView"));
    DevicesListView->setItemDelegate(new TDeviceItemDelegate(DevicesListView));
    DevicesListView->setSelectionMode(QAbstractItemView::SingleSelection);
    DevicesListView->setUniformItemSizes(true);
    DevicesListView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The filter is parented to the selector, so it is deleted with it.
    DevicesListView->viewport()->installEventFilter(new TItemClickFilter(this));
    body()->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(DevicesListView, 1);

    // Over the empty list, where the first item would be: not an item, so positions and
    // counts stay those of the units.
    EmptyListNotice = new QLabel(DevicesListView->viewport());
    EmptyListNotice->setObjectName(QStringLiteral("EmptyDevicesListNotice"));
    EmptyListNotice->setTextFormat(Qt::PlainText);
    EmptyListNotice->setWordWrap(true);
    // Plain dark text (not the disabled grey, which reads poorly on white); clicks go through.
    EmptyListNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    EmptyListNotice->setStyleSheet(QStringLiteral("color: #45454f;"));
    EmptyListNotice->setMargin(8);
    EmptyListNotice->setFont(ListFont(MainTextPoints - 2));
    // A layout inside the viewport holds the notice at the top, with a stretch below, so it sits
    // where the first item would.
    auto* overlay = new QVBoxLayout(DevicesListView->viewport());
    overlay->setContentsMargins(0, 0, 0, 0);
    overlay->addWidget(EmptyListNotice);
    overlay->addStretch(1);
    FSearchTimer = new QTimer(this);
    FSearchTimer->setSingleShot(true);
    FSearchTimer->setInterval(SearchMilliseconds);
    // Stopping the timer on hiding leaves FSearching as it is. The next showing calls
    // StartSearching again, which restarts the count.
    connect(FSearchTimer, &QTimer::timeout, this, [this] { EndSearching(); });
    connect(this, &Drawer::startsShowing, this, [this] { StartSearching(); });
    connect(this, &Drawer::startsHiding, FSearchTimer, &QTimer::stop);
    // Sets the first text with FSearching still false, so until the drawer shows, the notice
    // already reads as the no-units line.
    UpdateEmptyListNotice();

    // Footer under the list, outside the scrolling body.
    auto* footer = new QWidget(this);
    footer->setObjectName(QStringLiteral("TargetDeviceSelectorFooter"));
    footer->setAttribute(Qt::WA_StyledBackground, true);
    footer->setStyleSheet(QStringLiteral(
        "#TargetDeviceSelectorFooter { background: #3c3c46; }"
        "QPushButton { color: white; background: #2a62c0; border: none; border-radius: 4px;"
        "  padding: 8px 16px; font-weight: bold; }"));
    footer->setFixedHeight(50);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(6, 0, 6, 0);
    RefreshDevicesListButton = new QPushButton(QStringLiteral("Refresh List"), footer);
    RefreshDevicesListButton->setObjectName(QStringLiteral("RefreshDevicesListButton"));
    RefreshDevicesListButton->setCursor(Qt::PointingHandCursor);
    row->addStretch(1);
    row->addWidget(RefreshDevicesListButton);
    row->addStretch(1);
    // This expects the Drawer's own layout to be a QVBoxLayout. The footer is added after the
    // body, so it sits below the list.
    static_cast<QVBoxLayout*>(layout())->addWidget(footer);

    // This is the second startsShowing connection. Both run on each showing: searching starts
    // first, then the target is selected.
    connect(this, &Drawer::startsShowing, this,
            [this] { RunGuarded([this] { SelectTargetInList(); }); });
    connect(DoneButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { TargetDeviceSelectorDoneButtonClick(); }); });
    connect(RefreshDevicesListButton, &QPushButton::clicked, this,
            [this] { RunGuarded([this] { RefreshDevicesListButtonClick(); }); });
}

QRect TTargetDeviceSelector::AccessoryRect(const QRect& itemRect)
{
    // For an item spanning x 0–359 and y 0–74, the centre is y 37. The box is then 314–351 across
    // (8 pixels in from the right edge) and 27–48 down.
    return {itemRect.right() - 8 - AccessoryWidth + 1,
            itemRect.center().y() - AccessoryHeight / 2 + 1, AccessoryWidth, AccessoryHeight};
}

void TTargetDeviceSelector::StartSearching()
{
    FSearching = true;
    FSearchTimer->start();
    UpdateEmptyListNotice();
}

void TTargetDeviceSelector::EndSearching()
{
    FSearching = false;
    FSearchTimer->stop();
    UpdateEmptyListNotice();
}

void TTargetDeviceSelector::UpdateEmptyListNotice()
{
    const bool empty = DevicesListView->count() == 0;
    EmptyListNotice->setVisible(empty);
    // The notice shows only while the list is empty, so its text is built only then.
    if (!empty) return;
    if (FSearching) {
        EmptyListNotice->setText(QStringLiteral("Searching..."));
        return;
    }
    // An unset hook gives an empty string. The "Looking for" line appears only when a target
    // serial is known.
    const QString where = LocalNetwork ? LocalNetwork() : QString();
    const QString serial = TargetSerial ? TargetSerial() : QString();
    const QString name = TargetName ? TargetName() : QString();
    const QString looking = serial.isEmpty() ? QString()
                                             : QStringLiteral("Looking for: Sn %1 \"%2\"\n").arg(serial, name);
    EmptyListNotice->setText(QStringLiteral("No Vexlo units found on ") + where + u'\n' + looking
                             + DiscoveryHints());
}

void TTargetDeviceSelector::VexloCommsListChange(const QList<TVexloUnitInfo>& units)
{
    // Clearing deletes every item and the current row, so the mark is kept only as copied values,
    // never as an item.
    DevicesListView->clear();
    for (const TVexloUnitInfo& unit : units) {
        const TDeviceValues values = DeviceDataValues(unit);
        auto* item = new QListWidgetItem(DeviceItemText(values), DevicesListView);
        item->setData(DetailRole, DeviceItemDetail(values));
        item->setData(ValuesRole, QVariant::fromValue(values));
        item->setSizeHint(QSize(0, ItemHeight));
    }
    // Order matters: the target is made current first, then a marked unit still listed takes over,
    // because Done will take that one.
    SelectTargetInList();
    // Keep showing what Done will take when the user has marked a unit that is still listed.
    const int marked = SelectedDevicePosition();
    if (marked >= 0) DevicesListView->setCurrentRow(marked);
    // Run after the rebuild, because the notice's visibility follows the new item count.
    UpdateEmptyListNotice();
    emit updateTargetDisplayRequested();
}

void TTargetDeviceSelector::SelectTargetInList()
{
    const QString target = TargetSerial ? TargetSerial() : QString();
    for (int i = 0; i < DevicesListView->count(); ++i) {
        // The first item whose full serial equals the target exactly wins. With no match, the
        // current row is left unchanged.
        if (ItemValues(i).value(Key("FullSerial")) == target) {
            DevicesListView->setCurrentRow(i);
            return;
        }
    }
}

TDeviceValues TTargetDeviceSelector::ItemValues(int position) const
{
    const QListWidgetItem* item = DevicesListView->item(position);
    // A position outside the list gives an empty map.
    return item ? item->data(ValuesRole).value<TDeviceValues>() : TDeviceValues();
}

int TTargetDeviceSelector::SelectedDevicePosition() const
{
    // Without a mark, this is -1 even if some item's serial happens to match the empty mark.
    if (!FHasMark) return -1;
    const QString serial = MarkedSerial();
    for (int i = 0; i < DevicesListView->count(); ++i)
        if (ItemValues(i).value(Key("FullSerial")) == serial) return i;
    return -1;
}

void TTargetDeviceSelector::DevicesListViewItemClickEx(int position, TItemPart part)
{
    // A stale or out-of-range row is ignored, and the existing mark stays.
    if (position < 0 || position >= DevicesListView->count()) return;
    FMarked = ItemValues(position);
    FHasMark = true;
    DevicesListView->setCurrentRow(position);
    // The information page opens only for an accessory click, and only once a page is attached. It
    // is given the list's size.
    if (part == ipAccessory && FInfoPage) {
        FInfoPage->ShowDeviceInformation(FMarked, DevicesListView->size());
        FInfoPage->open();
    }
}

void TTargetDeviceSelector::TargetDeviceSelectorDoneButtonClick()
{
    if (FHasMark) {
        // The listed entry carries the unit's latest name; the copy from the click stands in
        // when the unit has dropped out of the list since.
        const int position = SelectedDevicePosition();
        // If the marked unit is still listed, its current values are used. Otherwise the copy
        // taken at the click is used.
        const TTargetDevice target =
            TargetFromValues(position >= 0 ? ItemValues(position) : FMarked);
        emit targetChosen(target.Serial, target.NetBios);
    }
    // The drawer closes and the display refresh is asked for even when nothing is marked, so Done
    // without a choice just closes.
    close();
    emit updateTargetDisplayRequested();
}

void TTargetDeviceSelector::RefreshDevicesListButtonClick()
{
    DevicesListView->clear();
    // Searching starts only while the drawer is open, so a refresh while it is closed leaves the
    // timer alone.
    if (isOpen()) StartSearching();
    emit refreshRequested();
}

void TTargetDeviceSelector::InitializeSelection()
{
    // This forgets the mark only. The list's current row stays until the next rebuild or showing.
    FHasMark = false;
    FMarked.clear();
}
