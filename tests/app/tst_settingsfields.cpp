// The settings the window holds without its settings page: each field keeps a value the way
// the page's input keeps it (the page and the window must never disagree, nor echo an edit
// back and forth), and says when it changed.

#include "app/SettingsFields.h"

#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <cmath>
#include <limits>

class TestSettingsFields : public QObject
{
    Q_OBJECT
private slots:
    // Every row is also given to a real QDoubleSpinBox with the same decimals and range. The
    // expected value is whatever that box keeps, so the field must match the box's rounding and
    // clamping rather than a fixed number. The rows cover tenths, hundredths, halfway cases, both
    // limits, zero, negative, huge and infinite input.
    void intervalKeptAsItsSpinBoxKeepsIt_data()
    {
        QTest::addColumn<double>("given");
        QTest::newRow("in range") << 2.0;
        QTest::newRow("tenths") << 1.7;
        QTest::newRow("hundredths round up") << 2.25;
        QTest::newRow("below the tenth") << 0.44;
        QTest::newRow("half a tenth") << 0.45;
        QTest::newRow("below the minimum") << 0.1;
        QTest::newRow("zero") << 0.0;
        QTest::newRow("negative") << -3.0;
        QTest::newRow("at the maximum") << 3600.0;
        QTest::newRow("beyond the maximum") << 5000.04;
        QTest::newRow("huge") << 1e300;
        QTest::newRow("infinite") << std::numeric_limits<double>::infinity();
    }
    void intervalKeptAsItsSpinBoxKeepsIt()
    {
        QFETCH(double, given);
        QDoubleSpinBox box;
        // Decimals are set before the range and the value because QDoubleSpinBox rounds both to
        // its current decimals, so the reference value is rounded the same way the field's value
        // is.
        box.setDecimals(TSettingsFields::UpdateIntervalDecimals);
        box.setRange(TSettingsFields::MinUpdateInterval, TSettingsFields::MaxUpdateInterval);
        box.setValue(given);
        TSettingsFields fields;
        fields.SetUpdateInterval(given);
        QCOMPARE(fields.UpdateInterval(), box.value());
    }

    void gridSizeKeptAsItsSpinBoxKeepsIt_data()
    {
        QTest::addColumn<int>("given");
        // The values lie on both sides of and inside the box's range, so clamping at each end is
        // compared with the spin box as well as plain in-range values.
        for (int v : {-5, 0, 1, 7, 50, 51, 1000})
            QTest::addRow("%d", v) << v;
    }
    void gridSizeKeptAsItsSpinBoxKeepsIt()
    {
        QFETCH(int, given);
        QSpinBox box;
        box.setRange(TSettingsFields::MinGridSize, TSettingsFields::MaxGridSize);
        box.setValue(given);
        TSettingsFields fields;
        fields.SetGridSize(given);
        QCOMPARE(fields.GridSize(), box.value());
    }

    void orientationOutOfRangeIsNone()
    {
        TSettingsFields fields;
        // Each pair is a given value and the value kept. The inputs 0, 1 and 2 are kept as given,
        // while 3 and -7 become -1. The same object is reused, so each set replaces the one
        // before.
        const QList<std::pair<int, int>> cases = {{2, 2}, {3, -1}, {0, 0}, {-7, -1}, {1, 1}};
        for (const auto& [given, kept] : cases) {
            fields.SetDesktopOrientation(given);
            QCOMPARE(fields.DesktopOrientation(), kept);
        }
    }

    // A value set again, or kept as the one before, is no change.
    void changeSaidOnlyOnChange()
    {
        TSettingsFields fields;
        QSignalSpy interval(&fields, &TSettingsFields::updateIntervalChanged);
        QSignalSpy name(&fields, &TSettingsFields::appNameChanged);
        // Of these three calls only one counts as a change: 1.04 rounds to the 1.0 already held,
        // and NaN leaves 1.0 in place, as the check below shows.
        fields.SetUpdateInterval(1.0);
        fields.SetUpdateInterval(1.04); // shown as 1.0
        fields.SetUpdateInterval(std::nan(""));
        QCOMPARE(interval.count(), 1);
        QCOMPARE(fields.UpdateInterval(), 1.0);
        fields.SetAppName(QStringLiteral("Pump"));
        fields.SetAppName(QStringLiteral("Pump"));
        // Going from "Pump" to an empty name is a change, so the spy sees two signals, and the
        // last one carries the empty string.
        fields.SetAppName(QString());
        QCOMPARE(name.count(), 2);
        QCOMPARE(name.last().first().toString(), QString());
    }
};

QTEST_MAIN(TestSettingsFields)
#include "tst_settingsfields.moc"
