// The simulator's unit behaviour without sockets: hand-built requests and messages in,
// checked answers out; faults, demo variables, unit settings and control commands.

#include "SimUnit.h"
#include "comms/LinkFrame.h"

#include <QFile>
#include <QProcess>
#include <QTest>

namespace {

SimUnit MakeUnit(const QString& spec = QStringLiteral("10.231.0.2,dev=3,serial=1234,name=PUMPHOUSE,mac=00:04:a3:0b:0c:0d"))
{
    QString error;
    const auto config = ParseUnitSpec(spec, 0, &error);
    if (!config) qFatal("bad spec: %s", qPrintable(error));
    return SimUnit(*config);
}

// A message built by hand, the way a host builds one: MAC, number, filler, payload, sum.
QByteArray HandMessage(const QByteArray& numberField, const QByteArray& payload)
{
    // The layout is 17 characters of MAC text, the caller's six-character number field, 15 dashes,
    // then the payload, so the payload always starts at offset 38, the offset SplitAnswer reads
    // from.
    const QByteArray body = "0A:0B:0C:0D:0E:0F" + numberField + QByteArray(15, '-') + payload;
    // The checksum is the sum of every body byte taken as unsigned, written in upper-case hex and
    // padded to four digits: a sum of 0x3A5 gives "03A5". rightJustified does not cut, so a sum
    // above 0xFFFF would give five digits.
    int sum = 0;
    for (char c : body) sum += quint8(c);
    return body + QByteArray::number(sum, 16).toUpper().rightJustified(4, '0');
}

// Splits an answer into number, payload and checksum the way the host reads it.
struct Split
{
    QByteArray Number, Payload;
    bool SumOk = false;
};

Split SplitAnswer(const QByteArray& a)
{
    Split s;
    // 42 is the fixed part (17 + 6 + 15 + 4). A shorter answer leaves Number and Payload empty and
    // SumOk false, so it fails every check that follows.
    if (a.size() < 42) return s;
    s.Number = a.mid(17, 6);
    // The payload lies between offset 38 and the last four bytes: a 49-byte answer has a 7-byte
    // payload.
    s.Payload = a.mid(38, a.size() - 42);
    int sum = 0;
    // The sum is recomputed over everything but the four checksum characters. The received digits
    // are upper-cased first, so a lower-case checksum still passes.
    for (int i = 0; i < a.size() - 4; ++i) sum += quint8(a[i]);
    s.SumOk = a.right(4).toUpper() == QByteArray::number(sum, 16).toUpper().rightJustified(4, '0');
    return s;
}

} // namespace

// Each slot builds its own unit or cluster, so a variable written in one row never reaches
// another.
class TestVexloSim : public QObject
{
    Q_OBJECT
private slots:
    void answersHandBuiltRequest();
    void ignoresBadRequests_data();
    void ignoresBadRequests();
    void answersHandBuiltMessage_data();
    void answersHandBuiltMessage();
    void ignoresInvalidMessages_data();
    void ignoresInvalidMessages();
    void faults();
    void commandLineErrors_data();
    void commandLineErrors();
    void demoVariables();
    void unitSpecs_data();
    void unitSpecs();
    void controlCommands_data();
    void controlCommands();
};

void TestVexloSim::answersHandBuiltRequest()
{
    // The default spec gives dev 3, serial 1234, name PUMPHOUSE and a MAC, and the reply offsets
    // below are checked against those settings.
    SimUnit unit = MakeUnit();
    const QByteArray request("\x7f\x0a\xe7\x00\x01", 5);
    const TSimAnswer a = unit.AnswerDiscovery(request);
    QCOMPARE(a.Kind, QStringLiteral("discovery-request"));
    QCOMPARE(a.Datagram.size(), 102);
    QCOMPARE(a.Datagram[0], char(6));
    QCOMPARE(a.Datagram[1], char(0));
    // Byte 2 carries the dev setting from the spec.
    QCOMPARE(a.Datagram[2], char(3));
    QCOMPARE(a.Datagram.mid(7, 4), QByteArray("\xd2\x04\x00\x00", 4)); // 1234 little-endian
    QCOMPARE(a.Datagram.mid(11, 6), QByteArray("\x00\x04\xa3\x0b\x0c\x0d", 6));
    // The name field is 16 bytes, padded with NULs after the nine characters of PUMPHOUSE.
    QCOMPARE(a.Datagram.mid(17, 16), QByteArray("PUMPHOUSE") + QByteArray(7, '\0'));
    QCOMPARE(a.Datagram.mid(33, 4), QByteArray("\x0a\xe7\x00\x02", 4));
    // Decoding the raw reply with the host's own decoder shows that both sides agree: dev 3 and
    // serial 1234 become "03-00001234".
    const auto decoded = DecodeDiscoveryReply(a.Datagram);
    QVERIFY(decoded);
    QCOMPARE(decoded->FullSerial, QStringLiteral("03-00001234"));
    QCOMPARE(decoded->NetBiosName, QStringLiteral("PUMPHOUSE"));
    QCOMPARE(decoded->IPAddr, QStringLiteral("10.231.0.2"));
    QCOMPARE(decoded->MACAddr, QStringLiteral("00:04:A3:0B:0C:0D"));
    QCOMPARE(unit.FullSerial(), decoded->FullSerial);
}

void TestVexloSim::ignoresBadRequests_data()
{
    QTest::addColumn<QByteArray>("datagram");
    // The rows are one byte short of the 5-byte request, one byte long, a changed first byte, and
    // a reply instead of a request. Each must come back "invalid" with no datagram.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("four bytes") << QByteArray("\x7f\x0a\xe7\x00", 4);
    QTest::newRow("six bytes") << QByteArray("\x7f\x0a\xe7\x00\x01\x00", 6);
    QTest::newRow("wrong marker") << QByteArray("\x7e\x0a\xe7\x00\x01", 5);
    QTest::newRow("a reply") << EncodeDiscoveryReply({});
}

void TestVexloSim::ignoresBadRequests()
{
    QFETCH(QByteArray, datagram);
    SimUnit unit = MakeUnit();
    const TSimAnswer a = unit.AnswerDiscovery(datagram);
    QCOMPARE(a.Kind, QStringLiteral("invalid"));
    QVERIFY(a.Datagram.isEmpty());
}

void TestVexloSim::answersHandBuiltMessage_data()
{
    QTest::addColumn<QByteArray>("numberField");
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<QByteArray>("answerPayload");
    // Each payload entry is a four-character id, a two-hex-digit length, then that many
    // characters. "002D04U3=1" is id 002D with the four characters "U3=1", and it is answered
    // "002D011": the same id, length 01, value 1.
    QTest::newRow("empty payload") << QByteArray("000000") << QByteArray() << QByteArray();
    QTest::newRow("write") << QByteArray("00002A") << QByteArray("002D04U3=1") << QByteArray("002D011");
    // U3 is written with 7 and read back through U3.2, which falls back to U3 and gives 7. The
    // unset S2 reads "0".
    QTest::newRow("write then read back")
        << QByteArray("00002B") << QByteArray("000104U3=7002804U3.2002902S2") << QByteArray("000101700280170029010");
    // The number field is echoed upper-cased (answersHandBuiltMessage compares against toUpper). A
    // write answers with the value it wrote, "12.5", length 04.
    QTest::newRow("lower-case number") << QByteArray("00ab0f") << QByteArray("000A07W7=12.5") << QByteArray("000A0412.5");
    QTest::newRow("unknown reads 0") << QByteArray("FFFFFF") << QByteArray("FFFF02E9") << QByteArray("FFFF010");
    // "=1" with no name is still answered as a write of 1.
    QTest::newRow("unbound write") << QByteArray("000010") << QByteArray("000302=1") << QByteArray("0003011");
    // After "I1", the "00" left over is too short to be an entry, so it is dropped and only I1's
    // "0" is answered.
    QTest::newRow("trailing fragment ignored") << QByteArray("000011") << QByteArray("002802I100") << QByteArray("0028010");
}

void TestVexloSim::answersHandBuiltMessage()
{
    QFETCH(QByteArray, numberField);
    QFETCH(QByteArray, payload);
    QFETCH(QByteArray, answerPayload);
    SimUnit unit = MakeUnit();
    const TSimAnswer a = unit.AnswerMessage(HandMessage(numberField, payload));
    QCOMPARE(a.Kind, QStringLiteral("message"));
    const Split s = SplitAnswer(a.Datagram);
    QVERIFY(s.SumOk);
    // The number comes back in upper case even when it was sent in lower case.
    QCOMPARE(s.Number, numberField.toUpper());
    QCOMPARE(s.Payload, answerPayload);
    // The answer starts with the unit's own MAC in upper-case text, not the host's. The 15 dashes
    // of filler follow the number.
    QCOMPARE(a.Datagram.left(17), QByteArray("00:04:A3:0B:0C:0D"));
    QCOMPARE(a.Datagram.mid(23, 15), QByteArray(15, '-'));
}

void TestVexloSim::ignoresInvalidMessages_data()
{
    QTest::addColumn<QByteArray>("datagram");
    const QByteArray good = HandMessage("000005", "002D04U3=1");
    QByteArray badSum = good;
    // The last digit is forced to a different character, so the changed checksum can never match
    // by chance.
    badSum[badSum.size() - 1] = badSum.endsWith('0') ? '1' : '0';
    // The checksum is still computed correctly here, so only the check that the number is hex can
    // reject this message.
    QByteArray badNumber = HandMessage("00X005", "002D04U3=1");
    // 41 bytes is one under the 42-byte minimum of a framed message.
    QTest::newRow("41 bytes") << good.left(41);
    QTest::newRow("wrong checksum") << badSum;
    QTest::newRow("number not hex") << badNumber;
    QTest::newRow("discovery request") << QByteArray("\x7f\x0a\xe7\x00\x01", 5);
}

void TestVexloSim::ignoresInvalidMessages()
{
    QFETCH(QByteArray, datagram);
    SimUnit unit = MakeUnit();
    const TSimAnswer a = unit.AnswerMessage(datagram);
    QCOMPARE(a.Kind, QStringLiteral("invalid"));
    QVERIFY(a.Datagram.isEmpty());
    // An invalid message writes nothing.
    QCOMPARE(unit.Variable(QStringLiteral("U3")), QByteArray("0"));
}

void TestVexloSim::faults()
{
    SimUnit unit = MakeUnit();
    const QByteArray request("\x7f\x0a\xe7\x00\x01", 5);
    const QByteArray message = HandMessage("000007", "002D04U3=1");

    // A silent unit reports the fault, sends nothing and applies nothing. Clearing Silent restores
    // the 102-byte discovery reply.
    unit.Faults.Silent = true;
    QCOMPARE(unit.AnswerDiscovery(request).Fault, QStringLiteral("silent"));
    QVERIFY(unit.AnswerMessage(message).Datagram.isEmpty());
    QCOMPARE(unit.Variable(QStringLiteral("U3")), QByteArray("0")); // a silent unit hears nothing
    unit.Faults.Silent = false;
    QCOMPARE(unit.AnswerDiscovery(request).Datagram.size(), 102);

    // A corrupted answer keeps its number but not a valid sum, and the host's ParseLinkReply
    // refuses it.
    unit.Faults.CorruptChecksums = true;
    const Split corrupt = SplitAnswer(unit.AnswerMessage(message).Datagram);
    QVERIFY(!corrupt.SumOk);
    QCOMPARE(corrupt.Number, QByteArray("000007"));
    QVERIFY(!ParseLinkReply(unit.AnswerMessage(message).Datagram));
    unit.Faults.CorruptChecksums = false;

    // At rate 1.0 every try is dropped. At 0.5, 1000 tries drop about 500 with a spread of about
    // 16, so the 400..600 window is about six spreads wide on each side.
    unit.Faults.DropRate = 1.0;
    for (int i = 0; i < 20; ++i) QCOMPARE(unit.AnswerDiscovery(request).Fault, QStringLiteral("dropped"));
    unit.Faults.DropRate = 0.5;
    int dropped = 0;
    for (int i = 0; i < 1000; ++i) dropped += unit.AnswerMessage(message).Datagram.isEmpty();
    QVERIFY2(dropped > 400 && dropped < 600, qPrintable(QString::number(dropped)));
}

void TestVexloSim::demoVariables()
{
    SimUnit unit = MakeUnit();
    // Without Demo, C1 stays "0" and W1 does not exist.
    unit.AdvanceDemo(0);
    QCOMPARE(unit.Variable(QStringLiteral("C1")), QByteArray("0")); // off without Demo
    QVERIFY(!unit.VariableNames().contains(QStringLiteral("W1")));
    unit.Demo = true;
    unit.AdvanceDemo(0);
    QCOMPARE(unit.Variable(QStringLiteral("C1")), QByteArray("0"));
    QCOMPARE(unit.Variable(QStringLiteral("W1")), QByteArray("50"));
    QCOMPARE(unit.Variable(QStringLiteral("I1")), QByteArray("1"));
    // Asking for I1.0 gives I1's value; an index falls back to the name.
    QCOMPARE(unit.Variable(QStringLiteral("I1.0")), QByteArray("1")); // an index falls back to the name
    unit.AdvanceDemo(2500);
    QCOMPARE(unit.Variable(QStringLiteral("C1")), QByteArray("2"));
    // W1 goes from 50 at the start to 100 at 2500.
    QCOMPARE(unit.Variable(QStringLiteral("W1")), QByteArray("100")); // a quarter period
    QCOMPARE(unit.Variable(QStringLiteral("I1")), QByteArray("1"));
    unit.AdvanceDemo(3100);
    QCOMPARE(unit.Variable(QStringLiteral("I1")), QByteArray("0"));
    // A write sets where the counter goes on from.
    unit.SetVariable(QStringLiteral("C1"), "100");
    unit.AdvanceDemo(5000);
    // C1 was set to 100 at 3100 and reads 102 at 5000, so the counter goes on from the written
    // value instead of being reset by the demo.
    QCOMPARE(unit.Variable(QStringLiteral("C1")), QByteArray("102"));

    const QByteArray series = unit.Variable(QStringLiteral("F1"));
    // F1 is a 128-byte series. Each byte lies in 28..228, and the bytes are not all equal.
    QCOMPARE(series.size(), 128);
    for (char c : series) QVERIFY(quint8(c) >= 28 && quint8(c) <= 228);
    QVERIFY(series != QByteArray(128, series[0]));
    // S1 begins with the unit's name and an uptime that has reached 5 by this point.
    QVERIFY(unit.Variable(QStringLiteral("S1")).startsWith("PUMPHOUSE up 5"));

    // The series travels byte for byte (codes above 127 included) in a valid answer.
    const TSimAnswer a = unit.AnswerMessage(HandMessage("000009", "002E02F1"));
    const Split s = SplitAnswer(a.Datagram);
    QVERIFY(s.SumOk);
    // The answer is id 002E with hex length 80, which is 128, followed by the series exactly as
    // read.
    QCOMPARE(s.Payload, "002E80" + series);
}

void TestVexloSim::unitSpecs_data()
{
    QTest::addColumn<QString>("spec");
    // Rows with an empty serial and name must be refused with a non-empty error.
    QTest::addColumn<QString>("fullSerial"); // empty: refused
    QTest::addColumn<QString>("name");
    // A spec with only an address takes dev 01, serial 1001 and name VEXLO-SIM-1 at index 0.
    QTest::newRow("address only") << "10.231.0.4" << "01-00001001" << "VEXLO-SIM-1";
    QTest::newRow("settings") << "10.231.0.4,dev=5,serial=77,name=BOILER" << "05-00000077" << "BOILER";
    // Each exp= adds a type:serial expansion. unitSpecs checks that both are present, in the order
    // given.
    QTest::newRow("expansion") << "10.231.0.4,exp=3:4660,exp=4:1" << "01-00001001" << "VEXLO-SIM-1";
    QTest::newRow("serial as Panelforge shows it") << "10.231.0.4,serial=01-00001001" << "01-00001001"
                                                   << "VEXLO-SIM-1";
    // A serial in its shown form also sets the device, here 07.
    QTest::newRow("shown serial names the device") << "10.231.0.4,serial=07-00000042" << "07-00000042"
                                                   << "VEXLO-SIM-1";
    QTest::newRow("shown serial, bad device") << "10.231.0.4,serial=300-00000042" << "" << "";
    QTest::newRow("shown serial, no number") << "10.231.0.4,serial=01-" << "" << "";
    QTest::newRow("bad address") << "10.231.0" << "" << "";
    // A 17-character name is refused; the reply's name field holds 16 bytes.
    QTest::newRow("name too long") << "10.231.0.4,name=ABCDEFGHIJKLMNOPQ" << "" << "";
    QTest::newRow("unknown key") << "10.231.0.4,colour=red" << "" << "";
    QTest::newRow("dev above 255") << "10.231.0.4,dev=256" << "" << "";
    QTest::newRow("bad mac") << "10.231.0.4,mac=00:11:22" << "" << "";
    QTest::newRow("no value") << "10.231.0.4,serial" << "" << "";
}

void TestVexloSim::unitSpecs()
{
    QFETCH(QString, spec);
    QFETCH(QString, fullSerial);
    QFETCH(QString, name);
    QString error;
    const auto config = ParseUnitSpec(spec, 0, &error);
    // A config exists exactly when the row expects a serial.
    QCOMPARE(config.has_value(), !fullSerial.isEmpty());
    if (!config) {
        QVERIFY(!error.isEmpty());
        return;
    }
    // The identity is checked by encoding it as a discovery reply and decoding that, so values are
    // compared as the host would see them.
    const auto decoded = DecodeDiscoveryReply(EncodeDiscoveryReply(config->Identity));
    QCOMPARE(decoded->FullSerial, fullSerial);
    QCOMPARE(decoded->NetBiosName, name);
    QCOMPARE(decoded->IPAddr, QStringLiteral("10.231.0.4"));
    if (spec.contains(QStringLiteral("exp="))) {
        QCOMPARE(decoded->NumExpDev, QStringLiteral("2"));
        QCOMPARE(decoded->ExpType[0], QStringLiteral("3"));
        QCOMPARE(decoded->ExpSerialNo[0], QStringLiteral("4660"));
        QCOMPARE(decoded->ExpType[1], QStringLiteral("4"));
    }
}

void TestVexloSim::controlCommands_data()
{
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<bool>("lastOk");
    QTest::addColumn<QString>("units"); // the "units" listing afterwards
    // The second unit always keeps its defaults. Only the first unit's silent, drop, delay and
    // corrupt values vary by row.
    const QString base = QStringLiteral("10.0.0.2 01-00001001 VEXLO-SIM-1 silent=%1 drop=%2 delay=%3 corrupt=%4; "
                                        "10.0.0.3 01-00001002 VEXLO-SIM-2 silent=off drop=0 delay=0 corrupt=off");
    QTest::newRow("silence one") << QStringList{"silence 10.0.0.2"} << true
                                 << base.arg("on", "0", "0", "off");
    QTest::newRow("silence all, resume one") << QStringList{"silence", "resume 10.0.0.3"} << true
                                             << base.arg("on", "0", "0", "off");
    QTest::newRow("faults") << QStringList{"drop 0.25 10.0.0.2", "delay 300 10.0.0.2", "corrupt on 10.0.0.2"} << true
                            << base.arg("off", "0.25", "300", "on");
    // Each refused command reports false and leaves both units at their defaults.
    QTest::newRow("unknown unit") << QStringList{"silence 10.0.0.9"} << false
                                  << base.arg("off", "0", "0", "off");
    QTest::newRow("bad rate") << QStringList{"drop 2"} << false << base.arg("off", "0", "0", "off");
    QTest::newRow("bad corrupt") << QStringList{"corrupt maybe"} << false
                                 << base.arg("off", "0", "0", "off");
    QTest::newRow("unknown command") << QStringList{"explode"} << false
                                     << base.arg("off", "0", "0", "off");
}

void TestVexloSim::controlCommands()
{
    QFETCH(QStringList, commands);
    QFETCH(bool, lastOk);
    QFETCH(QString, units);
    SimCluster cluster;
    QString error;
    // Index 0 and index 1 give serials 1001 and 1002 and names ending -1 and -2, as the listing
    // shows.
    cluster.Units << SimUnit(*ParseUnitSpec(QStringLiteral("10.0.0.2"), 0, &error))
                  << SimUnit(*ParseUnitSpec(QStringLiteral("10.0.0.3"), 1, &error));
    bool ok = false;
    // ok is overwritten by each command, so only the last command's result is compared.
    for (const QString& c : commands) cluster.Execute(c, &ok);
    QCOMPARE(ok, lastOk);
    QCOMPARE(cluster.Execute(QStringLiteral("units"), &ok), units);

    // set and get, with a value that keeps its inner spaces.
    QCOMPARE(cluster.Execute(QStringLiteral("set 10.0.0.3 S2 hello  world"), &ok), QStringLiteral("S2 = hello  world"));
    QVERIFY(ok);
    // get returns the stored value as it stands, the double space included.
    QCOMPARE(cluster.Execute(QStringLiteral("get 10.0.0.3 S2"), &ok), QStringLiteral("hello  world"));
    // The other unit's S2 is untouched and reads "0", so set changes only the unit it names.
    QCOMPARE(cluster.Execute(QStringLiteral("get 10.0.0.2 S2"), &ok), QStringLiteral("0"));
    // "all" in place of an address writes the variable to every unit.
    cluster.Execute(QStringLiteral("set all U1 5"), &ok);
    QCOMPARE(cluster.Units[0].Variable(QStringLiteral("U1")), QByteArray("5"));
    QCOMPARE(cluster.Units[1].Variable(QStringLiteral("U1")), QByteArray("5"));
}

// The tool's own command line, run for real: each of these ends before any socket opens.
void TestVexloSim::commandLineErrors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("err");
    // Every usage error ends with this hint, and those errors exit with status 2.
    const QString tryHelp = QStringLiteral("\nTry 'vexlo-sim --help' for more information.\n");
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2
                                    << "vexlo-sim: Unknown option 'frobnicate'." + tryHelp;
    QTest::newRow("no unit") << QStringList{} << 2
                             << "vexlo-sim: give at least one --unit ADDR (see --help)" + tryHelp;
    QTest::newRow("drop rate") << QStringList{"--unit", "10.231.0.2", "--drop-rate", "2"} << 2
                               << "vexlo-sim: --drop-rate must be 0..1" + tryHelp;
    QTest::newRow("bad unit") << QStringList{"--unit", "10.231.0.2,serial=1-"} << 2
                              << "vexlo-sim: bad unit setting \"serial=1-\" in \"10.231.0.2,serial=1-\"" + tryHelp;
    // This row exits with status 1. Its empty expected text means the message is not compared,
    // only the line prefixes below.
    QTest::newRow("log not writable") << QStringList{"--unit", "10.231.0.2", "--log", "/nonexistent/dir/x.log"} << 1
                                      << QString();
}

void TestVexloSim::commandLineErrors()
{
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, err);
    // If PANELFORGE_BUILD_DIR is unset, the path begins at "/tools". The test then skips when no
    // binary is there.
    const QString sim = qEnvironmentVariable("PANELFORGE_BUILD_DIR") + QStringLiteral("/tools/vexlo-sim/vexlo-sim");
    if (!QFile::exists(sim)) QSKIP("vexlo-sim is not built in this tree");
    QProcess p;
    // "--no-control" is added to every row's arguments.
    p.start(sim, args + QStringList{"--no-control"});
    // The 30-second limit turns a hung run into a failure instead of a blocked test.
    QVERIFY(p.waitForFinished(30000));
    QCOMPARE(p.exitCode(), status);
    const QString got = QString::fromLocal8Bit(p.readAllStandardError());
    if (!err.isEmpty()) QCOMPARE(got, err);
    // Every non-empty line on stderr must carry the tool's prefix or be the help hint. Nothing may
    // be written to stdout.
    for (const QString& line : got.split(u'\n', Qt::SkipEmptyParts))
        QVERIFY2(line.startsWith(QStringLiteral("vexlo-sim: ")) || line.startsWith(QStringLiteral("Try 'vexlo-sim")),
                 qPrintable(got));
    QVERIFY(p.readAllStandardOutput().isEmpty());
}

QTEST_GUILESS_MAIN(TestVexloSim)
#include "tst_vexlosim.moc"
