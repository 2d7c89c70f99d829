// The import drawer: what it lists from a folder (sorted, ".ADF" in any letter case, nothing
// else), the single disabled item of an empty folder, a missing folder, and what a choice reports.

#include "app/ErrorReport.h"
#include "app/ImportSelector.h"
#include "common/RecordingDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// QVERIFY returns only from this helper, so a file that cannot be created records a failure while
// the calling test goes on.
void Touch(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("x");
}

// Row texts in list order, for comparing against the expected names.
QStringList Items(const QListWidget* list)
{
    QStringList t;
    for (int i = 0; i < list->count(); ++i)
        t << list->item(i)->text();
    return t;
}

// Writes a picture of the widget for the documentation when PANELFORGE_DRAWER_SHOTS names a folder.
void SaveShot(QWidget* w, const char* name)
{
    const QString dir = qEnvironmentVariable("PANELFORGE_DRAWER_SHOTS");
    // When the variable is unset or empty, no picture is written and the test is unaffected.
    if (!dir.isEmpty()) QVERIFY(w->grab().save(dir + u'/' + QLatin1String(name)));
}

// The selector is a child of window, so it is deleted along with the fixture at the end of each
// test.
struct Fixture
{
    QWidget window;
    TImportSelector* selector;
    Fixture(const QString& folder)
    {
        window.resize(436, 700);
        selector = new TImportSelector(&window);
        selector->SetImportPath(folder);
        window.show();
    }
};

} // namespace

class TestImportSelector : public QObject
{
    Q_OBJECT

    RecordingDialogs FDialogs;

private slots:
    // A slide time of zero makes open and close take effect at once. Report dialogs go to
    // FDialogs, so error messages are recorded instead of shown.
    void initTestCase()
    {
        Drawer::setSlideMilliseconds(0);
        PanelforgeApplication::setReportDialogs(&FDialogs);
    }
    void init() { FDialogs.messages.clear(); }
    // Clears the application-wide pointer so that nothing refers to FDialogs once the test object
    // is gone.
    void cleanupTestCase() { PanelforgeApplication::setReportDialogs(nullptr); }

    void listsTheFolder_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("items");
        // Items are the names upper-cased without their extension and sorted regardless of case:
        // alpha, Pump, tank and Zulu give ALPHA, PUMP, TANK, ZULU.
        QTest::newRow("sorted, any letter case")
            << QStringList{"tank.adf", "Pump.ADF", "alpha.Adf", "Zulu.aDF"}
            << QStringList{"ALPHA", "PUMP", "TANK", "ZULU"};
        // Only a final extension that reads .ADF in some letter case counts, so .bak after it, a
        // bare name adf, and ADFX are all left out.
        QTest::newRow("other files left out")
            << QStringList{"tank.adf", "notes.txt", "tank.adf.bak", "adf", "x.ADFX"}
            << QStringList{"TANK"};
        // Only the last extension is removed, so v1.2.adf lists as V1.2, and spaces stay.
        QTest::newRow("names with spaces and dots")
            << QStringList{"Tank Demo.ADF", "v1.2.adf"} << QStringList{"TANK DEMO", "V1.2"};
    }
    void listsTheFolder()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, items);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        for (const QString& f : files)
            Touch(dir.filePath(f));
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub.ADF"))); // folders are not files
        Touch(dir.filePath(QStringLiteral("sub.ADF/inner.ADF")));   // nor is what lies below

        Fixture f(dir.path());
        f.selector->open();
        QCOMPARE(Items(f.selector->ImportListBox), items);
        QVERIFY(f.selector->ImportListBox->isEnabled());
        QCOMPARE(f.selector->ImportListBox->item(0)->sizeHint().height(), 48);
        QVERIFY(FDialogs.messages.isEmpty());
    }

    void pathLine()
    {
        // The folder need not exist: nothing is read until open, so the path line and the getters
        // show it as given.
        Fixture f(QStringLiteral("/home/user/Downloads"));
        QCOMPARE(f.selector->ImportPathDisplay->text(),
                 QStringLiteral("Path : /home/user/Downloads"));
        QCOMPARE(f.selector->ImportPath(), QStringLiteral("/home/user/Downloads"));
        QCOMPARE(f.selector->title(), QStringLiteral("APP File Import"));
        QCOMPARE(f.selector->drawerWidth(), 250);
        QCOMPARE(f.selector->side(), Drawer::RightSide);
    }

    void emptyFolderOffersNothing()
    {
        QTemporaryDir dir;
        Touch(dir.filePath(QStringLiteral("readme.txt")));
        Fixture f(dir.path());
        f.selector->open();
        // With no .ADF file the list holds one placeholder row, itself disabled, inside a disabled
        // list.
        QCOMPARE(Items(f.selector->ImportListBox), QStringList{"No \".ADF\" files found !!"});
        QVERIFY(!f.selector->ImportListBox->isEnabled());
        QVERIFY(!(f.selector->ImportListBox->item(0)->flags() & Qt::ItemIsEnabled));

        QSignalSpy chosen(f.selector, &TImportSelector::importFileChosen);
        const QRect r =
            f.selector->ImportListBox->visualItemRect(f.selector->ImportListBox->item(0));
        QTest::mouseClick(f.selector->ImportListBox->viewport(), Qt::LeftButton, {}, r.center());
        // Neither a click nor a direct call to the handler on the placeholder emits
        // importFileChosen or closes the drawer.
        f.selector->ImportListBoxItemClick(
            f.selector->ImportListBox->item(0)); // even when called directly
        QCOMPARE(chosen.count(), 0);
        QVERIFY(f.selector->isOpen());

        // Files arriving later are listed, and the list is usable again.
        f.selector->close();
        Touch(dir.filePath(QStringLiteral("new.adf")));
        // Each open reads the folder again, so the new file replaces the placeholder and the list
        // is enabled once more.
        f.selector->open();
        QCOMPARE(Items(f.selector->ImportListBox), QStringList{"NEW"});
        QVERIFY(f.selector->ImportListBox->isEnabled());
    }

    void missingFolderKeepsTheList()
    {
        QTemporaryDir dir;
        Touch(dir.filePath(QStringLiteral("tank.adf")));
        Fixture f(dir.path());
        f.selector->open();
        f.selector->close();

        // A folder that has gone produces one reported message naming it, and the rows from the
        // last good read stay.
        f.selector->SetImportPath(dir.filePath(QStringLiteral("gone")));
        f.selector->open();
        QCOMPARE(FDialogs.messages.size(), 1);
        QVERIFY(FDialogs.messages.first().contains(QStringLiteral("gone")));
        QCOMPARE(Items(f.selector->ImportListBox), QStringList{"TANK"});
    }

    void choosingAFile()
    {
        QTemporaryDir dir;
        Touch(dir.filePath(QStringLiteral("tank.adf")));
        Touch(dir.filePath(QStringLiteral("Pump.ADF")));
        Fixture f(dir.path());
        f.selector->open();
        QSignalSpy chosen(f.selector, &TImportSelector::importFileChosen);
        QListWidget* list = f.selector->ImportListBox;
        // Case-blind sorting puts PUMP before TANK, so row 1 is tank.adf.
        QCOMPARE(list->item(1)->text(), QStringLiteral("TANK"));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(list->item(1)).center());
        QCOMPARE(chosen.count(), 1);
        // The file as it is named in the folder, so a case-sensitive file system finds it.
        QCOMPARE(chosen.at(0).at(0).toString(),
                 QDir(dir.path()).filePath(QStringLiteral("tank.adf")));
        QVERIFY(QFile::exists(chosen.at(0).at(0).toString()));
        QVERIFY(!f.selector->isOpen());
    }

    void cancelOnlyCloses()
    {
        QTemporaryDir dir;
        Touch(dir.filePath(QStringLiteral("tank.adf")));
        Fixture f(dir.path());
        f.selector->open();
        QSignalSpy chosen(f.selector, &TImportSelector::importFileChosen);
        // Cancel closes the drawer without a choice and leaves the rows as they were.
        QTest::mouseClick(f.selector->CancelButton, Qt::LeftButton);
        QVERIFY(!f.selector->isOpen());
        QCOMPARE(chosen.count(), 0);
        QCOMPARE(f.selector->ImportListBox->count(), 1);
    }

    void layout()
    {
        QTemporaryDir dir;
        for (const char* name : {"tank.adf", "Pump.ADF", "Tank Demo.ADF"})
            Touch(dir.filePath(QLatin1String(name)));
        Fixture f(dir.path());
        f.selector->open();
        // Changing the path after open updates only the displayed line; the rows still come from
        // the temporary folder.
        f.selector->SetImportPath(
            QStringLiteral("/home/user/Downloads")); // only what the line shows
        // Lets pending layout work finish so that the geometry read below is final.
        QApplication::processEvents();
        SaveShot(f.selector, "import.png");
        const QRect path = f.selector->ImportPathDisplay->geometry();
        QVERIFY(path.bottom() < f.selector->ImportListBox->geometry().top());
        QCOMPARE(f.selector->ImportPathDisplay->font().pointSize(), 14);
        QListWidget* list = f.selector->ImportListBox;
        // Consecutive rows start 48 pixels apart, matching each row's size hint.
        QCOMPARE(list->visualItemRect(list->item(1)).top() -
                     list->visualItemRect(list->item(0)).top(),
                 48);
        QVERIFY(list->geometry().bottom() > f.selector->height() / 2); // the list fills the drawer

        f.selector->close();
        QTemporaryDir empty;
        f.selector->SetImportPath(empty.path());
        // Opening on an empty folder shows the placeholder; the path is then reset only so the
        // picture shows a tidy line.
        f.selector->open();
        f.selector->SetImportPath(QStringLiteral("/home/user/Downloads"));
        QApplication::processEvents();
        SaveShot(f.selector, "import-empty.png");
        QCOMPARE(list->count(), 1);
    }

    void confirmationText()
    {
        // The separator between the two sentences is exactly LF CR LF CR.
        QCOMPARE(QString::fromLatin1(ImportConfirmText),
                 QStringLiteral("Current APP not yet Saved!") + QStringLiteral("\n\r\n\r") +
                     QStringLiteral("Continue ?"));
    }
};

QTEST_MAIN(TestImportSelector)
#include "tst_importselector.moc"
