// The window's size is the user's (and the APP's): mode changes never resize it, whatever the
// header shows.

#include "common/MainFormHome.h"
#include "designer/Designer.h"

#include <QPushButton>
#include <QTest>
#include <memory>

class TestWindowSize : public QObject
{
    Q_OBJECT

    TMainFormHome FHome;

    QString DataFolder() const { return FHome.DataFolder(); }

    std::unique_ptr<TMainForm> Make(bool show = true)
    {
        auto form = FHome.Make();
        if (show) form->show();
        return form;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.Home.isValid());
        FHome.Enter();
    }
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
        form->resize(436, 560);
        QCOMPARE(form->size(), QSize(436, 560));
        for (const QString& step : steps) {
            if (step == "Test") {
                QTest::mouseClick(form->TestButton(), Qt::LeftButton);
            } else if (step == "DONE") {
                QTest::mouseClick(form->DoneButton(), Qt::LeftButton);
            } else {
                QTest::mouseClick(form->AddButton(), Qt::LeftButton);
                form->Designer().Editor().AddControl(otButton); // the "Button" item
                QVERIFY(form->DoneButton()->isVisible());
            }
            QCoreApplication::processEvents(); // deferred layout requests included
            QCOMPARE(form->size(), QSize(436, 560));
        }
        QCOMPARE(form->CurrentSettings().AppWidth, 436);
        QVERIFY(form->AddButton()->isVisible());
    }
};

QTEST_MAIN(TestWindowSize)
#include "tst_windowsize.moc"
