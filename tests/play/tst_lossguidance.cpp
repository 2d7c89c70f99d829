// What the loss panel tells to check follows what arrived: ignored answers by reason point at
// the unit or at another host, discovery without message answers at the message port, and
// only silence at power, network, firewall and subnet.

#include "play/LossGuidance.h"

#include <QTest>

class TestLossGuidance : public QObject
{
    Q_OBJECT
private slots:
    void followsTheEvidence_data();
    void followsTheEvidence();
};

// Each row gives four counts of ignored answers by reason and whether the target answered
// discovery, with phrases the guidance must contain and must not contain.
void TestLossGuidance::followsTheEvidence_data()
{
    QTest::addColumn<int>("badChecksum");
    QTest::addColumn<int>("malformed");
    QTest::addColumn<int>("notFromTarget");
    QTest::addColumn<int>("unexpected");
    QTest::addColumn<bool>("discovery");
    QTest::addColumn<QStringList>("says");
    QTest::addColumn<QStringList>("neverSays");
    // Only the row with nothing arrived expects these checks; every other row lists powered among
    // the phrases it must not contain.
    const QStringList silence{"powered", "firewall allows UDP 30303 and 30302", "same subnet"};
    QTest::newRow("nothing at all") << 0 << 0 << 0 << 0 << false << silence << QStringList{"not taken"};
    QTest::newRow("bad checksums") << 7 << 0 << 0 << 0 << false
                                   << QStringList{"7 with a bad checksum", "firmware"}
                                   << QStringList{"powered", "firewall", "another host"};
    // Ignored answers come first: with discovery seen, the text still points at firmware and never
    // mentions discovery.
    QTest::newRow("malformed") << 0 << 2 << 0 << 0 << true << QStringList{"2 malformed", "firmware"}
                               << QStringList{"powered", "discovery"};
    QTest::newRow("another host") << 0 << 0 << 3 << 0 << false
                                  << QStringList{"3 not from the target", "another host or program answers on UDP 30302"}
                                  << QStringList{"powered", "firmware"};
    QTest::newRow("stale numbers") << 0 << 0 << 0 << 4 << false
                                   << QStringList{"4 with an unexpected number", "firmware"}
                                   << QStringList{"powered", "another host"};
    // The nonzero counts appear in one sentence in this order, joined by a comma and a space, and
    // the zero malformed count is left out.
    QTest::newRow("several reasons, with counts") << 1 << 0 << 2 << 5 << false
                                                  << QStringList{"1 with a bad checksum, 2 not from the target, 5 with an unexpected number",
                                                                 "firmware", "another host"}
                                                  << QStringList{"powered"};
    // No ignored answers but discovery seen: the message port is named, not power or subnet.
    QTest::newRow("discovery answers, messages unanswered")
        << 0 << 0 << 0 << 0 << true
        << QStringList{"answers discovery (UDP 30303) but not messages (UDP 30302)", "firewall allows UDP 30302"}
        << QStringList{"powered", "same subnet"};
}

void TestLossGuidance::followsTheEvidence()
{
    QFETCH(int, badChecksum);
    QFETCH(int, malformed);
    QFETCH(int, notFromTarget);
    QFETCH(int, unexpected);
    QFETCH(bool, discovery);
    QFETCH(QStringList, says);
    QFETCH(QStringList, neverSays);
    TLossEvidence e;
    e.BadChecksum = quint64(badChecksum);
    e.Malformed = quint64(malformed);
    e.NotFromTarget = quint64(notFromTarget);
    e.UnexpectedNumber = quint64(unexpected);
    e.TargetInDiscovery = discovery;
    const QString text = LossGuidanceText(e);
    // Checks by substring and prints the whole text on failure, so only the listed phrases are
    // fixed.
    for (const QString& s : says) QVERIFY2(text.contains(s), qPrintable(text));
    for (const QString& s : neverSays) QVERIFY2(!text.contains(s), qPrintable(text));
}

QTEST_GUILESS_MAIN(TestLossGuidance)
#include "tst_lossguidance.moc"
