/*
 * Builds the About drawer and the program's wordmark, which is drawn in code rather than loaded
 * from a file. The wordmark is drawn as a QImage, turned into a QPixmap and kept in QPixmapCache
 * under a key made from its height and colour, so the header and the page share one drawing per
 * size and colour. The constructor fills the drawer's body with labels from top to bottom and
 * watches two of them through eventFilter. One watched label is the link, which it opens on a left
 * click. The other is the paragraph text, whose minimum height it keeps fitted to its wrapped
 * lines.
 */
#include "app/AboutPage.h"

#include "app/ErrorReport.h"
#include "core/DesignModel.h"
#include "library/AppFiles.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmapCache>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#ifndef PANELFORGE_VERSION
#define PANELFORGE_VERSION ""
#endif
#ifndef PANELFORGE_MAKER_URL
#define PANELFORGE_MAKER_URL ""
#endif

const char* const AboutParagraphs =
    "\n"
    "The Kestrune Panelforge allows you to design your own 'Stand-alone' app that can "
    "communicate with a Kestrune 'Vexlo' device giving full real-time wireless control over "
    "your Vexlo based project.\n"
    "\n"
    "Using a variety of flexible graphical controls, you can design the look of your app and "
    "how it interacts with the Vexlo's system/user variables.";

const char* const AboutLicenceText =
    "Panelforge is free software: you may redistribute and change it under the terms of the "
    "GNU General Public License, version 3 or (at your option) any later version "
    "(GPL-3.0-or-later). It comes with no warranty.";

namespace {

// Only the family and point size are set; if the Roboto font is not installed, Qt falls back to
// another family.
QFont Roboto(int points)
{
    QFont f(QStringLiteral("Roboto"));
    f.setPointSize(points);
    return f;
}

} // namespace

QString MakerUrl()
{
    return QStringLiteral(PANELFORGE_MAKER_URL);
}

QString AboutVersionText()
{
    return QStringLiteral("Version : ") + GetAppVersion(QStringLiteral(PANELFORGE_VERSION));
}

QImage PanelforgeWordmarkImage(int height, const QColor& textColour)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    // The text is 62% of the height and never under one pixel. For example, height 34 gives
    // round(21.08) = 21 px.
    font.setPixelSize(std::max(1, int(std::lround(height * 0.62))));
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 96);
    const QString word = QStringLiteral("Panelforge");
    const QFontMetricsF fm(font);
    // The glyph is a square 0.8 of the height wide, followed by a gap of 0.22 of the height. At
    // height 34 these are 27.2 and 7.48. The image width adds the text's advance and a 2 px
    // margin, then rounds up so nothing is clipped.
    const qreal glyph = height * 0.8;
    const qreal gap = height * 0.22;
    const int width = int(std::ceil(glyph + gap + fm.horizontalAdvance(word) + 2));

    QImage pm(width, height, QImage::Format_ARGB32_Premultiplied);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setRenderHint(QPainter::TextAntialiasing, true);

    // The glyph: a little control panel, a rounded face with a slider, a knob and a lamp.
    const QRectF face(1, (height - glyph) / 2, glyph - 2, glyph);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2f, 0x6f, 0xd6));
    p.drawRoundedRect(face, glyph * 0.18, glyph * 0.18);
    // Every part of the glyph is placed in tenths of the face's width. At height 34 the face is
    // 25.2 wide, so u is 2.52.
    const qreal u = face.width() / 10;
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawRoundedRect(QRectF(face.left() + 2 * u, face.top() + 2 * u, 1.2 * u, 6 * u), 0.6 * u,
                      0.6 * u);
    p.setBrush(QColor(0xff, 0xb3, 0x00));
    // The knob's centre sits at 2.6u, the same as the slider's centre (2u + 0.6u), so the knob
    // sits on the slider.
    p.drawEllipse(QRectF(face.left() + 1.3 * u, face.top() + 5 * u, 2.6 * u, 2.6 * u));
    p.setBrush(QColor(255, 255, 255, 220));
    p.drawEllipse(QPointF(face.left() + 6.6 * u, face.top() + 6.3 * u), 1.8 * u, 1.8 * u);
    p.setBrush(QColor(0x3d, 0xdc, 0x84));
    p.drawEllipse(QPointF(face.left() + 6.6 * u, face.top() + 2.8 * u), 1.0 * u, 1.0 * u);

    p.setFont(font);
    p.setPen(textColour);
    // This baseline centres the band from ascent to descent in the image height, not the full line
    // height.
    const qreal baseline = (height + fm.ascent() - fm.descent()) / 2;
    p.drawText(QPointF(glyph + gap, baseline), word);
    p.end();
    return pm;
}

namespace {
QString WordmarkKey(int height, const QColor& textColour)
{
    // The alpha is included in the colour part of the key. Two colours that differ only in
    // transparency therefore get separate entries.
    return QStringLiteral("PanelforgeWordmark/%1/%2").arg(height).arg(textColour.rgba(), 0, 16);
}
} // namespace

void KeepPanelforgeWordmark(int height, const QColor& textColour, const QImage& drawn)
{
    // QPixmap belongs to the GUI thread, so this conversion is the step that must run there. The
    // QImage itself can be drawn elsewhere.
    QPixmapCache::insert(WordmarkKey(height, textColour), QPixmap::fromImage(drawn));
}

QPixmap PanelforgeWordmark(int height, const QColor& textColour)
{
    // Drawn once per size and colour: the header and the About page show the same one.
    QPixmap cached;
    // QPixmapCache can evict entries. After an eviction the lookup misses and the wordmark is
    // drawn again and stored again.
    if (QPixmapCache::find(WordmarkKey(height, textColour), &cached)) return cached;
    const QImage drawn = PanelforgeWordmarkImage(height, textColour);
    KeepPanelforgeWordmark(height, textColour, drawn);
    return QPixmap::fromImage(drawn);
}

// The drawer gets an empty title text because its title label shows the wordmark pixmap instead.
TAboutPage::TAboutPage(QWidget* parent) : Drawer(QString(), 433, Drawer::LeftSide, parent)
{
    setObjectName(QStringLiteral("AboutPage"));
    titleLabel()->setPixmap(PanelforgeWordmark(HeaderWordmarkHeight, Qt::white));
    // The new rules are appended to the existing style sheet so the drawer's own rules stay in
    // force. They apply only to the object named AboutPageOKButton.
    setStyleSheet(
        styleSheet() +
        QStringLiteral("QPushButton#AboutPageOKButton { color: white; background: #2a62c0;"
                       "  border: none; border-radius: 6px; padding: 8px 40px; }"
                       "QPushButton#AboutPageOKButton:pressed { background: #1f4f9f; }"));

    // The logo area: the wordmark again, large, over the version line.
    AboutPageLogo = new QLabel(this);
    AboutPageLogo->setObjectName(QStringLiteral("AboutPageLogo"));
    AboutPageLogo->setPixmap(PanelforgeWordmark(56, QColor(0x3c, 0x3c, 0x46)));
    AboutPageLogo->setAlignment(Qt::AlignCenter);
    body()->addWidget(AboutPageLogo);

    AboutPageVersionLabel = new QLabel(AboutVersionText(), this);
    AboutPageVersionLabel->setObjectName(QStringLiteral("AboutPageVersionLabel"));
    AboutPageVersionLabel->setAlignment(Qt::AlignCenter);
    // Plain text format stops the version, the paragraphs, the address and the licence from being
    // read as rich text.
    AboutPageVersionLabel->setTextFormat(Qt::PlainText);
    body()->addWidget(AboutPageVersionLabel);

    AboutPageText = new QLabel(QString::fromUtf8(AboutParagraphs), this);
    AboutPageText->setObjectName(QStringLiteral("AboutPageText"));
    AboutPageText->setFont(Roboto(16));
    AboutPageText->setTextFormat(Qt::PlainText);
    AboutPageText->setWordWrap(true);
    AboutPageText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    AboutPageText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    AboutPageText->installEventFilter(this); // keeps its height fitted to its wrapped lines
    body()->addWidget(AboutPageText);
    body()->addSpacing(12);

    AboutPageMoreInfoLabel =
        new QLabel(QStringLiteral("For more information on Kestrune devices goto"), this);
    AboutPageMoreInfoLabel->setObjectName(QStringLiteral("AboutPageMoreInfoLabel"));
    AboutPageMoreInfoLabel->setFont(Roboto(14));
    AboutPageMoreInfoLabel->setAlignment(Qt::AlignCenter);
    AboutPageMoreInfoLabel->setWordWrap(true);
    body()->addWidget(AboutPageMoreInfoLabel);

    Label14 = new QLabel(MakerUrl(), this);
    Label14->setObjectName(QStringLiteral("Label14"));
    Label14->setFont(Roboto(18));
    Label14->setTextFormat(Qt::PlainText);
    Label14->setAlignment(Qt::AlignCenter);
    Label14->setStyleSheet(QStringLiteral("QLabel { color: #1a5fd0; }"));
    Label14->setCursor(Qt::PointingHandCursor);
    Label14->installEventFilter(this);
    body()->addWidget(Label14);
    body()->addSpacing(8);

    AboutPageLicence = new QLabel(QString::fromUtf8(AboutLicenceText), this);
    AboutPageLicence->setObjectName(QStringLiteral("AboutPageLicence"));
    AboutPageLicence->setFont(Roboto(11));
    AboutPageLicence->setTextFormat(Qt::PlainText);
    AboutPageLicence->setAlignment(Qt::AlignCenter);
    AboutPageLicence->setWordWrap(true);
    body()->addWidget(AboutPageLicence);
    body()->addSpacing(16);

    AboutPageOKButton = new QPushButton(QStringLiteral("OK"), this);
    AboutPageOKButton->setObjectName(QStringLiteral("AboutPageOKButton"));
    AboutPageOKButton->setFont(Roboto(18));
    AboutPageOKButton->setCursor(Qt::PointingHandCursor);
    body()->addWidget(AboutPageOKButton, 0, Qt::AlignHCenter);

    connect(AboutPageOKButton, &QPushButton::clicked, this, [this] { AboutPageOKButtonClick(); });
}

bool TAboutPage::eventFilter(QObject* watched, QEvent* event)
{
    // A left-button release on the link label opens the address. The event is consumed so the
    // label does not handle it further.
    if (watched == Label14 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RunGuarded([this] { Label14Click(); });
        return true;
    }
    // A word-wrapped label in a scrolling body is not given the height its lines need at a new
    // width, so it asks for that height itself whenever its width changes.
    if (watched == AboutPageText && event->type() == QEvent::Resize) {
        // heightForWidth can return a value of 0 or below, which is ignored. The minimum is set
        // only when it differs, so a resize caused by the new minimum does not set it again.
        const int need = AboutPageText->heightForWidth(AboutPageText->width());
        if (need > 0 && AboutPageText->minimumHeight() != need)
            AboutPageText->setMinimumHeight(need);
    }
    // Every other event, and the resize of the paragraph text, still passes to the drawer's own
    // filter.
    return Drawer::eventFilter(watched, event);
}

void TAboutPage::OpenAtWidth(qreal desktopWidth)
{
    // The width is set before the drawer opens, so it opens at that width. For example, a desktop
    // 433.6 wide gives 434.
    setDrawerWidth(int(std::lround(desktopWidth)));
    open();
}

void TAboutPage::SetVersionText(const QString& version)
{
    // This uses the same "Version : " prefix as AboutVersionText, so a replaced line keeps the
    // same form.
    AboutPageVersionLabel->setText(QStringLiteral("Version : ") + version);
}

void TAboutPage::Label14Click()
{
    ShellOpen(MakerUrl());
}

void TAboutPage::AboutPageOKButtonClick()
{
    close();
}
