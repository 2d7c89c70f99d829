// A bounded run of the read-back fuzz entry point in the normal suite: replies to a design
// with a control of every kind, mutated from replies with good, unconvertible, out-of-range
// and stray values.

#include "ReadbackFuzz.h"
#include "common/FuzzMutation.h"

#include <QTest>

class TestReadbackFuzz : public QObject
{
    Q_OBJECT
private slots:
    void mutatedReplies_data();
    void mutatedReplies();
};

namespace {

// The three header bytes (scale, newer controls, reply number and paint bit), then records.
QByteArray Reply(quint8 scale, quint8 newer, quint8 numAndPaint,
                 const QList<std::pair<int, QString>>& records)
{
    QByteArray d;
    d.append(char(scale)).append(char(newer)).append(char(numAndPaint));
    for (const auto& [index, text] : records)
        d += EncodePayloadRecord(index, text).toLatin1();
    return d;
}

} // namespace

void TestReadbackFuzz::mutatedReplies_data()
{
    QTest::addColumn<QByteArray>("seed");
    // Positions: 0 label, 1 button, 2 toggle, 3 track bar, 4 LED, 5 text box, 6 gauge, 7 graph.
    QTest::newRow("every kind") << Reply(0, 0, 0x0B,
                                         {{0, "x"},
                                          {1, "1"},
                                          {2, "0x1"},
                                          {3, "120"},
                                          {4, "-3"},
                                          {5, "Hello"},
                                          {6, "77.5"},
                                          {7, "ABCDEF"}});
    QTest::newRow("unconvertible") << Reply(1, 0, 0x15,
                                            {{2, "86.6847839355469"},
                                             {5, "after"},
                                             {4, "zz"},
                                             {3, "1e40"},
                                             {7, "\x7f\xff"},
                                             {6, "nan"}});
    QTest::newRow("newer controls")
        << Reply(2, 0xAA, 0x21, {{1, "1"}, {3, "5"}, {5, "kept"}, {7, "z"}});
    QTest::newRow("odd scales") << Reply(3, 0x81, 0xFF,
                                         {{3, "0"}, {6, "5"}, {3, "3.4e38"}, {6, "-1e30"}});
    QTest::newRow("repeated and stray") << Reply(
        6, 0, 0x07, {{5, "one"}, {5, "two"}, {9, "far"}, {-1, "neg"}, {7, ""}, {7, "second"}});
    QTest::newRow("random") << QByteArray();
}

void TestReadbackFuzz::mutatedReplies()
{
    QFETCH(QByteArray, seed);
    const auto refused = FirstRefusedInput(ReadbackFuzzOne, seed, 20261213, 600);
    QVERIFY2(!refused, refused ? refused->toHex().constData() : "");
}

QTEST_MAIN(TestReadbackFuzz)
#include "tst_readback_fuzz.moc"
