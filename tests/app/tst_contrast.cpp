// Text in every drawer reads against what is drawn behind it: each visible label, check box
// and button of every drawer, opened in the window as a user opens it, has a contrast ratio
// of at least 4.5:1 between its text colour and the background pixels around it (WCAG AA).

#include "app/HistoryPage.h"
#include "app/HistoryWiring.h"
#include "app/TrafficPage.h"
#include "common/MainFormHome.h"
#include "designer/Drawer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <cmath>

namespace {

double Luminance(QColor c)
{
    const auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double Contrast(QColor a, QColor b)
{
    double la = Luminance(a), lb = Luminance(b);
    if (la < lb) std::swap(la, lb);
    return (la + 0.05) / (lb + 0.05);
}

// The colour most of the points around the widget's text have in the drawer's picture: its
// background. Points beside the text and inside rounded corners, so a button's own fill counts.
QColor BackgroundOf(const QImage& picture, const QWidget* drawer, const QWidget* w)
{
    const QPoint o = w->mapTo(drawer, QPoint(0, 0));
    const int W = w->width(), H = w->height();
    QHash<QRgb, int> seen;
    for (QPoint p : {QPoint(3, H / 2), QPoint(W - 4, H / 2), QPoint(7, 3), QPoint(W - 8, 3), QPoint(7, H - 4),
                     QPoint(W - 8, H - 4)})
        // Only where the widget shows: rows scrolled out of the drawer read the same once in view.
        if (picture.rect().contains(o + p) && w->visibleRegion().contains(p)) ++seen[picture.pixel(o + p)];
    if (seen.isEmpty()) return {};
    QRgb best = 0;
    int most = -1;
    for (auto it = seen.cbegin(); it != seen.cend(); ++it)
        if (it.value() > most) { most = it.value(); best = it.key(); }
    return QColor::fromRgb(best);
}

QString TextOf(const QWidget* w)
{
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->pixmap().isNull() ? l->text() : QString();
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    return {};
}

} // namespace

class TestContrast : public QObject
{
    Q_OBJECT
private slots:
    void everyDrawerReads();
};

void TestContrast::everyDrawerReads()
{
    TMainFormHome home;
    home.Enter();
    auto form = home.Make();
    form->resize(436, 600);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    // Drawers are built when first needed: build every one.
    const QList<QWidget*> built = {form->SettingsPage(), form->AddOptions(), form->EditOptions(), form->ColourSelector(),
                                   form->LibrarySelector(), form->ImportSelector(), form->TargetDeviceSelector(),
                                   form->DeviceInfoPage(), form->AboutPage(), form->TrafficPage(),
                                   form->History().page()};
    QVERIFY(!built.contains(nullptr));
    const QList<Drawer*> drawers = form->findChildren<Drawer*>();
    QVERIFY(drawers.size() >= 8);
    int checked = 0;
    QStringList poor;
    for (Drawer* d : drawers) {
        d->open();
        QApplication::processEvents();
        for (QWidget* w : d->findChildren<QWidget*>()) {
            const QString text = TextOf(w).trimmed();
            if (text.isEmpty() || !w->isVisibleTo(d) || w->width() < 4 || w->height() < 4) continue;
            const QImage picture = d->grab().toImage();
            w->ensurePolished();
            const QPalette::ColorGroup group = w->isEnabled() ? QPalette::Active : QPalette::Disabled;
            const QColor fg = w->palette().color(group, w->foregroundRole());
            const QColor bg = BackgroundOf(picture, d, w);
            if (!bg.isValid()) continue; // nothing of it on screen
            const double ratio = Contrast(fg, bg);
            ++checked;
            if (ratio < 4.5 && qEnvironmentVariableIsSet("CONTRAST_DUMP"))
                picture.save(QStringLiteral("/tmp/contrast-%1.png").arg(d->objectName()));
            if (ratio < 4.5)
                poor << QStringLiteral("%1 / %2 \"%3\": %4 on %5 = %6:1")
                            .arg(d->objectName(), w->objectName(), text.left(30), fg.name(), bg.name())
                            .arg(ratio, 0, 'f', 2);
        }
        d->close();
        QApplication::processEvents();
    }
    QVERIFY(checked > 40);
    QVERIFY2(poor.isEmpty(), qPrintable(poor.join(u'\n')));
}

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
