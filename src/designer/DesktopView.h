#pragma once
// TDesktopView: the view that shows the desktop. Where the desktop is opaque it is the
// only thing painted: the view fills just what lies outside it, instead of clearing every
// repainted area to the window colour first and then painting the desktop over it (with
// values moving, that double fill was a sizeable share of the window's work).

#include <QGraphicsView>

class TDesktop;

class TDesktopView : public QGraphicsView
{
    Q_OBJECT
public:
    TDesktopView(QGraphicsScene* scene, TDesktop* desktop, QWidget* parent = nullptr);

protected:
    void drawBackground(QPainter* painter, const QRectF& rect) override;

private:
    bool DesktopIsOpaque() const;

    TDesktop* FDesktop;
};
