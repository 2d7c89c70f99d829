// The discovery module without a network: request bytes, reply decoding and filtering, the
// unit table's order and events, ageing, the host address rules and the no-network retry.

#include "DiscoveryFakes.h"
#include "comms/AddressMonitor.h"
#include "comms/DiscoveryDatagram.h"
#include "comms/VexloComms.h"

#include <QTest>
#include <QTimer>

namespace {

// Builds a unit identity that differs only in device number, serial, name and IP; the MAC is the
// same for every unit. The table orders entries by the FullSerial formed from the device number
// and serial, so tests pick those two values to choose each unit's index.
TVexloUnitIdentity Unit(quint8 devNo, qint32 serial, const QByteArray& name = "UNIT",
                        std::array<quint8, 4> ip = {10, 0, 0, 5})
{
    TVexloUnitIdentity u;
    u.DevNo = devNo;
    u.SerialNo = serial;
    u.NetBiosName = name;
    u.IPv4 = ip;
    u.MAC = {0x00, 0x04, 0xA3, 0x01, 0x02, 0x03};
    return u;
}

// Owns a VexloComms built in manual timer mode, so each test drives the ticks by calling
// Timer1Timer and MonitorTick itself. Host and Transport are raw pointers into the fakes whose
// ownership moved into Comms, so they stay valid only while Comms lives. ListChanges counts table
// events and AddressChanges records each address announced.
struct Harness
{
    FakeHostNetwork* Host;
    FakeDiscoveryTransport* Transport;
    std::unique_ptr<VexloComms> Comms;
    int ListChanges = 0;
    QStringList AddressChanges;

    explicit Harness(const QString& hostIP = QStringLiteral("192.168.1.20"))
    {
        auto host = std::make_unique<FakeHostNetwork>();
        host->SetAddress(hostIP);
        auto transport = std::make_unique<FakeDiscoveryTransport>();
        Host = host.get();
        Transport = transport.get();
        // Manual mode creates no timers; runningTimersDriveTheTicks checks that.
        Comms = std::make_unique<VexloComms>(std::move(host), std::move(transport), VexloComms::TimerMode::Manual);
        // The module raises both events with a null sender, and each callback checks for that.
        Comms->OnUnitListChange = [this](QObject* sender) {
            QVERIFY(sender == nullptr);
            ++ListChanges;
        };
        Comms->OnIPAddressChange = [this](QObject* sender, const QString& a) {
            QVERIFY(sender == nullptr);
            AddressChanges << a;
        };
    }

    void Reply(const QByteArray& datagram, quint16 port = DiscoveryPort)
    {
        Comms->DiscoveryDatagramReceived(datagram, TIpv4Address::fromString(QStringLiteral("10.0.0.5")), port);
    }
    void Reply(const TVexloUnitIdentity& u) { Reply(EncodeDiscoveryReply(u)); }

    // Lists FullSerial in table index order, which is how the tests check sorting.
    QStringList Serials() const
    {
        QStringList s;
        for (int i = 0; i < Comms->GetUnitCount(); ++i) s << Comms->GetUnitInfo(i).FullSerial;
        return s;
    }
};

// Each int is narrowed to char, so 192 becomes the byte 0xC0. This lets rows write byte tables as
// plain numbers.
QByteArray Bytes(std::initializer_list<int> v)
{
    QByteArray b;
    for (int x : v) b.append(char(x));
    return b;
}

} // namespace

class TestDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void addressToRequest_data();
    void addressToRequest();
    void requestIsBroadcastToDiscoveryPort();
    void decodeReply_data();
    void decodeReply();
    void replyFieldsAtTheirOffsets();
    void replyFilter_data();
    void replyFilter();
    void tableOrderedByFullSerial();
    void sameReplyTwiceIsOneChange();
    void changedReplyReplacesEntry();
    void silentUnitMarkedOnTenthCycle();
    void discoverySwitchedOff();
    void restartEmptiesTableQuietly();
    void unknownSerialHasNoAddress();
    void tableIsBounded();
    void noNetworkRetriesEveryTick();
    void bindFailureIsNoAddress();
    void hostAddressRules_data();
    void hostAddressRules();
    void macAskedOncePerAddressChange();
    void addressMonitorCountsChanges();
    void runningTimersDriveTheTicks();
    void reportedChangesReplaceThePolling();
};

void TestDiscovery::addressToRequest_data()
{
    QTest::addColumn<QString>("address");
    // Each good row expects byte 127 followed by the four octets of the address.
    QTest::addColumn<QByteArray>("request"); // empty: the conversion fails
    QTest::newRow("documented") << "192.168.1.20" << Bytes({127, 192, 168, 1, 20});
    QTest::newRow("virtual lan") << "10.231.0.1" << Bytes({127, 10, 231, 0, 1});
    // The request builder uses only the first four parts. TIpv4Address, by contrast, refuses a
    // fifth part.
    QTest::newRow("extra part ignored") << "1.2.3.4.99" << Bytes({127, 1, 2, 3, 4});
    QTest::newRow("zeros and 255") << "0.255.0.255" << Bytes({127, 0, 255, 0, 255});
    QTest::newRow("unknown") << "unknown" << QByteArray();
    QTest::newRow("three parts") << "1.2.3" << QByteArray();
    QTest::newRow("empty part") << "1..3.4" << QByteArray();
    QTest::newRow("above 255") << "1.2.3.256" << QByteArray();
    QTest::newRow("not numeric") << "1.2.3.4x" << QByteArray();
    QTest::newRow("signed") << "+1.2.3.4" << QByteArray();
    QTest::newRow("blank") << " 1.2.3.4" << QByteArray();
    QTest::newRow("empty") << "" << QByteArray();
}

void TestDiscovery::addressToRequest()
{
    QFETCH(QString, address);
    QFETCH(QByteArray, request);
    const auto built = BuildDiscoveryRequest(address);
    // An empty expected request means the builder must return no value.
    QCOMPARE(built.has_value(), !request.isEmpty());
    if (built) QCOMPARE(*built, request);
}

void TestDiscovery::requestIsBroadcastToDiscoveryPort()
{
    Harness h;
    // Building the module already binds the discovery socket to the host's address.
    QCOMPARE(h.Transport->BoundTo, QStringLiteral("192.168.1.20"));
    QVERIFY(h.Comms->SendDiscoveryRequest());
    QCOMPARE(h.Transport->Sent.size(), 1);
    QCOMPARE(h.Transport->Sent[0].first, Bytes({127, 192, 168, 1, 20}));
    // Requests go to port 30303. replyFilter shows that replies are also taken from that port
    // only.
    QCOMPARE(h.Transport->Sent[0].second, quint16(30303));

    h.Transport->FailSend = true;
    QVERIFY(!h.Comms->SendDiscoveryRequest());
}

void TestDiscovery::decodeReply_data()
{
    QTest::addColumn<int>("devNo");
    QTest::addColumn<qint32>("serial");
    QTest::addColumn<QByteArray>("nameBytes");
    QTest::addColumn<QString>("fullSerial");
    QTest::addColumn<QString>("name");
    QTest::newRow("documented serial") << 3 << 1234 << QByteArray("VEXLO") << "03-00001234" << "VEXLO";
    // 123456789 has nine digits. Only the last eight, 23456789, follow the dash.
    QTest::newRow("nine digits keep last eight") << 3 << 123456789 << QByteArray("X") << "03-23456789" << "X";
    // Padding keeps the rightmost two characters of a three-digit device number.
    QTest::newRow("three-digit device") << 200 << 7 << QByteArray("X") << "00-00000007" << "X";
    // A negative serial prints as "-2" and is padded to eight characters, giving "000000-2".
    // SerialNo keeps the plain "-2".
    QTest::newRow("bit 31 is negative") << 1 << qint32(-2) << QByteArray("X") << "01-000000-2" << "X";
    QTest::newRow("name then eleven NULs") << 1 << 1 << QByteArray("ABCDE") + QByteArray(11, '\0') << "01-00000001"
                                           << "ABCDE";
    QTest::newRow("leading blanks") << 1 << 1 << QByteArray("   ABC") << "01-00000001" << "ABC";
    QTest::newRow("control chars both ends") << 1 << 1 << QByteArray("\x01\tAB C\r\x1f") << "01-00000001"
                                             << "AB C";
    // Each byte above 127 becomes '?'.
    QTest::newRow("bytes above 127") << 1 << 1 << QByteArray("A\x80\xff" "B") << "01-00000001" << "A??B";
    // Blanks and control characters are trimmed from both ends, but the '?' made from 0xe9 is not
    // trimmed.
    QTest::newRow("high byte not trimmed") << 1 << 1 << QByteArray(" \xe9 ") << "01-00000001" << "?";
    QTest::newRow("all sixteen used") << 1 << 1 << QByteArray("ABCDEFGHIJKLMNOP") << "01-00000001"
                                      << "ABCDEFGHIJKLMNOP";
    // Sixteen blanks trim to an empty name.
    QTest::newRow("all blank") << 1 << 1 << QByteArray(16, ' ') << "01-00000001" << "";
}

void TestDiscovery::decodeReply()
{
    QFETCH(int, devNo);
    QFETCH(qint32, serial);
    QFETCH(QByteArray, nameBytes);
    QFETCH(QString, fullSerial);
    QFETCH(QString, name);
    const auto u = DecodeDiscoveryReply(EncodeDiscoveryReply(Unit(quint8(devNo), serial, nameBytes)));
    QVERIFY(u);
    QCOMPARE(u->FullSerial, fullSerial);
    QCOMPARE(u->NetBiosName, name);
    // SerialNo keeps every decimal digit, while FullSerial keeps only eight.
    QCOMPARE(u->SerialNo, QString::number(serial));
}

// Hand-built bytes, so the offsets and byte order are checked independently of the encoder.
void TestDiscovery::replyFieldsAtTheirOffsets()
{
    // 102 bytes is the shortest reply taken; the check further down refuses 101.
    QByteArray d(102, '\0');
    // Byte 0 must be 6 and byte 1 must be 0. replyFilter refuses a reply with 7 in byte 0 or 1 in
    // byte 1.
    d[0] = 6;
    d[2] = char(12);                       // device number
    d[3] = char(200);                      // boot loader
    d[4] = char(9);                        // co-processor
    // Little-endian: byte 5 is the low byte, so the value is 0x0102 = 258.
    d[5] = char(0x02), d[6] = char(0x01);  // main processor 0x0102
    // Little-endian 0x075BCD15 = 123456789. FullSerial then keeps its last eight digits.
    d[7] = char(0x15), d[8] = char(0xCD), d[9] = char(0x5B), d[10] = char(0x07); // 123456789
    const char mac[] = {0x0a, 0x1b, 0x2c, char(0xd3), char(0xe4), char(0xff)};
    for (int i = 0; i < 6; ++i) d[11 + i] = mac[i];
    // The name field is 16 bytes from offset 17. The zero bytes that follow "UNIT" are dropped
    // when decoded.
    d.replace(17, 4, "UNIT");
    d[33] = char(192), d[34] = char(168), d[35] = char(1), d[36] = char(254);
    d[37] = char(2);
    // Expansion slots are 4 bytes each, starting at offset 38: a type byte, then a 3-byte
    // little-endian serial. Slot 15 therefore starts at 38 + 14 × 4 = 94.
    d[38] = char(5), d[39] = char(0x01), d[40] = char(0x02), d[41] = char(0x03); // slot 1: 0x030201
    d[94] = char(77), d[95] = char(0xff), d[96] = char(0xff), d[97] = char(0xff); // slot 15
    d[98] = char(1);
    d[99] = char(2);
    // 0x1f90 = 8080, again low byte first.
    d[100] = char(0x90), d[101] = char(0x1f); // 8080

    const auto u = DecodeDiscoveryReply(d);
    QVERIFY(u);
    QCOMPARE(u->DevNo, QStringLiteral("12"));
    QCOMPARE(u->BootLoaderVer, QStringLiteral("200"));
    QCOMPARE(u->CoProVer, QStringLiteral("9"));
    QCOMPARE(u->MainProVer, QStringLiteral("258"));
    QCOMPARE(u->SerialNo, QStringLiteral("123456789"));
    QCOMPARE(u->FullSerial, QStringLiteral("12-23456789"));
    QCOMPARE(u->MACAddr, QStringLiteral("0A:1B:2C:D3:E4:FF"));
    QCOMPARE(u->NetBiosName, QStringLiteral("UNIT"));
    QCOMPARE(u->IPAddr, QStringLiteral("192.168.1.254"));
    QCOMPARE(u->NumExpDev, QStringLiteral("2"));
    QCOMPARE(u->ExpType[0], QStringLiteral("5"));
    QCOMPARE(u->ExpSerialNo[0], QStringLiteral("197121"));
    QCOMPARE(u->ExpType[1], QStringLiteral("0"));
    QCOMPARE(u->ExpType[14], QStringLiteral("77"));
    QCOMPARE(u->ExpSerialNo[14], QStringLiteral("16777215"));
    QCOMPARE(u->WifiEnabled, QStringLiteral("1"));
    QCOMPARE(u->ConnectionType, QStringLiteral("2"));
    QCOMPARE(u->HTTPPort, QStringLiteral("8080"));
    // A freshly decoded unit has not aged yet.
    QCOMPARE(u->TicksFromLast, quint16(0));

    // The encoder the simulator uses writes the same bytes.
    TVexloUnitIdentity id;
    id.DevNo = 12, id.BootLoaderVer = 200, id.CoProVer = 9, id.MainProVer = 0x0102, id.SerialNo = 123456789;
    id.MAC = {0x0a, 0x1b, 0x2c, 0xd3, 0xe4, 0xff};
    id.NetBiosName = "UNIT";
    id.IPv4 = {192, 168, 1, 254};
    id.NumExpDev = 2;
    id.ExpType[0] = 5, id.ExpSerialNo[0] = 0x030201, id.ExpType[14] = 77, id.ExpSerialNo[14] = 0xFFFFFF;
    id.WifiEnabled = 1, id.ConnectionType = 2, id.HTTPPort = 8080;
    // Comparing the encoder's output with the hand-built bytes checks the encoder at every offset.
    QCOMPARE(EncodeDiscoveryReply(id), d);

    // One byte short is refused; trailing extra bytes are ignored.
    QVERIFY(!DecodeDiscoveryReply(d.left(101)));
    QCOMPARE(DecodeDiscoveryReply(d + "xyz")->FullSerial, u->FullSerial);
}

void TestDiscovery::replyFilter_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("taken");
    // Each refused row changes one thing from a good encoded reply: the port, one marker byte, or
    // the length.
    const QByteArray good = EncodeDiscoveryReply(Unit(1, 1));
    QByteArray byte1 = good;
    byte1[1] = 1;
    QByteArray byte0 = good;
    byte0[0] = 7;
    QTest::newRow("good") << good << 30303 << true;
    QTest::newRow("port 30304") << good << 30304 << false;
    QTest::newRow("port 30302") << good << 30302 << false;
    QTest::newRow("byte 1 is 1") << byte1 << 30303 << false;
    QTest::newRow("byte 0 is 7") << byte0 << 30303 << false;
    QTest::newRow("markers only") << Bytes({6, 0}) << 30303 << false;
    QTest::newRow("101 bytes") << good.left(101) << 30303 << false;
    QTest::newRow("one byte") << Bytes({6}) << 30303 << false;
    QTest::newRow("empty") << QByteArray() << 30303 << false;
    // The module's own request, seen on the discovery port, must not be taken as a reply.
    QTest::newRow("request echoed") << Bytes({127, 10, 0, 0, 1}) << 30303 << false;
}

void TestDiscovery::replyFilter()
{
    QFETCH(QByteArray, datagram);
    QFETCH(int, port);
    QFETCH(bool, taken);
    Harness h;
    h.Reply(datagram, quint16(port));
    QCOMPARE(h.Comms->GetUnitCount(), taken ? 1 : 0);
    // A reply that is taken adds one entry and raises exactly one list change.
    QCOMPARE(h.ListChanges, taken ? 1 : 0);
}

void TestDiscovery::tableOrderedByFullSerial()
{
    Harness h;
    h.Reply(Unit(5, 2));
    h.Reply(Unit(1, 9));
    h.Reply(Unit(5, 1));
    // Entries are sorted by FullSerial text whatever order they arrive in: "01-00000009" <
    // "05-00000001" < "05-00000002".
    QCOMPARE(h.Serials(), QStringList({"01-00000009", "05-00000001", "05-00000002"}));
    QCOMPARE(h.ListChanges, 3);
    // Indexes outside the table, above or below, return empty info instead of failing.
    QCOMPARE(h.Comms->GetUnitInfo(3).FullSerial, QString());
    QCOMPARE(h.Comms->GetUnitInfo(-1).FullSerial, QString());
    // A new entry starts with good comms.
    QVERIFY(h.Comms->GetUnitInfo(0).CommsGood);
}

void TestDiscovery::sameReplyTwiceIsOneChange()
{
    Harness h;
    h.Reply(Unit(3, 1234));
    h.Reply(Unit(3, 1234));
    // An identical second reply neither adds an entry nor raises an event.
    QCOMPARE(h.ListChanges, 1);
    QCOMPARE(h.Comms->GetUnitCount(), 1);
}

void TestDiscovery::changedReplyReplacesEntry()
{
    Harness h;
    h.Reply(Unit(3, 1234, "OLD", {10, 0, 0, 5}));
    h.Reply(Unit(3, 1234, "NEW", {10, 0, 0, 6}));
    // The same FullSerial replaces its entry in place. The changed name and address count as one
    // more change.
    QCOMPARE(h.ListChanges, 2);
    QCOMPARE(h.Comms->GetUnitCount(), 1);
    QCOMPARE(h.Comms->GetUnitInfo(0).NetBiosName, QStringLiteral("NEW"));
    QCOMPARE(h.Comms->GetUnitIPAddr(QStringLiteral("03-00001234")), QStringLiteral("10.0.0.6"));
}

void TestDiscovery::silentUnitMarkedOnTenthCycle()
{
    // Ageing happens only on odd ticks while discovery is on. Unit 2's reply after each request
    // puts its count back to 0, while unit 1's count grows by one each cycle.
    Harness h;
    h.Comms->EnableDiscovery();
    h.Reply(Unit(1, 1));
    h.Reply(Unit(2, 2));
    QCOMPARE(h.ListChanges, 2);
    // Unit 2 keeps answering after every request; unit 1 falls silent.
    int cycles = 0;
    auto cycle = [&] {
        h.Comms->Timer1Timer(); // odd tick: request and ageing
        h.Reply(Unit(2, 2));
        h.Comms->Timer1Timer(); // even tick: nothing
        ++cycles;
    };
    for (int i = 0; i < 9; ++i) cycle();
    QCOMPARE(h.Transport->Sent.size(), 9);
    QCOMPARE(h.ListChanges, 2);
    // Unit 1 is index 0 because "01-" sorts before "02-". After nine ageing steps its count is 9
    // and it is still marked good.
    QVERIFY(h.Comms->GetUnitInfo(0).CommsGood);
    QCOMPARE(h.Comms->GetUnitInfo(0).TicksFromLast, quint16(9));

    cycle();
    // The tenth ageing step takes the count to 10. This clears CommsGood and raises one list
    // change.
    QCOMPARE(h.ListChanges, 3);
    QVERIFY(!h.Comms->GetUnitInfo(0).CommsGood);
    QVERIFY(h.Comms->GetUnitInfo(1).CommsGood);
    // The unit stays in the table, its count goes on, and the mark is not raised again.
    for (int i = 0; i < 20; ++i) cycle();
    QCOMPARE(h.ListChanges, 3);
    QCOMPARE(h.Comms->GetUnitCount(), 2);
    QCOMPARE(h.Comms->GetUnitInfo(0).TicksFromLast, quint16(30));
    // A silent unit's address can still be looked up by its serial.
    QCOMPARE(h.Comms->GetUnitIPAddr(QStringLiteral("01-00000001")), QStringLiteral("10.0.0.5"));

    // Its next answer, data unchanged, clears the mark and is a change.
    h.Reply(Unit(1, 1));
    // The reply resets the count and restores CommsGood. Because the flag changed, it counts as a
    // change even with identical data.
    QCOMPARE(h.ListChanges, 4);
    QVERIFY(h.Comms->GetUnitInfo(0).CommsGood);
    QCOMPARE(h.Comms->GetUnitInfo(0).TicksFromLast, quint16(0));
}

void TestDiscovery::discoverySwitchedOff()
{
    Harness h;
    h.Reply(Unit(1, 1));
    // With discovery off, ticks neither send nor age.
    for (int i = 0; i < 40; ++i) h.Comms->Timer1Timer();
    QVERIFY(h.Transport->Sent.isEmpty());
    QCOMPARE(h.Comms->GetUnitInfo(0).TicksFromLast, quint16(0));
    QVERIFY(h.Comms->GetUnitInfo(0).CommsGood);

    // Switched on, requests go out on odd ticks only; switched off again, they stop.
    h.Comms->EnableDiscovery();
    // The tick count kept running while discovery was off. Ticks 41 and 43 are odd, so two
    // requests go out.
    for (int i = 0; i < 4; ++i) h.Comms->Timer1Timer(); // ticks 41..44
    QCOMPARE(h.Transport->Sent.size(), 2);
    h.Comms->DisableDiscovery();
    for (int i = 0; i < 4; ++i) h.Comms->Timer1Timer();
    QCOMPARE(h.Transport->Sent.size(), 2);
    // The two odd ticks aged the entry by 2. No ageing happens after discovery is switched off.
    QCOMPARE(h.Comms->GetUnitInfo(0).TicksFromLast, quint16(2));
}

void TestDiscovery::restartEmptiesTableQuietly()
{
    Harness h;
    h.Reply(Unit(1, 1));
    h.Reply(Unit(1, 2));
    const int changes = h.ListChanges;
    // Restart empties the table without raising a list change. It sends one request at once, even
    // though discovery was never enabled.
    h.Comms->RestartDiscovery();
    QCOMPARE(h.Comms->GetUnitCount(), 0);
    QCOMPARE(h.ListChanges, changes);
    QCOMPARE(h.Transport->Sent.size(), 1);
    // The same unit answering again is new to the emptied table.
    h.Reply(Unit(1, 1));
    QCOMPARE(h.ListChanges, changes + 1);
}

void TestDiscovery::unknownSerialHasNoAddress()
{
    Harness h;
    h.Reply(Unit(3, 1234));
    QCOMPARE(h.Comms->GetUnitIPAddr(QStringLiteral("03-00001234")), QStringLiteral("10.0.0.5"));
    // Lookup needs the exact FullSerial. An unknown or empty serial gives an empty string.
    QCOMPARE(h.Comms->GetUnitIPAddr(QStringLiteral("03-00001235")), QString());
    QCOMPARE(h.Comms->GetUnitIPAddr(QString()), QString());
}

void TestDiscovery::tableIsBounded()
{
    Harness h;
    // Serials 1 to MaxUnits+10 all arrive, but the count stops at MaxUnits.
    for (int i = 0; i < TUnitTable::MaxUnits + 10; ++i) h.Reply(Unit(1, i + 1));
    QCOMPARE(h.Comms->GetUnitCount(), TUnitTable::MaxUnits);
    // A known unit still updates when the table is full.
    h.Reply(Unit(1, 1, "RENAMED"));
    QCOMPARE(h.Comms->GetUnitInfo(0).NetBiosName, QStringLiteral("RENAMED"));
}

void TestDiscovery::noNetworkRetriesEveryTick()
{
    // An empty address gives the fake no adapter and no address list.
    Harness h{QString()};
    QCOMPARE(h.Comms->LocalIPAddr(), UnknownAddress);
    QVERIFY(!h.Transport->Active);
    h.Comms->EnableDiscovery();
    // An entry can still enter the table through a reply while there is no network.
    h.Reply(Unit(1, 1)); // a table entry left from before must not age meanwhile
    const int bindsBefore = h.Transport->Binds;
    for (int i = 0; i < 6; ++i) h.Comms->Timer1Timer();
    QVERIFY(h.Transport->Sent.isEmpty());
    QCOMPARE(h.Comms->GetUnitInfo(0).TicksFromLast, quint16(0));
    QVERIFY(h.AddressChanges.isEmpty()); // still unknown: nothing new to tell

    // The bind is retried on every tick; no address means it never reaches the socket.
    QCOMPARE(h.Transport->Binds, bindsBefore);
    h.Host->SetAddress(QStringLiteral("10.231.0.1"));
    // Once the address appears, the tick binds and announces it. That tick sends nothing even
    // though it is odd.
    h.Comms->Timer1Timer(); // tick 7: binds, then the next odd tick sends
    QCOMPARE(h.AddressChanges, QStringList{"10.231.0.1"});
    QCOMPARE(h.Transport->BoundTo, QStringLiteral("10.231.0.1"));
    QVERIFY(h.Transport->Sent.isEmpty());
    h.Comms->Timer1Timer(); // tick 8: even
    h.Comms->Timer1Timer(); // tick 9: request and ageing
    QCOMPARE(h.Transport->Sent.size(), 1);
    QCOMPARE(h.Transport->Sent[0].first, Bytes({127, 10, 231, 0, 1}));
    // The request carries the new address, and the entry ages for the first time on that tick.
    QCOMPARE(h.Comms->GetUnitInfo(0).TicksFromLast, quint16(1));

    // The address going away reaches the window through the monitor.
    h.Comms->MonitorTick(); // sees the address that appeared: a rebind, nothing to tell
    QCOMPARE(h.AddressChanges.size(), 1);
    h.Host->SetAddress(QString());
    // Losing the address announces "unknown" and deactivates the socket.
    h.Comms->MonitorTick();
    QCOMPARE(h.AddressChanges, QStringList({"10.231.0.1", "unknown"}));
    QVERIFY(!h.Transport->Active);
}

void TestDiscovery::bindFailureIsNoAddress()
{
    Harness h;
    h.Transport->FailDiscoveryBind = true;
    // A failed bind is announced as the "unknown" address.
    h.Comms->BindDiscoverySockets();
    QCOMPARE(h.AddressChanges, QStringList{"unknown"});
    // A request with an unbindable socket fails and does not make the address flap.
    QVERIFY(!h.Comms->SendDiscoveryRequest());
    QCOMPARE(h.AddressChanges, QStringList{"unknown"});
    const int binds = h.Transport->Binds;
    h.Comms->Timer1Timer();
    h.Comms->Timer1Timer();
    // Each tick retries the bind, one attempt per tick.
    QCOMPARE(h.Transport->Binds, binds + 2);
    h.Transport->FailDiscoveryBind = false;
    h.Comms->Timer1Timer();
    // The first tick whose bind succeeds announces the host address.
    QCOMPARE(h.AddressChanges, QStringList({"unknown", "192.168.1.20"}));
}

void TestDiscovery::hostAddressRules_data()
{
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QList<THostAdapter>>("adapters");
    QTest::addColumn<QString>("ip");
    QTest::addColumn<QString>("mac");
    // A failed query gives "unknown" for the address and the fallback MAC shown in the row. An
    // empty adapter list gives an empty MAC instead.
    QTest::newRow("query failed") << false << QList<THostAdapter>{} << "unknown" << "02:00:00:00:00:00";
    QTest::newRow("no adapter") << true << QList<THostAdapter>{} << "unknown" << "";
    // The first adapter that has a MAC or an address wins, and its first address is used. The MAC
    // is turned to upper case.
    QTest::newRow("first adapter wins")
        << true << QList<THostAdapter>{{"52:54:00:ab:cd:ef", {"10.231.0.1", "10.231.0.9"}, {}}, {"11:22:33:44:55:66", {"192.168.0.2"}, {}}}
        << "10.231.0.1" << "52:54:00:AB:CD:EF";
    // An adapter with neither MAC nor address is passed over. Hyphens in the MAC become colons.
    QTest::newRow("adapter without anything skipped")
        << true << QList<THostAdapter>{{"", {}, {}}, {"11-22-33-44-55-66", {"192.168.0.2"}, {}}} << "192.168.0.2"
        << "11:22:33:44:55:66";
    QTest::newRow("MAC but no address") << true << QList<THostAdapter>{{"11:22:33:44:55:66", {}, {}}} << "unknown"
                                        << "11:22:33:44:55:66";
    QTest::newRow("address but no MAC") << true << QList<THostAdapter>{{"", {"10.0.0.1"}, {}}} << "10.0.0.1"
                                        << "02:00:00:00:00:00";
}

void TestDiscovery::hostAddressRules()
{
    QFETCH(bool, ok);
    QFETCH(QList<THostAdapter>, adapters);
    QFETCH(QString, ip);
    QFETCH(QString, mac);
    // The free functions and the module are checked against the same query, and they must agree.
    const THostQuery q{ok, adapters};
    QCOMPARE(LocalIPFromQuery(q), ip);
    QCOMPARE(LocalMACFromQuery(q), mac);

    Harness h;
    h.Host->Query = q;
    QCOMPARE(h.Comms->GetLocalIPAddr(), ip);
    QCOMPARE(h.Comms->GetLocalMACAddr(), mac);
}

// Every queued message asks for the MAC; the system is asked only after an address change
// or once the answer is two seconds old.
void TestDiscovery::macAskedOncePerAddressChange()
{
    Harness h;
    // The count is taken here because building the module may already have queried the adapters.
    const int before = h.Host->AdapterQueries;
    for (int i = 0; i < 50; ++i)
        QCOMPARE(h.Comms->GetLocalMACAddr(), QStringLiteral("AA:BB:CC:00:11:22"));
    // Fifty calls inside the two-second age are answered from one query.
    QCOMPARE(h.Host->AdapterQueries - before, 1);

    h.Host->SetAddress(QStringLiteral("192.168.1.30"), QStringLiteral("11:22:33:44:55:66"));
    // The monitor sees the new address, and that forces a fresh MAC query.
    h.Comms->MonitorTick();
    QCOMPARE(h.Comms->GetLocalMACAddr(), QStringLiteral("11:22:33:44:55:66"));

    // Another adapter behind the same address: no address change to notice, only the age.
    h.Host->SetAddress(QStringLiteral("192.168.1.30"), QStringLiteral("66:55:44:33:22:11"));
    h.Comms->MonitorTick();
    QCOMPARE(h.Comms->GetLocalMACAddr(), QStringLiteral("11:22:33:44:55:66"));
    // QTRY polls for up to 5 s, so the cached MAC is replaced once it is two seconds old.
    QTRY_COMPARE_WITH_TIMEOUT(h.Comms->GetLocalMACAddr(), QStringLiteral("66:55:44:33:22:11"), 5000);
}

void TestDiscovery::addressMonitorCountsChanges()
{
    FakeHostNetwork host;
    host.Addresses = {"10.0.0.1", "10.0.0.2"};
    int calls = 0;
    AddressMonitor monitor(host, [&] { ++calls; });
    // The first tick finds both addresses new, so it reports 2. The next tick, with nothing
    // changed, reports 0.
    QCOMPARE(monitor.tick(), 2); // first check: every address is new
    QCOMPARE(monitor.tick(), 0);
    host.Addresses = {"10.0.0.1", "10.0.0.2", "10.0.0.3"};
    QCOMPARE(monitor.tick(), 1);
    host.Addresses = {"10.0.0.1", "10.0.0.4", "10.0.0.3"};
    QCOMPARE(monitor.tick(), 1); // replaced
    host.Addresses = {};
    QCOMPARE(monitor.tick(), 3);
    // The callback runs once per counted change: 2 + 0 + 1 + 1 + 3 = 7.
    QCOMPARE(calls, 7);

    // In the module each change rebinds the sockets.
    Harness h;
    const int binds = h.Transport->Binds;
    h.Host->SetAddress(QStringLiteral("192.168.1.21"));
    h.Comms->MonitorTick();
    // Each address change found by the monitor rebinds the sockets once, to the new address.
    QCOMPARE(h.Transport->Binds, binds + 1);
    QCOMPARE(h.Transport->BoundTo, QStringLiteral("192.168.1.21"));
    QCOMPARE(h.AddressChanges, QStringList{"192.168.1.21"});
}

// In running mode two 500 ms timers call the discovery tick and the address check; their
// timeouts are fired by hand here rather than waited for.
void TestDiscovery::runningTimersDriveTheTicks()
{
    auto host = std::make_unique<FakeHostNetwork>();
    host->SetAddress(QStringLiteral("192.168.1.20"));
    FakeHostNetwork* hostPtr = host.get();
    auto transport = std::make_unique<FakeDiscoveryTransport>();
    FakeDiscoveryTransport* transportPtr = transport.get();
    VexloComms comms(std::move(host), std::move(transport), VexloComms::TimerMode::Running);
    // The timers are children of comms, which is how findChildren finds them.
    const QList<QTimer*> timers = comms.findChildren<QTimer*>();
    QCOMPARE(timers.size(), 2);
    for (QTimer* t : timers) {
        QVERIFY(t->isActive());
        QCOMPARE(t->interval(), 500);
    }
    comms.EnableDiscovery();
    hostPtr->SetAddress(QStringLiteral("192.168.1.21"));
    const int binds = transportPtr->Binds;
    // Invoking the timeout signal with a direct connection runs both handlers at once, with no
    // wait.
    for (QTimer* t : timers) QVERIFY(QMetaObject::invokeMethod(t, "timeout", Qt::DirectConnection));
    // The first discovery tick is odd, so it sends a request.
    QCOMPARE(comms.DiscoveryTicks(), quint64(1));
    QCOMPARE(transportPtr->Sent.size(), 1);
    QCOMPARE(transportPtr->Binds, binds + 1); // the address check saw the new address

    // Manual mode has no timers at all.
    Harness h;
    QVERIFY(h.Comms->findChildren<QTimer*>().isEmpty());
}

// A host that reports its changes is not asked every 500 ms: a report is checked a moment
// later (a burst of them once), and the MAC is asked again after a report, not by age.
void TestDiscovery::reportedChangesReplaceThePolling()
{
    auto host = std::make_unique<FakeHostNetwork>();
    host->SetAddress(QStringLiteral("192.168.1.20"));
    host->Reports = true;
    FakeHostNetwork* hostPtr = host.get();
    auto transport = std::make_unique<FakeDiscoveryTransport>();
    FakeDiscoveryTransport* transportPtr = transport.get();
    VexloComms comms(std::move(host), std::move(transport), VexloComms::TimerMode::Running);
    // Changed being set shows the module called WatchChanges and the fake accepted, since Reports
    // is on.
    QVERIFY(hostPtr->Changed);
    QStringList changes;
    comms.OnIPAddressChange = [&changes](QObject*, const QString& a) { changes << a; };
    int repeating = 0;
    for (QTimer* t : comms.findChildren<QTimer*>())
        repeating += t->isActive() && !t->isSingleShot();
    QCOMPARE(repeating, 1); // the discovery tick only

    QCOMPARE(comms.GetLocalMACAddr(), QStringLiteral("AA:BB:CC:00:11:22"));
    const int queries = hostPtr->AdapterQueries;
    hostPtr->SetAddress(QStringLiteral("192.168.1.21"), QStringLiteral("11:22:33:44:55:66"));
    const int binds = transportPtr->Binds;
    for (int i = 0; i < 3; ++i) // a burst
        hostPtr->Changed();
    // A report makes the MAC be asked for again at once, without waiting for it to age.
    QCOMPARE(comms.GetLocalMACAddr(), QStringLiteral("11:22:33:44:55:66")); // asked at once
    // The address check runs a moment after the reports, so QTRY waits for it.
    QTRY_COMPARE(changes, QStringList{QStringLiteral("192.168.1.21")});
    // The extra 100 ms shows that no second check follows for the same burst.
    QTest::qWait(100);
    QCOMPARE(transportPtr->Binds, binds + 1); // one check for the burst
    QCOMPARE(changes.size(), 1);

    // No report, no new query, however old the MAC.
    QCOMPARE(comms.GetLocalMACAddr(), QStringLiteral("11:22:33:44:55:66"));
    const int asked = hostPtr->AdapterQueries;
    QVERIFY(asked > queries);
    hostPtr->SetAddress(QStringLiteral("192.168.1.21"), QStringLiteral("66:55:44:33:22:11"));
    // Waiting past two seconds shows the MAC is not asked for again by age in this mode.
    QTest::qWait(2100);
    QCOMPARE(comms.GetLocalMACAddr(), QStringLiteral("11:22:33:44:55:66"));
    QCOMPARE(hostPtr->AdapterQueries, asked);
    hostPtr->Changed();
    QCOMPARE(comms.GetLocalMACAddr(), QStringLiteral("66:55:44:33:22:11"));
}

QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"
