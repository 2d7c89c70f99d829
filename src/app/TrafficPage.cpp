#include "app/TrafficPage.h"

#include "app/ErrorReport.h"
#include "app/TrafficMonitor.h"

#include <QApplication>
#include <QCache>
#include <QClipboard>
#include <QColor>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QStaticText>
#include <QStyleOptionSlider>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int RefreshMs = 500; // the rows and counters keep up with a reader, not with the wire
constexpr int PageWidth = 960; // capped at the window's width: the content column is the one read

// The table's cells with their text laid out once. New rows make the view repaint every row on
// screen; the standard delegate shapes each cell's text three times a paint (size, elision,
// drawing), which was most of what the open drawer cost. Here a cell's text, elided to its
// width, is kept as laid-out glyphs and drawn again as they are; the style still draws the
// background, the selection and the focus.
class TTrafficDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        opt.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget* widget = opt.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        if (text.isEmpty())
            return;
        // Where and in which colour the style puts an item's text.
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        const QRect rect = opt.rect.adjusted(margin, 0, -margin, 0);
        const QStaticText& laid = laidOut(text, rect.width(), opt.font);
        const QRect at = QStyle::alignedRect(opt.direction, opt.displayAlignment, laid.size().toSize(), rect);
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->save();
        painter->setFont(opt.font); // another font than the one laid out for would lay it out again
        painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText
                                                                                   : QPalette::Text));
        painter->drawStaticText(at.topLeft(), laid);
        painter->restore();
    }

private:
    const QStaticText& laidOut(const QString& text, int width, const QFont& font) const
    {
        if (font != FFont) {
            FCache.clear();
            FFont = font;
        }
        const QString key = QString::number(width) + u'\x1f' + text;
        if (QStaticText* hit = FCache.object(key))
            return *hit;
        // A row's content is far longer than its column: a head too wide for it elides as the
        // whole does, so only that is measured (a glyph is rarely narrower than MinAdvance
        // pixels); a head that fits means measuring the whole.
        const QFontMetrics metrics(font);
        const QString head = text.left(qMax(0, width) / MinAdvance + 2);
        QString shown = metrics.elidedText(head, Qt::ElideRight, width);
        if (head.size() < text.size() && shown == head)
            shown = metrics.elidedText(text, Qt::ElideRight, width);
        auto* laid = new QStaticText(shown);
        laid->setTextFormat(Qt::PlainText);
        laid->prepare(QTransform(), font);
        FCache.insert(key, laid);
        return *laid;
    }

    static constexpr int MinAdvance = 2;
    // A few screens of cells; the time and content of a row are the only texts seen once.
    mutable QCache<QString, QStaticText> FCache{2000};
    mutable QFont FFont;
};
} // namespace

// The drawer's table. A view lays its rows out again after rows are added and repaints all it
// shows; rows added at the end change nothing already on screen, so after such an addition the
// layout leaves the screen alone: the scroll that follows the end paints the rows it brings in
// and the page updates those that show without one.
class TTrafficTable : public QTableView
{
public:
    using QTableView::QTableView;

    // Lays out now the rows just added at the end, leaving what is on screen as it is (unless
    // the viewport changed its size, a scroll bar coming or going).
    void layoutAppended()
    {
        const QSize size = viewport()->size();
        FAppendedOnly = true;
        executeDelayedItemsLayout();
        FAppendedOnly = false;
        if (viewport()->size() != size)
            viewport()->update();
    }

    void doItemsLayout() override
    {
        if (!FAppendedOnly) {
            QTableView::doItemsLayout();
            return;
        }
        QWidget* port = viewport();
        const QPoint offset(horizontalHeader()->offset(), verticalHeader()->offset());
        const bool disabled = port->testAttribute(Qt::WA_UpdatesDisabled);
        port->setAttribute(Qt::WA_UpdatesDisabled, true); // not setUpdatesEnabled: it repaints all
        QTableView::doItemsLayout();
        port->setAttribute(Qt::WA_UpdatesDisabled, disabled);
        // A scroll while the updates were off moved no pixels: they move now.
        const QPoint moved = offset - QPoint(horizontalHeader()->offset(), verticalHeader()->offset());
        if (!moved.isNull())
            port->scroll(moved.x(), moved.y());
    }

private:
    bool FAppendedOnly = false;
};

// The rows' scroll bar. Its range grows with every batch of rows and it repainted each time,
// but a handle among many rows keeps its pixels (at its least length, at the end while the view
// follows): the bar repaints only when something it draws has moved.
class TTrafficScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    void sliderChange(SliderChange change) override
    {
        // A new range comes before the value that follows the end, and the view sets the steps
        // again at every layout: what shows is judged once they are all done.
        if (change == SliderOrientationChange || !FPainted) {
            QScrollBar::sliderChange(change);
            return;
        }
        if (FCheckPending)
            return;
        FCheckPending = true;
        QMetaObject::invokeMethod(this, [this] {
            FCheckPending = false;
            if (looks() != FLooks)
                update();
        }, Qt::QueuedConnection);
    }
    void paintEvent(QPaintEvent* event) override
    {
        FLooks = looks();
        FPainted = true;
        QScrollBar::paintEvent(event);
    }

private:
    // What the style draws that the range and value decide.
    struct TLooks
    {
        QRect Slider, AddPage, SubPage;
        bool AtMinimum = false, AtMaximum = false;
        bool operator==(const TLooks&) const = default;
    };
    TLooks looks() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        auto rect = [&](QStyle::SubControl part) {
            return style()->subControlRect(QStyle::CC_ScrollBar, &option, part, this);
        };
        return {rect(QStyle::SC_ScrollBarSlider), rect(QStyle::SC_ScrollBarAddPage), rect(QStyle::SC_ScrollBarSubPage),
                option.sliderValue == option.minimum, option.sliderValue == option.maximum};
    }

    bool FPainted = false;
    bool FCheckPending = false;
    TLooks FLooks; // as last painted
};

// The counters line: plain text, wrapped at the label's width, selectable with the mouse and
// copied with the keys or the context menu. A selectable QLabel keeps a text document and lays
// it out several times for every new text (the text, its options, its width, and twice more for
// each height-for-width), most of what the open drawer cost. Here one text layout is kept for
// the width shown, made once per text, and the selection is drawn into it.
class TTrafficCountersLabel : public QLabel
{
public:
    explicit TTrafficCountersLabel(QWidget* parent) : QLabel(parent)
    {
        setWordWrap(true); // keeps QLabel's height-for-width size policy
        setFocusPolicy(Qt::ClickFocus);
        setCursor(Qt::IBeamCursor);
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }

    void setCounters(const QString& text)
    {
        QLabel::setText(text);
        FLaidWidth = -1;
        FMinWidth = -1;
        // The lines keep their places from one refresh to the next: a selection stays.
        FAnchor = qMin(FAnchor, int(text.size()));
        FCursor = qMin(FCursor, int(text.size()));
    }

    QString selectedText() const { return text().mid(selStart(), selEnd() - selStart()); }
    bool hasSelectedText() const { return FAnchor != FCursor; }

    int heightForWidth(int width) const override
    {
        const QMargins m = contentsMargins();
        if (width == this->width()) { // the lines shown: laid out once for the paint as well
            ensureLaidOut(contentsRect().width());
            return FLaidHeight + m.top() + m.bottom();
        }
        QTextLayout probe;
        return layOut(probe, width - m.left() - m.right()) + m.top() + m.bottom();
    }
    QSize sizeHint() const override
    {
        const QMargins m = contentsMargins();
        const int width = qMin(fontMetrics().averageCharWidth() * 80, fontMetrics().horizontalAdvance(text()))
            + m.left() + m.right();
        return {width, heightForWidth(width)};
    }
    QSize minimumSizeHint() const override
    {
        const QMargins m = contentsMargins();
        if (FMinWidth < 0) {
            // The widest word: a narrower label would have to break inside words.
            FMinWidth = 0;
            const QFontMetrics metrics = fontMetrics();
            for (const QStringView word : QStringView(text()).split(u' ', Qt::SkipEmptyParts))
                FMinWidth = qMax(FMinWidth, metrics.horizontalAdvance(word.toString()));
        }
        return {FMinWidth + m.left() + m.right(), fontMetrics().height() + m.top() + m.bottom()};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QRect r = contentsRect();
        ensureLaidOut(r.width());
        QPainter painter(this);
        QList<QTextLayout::FormatRange> selection;
        if (hasSelectedText()) {
            QTextLayout::FormatRange range;
            range.start = selStart();
            range.length = selEnd() - selStart();
            const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
            range.format.setBackground(palette().brush(group, QPalette::Highlight));
            range.format.setForeground(palette().brush(group, QPalette::HighlightedText));
            selection << range;
        }
        painter.setPen(palette().color(QPalette::WindowText));
        FLayout.draw(&painter, r.topLeft(), selection);
    }

    void mousePressEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QLabel::mousePressEvent(event);
        const int at = cursorAt(event->position());
        if (!(event->modifiers() & Qt::ShiftModifier))
            FAnchor = at;
        FCursor = at;
        update();
    }
    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (!(event->buttons() & Qt::LeftButton))
            return QLabel::mouseMoveEvent(event);
        const int at = cursorAt(event->position());
        if (at != FCursor) {
            FCursor = at;
            update();
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QLabel::mouseDoubleClickEvent(event);
        // The word (a number, a name) under the pointer.
        const QString& t = text();
        const int at = cursorAt(event->position());
        auto inWord = [&t](int i) { return i >= 0 && i < t.size() && (t[i].isLetterOrNumber() || t[i] == u'.'); };
        int start = at, end = at;
        while (inWord(start - 1))
            --start;
        while (inWord(end))
            ++end;
        FAnchor = start;
        FCursor = end;
        update();
    }
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        if (event->button() != Qt::LeftButton)
            return QLabel::mouseReleaseEvent(event);
        if (hasSelectedText() && QGuiApplication::clipboard()->supportsSelection())
            QGuiApplication::clipboard()->setText(selectedText(), QClipboard::Selection);
    }
    void keyPressEvent(QKeyEvent* event) override
    {
        if (event == QKeySequence::Copy) {
            if (hasSelectedText())
                QGuiApplication::clipboard()->setText(selectedText());
        } else if (event == QKeySequence::SelectAll) {
            selectAll();
        } else {
            return QLabel::keyPressEvent(event);
        }
        event->accept();
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        QMenu menu(this);
        QAction* copy = menu.addAction(QStringLiteral("&Copy"), this,
                                       [this] { QGuiApplication::clipboard()->setText(selectedText()); });
        copy->setEnabled(hasSelectedText());
        menu.addSeparator();
        menu.addAction(QStringLiteral("Select All"), this, [this] { selectAll(); });
        menu.exec(event->globalPos());
    }
    void focusOutEvent(QFocusEvent* event) override
    {
        QLabel::focusOutEvent(event);
        update(); // the selection's inactive colours
    }
    void focusInEvent(QFocusEvent* event) override
    {
        QLabel::focusInEvent(event);
        update();
    }

private:
    int selStart() const { return qMin(FAnchor, FCursor); }
    int selEnd() const { return qMax(FAnchor, FCursor); }

    void selectAll()
    {
        FAnchor = 0;
        FCursor = int(text().size());
        update();
    }

    // Lays the text out in lines of width pixels; returns their height.
    int layOut(QTextLayout& layout, int width) const
    {
        layout.setText(text());
        layout.setFont(font());
        QTextOption option(Qt::AlignLeft | Qt::AlignTop);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere); // whole at any width
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        const qreal lineWidth = qMax(1, width);
        qreal y = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(lineWidth);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout.endLayout();
        return qCeil(y);
    }

    void ensureLaidOut(int width) const
    {
        if (width == FLaidWidth)
            return;
        FLaidHeight = layOut(FLayout, width);
        FLaidWidth = width;
    }

    int cursorAt(QPointF pos) const
    {
        const QRect r = contentsRect();
        ensureLaidOut(r.width());
        const QPointF p = pos - r.topLeft();
        if (FLayout.lineCount() == 0)
            return 0;
        for (int i = 0; i < FLayout.lineCount(); ++i) {
            const QTextLine line = FLayout.lineAt(i);
            if (p.y() < line.y() + line.height() || i == FLayout.lineCount() - 1)
                return line.xToCursor(p.x());
        }
        return 0;
    }

    mutable QTextLayout FLayout;
    mutable int FLaidWidth = -1; // the width FLayout was laid out for, -1 none
    mutable int FLaidHeight = 0;
    mutable int FMinWidth = -1;
    int FAnchor = 0; // the selection runs from the anchor to the cursor
    int FCursor = 0;
};

// Holds the counters line outside the drawer's layout. Its text changes at every refresh, and a
// label in a layout makes the whole drawer lay itself out again at each change of its text; the
// box asks for a new height only when the text takes another number of lines.
class TTrafficCountersBox : public QWidget
{
public:
    explicit TTrafficCountersBox(QWidget* parent) : QWidget(parent), Label(new TTrafficCountersLabel(this))
    {
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    TTrafficCountersLabel* const Label;

    void setText(const QString& text)
    {
        if (text == Label->text())
            return;
        Label->setCounters(text);
        if (Label->heightForWidth(width()) != height())
            updateGeometry();
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return Label->heightForWidth(width); }
    QSize sizeHint() const override { return Label->sizeHint(); }
    QSize minimumSizeHint() const override { return Label->minimumSizeHint(); }

protected:
    void resizeEvent(QResizeEvent*) override { Label->setGeometry(rect()); }
};

TTrafficModel::TTrafficModel(const TTrafficMonitor& monitor, QObject* parent)
    : QAbstractTableModel(parent), FMonitor(monitor)
{
    FFirst = FEnd = monitor.firstSeq();
}

int TTrafficModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(FEnd - FFirst);
}

int TTrafficModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TTrafficModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const char* const Titles[ColumnCount] = {"ms since start", "dir", "peer", "kind", "msg", "size", "content"};
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(Titles[section]) : QVariant();
}

QVariant TTrafficModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::ForegroundRole))
        return {};
    // The rows shown are always still in the ring: sync() drops what fell out first.
    const quint64 seq = FFirst + quint64(index.row());
    if (seq < FMonitor.firstSeq() || seq >= FMonitor.endSeq())
        return {};
    const TTrafficEntry& entry = FMonitor.at(qsizetype(seq - FMonitor.firstSeq()));
    const TTrafficEvent& e = entry.Event;
    if (role == Qt::ForegroundRole) {
        if (e.Kind == TTrafficKind::Ignored || e.SendFailed || e.Skipped > 0)
            return QColor(0xb0, 0x20, 0x20);
        if (e.Kind == TTrafficKind::Resend)
            return QColor(0xa0, 0x60, 0x00);
        return {};
    }
    switch (index.column()) {
    case ColTime: return QString::number(entry.Ms, 'f', 1);
    case ColDir: return TTrafficMonitor::dirText(e.Dir);
    case ColPeer: return TTrafficMonitor::peerText(e);
    case ColKind:
        return e.Kind == TTrafficKind::Ignored ? QStringLiteral("ignored: ") + TTrafficMonitor::ignoredText(e.Ignored)
                                               : TTrafficMonitor::kindText(e.Kind);
    case ColMsg: return e.MsgNum >= 0 ? QVariant(e.MsgNum) : QVariant(QString());
    case ColSize: return int(e.Bytes.size());
    case ColContent: return FMonitor.content(entry);
    default: return {};
    }
}

bool TTrafficModel::sync()
{
    dropGone();
    const quint64 end = FMonitor.endSeq();
    if (end <= FEnd)
        return false;
    beginInsertRows({}, int(FEnd - FFirst), int(end - FFirst) - 1);
    FEnd = end;
    endInsertRows();
    return true;
}

bool TTrafficModel::dropGone()
{
    const quint64 first = FMonitor.firstSeq();
    const bool dropping = first > FFirst;
    if (dropping) {
        // Rows that fell out of the ring go first, so no row points at a dropped entry.
        const quint64 gone = qMin(first, FEnd) - FFirst;
        if (gone > 0) {
            beginRemoveRows({}, 0, int(gone) - 1);
            FFirst += gone;
            endRemoveRows();
        }
        if (FFirst < first) // everything shown was dropped and more besides
            FFirst = FEnd = first;
    }
    return dropping;
}

void TTrafficModel::reset()
{
    beginResetModel();
    FFirst = FEnd = FMonitor.endSeq();
    endResetModel();
}

TTrafficPage::TTrafficPage(TTrafficMonitor& monitor, QWidget* parent)
    : Drawer(QStringLiteral("Traffic"), PageWidth, Drawer::RightSide, parent), FMonitor(monitor)
{
    setObjectName(QStringLiteral("TrafficPage"));
    CloseButton = addHeaderButton(QStringLiteral("Close"), QStringLiteral("TrafficCloseButton"));

    FCounters = new TTrafficCountersBox(this);
    CountersLabel = FCounters->Label;
    CountersLabel->setObjectName(QStringLiteral("TrafficCounters"));
    CountersLabel->setTextFormat(Qt::PlainText);

    auto* tools = new QHBoxLayout;
    Filter = new QLineEdit(this);
    Filter->setObjectName(QStringLiteral("TrafficFilter"));
    Filter->setPlaceholderText(QStringLiteral("Filter (any text of a row)"));
    PauseButton = new QPushButton(QStringLiteral("Pause"), this);
    PauseButton->setObjectName(QStringLiteral("TrafficPauseButton"));
    PauseButton->setCheckable(true);
    ClearButton = new QPushButton(QStringLiteral("Clear"), this);
    ClearButton->setObjectName(QStringLiteral("TrafficClearButton"));
    tools->addWidget(Filter, 1);
    tools->addWidget(PauseButton);
    tools->addWidget(ClearButton);

    FModel = new TTrafficModel(monitor, this);
    FProxy = new QSortFilterProxyModel(this);
    FProxy->setSourceModel(FModel);
    FProxy->setFilterKeyColumn(-1);
    FProxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    FTable = new TTrafficTable(this);
    Table = FTable;
    Table->setObjectName(QStringLiteral("TrafficTable"));
    Table->setModel(FProxy);
    Table->setItemDelegate(new TTrafficDelegate(Table));
    Table->setVerticalScrollBar(new TTrafficScrollBar(Qt::Vertical, Table));
    Table->setSelectionBehavior(QAbstractItemView::SelectRows);
    Table->setWordWrap(false);
    Table->setAlternatingRowColors(true);
    Table->verticalHeader()->hide();
    // Fixed row heights and column widths: nothing is measured per row, so thousands of rows
    // cost only the ones on screen.
    Table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    Table->verticalHeader()->setDefaultSectionSize(Table->fontMetrics().height() + 4);
    Table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    Table->horizontalHeader()->setStretchLastSection(true);
    const int digit = Table->fontMetrics().horizontalAdvance(QLatin1Char('0'));
    const int widths[] = {8, 2, 16, 12, 6, 4};
    for (int c = 0; c < int(std::size(widths)); ++c)
        Table->setColumnWidth(c, widths[c] * digit + 12);
    // The time's header names its clock; it may be wider than the times under it.
    Table->setColumnWidth(0, qMax(Table->columnWidth(0),
                                  Table->horizontalHeader()->fontMetrics().horizontalAdvance(
                                      FModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString())
                                      + 16));

    // The selected row in full: at the window's own width the content column is cut short.
    Detail = new QLabel(this);
    Detail->setObjectName(QStringLiteral("TrafficDetail"));
    Detail->setTextFormat(Qt::PlainText);
    Detail->setWordWrap(true);
    Detail->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Detail->hide();

    body()->setContentsMargins(4, 4, 4, 4);
    body()->addWidget(FCounters);
    body()->addLayout(tools);
    body()->addWidget(Table, 1);
    body()->addWidget(Detail);
    // The table scrolls itself; the drawer's own scroll area must not take its height.
    scrollArea()->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    FTimer = new QTimer(this);
    FTimer->setInterval(RefreshMs);
    connect(FTimer, &QTimer::timeout, this, [this] { RunGuarded([this] { refresh(); }); });
    connect(this, &Drawer::startsShowing, this, [this] {
        // As wide as the window allows: the content column is what the user reads.
        if (parentWidget())
            setDrawerWidth(qMin(PageWidth, parentWidget()->width()));
        // The clear button looks up the icon theme, a seventh of the program's start-up when
        // done in the constructor: the filter gets it when the drawer is first shown.
        Filter->setClearButtonEnabled(true);
        refresh();
        FTimer->start();
    });
    connect(this, &Drawer::startsHiding, FTimer, &QTimer::stop);
    connect(CloseButton, &QPushButton::clicked, this, &Drawer::close);
    connect(PauseButton, &QPushButton::toggled, this, [this](bool paused) {
        PauseButton->setText(paused ? QStringLiteral("Resume") : QStringLiteral("Pause"));
        if (!paused)
            refresh();
    });
    connect(ClearButton, &QPushButton::clicked, this, [this] { FMonitor.clear(); });
    connect(&monitor, &TTrafficMonitor::cleared, this, [this] {
        // A closed drawer stays silent: opening it syncs, which drops the forgotten rows.
        if (!isOpen())
            return;
        FModel->reset();
        refresh();
    });
    // Following the end is a state: a range that grows later (a scroll bar appearing shortens
    // the rows' viewport) keeps the newest row in sight.
    QScrollBar* bar = Table->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this, bar](int value) { FFollowing = value >= bar->maximum(); });
    connect(bar, &QScrollBar::rangeChanged, this, [this, bar](int, int maximum) {
        if (FFollowing)
            bar->setValue(maximum);
    });
    connect(Filter, &QLineEdit::textChanged, FProxy, &QSortFilterProxyModel::setFilterFixedString);
    connect(Table->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current) { showDetail(current); });
}

void TTrafficPage::showDetail(const QModelIndex& current)
{
    if (!current.isValid()) {
        Detail->hide();
        return;
    }
    QStringList cells;
    for (int c = 0; c < FProxy->columnCount(); ++c) {
        const QString header = FProxy->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        const QString text = FProxy->index(current.row(), c).data().toString();
        if (!text.isEmpty()) cells << (c == FProxy->columnCount() - 1 ? text : header + u' ' + text);
    }
    Detail->setText(cells.join(QStringLiteral(" \u00B7 ")));
    Detail->show();
}

void TTrafficPage::refresh()
{
    FCounters->setText(countersText());
    if (PauseButton->isChecked()) {
        // A paused view adds nothing, but rows whose datagrams left the ring go, rather than
        // stay as blank lines.
        FModel->dropGone();
        return;
    }
    // Follow the end unless the user has scrolled up to read.
    const bool atEnd = FFollowing;
    const bool dropped = FModel->dropGone();
    const int shown = FProxy->rowCount();
    if (!FModel->sync())
        return;
    // Rows dropped from the top move every row on screen: those layouts repaint it all.
    const bool appended = !dropped && FProxy->rowCount() > shown;
    if (appended)
        FTable->layoutAppended();
    if (atEnd)
        Table->scrollToBottom();
    if (!appended)
        return;
    // The new rows: brought in by the scroll, or shown below the others without one.
    QWidget* port = Table->viewport();
    const int top = Table->rowViewportPosition(shown);
    if (top >= 0 && top < port->height())
        port->update(0, top, port->width(), port->height() - top);
}

QString TTrafficPage::countersText() const
{
    const TTrafficCounters& c = FMonitor.counters();
    auto n = [](quint64 v) { return QString::number(v); };
    QStringList ignored;
    for (int i = int(TTrafficIgnored::TooShort); i < TrafficIgnoredReasons; ++i)
        ignored << TTrafficMonitor::ignoredText(TTrafficIgnored(i)) + u' ' + n(c.Ignored[i]);
    return QStringLiteral("Messages sent %1, resent %2, acknowledged %3. Replies ignored: %4; values "
                          "that cannot be converted %5. Discovery: %6 requests, %7 replies. Round trip "
                          "median %8 ms, 99th percentile %9 ms. Readbacks %10/s. Queue %11.%12")
        .arg(n(c.Sent), n(c.Resent), n(c.Acknowledged), ignored.join(QStringLiteral(", ")), n(c.Unconvertible),
             n(c.DiscoveryRequests), n(c.DiscoveryReplies))
        .arg(QString::number(FMonitor.rttMedianMs(), 'f', 1), QString::number(FMonitor.rttP99Ms(), 'f', 1),
             QString::number(FMonitor.readbacksPerSecond(), 'f', 1),
             QueueDepth ? QString::number(QueueDepth()) : QStringLiteral("-"),
             c.LogDropped ? QStringLiteral(" Log lines dropped %1.").arg(n(c.LogDropped)) : QString());
}
