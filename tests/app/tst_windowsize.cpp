// The window's size is the user's (and the APP's): mode changes never resize it, whatever the
// header shows, and a window restored bigger than the screen is brought down to fit it.

#include "common/MainFormHome.h"
#include "core/WindowState.h"
#include "designer/Designer.h"
#include "library/Library.h"

#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <memory>

class TestWindowSize : public QObject
{
    Q_OBJECT

    TMainFormHome FHome;

    QString DataFolder() const { return FHome.DataFolder(); }

    // Builds a design-mode window from FHome; with show false a test can read the geometry
    // restored from saved state before anything shows the window.
    std::unique_ptr<TMainForm> Make(bool show = true)
    {
        auto form = FHome.Make();
        if (show) form->show();
        return form;
    }

    // Uses the primary screen's area minus what the desktop reserves, such as taskbars, so every
    // expected size below is relative to the machine that runs the test.
    static QRect Available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

private slots:
    // Enter has to run before any window exists, so each window reads its per-user folders under
    // the temporary home and its drawers slide at once.
    void initTestCase()
    {
        QVERIFY(FHome.Home.isValid());
        FHome.Enter();
    }
    // Runs before every test function and every data row, so no window state or library saved by
    // an earlier row is read back.
    void init() { QDir(DataFolder()).removeRecursively(); }

    // Every way the header changes what it shows, through the real buttons.
    void modeChangesKeepTheWindowSize_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("Test, DONE") << QStringList{"Test", "DONE"};
        QTest::newRow("Test, DONE, Test, DONE") << QStringList{"Test", "DONE", "Test", "DONE"};
        QTest::newRow("ADD a button, DONE") << QStringList{"ADD", "DONE"};
        QTest::newRow("ADD, DONE, Test, DONE") << QStringList{"ADD", "DONE", "Test", "DONE"};
    }
    void modeChangesKeepTheWindowSize()
    {
        QFETCH(QStringList, steps);
        auto form = Make();
        // Any size other than the default does here; every step below must leave exactly this
        // size.
        form->resize(436, 560);
        QCOMPARE(form->size(), QSize(436, 560));
        for (const QString& step : steps) {
            if (step == "Test") {
                QTest::mouseClick(form->TestButton(), Qt::LeftButton);
            } else if (step == "DONE") {
                QTest::mouseClick(form->DoneButton(), Qt::LeftButton);
            } else {
                QTest::mouseClick(form->AddButton(), Qt::LeftButton);
                // Adds the control straight through the editor after the ADD click; DONE only
                // shows once the header is in the adding state.
                form->Designer().Editor().AddControl(otButton); // the "Button" item
                QVERIFY(form->DoneButton()->isVisible());
            }
            // Lets queued layout requests run before the check, so a resize posted after the click
            // is still caught.
            QCoreApplication::processEvents(); // deferred layout requests included
            QCOMPARE(form->size(), QSize(436, 560));
        }
        // The window's width is also what the current design settings record.
        QCOMPARE(form->CurrentSettings().AppWidth, 436);
        QVERIFY(form->AddButton()->isVisible());
    }

    // A saved workspace whose window no longer fits the screen (another screen, another scale).
    void restoredWindowFitsTheScreen_data()
    {
        // With an available area of 1920 x 1040, the first row saves a 2138 x 1540 window.
        const QRect a = Available();
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<bool>("keepsSize");
        QTest::newRow("taller and wider than the screen")
            << QRect(a.left() + 100, a.top() + 20, a.width() + 218, a.height() + 500) << false;
        QTest::newRow("taller only")
            << QRect(a.left() + 50, a.top() + 40, 436, a.height() + 1) << false;
        // This window must be moved onto the screen as well as shrunk.
        QTest::newRow("too big and off screen")
            << QRect(-5000, -4000, a.width() * 2, a.height() * 2) << false;
        QTest::newRow("fits: left alone") << QRect(a.left() + 30, a.top() + 30, 436, 400) << true;
    }
    void restoredWindowFitsTheScreen()
    {
        QFETCH(QRect, saved);
        QFETCH(bool, keepsSize);
        TWindowStateHeader h;
        h.Left = saved.left();
        h.Top = saved.top();
        h.Width = saved.width();
        h.Height = saved.height();
        {
            // The store is closed by the end of this block, before the window reads the state; its
            // name matches the ExecutableBaseName that TMainFormHome::Make passes.
            TWindowStateStore store(DataFolder(), QStringLiteral("panelforge"));
            // init removed the data folder, so it is made again before storing.
            QDir().mkpath(DataFolder());
            QVERIFY(store.store(WindowStateBlockName(QString()), WriteWindowState(h, {})));
        }
        // Kept hidden, so the geometry checked is the one restored from the stored state.
        auto form = Make(false);
        const QRect area = Available();
        // The frame geometry includes the window decorations, and those must also fit in the area.
        QVERIFY2(area.contains(form->frameGeometry()),
                 qPrintable(QStringLiteral("window %1,%2 %3x%4 outside the screen")
                                .arg(form->x())
                                .arg(form->y())
                                .arg(form->width())
                                .arg(form->height())));
        if (keepsSize) {
            QCOMPARE(form->geometry(), saved);
        } else {
            // Shrunk only as far as the screen demands.
            QCOMPARE(form->width(), qMin(saved.width(), area.width()));
            QCOMPARE(form->height(), qMin(saved.height(), area.height()));
        }
    }

    // An APP of the library designed for a bigger screen opens within this one.
    void loadedAppFitsTheScreen()
    {
        const QRect area = Available();
        TDesignSettings s;
        s.AppPosX = area.left() + 10;
        s.AppPosY = area.top() + 10;
        s.AppWidth = area.width() + 100;
        s.AppHeight = area.height() + 100;
        {
            TLibrary lib(DataFolder());
            QDir().mkpath(DataFolder());
            // Saved with no controls: only the oversized settings matter.
            lib.SaveAppToLibrary(QStringLiteral("Big"), s, {});
        }
        auto form = Make();
        form->LoadApp(QStringLiteral("Big"));
        QVERIFY(area.contains(form->frameGeometry()));
        // The width is brought down exactly to the screen's width, never below it.
        QCOMPARE(form->frameGeometry().width(), area.width());
    }
};

// Creates the application object that widgets need, then runs every private slot as a test.
QTEST_MAIN(TestWindowSize)
#include "tst_windowsize.moc"
