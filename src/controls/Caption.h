#pragma once
// The centred, wrapped caption of the push and toggle buttons. The laid-out text is kept
// between paints and laid out again only when the text, size or box width changes, so a
// repaint allocates nothing.

#include <QFont>
#include <QRectF>
#include <QStaticText>
#include <QString>

class QPainter;

class TCaption
{
public:
    TCaption();

    const QString& Text() const { return FText; }
    // Both return true when the value differed and was stored.
    bool SetText(const QString& text);
    bool SetFontSize(float size);
    float FontSize() const { return FFontSize; }

    // Centred both ways inside R, wrapped at R's width, right-to-left base direction, in the
    // painter's current pen colour. An empty text or a size of 0 or less draws nothing.
    // Text that does not fit R is clipped to Clip (the control's rectangle).
    void Draw(QPainter* canvas, const QRectF& R, const QRectF& Clip);

private:
    QString FText;
    float FFontSize = 0;
    QFont FFont;
    QStaticText FLayout;
    qreal FLaidOutWidth = -1;
};

// A font of the given pixel size (rounded to whole pixels, at least 1).
QFont PixelFont(float size, QFont base = QFont());
