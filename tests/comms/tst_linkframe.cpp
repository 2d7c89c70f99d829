// Frame and payload-record codec: the documented frames, the reply checks, the record walk
// and a bounded random-input run over the same decoders the fuzzer drives.

#include "comms/LinkFrame.h"
#include "comms/PayloadRecord.h"

#include <QRandomGenerator>
#include <QTest>

using RecordList = QList<QPair<int, QByteArray>>;

namespace {
// Sender MAC used in most built frames; it fills the first 17 characters of the 38-character
// header (17 MAC, 6 number, 15 dashes).
const QString Mac = QStringLiteral("02:1A:BC:00:7F:E3");

// Appends the checksum that LinkChecksumText gives for the body's byte sum, so a row can state a
// valid frame by its body alone without a hand-worked checksum.
QByteArray withChecksum(QByteArray body)
{
    return body + LinkChecksumText(LinkByteSum(body));
}

// Drains a PayloadWalker into (index, text) pairs so a table row can state the whole walk as one
// list.
RecordList walk(const QByteArray& payload)
{
    RecordList out;
    PayloadWalker w(payload);
    TPayloadRecord rec;
    while (w.next(rec)) {
        // The text view must start at or after the payload start and end at or before its end; an
        // empty text at the very end still counts as inside.
        const bool inside = rec.Text.data() >= payload.constData()
            && rec.Text.data() + rec.Text.size() <= payload.constData() + payload.size();
        // A record pointing outside the payload shows up as a row no table expects.
        out.append({inside ? rec.Index : -999, rec.Text.toByteArray()});
    }
    return out;
}
} // namespace

// Each name_data slot adds QTest columns and rows; the slot of the same name then runs once per
// row, fetching the row with QFETCH.
class TestLinkFrame : public QObject
{
    Q_OBJECT

private slots:
    void buildFrame_data();
    void buildFrame();
    void buildFrameLongPayloadWidensChecksum();
    void parseReply_data();
    void parseReply();
    void roundTrip();
    void encodeRecord_data();
    void encodeRecord();
    void walkRecords_data();
    void walkRecords();
    void randomInputStaysInBounds();
};

void TestLinkFrame::buildFrame_data()
{
    QTest::addColumn<QString>("mac");
    QTest::addColumn<int>("msgNum");
    QTest::addColumn<QString>("payload");
    QTest::addColumn<QByteArray>("expected");

    // The smallest message: 42 characters, the size of the smallest reply that is accepted.
    QTest::newRow("empty payload, number 0") << "00:00:00:00:00:00" << 0 << ""
        << QByteArray("00:00:00:00:00:00000000---------------0725");
    // The payload is one record: index 002D (45), length 04, text U3=1; 0x2A is written as six
    // upper-case digits, 00002A.
    QTest::newRow("button write") << Mac << 0x2A << "002D04U3=1"
        << QByteArray("02:1A:BC:00:7F:E300002A---------------002D04U3=109D6");
    // 0xFFFFFF is the largest number six hex digits hold.
    QTest::newRow("last six-digit number") << Mac << 0xFFFFFF << "000A07W7=12.5"
        << QByteArray("02:1A:BC:00:7F:E3FFFFFF---------------000A07W7=12.50AE0");
    // Past FFFFFF the field keeps six digits so the payload still starts at 38.
    QTest::newRow("number past six digits keeps layout") << Mac << 0x1000001 << ""
        << QByteArray("02:1A:BC:00:7F:E3000001---------------0794");
    // An empty MAC becomes 02:00:00:00:00:00, so the header still has 17 MAC characters.
    QTest::newRow("missing MAC keeps layout") << "" << 0 << ""
        << withChecksum("02:00:00:00:00:00000000---------------");
    // é goes out as one ? byte, so the byte count still equals the QString length checked below.
    QTest::newRow("non-ASCII goes out as ?") << Mac << 5 << QString::fromUtf8("0028012\u00e9")
        << withChecksum("02:1A:BC:00:7F:E3000005---------------0028012?");
}

void TestLinkFrame::buildFrame()
{
    QFETCH(QString, mac);
    QFETCH(int, msgNum);
    QFETCH(QString, payload);
    QFETCH(QByteArray, expected);
    const QByteArray frame = BuildLinkFrame(mac, msgNum, payload);
    QCOMPARE(frame, expected);
    // One frame byte per payload character on top of the 42-byte minimum; this holds only while
    // the checksum stays four digits.
    QCOMPARE(frame.size(), LinkMinFrameLength + payload.size());
}

void TestLinkFrame::buildFrameLongPayloadWidensChecksum()
{
    // 600 × 'x' (120) is 72000 before the header is even counted, which needs five hex digits.
    const QByteArray payload(600, 'x'); // byte sum well past FFFF
    const QByteArray frame = BuildLinkFrame(Mac, 1, QByteArrayView(payload));
    const QByteArray body = frame.left(LinkHeaderLength + payload.size());
    QCOMPARE(frame.size(), LinkHeaderLength + 600 + 5);
    // The checksum is the full sum in upper-case hex with no padding, so the frame is 5 bytes past
    // header and payload.
    QCOMPARE(frame.mid(body.size()), QByteArray::number(LinkByteSum(body), 16).toUpper());
    // Confirms the row really exercises the wide checksum rather than passing by luck.
    QVERIFY(LinkByteSum(body) > 0xFFFF);
}

void TestLinkFrame::parseReply_data()
{
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("msgNum");
    QTest::addColumn<QByteArray>("payload");

    const QByteArray min = "00:00:00:00:00:00000000---------------0725";
    QTest::newRow("42 bytes, empty payload") << min << true << 0 << QByteArray();
    // One byte short of the minimum is refused outright.
    QTest::newRow("41 bytes") << min.left(41) << false << 0 << QByteArray();
    QTest::newRow("empty") << QByteArray() << false << 0 << QByteArray();
    // The number field 000005 gives 5, and the payload is record 40 with text "1".
    QTest::newRow("records") << QByteArray("02:1A:BC:00:7F:E3000005---------------002801108F4")
                             << true << 5 << QByteArray("0028011");
    QTest::newRow("lower-case checksum")
        << QByteArray("02:1A:BC:00:7F:E300002A---------------002D04U3=109d6") << true << 0x2A
        << QByteArray("002D04U3=1");
    // The number field is read as hex in either case: 00ab2c gives 0xAB2C.
    QTest::newRow("lower-case number") << withChecksum("02:1A:BC:00:7F:E300ab2c---------------")
                                       << true << 0xAB2C << QByteArray();
    QTest::newRow("checksum off by one")
        << QByteArray("02:1A:BC:00:7F:E300002A---------------002D04U3=109D7") << false << 0
        << QByteArray();
    // Every checksum character must be a hex digit; G fails the frame.
    QTest::newRow("checksum not hex") << QByteArray("00:00:00:00:00:00000000---------------07G5")
                                      << false << 0 << QByteArray();
    // A leading sign counts as a bad checksum, not as a number.
    QTest::newRow("checksum with sign") << QByteArray("00:00:00:00:00:00000000---------------+725")
                                        << false << 0 << QByteArray();
    // The six-character number field must be all hex digits.
    QTest::newRow("number not hex") << withChecksum("02:1A:BC:00:7F:E30000X1---------------")
                                    << false << 0 << QByteArray();
    QTest::newRow("number with blank") << withChecksum("02:1A:BC:00:7F:E3 00001---------------")
                                       << false << 0 << QByteArray();
    // A byte sum past FFFF comes with a wider checksum, as frames are built.
    const QByteArray longBody = "02:1A:BC:00:7F:E3000009---------------" + QByteArray(600, 'x');
    // Five digits are accepted only when the sum needs them.
    QTest::newRow("five-digit checksum") << longBody + LinkChecksumText(LinkByteSum(longBody)) << true << 9
                                         << QByteArray(600, 'x');
    // Together with the next two rows: the checksum text must match LinkChecksumText exactly;
    // extra leading zeros and a truncated wide sum both fail.
    QTest::newRow("wide checksum with leading zero")
        << longBody + "0" + LinkChecksumText(LinkByteSum(longBody)) << false << 0 << QByteArray();
    QTest::newRow("wide checksum for a small sum") << withChecksum("00:00:00:00:00:00000000---------------").insert(38, '0')
                                                   << false << 0 << QByteArray();
    QTest::newRow("low four digits of a wide sum")
        << longBody + LinkChecksumText(LinkByteSum(longBody) & 0xFFFF).right(4) << false << 0 << QByteArray();
    // Header bytes outside the number are not examined; payload bytes are 8-bit.
    QTest::newRow("free header, 8-bit payload")
        << withChecksum(QByteArray("garbage-garbage!!00000Fxxxxxxxxxxxxxxx") + "\xff\x80z")
        << true << 15 << QByteArray("\xff\x80z");
}

void TestLinkFrame::parseReply()
{
    QFETCH(QByteArray, datagram);
    QFETCH(bool, valid);
    QFETCH(int, msgNum);
    QFETCH(QByteArray, payload);
    const auto reply = ParseLinkReply(datagram);
    QCOMPARE(reply.has_value(), valid);
    // Number and payload are compared only for accepted rows; a refused reply carries neither.
    if (valid) {
        QCOMPARE(reply->MsgNum, msgNum);
        QCOMPARE(reply->Payload, payload);
    }
}

void TestLinkFrame::roundTrip()
{
    // Covers the first number, a small one and the six-digit maximum.
    for (int num : {0, 1, 0x2A, 0xFFFFFF}) {
        const QByteArray payload = "002804I1.0002902S2";
        const auto reply = ParseLinkReply(BuildLinkFrame(Mac, num, QByteArrayView(payload)));
        QVERIFY(reply);
        QCOMPARE(reply->MsgNum, num);
        QCOMPARE(reply->Payload, payload);
    }
}

void TestLinkFrame::encodeRecord_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // 45 is 002D and the four-character text gives length 04.
    QTest::newRow("button at 45") << 45 << "U3=1" << "002D04U3=1";
    QTest::newRow("track bar at 10") << 10 << "W7=12.5" << "000A07W7=12.5";
    QTest::newRow("request with index") << 40 << "I1.0" << "002804I1.0";
    QTest::newRow("unbound write") << 3 << "=0" << "000302=0";
    // 0xFFFF is the largest four-digit index; empty text encodes as length 00.
    QTest::newRow("empty text") << 0xFFFF << "" << "FFFF00";
    // 0x10001 keeps its low four digits, 0001.
    QTest::newRow("index wraps to four digits") << 0x10001 << "S2" << "000102S2";
    // Two hex digits cap the length at FF, so 300 characters are cut to 255.
    QTest::newRow("text cut to 255") << 1 << QString(300, u'a') << "0001FF" + QString(255, u'a');
}

void TestLinkFrame::encodeRecord()
{
    QFETCH(int, index);
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(EncodePayloadRecord(index, text), expected);
}

void TestLinkFrame::walkRecords_data()
{
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<RecordList>("records");

    QTest::newRow("empty") << QByteArray() << RecordList{};
    QTest::newRow("one record") << QByteArray("0028011") << RecordList{{40, "1"}};
    QTest::newRow("request of two") << QByteArray("002804I1.0002902S2")
                                    << RecordList{{40, "I1.0"}, {41, "S2"}};
    // Fewer than the six header characters of a record yields nothing.
    QTest::newRow("five characters") << QByteArray("00280") << RecordList{};
    QTest::newRow("six characters, empty text") << QByteArray("002800") << RecordList{{40, ""}};
    // After record 40 only 00290 remains, five characters, so no second record.
    QTest::newRow("trailing fragment ignored") << QByteArray("002801100290")
                                               << RecordList{{40, "1"}};
    QTest::newRow("lower-case hex") << QByteArray("002a01x") << RecordList{{42, "x"}};
    // A non-hex index reads as -1 but its record is still consumed, so the walk goes on.
    QTest::newRow("index not hex still consumed") << QByteArray("ZZZZ0110029013")
                                                  << RecordList{{-1, "1"}, {41, "3"}};
    // A non-hex length reads as 0, so the next record starts right after the six-character header.
    QTest::newRow("length not hex reads as 0") << QByteArray("0028ZZ0029013")
                                               << RecordList{{40, ""}, {41, "3"}};
    // Length 05 asks for five characters but only abc is left, so that record is dropped.
    QTest::newRow("length past the end is dropped") << QByteArray("0028011002905abc")
                                                    << RecordList{{40, "1"}};
    QTest::newRow("length FF on short payload") << QByteArray("0001FFabc") << RecordList{};
}

void TestLinkFrame::walkRecords()
{
    QFETCH(QByteArray, payload);
    QFETCH(RecordList, records);
    QCOMPARE(walk(payload), records);
}

// The same entry points the libFuzzer target drives, fed random and mutated frames for a
// bounded number of rounds; sanitizers catch any read outside the buffers.
void TestLinkFrame::randomInputStaysInBounds()
{
    // A fixed seed makes any failing round reproducible.
    QRandomGenerator rng(20261212);
    // A valid 60-byte frame (42 plus the 18-character payload) to truncate and mutate.
    const QByteArray seed = BuildLinkFrame(Mac, 7, QByteArrayView("002804I1.0002902S2"));
    for (int round = 0; round < 20000; ++round) {
        QByteArray data;
        // Odd rounds take a prefix of the seed with up to three random byte changes; even rounds
        // build up to 79 characters from the 26-character alphabet below.
        if (round % 2) {
            data = seed.left(int(rng.bounded(seed.size() + 1)));
            for (int k = int(rng.bounded(4)); k > 0 && !data.isEmpty(); --k)
                data[int(rng.bounded(data.size()))] = char(rng.bounded(256));
        } else {
            data.resize(int(rng.bounded(80)));
            for (auto& c : data)
                c = "0123456789ABCDEFabcdefZ-:\xff"[rng.bounded(26)];
        }
        const auto reply = ParseLinkReply(data);
        if (reply) {
            // Any accepted input is at most 79 bytes, whose sum is at most 79 × 255 = 20145, so
            // the checksum is always four digits and the payload is exactly size minus 42.
            QCOMPARE(reply->Payload.size(), data.size() - LinkMinFrameLength);
            QVERIFY(reply->MsgNum >= 0 && reply->MsgNum <= LinkMaxMsgNum);
        }
        PayloadWalker w(data);
        TPayloadRecord rec;
        qsizetype last = 0;
        while (w.next(rec)) {
            // Each record consumes at least six characters, so the position strictly rises, the
            // loop ends and never passes the buffer end.
            QVERIFY(w.position() > last && w.position() <= data.size());
            QVERIFY(rec.Text.data() + rec.Text.size() <= data.constData() + data.size());
            last = w.position();
        }
    }
}

// Generates main() with a QCoreApplication-based runner, needing no GUI.
QTEST_GUILESS_MAIN(TestLinkFrame)
#include "tst_linkframe.moc"
