// Finding a design's control by name must give what a scan of the design order gives (the
// first control of that name) whatever happened to the controls since: made, renamed, freed,
// taken out or put in another order. The lookup keeps an index; these runs check it against
// the scan after every step.

#include "designer/DesignControls.h"

#include <QGraphicsScene>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

namespace {

// The reference lookup the index is measured against: a straight walk of Items() in design order
// that returns the first control with that name, and null for an empty name.
QGraphicsWidget* Scan(const TDesignControls& controls, const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    for (QGraphicsWidget* c : controls.Items())
        if (c->objectName() == name)
            return c;
    return nullptr;
}

} // namespace

class TestDesignControls : public QObject
{
    Q_OBJECT
private slots:
    // One case each of what may leave an index behind the controls.
    void eachChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("renamed after it was found") << "rename";
        QTest::newRow("renamed to a name asked for before") << "rename to missing";
        QTest::newRow("freed") << "free";
        QTest::newRow("freed, its name given to a new control") << "free and reuse";
        QTest::newRow("taken out") << "remove";
        QTest::newRow("two of a name, the first sent to the back of the order") << "reorder";
    }
    void eachChange()
    {
        QFETCH(QString, change);
        QGraphicsScene scene;
        auto* root = new QGraphicsWidget;
        scene.addItem(root);
        TDesignControls controls;
        auto make = [&](const QString& name) {
            auto* c = new QGraphicsWidget(root);
            c->setObjectName(name);
            controls.Append(c);
            return c;
        };
        QGraphicsWidget* a = make(QStringLiteral("PanelforgeID1"));
        QGraphicsWidget* b = make(QStringLiteral("PanelforgeID2"));
        // Both lookups, a hit and a miss, run before the change so that whatever the lookup
        // remembers from them can go stale.
        QCOMPARE(controls.Find(QStringLiteral("PanelforgeID1")), a);
        QCOMPARE(controls.Find(QStringLiteral("PanelforgeID9")), nullptr);

        if (change == QLatin1String("rename")) {
            a->setObjectName(QStringLiteral("PanelforgeID7"));
        } else if (change == QLatin1String("rename to missing")) {
            b->setObjectName(QStringLiteral("PanelforgeID9"));
        } else if (change == QLatin1String("free")) {
            // The control is freed without Remove, so Find must stop returning it without being
            // told.
            delete a;
        } else if (change == QLatin1String("free and reuse")) {
            delete a;
            a = make(QStringLiteral("PanelforgeID1"));
        } else if (change == QLatin1String("remove")) {
            controls.Remove(a);
        } else if (change == QLatin1String("reorder")) {
            // Two controls now share ID1 and a, first in order, still wins; after the reorder b
            // comes first and must be the answer.
            b->setObjectName(QStringLiteral("PanelforgeID1"));
            QCOMPARE(controls.Find(QStringLiteral("PanelforgeID1")), a);
            controls.Reorder({b, a});
        }
        // The empty name is checked too; Scan gives null for it.
        for (const char* n : {"PanelforgeID1", "PanelforgeID2", "PanelforgeID7", "PanelforgeID9", ""})
            QCOMPARE(controls.Find(QLatin1String(n)), Scan(controls, QLatin1String(n)));
    }

    // Random runs of every kind of change, with names from a small set so that they meet.
    void randomRunsMatchTheScan()
    {
        // A fixed seed makes every run repeat the same steps, so a failure can be replayed.
        QRandomGenerator random(20261214);
        for (int run = 0; run < 40; ++run) {
            QGraphicsScene scene;
            auto* root = new QGraphicsWidget;
            scene.addItem(root);
            auto controls = std::make_unique<TDesignControls>();
            // Only 12 names are used, so renames and new controls often take a name already in
            // use.
            auto name = [&] { return QStringLiteral("PanelforgeID%1").arg(random.bounded(12)); };
            for (int step = 0; step < 150; ++step) {
                const QList<QGraphicsWidget*> items = controls->Items();
                QGraphicsWidget* some = items.isEmpty() ? nullptr : items[random.bounded(int(items.size()))];
                // Of the seven cases, appends get two, so the list tends to grow, and the last
                // only looks.
                switch (random.bounded(7)) {
                case 0:
                case 1: {
                    auto* c = new QGraphicsWidget(root);
                    // One new control in eight gets an empty name.
                    c->setObjectName(random.bounded(8) ? name() : QString());
                    controls->Append(c);
                    break;
                }
                case 2:
                    if (some) some->setObjectName(name());
                    break;
                case 3:
                    // The control is freed with no Remove; when the list is empty, some is null
                    // and delete does nothing.
                    delete some;
                    break;
                case 4:
                    if (some) {
                        controls->Remove(some);
                        delete some;
                    }
                    break;
                case 5: {
                    QList<QGraphicsWidget*> order = items;
                    std::shuffle(order.begin(), order.end(), random);
                    // Only the first half of a shuffled list is passed, so Reorder also gets lists
                    // that leave some controls out.
                    controls->Reorder(order.mid(0, order.size() / 2));
                    break;
                }
                default:
                    break; // only look
                }
                // After every step each of the 12 names must give what the scan gives.
                for (int i = 0; i < 12; ++i) {
                    const QString n = QStringLiteral("PanelforgeID%1").arg(i);
                    QCOMPARE(controls->Find(n), Scan(*controls, n));
                }
            }
        }
    }
};

QTEST_MAIN(TestDesignControls)
#include "tst_designcontrols.moc"
