/*
 * Builds the colour selector's fixed layout and keeps its three views of one colour in step. The
 * panel holds the current colour: its colourChanged signal updates the preview and the text, while
 * typed text reaches the preview only by setting the panel. OpenFor loads a target box's colour
 * and opens the drawer. OK copies the panel's colour into the target and closes, and CANCEL or
 * Escape only closes.
 */
#include "designer/ColourSelectorDrawer.h"

#include "designer/ColourBox.h"
#include "designer/ColourPanel.h"
#include "designer/ColourText.h"

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

TColourSelectorDrawer::TColourSelectorDrawer(QWidget* parent)
    : Drawer(QStringLiteral("Colour Selector"), 320, RightSide, parent)
{
    setObjectName(QStringLiteral("ColourSelector"));
    titleLabel()->setObjectName(QStringLiteral("ColourSelectorHeader"));
    setStyleSheet(styleSheet()
                  + QStringLiteral(" #ColourSelector { border: 1px solid black; }"
                                   " QLabel#ColourSelectorHeader { color: white; font-size: 16pt; }"));

    // Parts sit at fixed places in the scrolling area.
    auto* area = new QWidget;
    area->setObjectName(QStringLiteral("ColourSelectorArea"));
    area->setMinimumSize(300, 460);
    body()->setContentsMargins(0, 0, 0, 0);
    body()->addWidget(area);

    auto* panelFrame = new QFrame(area);
    // The frame is 4 pixels larger each way than the panel placed at (2, 2) inside it (2 + 277 + 2
    // = 281), which leaves a 2-pixel border; the preview box below uses the same inset.
    panelFrame->setGeometry(16, 8, 281, 241);
    panelFrame->setFrameShape(QFrame::Box);
    FPanel = new TColourPanel(panelFrame);
    FPanel->setObjectName(QStringLiteral("SelectorColorPanel"));
    FPanel->setGeometry(2, 2, 277, 237);

    auto* prev = new QFrame(area);
    prev->setObjectName(QStringLiteral("PreviousColorsPanel"));
    prev->setGeometry(16, 264, 279, 57);
    for (int i = 0; i < 5; ++i) {
        auto* sq = new QFrame(prev);
        sq->setObjectName(QStringLiteral("PrevColor%1").arg(i + 1));
        // Squares start 56 pixels apart and are 55 wide, so the fifth spans 224 to 279, the row's
        // full width, with a 1-pixel gap between neighbours; mouse events go through them to the
        // row beneath.
        sq->setGeometry(i * 56, 0, 55, 57);
        sq->setAutoFillBackground(true);
        sq->setStyleSheet(QStringLiteral("background: white; border: 1px solid #c0c0c0;"));
        sq->setAttribute(Qt::WA_TransparentForMouseEvents);
        FPrev.append(sq);
    }

    auto* previewFrame = new QFrame(area);
    previewFrame->setGeometry(16, 336, 85, 109);
    previewFrame->setFrameShape(QFrame::Box);
    FPreview = new TColourBox(previewFrame, FPanel->Colour());
    FPreview->setObjectName(QStringLiteral("SelectorColorBox"));
    FPreview->setGeometry(2, 2, 81, 105);
    FPreview->setCursor(Qt::ArrowCursor);

    FNumber = new QLineEdit(area);
    FNumber->setObjectName(QStringLiteral("SelectorColorNumber"));
    FNumber->setGeometry(128, 336, 167, 39);
    QFont f = FNumber->font();
    f.setPixelSize(16);
    FNumber->setFont(f);

    FOK = new QPushButton(QStringLiteral("OK"), area);
    FOK->setObjectName(QStringLiteral("ColourSelectorOKButton"));
    FOK->setProperty("styleName", QStringLiteral("PrimaryButtonStyle"));
    FOK->setGeometry(128, 405, 73, 41);
    FOK->setStyleSheet(QStringLiteral("background: #2a62c0; color: white; font-weight: bold; border: none; border-radius: 4px;"));
    FCancel = new QPushButton(QStringLiteral("CANCEL"), area);
    FCancel->setObjectName(QStringLiteral("ColourSelectorCancelButton"));
    FCancel->setProperty("styleName", QStringLiteral("CancelButtonStyle"));
    FCancel->setGeometry(216, 405, 81, 41);
    FCancel->setStyleSheet(QStringLiteral("background: #c0392b; color: white; font-weight: bold; border-radius: 4px;"));

    // Escape is the window's cancel key while the selector is open.
    if (parent) {
        // The shortcut belongs to the parent window, so it stays off except from the start of
        // showing to the start of hiding; without a parent there is no Escape key at all.
        auto* esc = new QShortcut(QKeySequence(Qt::Key_Escape), parent);
        esc->setEnabled(false);
        connect(this, &Drawer::startsShowing, esc, [esc] { esc->setEnabled(true); });
        connect(this, &Drawer::startsHiding, esc, [esc] { esc->setEnabled(false); });
        connect(esc, &QShortcut::activated, this, &TColourSelectorDrawer::ColourSelectorCancelButtonClick);
    }

    connect(FPanel, &TColourPanel::colourChanged, this, &TColourSelectorDrawer::SelectorColorPanelChange);
    // The typed text is filtered, then followed, when editing ends (Enter or leaving the box).
    connect(FNumber, &QLineEdit::editingFinished, this, [this] {
        // Filtering runs first so the parser sees the cleaned text; when the parse changes the
        // panel's colour, colourChanged rewrites the field in ColourToText form, e.g. "red"
        // becomes "Red".
        DoColorSelectorValidating();
        DoColourSelectorTextChange();
    });
    connect(FOK, &QPushButton::clicked, this, &TColourSelectorDrawer::ColourSelectorOKButtonClick);
    connect(FCancel, &QPushButton::clicked, this, &TColourSelectorDrawer::ColourSelectorCancelButtonClick);
    // Fills the preview and the text from the panel's starting colour, because the panel reports
    // only changes and none has happened yet.
    SelectorColorPanelChange();
}

void TColourSelectorDrawer::OpenFor(TColourBox* target)
{
    FTarget = target;
    // A null target leaves the panel at its last colour, and OK then writes nothing.
    if (target)
        FPanel->SetColour(target->Colour());
    open();
}

void TColourSelectorDrawer::SelectorColorPanelChange()
{
    FPreview->SetColour(FPanel->Colour());
    FNumber->setText(ColourToText(FPanel->Colour()));
}

void TColourSelectorDrawer::DoColorSelectorValidating()
{
    const QString filtered = FilterColourText(FNumber->text());
    if (filtered != FNumber->text())
        FNumber->setText(filtered);
}

void TColourSelectorDrawer::DoColourSelectorTextChange()
{
    const TAlphaColor remembered = FPanel->Colour();
    if (auto c = ParseColour(FNumber->text()))
        FPanel->SetColour(*c | 0xFF000000u);
    else
        FPanel->SetColour(remembered);
}

void TColourSelectorDrawer::ColourSelectorOKButtonClick()
{
    if (FTarget)
        FTarget->SetColour(FPanel->Colour());
    close();
}

void TColourSelectorDrawer::ColourSelectorCancelButtonClick()
{
    close();
}
