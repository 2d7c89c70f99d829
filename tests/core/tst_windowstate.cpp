/*
 * Checks the binary window-state format and the files that hold it. WriteWindowState turns a
 * TWindowStateHeader and a list of TControlRec into bytes: a header of magic, fixed fields, three
 * length-prefixed UTF-8 texts and a record count last, then one record per control.
 * ReadWindowState parses such bytes into a TWindowStateRead whose status, headerFields, count and
 * records show how far it got, and cut, corrupted or randomly changed input must end in a status
 * rather than a bad read. TWindowStateStore keeps one file per block name in a folder, with names
 * held inside it and within 200 UTF-8 bytes.
 */
#include "core/WindowState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The three texts are 4, 5 and 7 UTF-8 bytes long; truncation_data and roundTrip compute header
// offsets from these lengths.
TWindowStateHeader sampleHeader()
{
    TWindowStateHeader h;
    h.AppModified = true;
    h.DesktopColor = 0xFF102030;
    h.AppName = QStringLiteral("Tank");
    h.TargetSerial = QStringLiteral("00123");
    h.TargetNetBios = QStringLiteral("VEXLO-1");
    h.UpdateInterval = 1.5f;
    h.DesktopOrientation = 2;
    h.Top = -20;
    h.Left = 300;
    h.Height = 560;
    h.Width = 436;
    return h;
}

// CompType cycles through eight types from otButton. For i below 10 Text is 9 bytes and MsgValue2
// 1 byte, so each record is 77 + 9 + 1 = 87 bytes, the size roundTrip and truncation_data assume.
TControlRec sampleRecord(int i)
{
    TControlRec r;
    r.CompType = quint8(otButton + i % 8);
    r.X = 12.0f + float(i);
    r.Y = 22;
    r.height = 70;
    r.width = 130;
    r.BackgroundColor = 0xFFAAAAAA;
    r.Text = QStringLiteral("Control %1").arg(i);
    r.Rotation = 90;
    r.Toggle = true;
    r.VarID = 'U';
    r.VarNum = quint8(i);
    r.MsgValue2 = QStringLiteral("m");
    r.Points = 64;
    return r;
}

} // namespace

class TestWindowState : public QObject
{
    Q_OBJECT
private slots:
    // The magic fills bytes 0-3, and with all three texts empty the 24 bytes from 12 to 35 hold
    // the remaining fixed fields before the count in 36-39.
    void emptyHeaderIs40Bytes()
    {
        TWindowStateHeader h;
        const QByteArray b = WriteWindowState(h, {});
        QCOMPARE(b.size(), 40);
        QCOMPARE(b.left(4), QByteArray("\x8D\x00\x00\x00", 4));
        QCOMPARE(b.at(4), char(0));                                       // unsaved flag
        QCOMPARE(b.mid(5, 4), QByteArray("\xFF\xF0\xF0\xFF", 4));          // 0xFFF0F0FF, LE
        QCOMPARE(b.mid(9, 3), QByteArray(3, '\0'));                        // three empty texts
        QCOMPARE(b.right(4), QByteArray(4, '\0'));                         // count 0
    }

    // Lengths use 7 bits per byte, low group first, with the top bit set when another byte
    // follows: 200 = 72 + 1 * 128 gives 0xC8 (72 | 0x80) then 0x01, and 16384 = 2^14 needs three
    // bytes.
    void recordSizeAndLengthPrefix_data()
    {
        QTest::addColumn<int>("textBytes");
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("empty") << 0 << QByteArray("\x00", 1);
        QTest::newRow("127") << 127 << QByteArray("\x7F");
        QTest::newRow("128") << 128 << QByteArray("\x80\x01");
        QTest::newRow("200") << 200 << QByteArray("\xC8\x01");
        QTest::newRow("16384") << 16384 << QByteArray("\x80\x80\x01");
    }
    void recordSizeAndLengthPrefix()
    {
        QFETCH(int, textBytes);
        QFETCH(QByteArray, prefix);
        TControlRec r;
        r.Text = QString(textBytes, u'a');
        const QByteArray b = WriteWindowState(TWindowStateHeader{}, {r});
        // The text follows the kind byte, four floats and five colours.
        QCOMPARE(b.mid(40 + 1 + 16 + 20, prefix.size()), prefix);
        // A record with empty Text is 77 bytes; each extra prefix byte and each text byte adds
        // one, so 128 text bytes give 40 + 77 + 1 + 128 = 246.
        QCOMPARE(b.size(), 40 + 77 + prefix.size() - 1 + textBytes);
    }

    // Nine records make CompType wrap back to otButton, and two records carry non-ASCII text.
    void roundTrip()
    {
        QList<TControlRec> recs;
        for (int i = 0; i < 9; ++i) recs << sampleRecord(i);
        recs[3].Text = QStringLiteral("Größe – 温度 ✓");
        recs[4].MsgValue1 = QStringLiteral("ü");
        const TWindowStateRead r = ReadWindowState(WriteWindowState(sampleHeader(), recs));
        QCOMPARE(r.status, TWindowStateRead::Complete);
        QCOMPARE(r.headerFields, WindowStateHeaderFields);
        QCOMPARE(r.header, sampleHeader());
        QCOMPARE(r.count, 9);
        QCOMPARE(r.records, recs);
        // UTF-8 on the wire: header with texts of 4, 5 and 7 bytes, three records of 87 bytes,
        // then the kind, four floats, five colours and a one-byte length.
        const int at = 40 + 16 + 3 * 87 + 1 + 16 + 20 + 1;
        // The five bytes compared are G, r, the two bytes of ö and the lead byte of ß.
        QCOMPARE(WriteWindowState(sampleHeader(), recs).mid(at, 5), QByteArray("Gr\xC3\xB6\xC3", 5));
    }

    // Any nonzero flag byte reads as true, not only 1.
    void nonZeroBoolReadsTrue()
    {
        QByteArray b = WriteWindowState(TWindowStateHeader{}, {});
        b[4] = char(7);
        QVERIFY(ReadWindowState(b).header.AppModified);
    }

    // Empty input reports Empty; a changed first magic byte reports BadMagic with no header field
    // and no record taken.
    void emptyAndBadMagic()
    {
        QCOMPARE(ReadWindowState({}).status, TWindowStateRead::Empty);
        QByteArray b = WriteWindowState(sampleHeader(), {sampleRecord(0)});
        b[0] = char(0x8C);
        const TWindowStateRead r = ReadWindowState(b);
        QCOMPARE(r.status, TWindowStateRead::BadMagic);
        QCOMPARE(r.headerFields, 0);
        QVERIFY(r.records.isEmpty());
    }

    // headerFields counts header fields read in full, 13 with the count last. A cut at 9 ends
    // right after magic, flag and colour (4 + 1 + 4 bytes), giving 3; at 11 the name's length byte
    // is read but not its 4 bytes, still 3; at 14 the name is complete, giving 4. A cut inside a
    // record keeps only the records finished before it.
    void truncation_data()
    {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("headerFields");
        QTest::addColumn<int>("records");
        const int rec = 77 + 9 + 1; // texts "Control n" and "m"
        const int header = 40 + 4 + 5 + 7; // three texts of 4, 5 and 7 bytes
        QTest::newRow("inside magic") << 3 << 0 << 0;
        QTest::newRow("after colour") << 9 << 3 << 0;
        QTest::newRow("inside name") << 11 << 3 << 0;
        QTest::newRow("after name") << 14 << 4 << 0;
        QTest::newRow("before count") << header - 4 << 12 << 0;
        QTest::newRow("header only") << header << 13 << 0;
        QTest::newRow("in third record") << header + 2 * rec + 40 << 13 << 2;
        QTest::newRow("one byte short") << header + 3 * rec - 1 << 13 << 2;
    }
    void truncation()
    {
        QFETCH(int, cut);
        QFETCH(int, headerFields);
        QFETCH(int, records);
        const QList<TControlRec> recs = {sampleRecord(0), sampleRecord(1), sampleRecord(2)};
        const QByteArray full = WriteWindowState(sampleHeader(), recs);
        const TWindowStateRead r = ReadWindowState(full.left(cut));
        QCOMPARE(r.status, TWindowStateRead::Truncated);
        QCOMPARE(r.headerFields, headerFields);
        QCOMPARE(r.records, recs.mid(0, records));
        // AppName is compared only once the reader has got past that field.
        if (headerFields > wsAppName) QCOMPARE(r.header.AppName, QStringLiteral("Tank"));
    }

    // Each prefix sits at byte 9, where AppName's length goes, with 8 bytes after it. Six groups
    // is one more than a 32-bit length uses; 0xFF 0xFF 0xFF 0xFF 0x0F sets all 32 bits, -1 as a
    // signed int; 0x10 asks for 16 bytes where 8 remain.
    void badLengthPrefixes_data()
    {
        QTest::addColumn<QByteArray>("prefix");
        QTest::newRow("six groups") << QByteArray("\x80\x80\x80\x80\x80\x01");
        QTest::newRow("negative") << QByteArray("\xFF\xFF\xFF\xFF\x0F");
        QTest::newRow("past the end") << QByteArray("\x10");
    }
    void badLengthPrefixes()
    {
        QFETCH(QByteArray, prefix);
        QByteArray b = WriteWindowState(TWindowStateHeader{}, {}).left(9) + prefix + QByteArray(8, 'x');
        const TWindowStateRead r = ReadWindowState(b);
        QCOMPARE(r.status, TWindowStateRead::Truncated);
        QCOMPARE(r.headerFields, 3);
    }

    // Setting the count in bytes 36-39 to 0x7FFFFFFF claims far more records than the stream
    // holds; the reader must return the one real record with Truncated.
    void countLargerThanStream()
    {
        QByteArray b = WriteWindowState(TWindowStateHeader{}, {sampleRecord(0)});
        b[36] = char(0xFF);
        b[37] = char(0xFF);
        b[38] = char(0xFF);
        b[39] = char(0x7F);
        const TWindowStateRead r = ReadWindowState(b);
        QCOMPARE(r.status, TWindowStateRead::Truncated);
        QCOMPARE(r.records.size(), 1);
    }

    void mutatedStreamsStayInBounds()
    {
        // Same entry point as the fuzz target; the sanitizers catch any read past the end.
        QList<TControlRec> recs = {sampleRecord(0), sampleRecord(1)};
        const QByteArray seed = WriteWindowState(sampleHeader(), recs);
        QRandomGenerator rng(1234);
        int complete = 0;
        // Each input is a random-length prefix of a valid stream with up to three bytes
        // overwritten; qMax keeps the size check meaningful when count reads negative, and
        // requiring one Complete parse shows intact inputs still get through.
        for (int i = 0; i < 3000; ++i) {
            QByteArray b = seed.left(int(rng.bounded(seed.size() + 1)));
            for (int k = int(rng.bounded(4)); k > 0 && !b.isEmpty(); --k)
                b[int(rng.bounded(b.size()))] = char(rng.bounded(256));
            const TWindowStateRead r = ReadWindowState(b);
            QVERIFY(r.records.size() <= qMax(0, r.count));
            if (r.status == TWindowStateRead::Complete) ++complete;
        }
        QVERIFY(complete > 0);
    }

    // An empty app name gives the bare block name; any other is joined to it with a hyphen.
    void blockNames()
    {
        QCOMPARE(WindowStateBlockName(QString()), QStringLiteral("Panelforge.data"));
        QCOMPARE(WindowStateBlockName(QStringLiteral("Tank")), QStringLiteral("Panelforge-Tank.data"));
    }

    // Paths are the folder, a tilde, the store prefix, an underscore and the block name. The
    // subfolder does not exist beforehand, so the first store has to create it. A missing file
    // loads as empty, a later store replaces the content, and storing empty bytes removes the
    // file, leaving no file, hidden ones included.
    void storeFiles()
    {
        QTemporaryDir tmp;
        const QString folder = tmp.path() + QStringLiteral("/Kestrune");
        TWindowStateStore store(folder, QStringLiteral("Panelforge"));
        const QString design = WindowStateBlockName(QString());
        QCOMPARE(store.filePath(design), folder + QStringLiteral("/~Panelforge_Panelforge.data"));
        QCOMPARE(store.filePath(WindowStateBlockName(QStringLiteral("Tank"))),
                 folder + QStringLiteral("/~Panelforge_Panelforge-Tank.data"));

        QVERIFY(store.load(design).isEmpty()); // missing file
        const QByteArray bytes = WriteWindowState(sampleHeader(), {sampleRecord(1)});
        QVERIFY(store.store(design, bytes));
        QCOMPARE(store.load(design), bytes);
        QVERIFY(store.store(design, QByteArray("x")));
        QCOMPARE(store.load(design), QByteArray("x"));
        QVERIFY(store.store(design, {}));
        QVERIFY(!QFile::exists(store.filePath(design)));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A block name built from a path with ../ parts must still map to a file directly inside the
    // store folder, readable back under the same name.
    void blockNamedAfterHostileAppStaysInFolder()
    {
        QTemporaryDir tmp;
        TWindowStateStore store(tmp.path(), QStringLiteral("Panelforge"));
        const QString block = WindowStateBlockName(QStringLiteral("../../evil/x"));
        QVERIFY(store.store(block, QByteArray("x")));
        QCOMPARE(QFileInfo(store.filePath(block)).absolutePath(), QDir(tmp.path()).absolutePath());
        QCOMPARE(store.load(block), QByteArray("x"));
    }

    // A long APP name gives a file name that fits one component, keeps its ".data" ending, and
    // differs from another long name's even when the two share their first 200 bytes.
    void longNamesKeepTheirEndingAndStayApart_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        const QString common(190, u'A');
        QTest::newRow("ASCII, differing at the end") << common + "one" << common + "two";
        QTest::newRow("multibyte") << QString(150, QChar(0x00E9)) + "1" << QString(150, QChar(0x00E9)) + "2";
        // Each emoji is a surrogate pair taking 4 UTF-8 bytes, so the 240-byte name must be
        // shortened between whole pairs.
        QTest::newRow("surrogate pairs") << QString(60, QChar(0xD83D)).replace(QChar(0xD83D), QStringLiteral("\U0001F600")) + "a"
                                         << QString(60, QChar(0xD83D)).replace(QChar(0xD83D), QStringLiteral("\U0001F600")) + "b";
        // The fixed parts ~Panelforge_Panelforge- and .data take 23 + 5 bytes, so 172 x's make
        // exactly 200 bytes while 173 must be shortened.
        QTest::newRow("one just fitting, one not") << QString(172, u'x') << QString(173, u'x');
    }
    void longNamesKeepTheirEndingAndStayApart()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        QTemporaryDir tmp;
        TWindowStateStore store(tmp.path(), QStringLiteral("Panelforge"));
        const QString a = store.filePath(WindowStateBlockName(first));
        const QString b = store.filePath(WindowStateBlockName(second));
        QVERIFY(a != b);
        for (const QString& path : {a, b}) {
            const QString name = QFileInfo(path).fileName();
            QVERIFY2(name.endsWith(QLatin1String(".data")), qPrintable(name));
            QVERIFY2(name.startsWith(QLatin1String("~Panelforge_Panelforge-")), qPrintable(name));
            QVERIFY2(name.toUtf8().size() <= 200, qPrintable(name));
            QVERIFY2(QString::fromUtf8(name.toUtf8()) == name, qPrintable(name)); // no half pair
        }
        QVERIFY(store.store(WindowStateBlockName(first), "1"));
        QVERIFY(store.store(WindowStateBlockName(second), "2"));
        QCOMPARE(store.load(WindowStateBlockName(first)), QByteArray("1"));
        QCOMPARE(store.load(WindowStateBlockName(second)), QByteArray("2"));
        // The same name gives the same file on every run.
        QCOMPARE(TWindowStateStore(tmp.path(), QStringLiteral("Panelforge")).filePath(WindowStateBlockName(first)), a);
    }

    // Slashes, backslashes, NUL and newline become underscores, as does a dot as first character
    // while later dots stay: ../../etc/passwd gives _._.._etc_passwd. An empty name becomes _, and
    // length is capped at 200 UTF-8 bytes: 300 x's keep 200, and 150 two-byte é keep 100.
    void safeFileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "Tank Demo" << "Tank Demo";
        QTest::newRow("slash") << "a/b" << "a_b";
        QTest::newRow("dotdot") << ".." << "_.";
        QTest::newRow("dot") << "." << "_";
        QTest::newRow("traversal") << "../../etc/passwd" << "_._.._etc_passwd";
        QTest::newRow("backslash") << "a\\b" << "a_b";
        QTest::newRow("NUL") << QString(QStringLiteral("a") + QChar(0) + QStringLiteral("b")) << "a_b";
        QTest::newRow("newline") << "a\nb" << "a_b";
        QTest::newRow("empty") << "" << "_";
        QTest::newRow("unicode kept") << "Größe" << "Größe";
        QTest::newRow("long") << QString(300, u'x') << QString(200, u'x');
        QTest::newRow("long multibyte") << QString(150, QChar(0x00E9)) << QString(100, QChar(0x00E9));
    }
    void safeFileNames()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(SafeFileName(name), expected);
    }
};

// QTEST_GUILESS_MAIN needs no GUI, only a QCoreApplication.
QTEST_GUILESS_MAIN(TestWindowState)
#include "tst_windowstate.moc"
