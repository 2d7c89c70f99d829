// The mouse wheel over a drawer scrolls the drawer; a number box or selector under the pointer
// takes the wheel only once the user has put the focus in it.

#include "app/SettingsPage.h"
#include "common/MainFormHome.h"
#include "designer/Designer.h"
#include "designer/EditOptionsDrawer.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>
#include <memory>

namespace {

// One notch of the wheel turned away from the user (up the page, up the value, back one item),
// over the middle of the widget.
void WheelUp(QWidget* w)
{
    const QPointF at(w->width() / 2.0, w->height() / 2.0);
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &e);
}

QString ValueText(QWidget* field)
{
    if (auto* s = qobject_cast<QAbstractSpinBox*>(field)) return s->text();
    if (auto* c = qobject_cast<QComboBox*>(field)) return QString::number(c->currentIndex());
    return QString();
}

} // namespace

class TestDrawerWheel : public QObject
{
    Q_OBJECT

    TMainFormHome FHome;

    std::unique_ptr<TMainForm> Make()
    {
        auto form = FHome.Make();
        form->resize(436, 320); // short enough for every drawer to scroll
        form->show();
        form->activateWindow();
        return form;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FHome.Home.isValid());
        FHome.Enter();
    }

    void wheelScrollsUnlessTheFieldHasFocus_data()
    {
        QTest::addColumn<QString>("drawer");
        QTest::addColumn<QString>("field");
        QTest::addColumn<bool>("focused");
        QTest::addColumn<bool>("changes");
        for (const char* f : {"UpdateInterval", "GridSize", "DesktopOrientation"}) {
            QTest::addRow("settings %s, pointer only", f) << "settings" << f << false << false;
            QTest::addRow("settings %s, focused", f) << "settings" << f << true << true;
        }
        QTest::newRow("edit options number, pointer only") << "edit"
                                                           << "VarRefNumber" << false << false;
        QTest::newRow("edit options number, focused") << "edit"
                                                      << "VarRefNumber" << true << true;
        // The selectors of Edit Options take no focus, so they never take the wheel.
        QTest::newRow("edit options selector") << "edit"
                                               << "VarRefID" << false << false;
    }
    void wheelScrollsUnlessTheFieldHasFocus()
    {
        QFETCH(QString, drawer);
        QFETCH(QString, field);
        QFETCH(bool, focused);
        QFETCH(bool, changes);
        auto form = Make();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        Drawer* page = nullptr;
        QWidget* w = nullptr;
        if (drawer == "settings") {
            QTest::mouseClick(form->SettingsButton(), Qt::LeftButton);
            page = form->SettingsPage();
            w = page->findChild<QWidget*>(field);
        } else {
            TControlRec r = TDesktopEditor::ControlTemplate(otButton, 218, 280, 10);
            r.VarID = 'U';
            r.VarNum = 7;
            form->CreateControl(r);
            form->State().SelectedName = form->DesignControlList().first()->objectName();
            form->State().SelectedControl = form->DesignControlList().first();
            form->Designer().EditOptions()->BuildEditOptions();
            page = form->EditOptions();
            w = form->Designer().EditOptions()->FindEditOption(field);
        }
        QVERIFY(page->isOpen());
        QVERIFY(w);
        QScrollBar* bar = page->scrollArea()->verticalScrollBar();
        QVERIFY(bar->maximum() > 0);
        page->scrollArea()->ensureWidgetVisible(w);
        bar->setValue(qMax(bar->value(), 1)); // room to scroll up
        if (auto* c = qobject_cast<QComboBox*>(w); c && c->currentIndex() == 0)
            c->setCurrentIndex(1); // room to step back
        if (focused) {
            w->setFocus(Qt::MouseFocusReason);
            QVERIFY(w->hasFocus());
        }
        const QString value = ValueText(w);
        const int scrolled = bar->value();

        WheelUp(w);
        QCOMPARE(ValueText(w) != value, changes);
        QCOMPARE(bar->value() != scrolled, !changes);
    }
};

QTEST_MAIN(TestDrawerWheel)
#include "tst_drawerwheel.moc"
