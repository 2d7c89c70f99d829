#pragma once
// TFMXTextBox: a read-only text display. The text is laid out from (3, 1), left and top
// aligned, wrapped within Width - 6.
//
// Public API (defaults after construction; size 50 x 25)
//   BackgroundColor, OutlineColor, FontColor, Text, FontSize   see TFacedControl
//   UpdateInterval 0  stored only
//   VarID/VarNum/MsgNum, VarRef() (never with an index)
//   TextRect()        where the text layout starts and how much room it has

#include "controls/FacedControl.h"

#include <QTextLayout>
#include <memory>

class TFMXTextBox : public TFacedControl<TFMXControl>
{
    Q_OBJECT
public:
    explicit TFMXTextBox(QGraphicsItem* parent = nullptr);

    float UpdateInterval() const { return FUpdateInterval; }
    void SetUpdateInterval(float v) { FUpdateInterval = v; }

    // (3, 1, Width - 6, Height - 2).
    QRectF TextRect() const;

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

protected:
    // Only where the old text was painted and where the new one goes.
    void RepaintText() override;

private:
    // Lays the text out for the current text, font size and width (once per change).
    void PrepareLayout();
    // Where the laid-out text draws (null when nothing), with room for glyph overhang.
    QRectF LaidOutArea() const;

    // The current text's layout.
    const QTextLayout& Layout() const { return *FLaidOut[FCurrent].Layout; }

    float FUpdateInterval = 0;
    // The last few texts shown, laid out and shaped: a value that comes back (a state shown as
    // text, a reading that goes up and down) is drawn without shaping it again.
    struct TLaidOut
    {
        std::shared_ptr<QTextLayout> Layout; // shared with boxes showing the same text
        QString Text;
        float FontSize = 0;
        qreal Width = -1;
        quint64 Shown = 0;
    };
    static constexpr int KeptLayouts = 4;
    TLaidOut FLaidOut[KeptLayouts];
    int FCurrent = 0;
    quint64 FClock = 0;
    bool FLayoutValid = false;
    float FLayoutFontSize = 0;
    qreal FLayoutWidth = 0;
    QFont FFont; // the pixel font of FFontSize, built once per size
    float FFontSize = -1;
    bool FPainted = false;
    QRectF FPaintedArea; // where the last paint drew text

    // The face and border change far less often than the text.
    struct TBoxKey
    {
        float W = 0, H = 0;
        TAlphaColor BackgroundColor = 0, OutlineColor = 0;
        bool operator==(const TBoxKey&) const = default;
    };
    TLayerCache<TBoxKey, struct TTextBoxFaceLayer> FBoxLayer;
};
