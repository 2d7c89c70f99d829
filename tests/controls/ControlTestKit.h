#pragma once
// Small helpers of the control tests: a scene holding the control under test, rendering it
// into an image, and mouse and key input delivered through the scene as a view would.

#include "controls/DesktopItem.h"
#include "controls/FMXTextBox.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

class TControlScene
{
public:
    // Takes ownership of item and places it at `at` with size w x h.
    explicit TControlScene(TDesktopItem* item, float w, float h, QPointF at = QPointF(0, 0))
        : FItem(item)
    {
        FScene.addItem(item);
        item->SetBounds(float(at.x()), float(at.y()), w, h);
    }

    QGraphicsScene& Scene() { return FScene; }

    // The scene from (0, 0) over `size` pixels, on a white ground.
    QImage Render(QSize size = QSize())
    {
        if (!size.isValid())
            size = QSize(int(FItem->pos().x() + FItem->Width() + 4), int(FItem->pos().y() + FItem->Height() + 4));
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        FScene.render(&painter, QRectF(QPointF(0, 0), size), QRectF(QPointF(0, 0), size));
        painter.end();
        return image;
    }

    void Press(QPointF scenePos, Qt::MouseButton button = Qt::LeftButton)
    {
        FButtons |= button;
        Send(QEvent::GraphicsSceneMousePress, scenePos, button);
    }
    void Move(QPointF scenePos) { Send(QEvent::GraphicsSceneMouseMove, scenePos, Qt::NoButton); }
    void Release(QPointF scenePos, Qt::MouseButton button = Qt::LeftButton)
    {
        FButtons &= ~button;
        Send(QEvent::GraphicsSceneMouseRelease, scenePos, button);
    }
    void Click(QPointF scenePos)
    {
        Press(scenePos);
        Release(scenePos);
    }

    // Key events go to the focus item, as they would from a focused view.
    void Activate()
    {
        QEvent activate(QEvent::WindowActivate);
        QApplication::sendEvent(&FScene, &activate);
    }
    void Key(QEvent::Type type, int key)
    {
        QKeyEvent event(type, key, Qt::NoModifier);
        QApplication::sendEvent(&FScene, &event);
    }

private:
    void Send(QEvent::Type type, QPointF scenePos, Qt::MouseButton button)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(scenePos);
        event.setScreenPos(scenePos.toPoint());
        event.setLastScenePos(FLast);
        event.setButton(button);
        event.setButtons(FButtons);
        if (type == QEvent::GraphicsSceneMousePress)
            event.setButtonDownScenePos(button, scenePos);
        FLast = scenePos;
        event.setAccepted(false);
        QApplication::sendEvent(&FScene, &event);
    }

    QGraphicsScene FScene;
    TDesktopItem* FItem;
    Qt::MouseButtons FButtons;
    QPointF FLast;
};

// A text box as the designer makes one, showing a read-back value.
inline TFMXTextBox* TextBox(const QString& text)
{
    auto* t = new TFMXTextBox;
    t->SetBackgroundColor(0xFFFFFFFF);
    t->SetFontSize(14);
    t->SetText(text);
    return t;
}

inline QRgb Pixel(const QImage& image, qreal x, qreal y)
{
    return image.pixel(int(x), int(y)) | 0xFF000000u;
}

// Channels within `tolerance` of each other (antialiasing blends the edges).
inline bool Near(QRgb a, QRgb b, int tolerance = 12)
{
    return qAbs(qRed(a) - qRed(b)) <= tolerance && qAbs(qGreen(a) - qGreen(b)) <= tolerance
        && qAbs(qBlue(a) - qBlue(b)) <= tolerance;
}
