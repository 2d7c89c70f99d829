// The comms address type: the text it takes is the dotted quad that the host query and the
// units' replies give, read as QHostAddress read it; the rest of what QHostAddress took
// (inet_aton's octal, hexadecimal and short forms, surrounding blanks) is refused.

#include "comms/Ipv4Address.h"
#include "Ipv4AddressText.h"

#include <QHostAddress>
#include <QTest>

class TestIpv4Address : public QObject
{
    Q_OBJECT
private slots:
    void fromString_data();
    void fromString();
    void nullIsNotAny();
};

void TestIpv4Address::fromString_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<bool>("asQHostAddress"); // the same verdict and value as QHostAddress gave

    // Valid rows must also be read by QHostAddress to the same value.
    auto ok = [](const char* name, const char* text, quint32 value) {
        QTest::newRow(name) << QString::fromUtf8(text) << true << value << true;
    };
    // asQt false marks text that QHostAddress accepted but TIpv4Address refuses. fromString checks
    // that the two really differ.
    auto refused = [](const char* name, const QString& text, bool asQt) {
        QTest::newRow(name) << text << false << quint32(0) << asQt;
    };
    ok("host on the virtual LAN", "10.231.0.1", 0x0AE70001u);
    ok("unit", "192.168.1.20", 0xC0A80114u);
    ok("any", "0.0.0.0", 0u);
    ok("broadcast", "255.255.255.255", 0xFFFFFFFFu);
    ok("zeros inside", "10.0.0.0", 0x0A000000u);
    ok("three-digit parts", "100.200.250.199", 0x64C8FAC7u);

    refused("empty", QString(), true);
    refused("unknown", QStringLiteral("unknown"), true);
    refused("part over 255", QStringLiteral("256.0.0.1"), true);
    refused("last part over 255", QStringLiteral("10.0.0.256"), true);
    refused("four digits", QStringLiteral("1000.0.0.1"), true);
    refused("trailing junk", QStringLiteral("10.0.0.1x"), true);
    refused("fifth part", QStringLiteral("10.0.0.1.5"), true);
    refused("empty part", QStringLiteral("10..0.1"), true);
    refused("trailing dot", QStringLiteral("10.0.0.1."), true);
    refused("negative part", QStringLiteral("1.2.3.-4"), true);
    refused("two addresses", QStringLiteral("1.2.3.4 5"), true);
    refused("IPv6", QStringLiteral("::1"), true); // QHostAddress read it, as IPv6: no IPv4 address
    // Forms QHostAddress read through inet_aton's rules, none of which our addresses take.
    refused("leading zero (octal to inet_aton)", QStringLiteral("010.0.0.1"), false);
    refused("leading zero, last part", QStringLiteral("10.0.0.01"), false);
    refused("hexadecimal part", QStringLiteral("0x0a.0.0.1"), false);
    refused("two parts", QStringLiteral("10.1"), false);
    refused("one number", QStringLiteral("10"), false);
    refused("three parts", QStringLiteral("10.0.1"), false);
    refused("plus sign", QStringLiteral("+1.2.3.4"), false);
    refused("leading blank", QStringLiteral(" 10.0.0.1"), false);
    refused("trailing newline", QStringLiteral("10.0.0.1\n"), false);
    // QHostAddress also refuses digits outside ASCII, so that row is marked as agreeing with it.
    refused("non-ASCII digits", QStringLiteral("\u0661\u0660.0.0.1"), true);
}

void TestIpv4Address::fromString()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(quint32, value);
    QFETCH(bool, asQHostAddress);

    const TIpv4Address a = TIpv4Address::fromString(text);
    QCOMPARE(!a.isNull(), valid);
    if (valid) {
        QCOMPARE(a.toUInt(), value);
        // Valid text must come back unchanged from toString. So only text already in its shortest
        // form is taken.
        QCOMPARE(a.toString(), text); // the text it was read from
        QCOMPARE(TIpv4Address::fromString(a.toString()), a);
    } else {
        // Any refused text gives the same null value, and that value prints as empty.
        QCOMPARE(a, TIpv4Address());
        QVERIFY(a.toString().isEmpty());
    }

    const QHostAddress qt(text);
    // QHostAddress counts as valid only when it read the text as IPv4. That is why "::1" counts as
    // a refusal.
    const bool qtValid = !qt.isNull() && qt.protocol() == QAbstractSocket::IPv4Protocol;
    if (asQHostAddress) {
        QCOMPARE(qtValid, valid);
        if (valid)
            QCOMPARE(qt.toIPv4Address(), value);
    } else {
        // A row marked as differing must really differ from QHostAddress. Otherwise the mark would
        // be wrong.
        QVERIFY2(qtValid != valid, "marked as differing from QHostAddress, but does not");
    }
}

void TestIpv4Address::nullIsNotAny()
{
    QVERIFY(TIpv4Address().isNull());
    QVERIFY(!TIpv4Address::any().isNull());
    QVERIFY(TIpv4Address() != TIpv4Address::any());
    QCOMPARE(TIpv4Address::any().toString(), QStringLiteral("0.0.0.0"));
    QVERIFY(TIpv4Address::broadcast().isBroadcast());
    QVERIFY(!TIpv4Address().isBroadcast());
    QCOMPARE(TIpv4Address(192, 168, 1, 20), TIpv4Address::fromString(u"192.168.1.20"));
    QVERIFY(TIpv4Address(127, 1, 2, 3).isLoopback());
    QVERIFY(!TIpv4Address(128, 0, 0, 1).isLoopback());
}

QTEST_GUILESS_MAIN(TestIpv4Address)
#include "tst_ipv4address.moc"
