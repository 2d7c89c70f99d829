// A bounded run of the device information fuzz entry point in the normal suite: discovery
// replies and unit records mutated from ones with and without expansion devices.

#include "DeviceInfoFuzz.h"
#include "common/FuzzMutation.h"

#include <QTest>

class TestDeviceInfoFuzz : public QObject
{
    Q_OBJECT
private slots:
    void mutatedUnits_data();
    void mutatedUnits();
};

void TestDeviceInfoFuzz::mutatedUnits_data()
{
    QTest::addColumn<QByteArray>("seed");
    TVexloUnitIdentity unit;
    unit.DevNo = 3;
    unit.SerialNo = 1234;
    unit.NetBiosName = "UNIT1";
    unit.NumExpDev = 3;
    unit.ExpType = {7, 8, 9};
    unit.ExpSerialNo = {1, 0xFFFFFF, 42};
    QTest::newRow("reply") << EncodeDiscoveryReply(unit);
    unit.NumExpDev = 16; // more than a unit has slots
    QTest::newRow("reply, 16 devices") << EncodeDiscoveryReply(unit);
    QTest::newRow("fields") << QByteArray(
        "3\n2\n1\n513\n123456789\n00:11:22:33:44:55\nUNIT\n10.0.0.2\n 15 \n7\n1\n");
    QTest::newRow("random") << QByteArray();
}

void TestDeviceInfoFuzz::mutatedUnits()
{
    QFETCH(QByteArray, seed);
    const auto refused = FirstRefusedInput(DeviceInfoFuzzOne, seed, 20261215, 600);
    QVERIFY2(!refused, refused ? refused->toHex().constData() : "");
}

QTEST_GUILESS_MAIN(TestDeviceInfoFuzz)
#include "tst_deviceinfo_fuzz.moc"
