#pragma once
// A panel that slides over the main window from its left or right edge: a title header and a
// scrolling body. Every drawer of the program (ADD, Edit Options, Settings, selectors, ...) is
// one of these. open()/close() change the logical state at once; the slide is only a look.

#include <QPointer>
#include <QWidget>
#include <functional>

class QLabel;
class QHBoxLayout;
class QPropertyAnimation;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

class Drawer : public QWidget
{
    Q_OBJECT
public:
    enum Side { LeftSide, RightSide };

    Drawer(const QString& title, int drawerWidth, Side side, QWidget* parent);

    Side side() const { return FSide; }
    int drawerWidth() const { return FWidth; }
    void setDrawerWidth(int width);
    QString title() const;
    QLabel* titleLabel() const { return FTitle; }
    // Adds a button to the header bar, left or right of the title.
    QPushButton* addHeaderButton(const QString& text, const QString& objectName,
                                 Side where = RightSide);

    // Layout of the scrolling body; drawers put their rows here.
    QVBoxLayout* body() const { return FBody; }
    QScrollArea* scrollArea() const { return FScroll; }

    bool isOpen() const { return FOpen; }

    // Slide duration for every drawer; tests set 0 so drawers appear at once.
    static void setSlideMilliseconds(int ms);

public slots:
    void open();
    void close();
    // Follows the parent's size: full height, pinned to its side.
    void reposition();

signals:
    void startsShowing();
    void startsHiding();
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Lets the wheel scroll the drawer unless a number box or selector has the focus.
    void guardFieldWheels();

private:
    QPoint shownPos() const;
    QPoint hiddenPos() const;

    Side FSide;
    int FWidth;
    bool FOpen = false;
    QLabel* FTitle = nullptr;
    QHBoxLayout* FHeaderRow = nullptr;
    QScrollArea* FScroll = nullptr;
    QVBoxLayout* FBody = nullptr;
    QPointer<QPropertyAnimation> FAnim;
};

// A drawer built the first time something needs it, so that start-up builds only what the
// first frame shows. -> and get() build it (Make builds and wires it); isOpen() and close()
// leave a drawer that was never built alone: it cannot be open.
template <class T>
class TLazyDrawer
{
public:
    std::function<T*()> Make;

    T* get() const
    {
        if (!FMade) FMade = Make();
        return FMade;
    }
    T* operator->() const { return get(); }
    T* built() const { return FMade; }
    bool isOpen() const { return FMade && FMade->isOpen(); }
    void close() const
    {
        if (FMade) FMade->close();
    }

private:
    mutable T* FMade = nullptr;
};
