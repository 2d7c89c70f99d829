// The About drawer: its texts and version line, the link opening the maker's address, OK, and
// the width taken from the desktop when it opens.

#include "app/AboutPage.h"
#include "core/DesignModel.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace {

// Targets the page asked the shell to open, recorded instead of launched. init() clears the list
// before each test function.
QStringList g_opened;
void RecordOpen(const QString& target)
{
    g_opened << target;
}

// Writes a picture of the widget for the documentation when PANELFORGE_DRAWER_SHOTS names a folder.
void SaveShot(QWidget* w, const char* name)
{
    // If the variable is unset or empty, no picture is written and nothing is checked.
    const QString dir = qEnvironmentVariable("PANELFORGE_DRAWER_SHOTS");
    // A failed save marks the test failed. QVERIFY only returns from this helper, so the calling
    // test keeps running.
    if (!dir.isEmpty()) QVERIFY(w->grab().save(dir + u'/' + QLatin1String(name)));
}

} // namespace

// One page, inside one window, is shared by all the test functions. Each test that opens the
// drawer therefore closes it again, and any text it changes is put back.
class TestAboutPage : public QObject
{
    Q_OBJECT

    QWidget FWindow;
    TAboutPage* FPage = nullptr;

private slots:
    // A slide time of zero makes open() and close() take effect at once, so isOpen() can be
    // checked straight after a click.
    void initTestCase()
    {
        Drawer::setSlideMilliseconds(0);
        SetShellOpenHandler(&RecordOpen);
        // The window is 436 wide, the same width the desktop tests below pass in.
        FWindow.resize(436, 700);
        FPage = new TAboutPage(&FWindow);
        FWindow.show();
    }
    // Puts the default open handler back so nothing recorded leaks past the suite.
    void cleanupTestCase() { SetShellOpenHandler(nullptr); }
    void init() { g_opened.clear(); }

    void texts()
    {
        // The label and AboutVersionText() are checked to give the same line.
        QCOMPARE(FPage->AboutPageVersionLabel->text(), QStringLiteral("Version : 1.0.3.0"));
        QCOMPARE(AboutVersionText(), QStringLiteral("Version : 1.0.3.0"));
        const QString text = FPage->AboutPageText->text();
        QVERIFY(text.startsWith(u'\n'));
        QVERIFY(text.contains(QStringLiteral("The Kestrune Panelforge allows you to design your "
                                             "own 'Stand-alone' app that can communicate "
                                             "with a Kestrune 'Vexlo' device giving full real-time "
                                             "wireless control over your Vexlo based project.\n\n"
                                             "Using a variety of flexible graphical controls")));
        QVERIFY(text.endsWith(
            QStringLiteral("how it interacts with the Vexlo's system/user variables.")));
        QVERIFY(FPage->AboutPageText->wordWrap());
        QCOMPARE(FPage->AboutPageMoreInfoLabel->text(),
                 QStringLiteral("For more information on Kestrune devices goto"));
        QCOMPARE(FPage->Label14->text(), MakerUrl());
        QVERIFY(MakerUrl().startsWith(QStringLiteral("http")));
        QCOMPARE(FPage->AboutPageOKButton->text(), QStringLiteral("OK"));
        QVERIFY(FPage->AboutPageLicence->text().contains(QStringLiteral("(GPL-3.0-or-later)")));
        QVERIFY(FPage->AboutPageLicence->text().contains(QStringLiteral("version 3 or (at your option) any later version")));
        QCOMPARE(FPage->side(), Drawer::LeftSide);
        QCOMPARE(FPage->drawerWidth(), 433);

        // The "Version : " prefix is added around whatever text is set. The old text is put back
        // because later tests share the page.
        FPage->SetVersionText(QStringLiteral("?"));
        QCOMPARE(FPage->AboutPageVersionLabel->text(), QStringLiteral("Version : ?"));
        FPage->SetVersionText(QStringLiteral("1.0.3.0"));
    }

    void linkOpensTheMakersAddress()
    {
        FPage->open();
        // Clicking the link label is expected to hand exactly MakerUrl() to the shell handler,
        // once.
        QTest::mouseClick(FPage->Label14, Qt::LeftButton);
        QCOMPARE(g_opened, QStringList{MakerUrl()});
        QTest::mouseClick(FPage->AboutPageVersionLabel,
                          Qt::LeftButton); // only the link opens anything
        // The count stays at 1, so a click on plain text opens nothing. The drawer also stays open
        // after either click.
        QCOMPARE(g_opened.size(), 1);
        QVERIFY(FPage->isOpen());
        FPage->close();
    }

    void okCloses()
    {
        FPage->open();
        QVERIFY(FPage->isOpen());
        QTest::mouseClick(FPage->AboutPageOKButton, Qt::LeftButton);
        QVERIFY(!FPage->isOpen());
        // OK only closes the drawer: no address is opened.
        QVERIFY(g_opened.isEmpty());
    }

    void widthFollowsTheDesktop_data()
    {
        QTest::addColumn<qreal>("desktop");
        QTest::addColumn<int>("width");
        // The desktop width is rounded to the nearest pixel: 436.6 gives 437 and 300.2 gives 300.
        QTest::newRow("whole") << qreal(436) << 436;
        QTest::newRow("rounded up") << qreal(436.6) << 437;
        QTest::newRow("rounded down") << qreal(300.2) << 300;
    }
    void widthFollowsTheDesktop()
    {
        QFETCH(qreal, desktop);
        QFETCH(int, width);
        FPage->OpenAtWidth(desktop);
        QVERIFY(FPage->isOpen());
        QCOMPARE(FPage->width(), width);
        // The drawer sits on the left side, so it always opens at x 0 whatever its width.
        QCOMPARE(FPage->x(), 0);
        FPage->close();
    }

    void wholeTextIsShown()
    {
        FPage->OpenAtWidth(436);
        // Processing events lets the layout settle before label heights are measured.
        QApplication::processEvents();
        SaveShot(FPage, "about.png");
        QLabel* text = FPage->AboutPageText;
        // The label must be at least as tall as its wrapped text needs at its current width, so no
        // line is cut off.
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        // Narrower means more lines, and the label grows with them.
        FPage->close();
        FPage->OpenAtWidth(300);
        QApplication::processEvents();
        QVERIFY(text->height() >= text->heightForWidth(text->width()));
        // At the narrow width the link still starts below the bottom of the text, so the grown
        // label does not overlap it.
        QVERIFY(FPage->Label14->geometry().top() > text->geometry().bottom());
        FPage->close();
    }

    void wordmarkIsDrawn()
    {
        const QPixmap title = FPage->titleLabel()->pixmap();
        QVERIFY(!title.isNull());
        // The title pixmap is drawn 34 pixels high.
        QCOMPARE(title.height(), 34);

        // White text on a transparent ground: some pixels white and opaque, the corners clear.
        const QImage img =
            PanelforgeWordmark(40, Qt::white).toImage().convertToFormat(QImage::Format_ARGB32);
        // At 40 high the wordmark is more than three times as wide as it is tall.
        QVERIFY(img.width() > 3 * img.height());
        int white = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == 0xFFFFFFFFu) ++white;
        QVERIFY(white > 50);
        // The top-right corner is fully transparent, so the background is clear and not filled.
        QCOMPARE(qAlpha(img.pixel(img.width() - 1, 0)), 0);
    }
};

// QTEST_MAIN creates the QApplication that the widgets and the mouse clicks need.
QTEST_MAIN(TestAboutPage)
#include "tst_aboutpage.moc"
