/*
 * Draws a panel that slides in over its parent widget from the left or right edge, with a fixed
 * header row and a scrolling body. The constructor builds the layout and starts the panel hidden
 * off its edge. open() and close() set FOpen at once and then either jump or animate the "pos"
 * property. reposition() keeps the size and resting place matched to the parent, which it learns
 * about through an event filter on the parent. The same filter, installed on number boxes and
 * selectors, sends the wheel over an unfocused field to the body's scroll area instead.
 */
#include "designer/Drawer.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWheelEvent>

// Shared by every drawer and read when a slide starts, so a change affects the next open or close,
// not one already running.
static int g_slideMs = 180;

// A negative value becomes 0, which sends open() and close() down their instant path.
void Drawer::setSlideMilliseconds(int ms) { g_slideMs = ms < 0 ? 0 : ms; }

Drawer::Drawer(const QString& title, int drawerWidth, Side side, QWidget* parent)
    : QWidget(parent), FSide(side), FWidth(drawerWidth)
{
    setAutoFillBackground(true);
    setAttribute(Qt::WA_StyledBackground, true);
    setObjectName(QStringLiteral("Drawer"));
    setStyleSheet(QStringLiteral(
        "Drawer { background: #f7f7f7; border-left: 1px solid #b0b0b0; border-right: 1px solid #b0b0b0; }"
        "#DrawerHeader { background: #3c3c46; }"
        "QLabel#DrawerTitle { color: white; font-size: 16pt; }"
        "#DrawerHeader QPushButton { color: white; background: #2a62c0; border: none;"
        "  border-radius: 4px; padding: 6px 12px; font-weight: bold; }"
        "#DrawerHeader QPushButton[cancelStyle=\"true\"] { background: #c0392b; }"));

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("DrawerHeader"));
    header->setAttribute(Qt::WA_StyledBackground, true);
    // The header's height is fixed so the scroll area below takes all the remaining height.
    header->setFixedHeight(50);
    FHeaderRow = new QHBoxLayout(header);
    FHeaderRow->setContentsMargins(6, 0, 6, 0);
    FTitle = new QLabel(title, header);
    FTitle->setObjectName(QStringLiteral("DrawerTitle"));
    FTitle->setTextFormat(Qt::PlainText);
    FTitle->setAlignment(Qt::AlignCenter);
    FHeaderRow->addWidget(FTitle, 1);
    outer->addWidget(header);

    FScroll = new QScrollArea(this);
    FScroll->setWidgetResizable(true);
    FScroll->setFrameShape(QFrame::NoFrame);
    // The body scrolls only vertically; rows must fit the drawer width.
    FScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget(FScroll);
    FBody = new QVBoxLayout(content);
    FBody->setContentsMargins(8, 8, 8, 8);
    FBody->setSpacing(6);
    FBody->setAlignment(Qt::AlignTop);
    FScroll->setWidget(content);
    outer->addWidget(FScroll, 1);

    // Starts hidden. The filter on the parent calls reposition() on each parent resize, and the
    // call here places the panel at its hidden position straight away.
    hide();
    if (parent) parent->installEventFilter(this);
    reposition();
}

QPushButton* Drawer::addHeaderButton(const QString& text, const QString& objectName, Side where)
{
    // The title's parent is the header widget, so the button is placed in the header row beside
    // the title.
    auto* b = new QPushButton(text, FTitle->parentWidget());
    b->setObjectName(objectName);
    b->setCursor(Qt::PointingHandCursor);
    // Each left button goes in at index 0, so a button added later sits to the left of one added
    // earlier.
    if (where == LeftSide)
        FHeaderRow->insertWidget(0, b);
    else
        FHeaderRow->addWidget(b);
    return b;
}

QString Drawer::title() const { return FTitle->text(); }

void Drawer::setDrawerWidth(int width)
{
    FWidth = width;
    reposition();
}

QPoint Drawer::shownPos() const
{
    // Example: a parent 1000 wide and a 320-wide right-side drawer gives shown (680, 0) and hidden
    // (1000, 0), just past the right edge. With no parent, FWidth is used as the parent width.
    const int pw = parentWidget() ? parentWidget()->width() : FWidth;
    return FSide == LeftSide ? QPoint(0, 0) : QPoint(pw - FWidth, 0);
}

QPoint Drawer::hiddenPos() const
{
    const int pw = parentWidget() ? parentWidget()->width() : FWidth;
    return FSide == LeftSide ? QPoint(-FWidth, 0) : QPoint(pw, 0);
}

void Drawer::reposition()
{
    const int ph = parentWidget() ? parentWidget()->height() : height();
    resize(FWidth, ph);
    // While a slide runs, only the size follows the parent. The animation keeps moving toward the
    // end position it was given when it started.
    if (!FAnim || FAnim->state() != QAbstractAnimation::Running)
        move(FOpen ? shownPos() : hiddenPos());
}

// Number boxes and selectors take the wheel only once the user has put the focus in them;
// the wheel that merely passes over them scrolls the drawer (see eventFilter). Rows may be
// built again while the drawer stays open, so every open looks for new ones.
void Drawer::guardFieldWheels()
{
    for (QWidget* w : findChildren<QWidget*>()) {
        if (!qobject_cast<QAbstractSpinBox*>(w) && !qobject_cast<QComboBox*>(w)) continue;
        if (w->property("wheelGuarded").toBool()) continue;
        w->setProperty("wheelGuarded", true);
        if (w->focusPolicy() == Qt::WheelFocus) w->setFocusPolicy(Qt::StrongFocus);
        w->installEventFilter(this);
    }
}

void Drawer::open()
{
    guardFieldWheels();
    if (FOpen) return;
    FOpen = true;
    emit startsShowing();
    reposition();
    show();
    raise();
    // Stops a close slide that may still be running, so that two animations do not drive pos at
    // the same time.
    if (FAnim) FAnim->stop();
    if (g_slideMs == 0) {
        move(shownPos());
        return;
    }
    auto* anim = new QPropertyAnimation(this, "pos", this);
    anim->setDuration(g_slideMs);
    // The open slide always starts from the hidden edge, even when a close was halfway through.
    anim->setStartValue(hiddenPos());
    anim->setEndValue(shownPos());
    anim->setEasingCurve(QEasingCurve::OutCubic);
    FAnim = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

void Drawer::close()
{
    if (!FOpen) return;
    FOpen = false;
    emit startsHiding();
    if (FAnim) FAnim->stop();
    if (g_slideMs == 0) {
        hide();
        move(hiddenPos());
        emit closed();
        return;
    }
    auto* anim = new QPropertyAnimation(this, "pos", this);
    anim->setDuration(g_slideMs);
    // Starts from the current position, so a close during an opening slide goes back from wherever
    // the panel is.
    anim->setStartValue(pos());
    anim->setEndValue(hiddenPos());
    anim->setEasingCurve(QEasingCurve::InCubic);
    // Hides only if the drawer is still closed when the slide ends. An open() in between set FOpen
    // again, and the panel must stay visible.
    connect(anim, &QPropertyAnimation::finished, this, [this] {
        if (!FOpen) hide();
    });
    FAnim = anim;
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    // closed() is emitted when the slide starts, not when it ends, the same as in the instant
    // path.
    emit closed();
}

bool Drawer::eventFilter(QObject* watched, QEvent* event)
{
    // Any watched object other than the parent is a field that guardFieldWheels() registered.
    if (event->type() == QEvent::Wheel && watched != parentWidget()) {
        auto* field = static_cast<QWidget*>(watched);
        // A field that has the focus keeps the wheel and changes its value as usual.
        if (field->hasFocus()) return false;
        const auto* wheel = static_cast<QWheelEvent*>(event);
        QWidget* page = FScroll->viewport();
        // The position is mapped into the viewport's coordinates because the copy is sent to the
        // viewport, not to the field the wheel was over.
        QWheelEvent scroll(page->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                           wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                           wheel->modifiers(), wheel->phase(), wheel->inverted(), wheel->source());
        QCoreApplication::sendEvent(page, &scroll);
        // Swallowing the event keeps the unfocused field from changing its value.
        return true;
    }
    // The parent's resize keeps the drawer at full height and pinned to its side.
    if (watched == parentWidget() && event->type() == QEvent::Resize) reposition();
    return QWidget::eventFilter(watched, event);
}
