// A bounded run of the discovery fuzz entry point in the normal suite: random bytes and
// mutations of a valid reply, request, message and address text.

#include "DiscoveryFuzz.h"

#include <QRandomGenerator>
#include <QTest>

class TestDiscoveryFuzz : public QObject
{
    Q_OBJECT
private slots:
    void mutatedInputs_data();
    void mutatedInputs();
};

void TestDiscoveryFuzz::mutatedInputs_data()
{
    QTest::addColumn<QByteArray>("seed");
    TVexloUnitIdentity unit;
    unit.DevNo = 3;
    unit.SerialNo = 1234;
    unit.NetBiosName = "  NAME\x01";
    QTest::newRow("reply") << EncodeDiscoveryReply(unit);
    QTest::newRow("request") << QByteArray("\x7f\x0a\xe7\x00\x01", 5);
    QTest::newRow("message") << BuildLinkFrame(u"0A:0B:0C:0D:0E:0F", 42, QByteArrayView("002D04U3=1002E02F1"));
    QTest::newRow("address") << QByteArray("192.168.1.20");
    QTest::newRow("control") << QByteArray("set all U3 7");
    QTest::newRow("random") << QByteArray();
}

void TestDiscoveryFuzz::mutatedInputs()
{
    QFETCH(QByteArray, seed);
    // The seed is fixed, so each run tries the same inputs and a failure can be repeated.
    QRandomGenerator rng(20261212);
    for (int i = 0; i < 4000; ++i) {
        QByteArray d;
        if (seed.isEmpty()) {
            // The "random" row has an empty seed and gets 0 to 139 random bytes instead of a
            // mutated seed.
            d.resize(int(rng.bounded(140)));
            for (char& c : d) c = char(rng.bounded(256));
        } else {
            // Half the time the whole seed is used; otherwise a prefix of 0 up to its full length.
            d = rng.bounded(2) ? seed : seed.left(int(rng.bounded(seed.size() + 1)));
            // One time in four, a tail of the seed is appended, repeating part of it.
            if (rng.bounded(4) == 0) d += seed.mid(int(rng.bounded(seed.size())));
            // Then up to three randomly chosen bytes are overwritten. The check on d skips this
            // when the prefix is empty.
            for (int k = int(rng.bounded(4)); k > 0 && !d.isEmpty(); --k)
                d[int(rng.bounded(d.size()))] = char(rng.bounded(256));
        }
        // A failing input is printed in hex so it can be replayed.
        QVERIFY2(DiscoveryFuzzOne(reinterpret_cast<const uint8_t*>(d.constData()), size_t(d.size())),
                 d.toHex().constData());
    }
    // The unmutated seed passes as well.
    QVERIFY(DiscoveryFuzzOne(reinterpret_cast<const uint8_t*>(seed.constData()), size_t(seed.size())));
}

QTEST_GUILESS_MAIN(TestDiscoveryFuzz)
#include "tst_discovery_fuzz.moc"
