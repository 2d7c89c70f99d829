#pragma once
// The About drawer: the Panelforge wordmark, the version line, what the program is for and a
// link to the maker's web page.
//
// Public API
//   PanelforgeWordmark(height, textColour)  the program's wordmark drawn in code: a small
//                                 control-panel glyph and "Panelforge", on a transparent ground.
//   PanelforgeWordmarkImage(...)  the same drawn as an image, on any thread (start-up draws
//                                 the header's beside the window's building);
//   KeepPanelforgeWordmark(...)   keeps such an image as the one PanelforgeWordmark returns.
//   MakerUrl()                    the maker's web page address, a value of the build.
//   AboutVersionText()            "Version : " + the version text of this build ("?" when the
//                                 build carries none).
//   AboutParagraphs               the centred text of the page.
//   AboutLicenceText              the licence line (GPL-3.0-or-later).
//
//   TAboutPage (Drawer, 433 wide, left side, the wordmark as its title)
//     OpenAtWidth(desktopWidth)   AboutButtonClick's part: the width becomes the desktop's width
//                                 rounded, then the page opens.
//     SetVersionText(text)        replaces the version line ("Version : " + text).
//     Label14Click()              opens the maker's address through ShellOpen.
//     AboutPageOKButtonClick()    closes the page.

#include "designer/Drawer.h"

#include <QColor>
#include <QImage>
#include <QPixmap>

class QLabel;
class QPushButton;

QPixmap PanelforgeWordmark(int height, const QColor& textColour);
QImage PanelforgeWordmarkImage(int height, const QColor& textColour);
void KeepPanelforgeWordmark(int height, const QColor& textColour, const QImage& drawn);
// The header's: its height and colour.
constexpr int HeaderWordmarkHeight = 34;
QString MakerUrl();
QString AboutVersionText();
extern const char* const AboutParagraphs;
// The licence line under the maker's address.
extern const char* const AboutLicenceText;

class TAboutPage : public Drawer
{
    Q_OBJECT
public:
    explicit TAboutPage(QWidget* parent);

    QLabel* AboutPageLogo = nullptr;
    QLabel* AboutPageVersionLabel = nullptr;
    QLabel* AboutPageText = nullptr;
    QLabel* AboutPageMoreInfoLabel = nullptr;
    QLabel* Label14 = nullptr; // the link label
    QLabel* AboutPageLicence = nullptr;
    QPushButton* AboutPageOKButton = nullptr;

    void OpenAtWidth(qreal desktopWidth);
    void SetVersionText(const QString& version);
    void Label14Click();
    void AboutPageOKButtonClick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
