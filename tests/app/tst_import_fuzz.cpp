// A bounded run of the .ADF import fuzz entry point in the normal suite: files mutated from
// an exported APP with a control of every kind, a file with two APPs and one with a value
// that does not convert.

#include "ImportFuzz.h"
#include "common/FuzzMutation.h"

#include <QDir>
#include <QFile>
#include <QTest>

class TestImportFuzz : public QObject
{
    Q_OBJECT
private slots:
    void mutatedFiles_data();
    void mutatedFiles();
    void seedsHold_data();
    void seedsHold();
};

namespace {

// An exported APP: the element at column 0 in the library layout, as UTF-16 file bytes.
QByteArray AdfFile(const QString& elements)
{
    return EncodeLibraryBytes(ReformatXmlText(elements));
}

QString EveryKind()
{
    QList<TControlRec> controls;
    for (quint8 kind = 1; kind < CompTypeCount; ++kind) {
        TControlRec r;
        InitControlRec(r);
        r.CompType = kind;
        r.X = 10 * kind;
        r.Y = 20;
        r.width = 80;
        r.height = 40;
        r.Text = QStringLiteral("K%1 <&>").arg(kind);
        r.VarID = quint8('U');
        r.VarNum = kind;
        controls << r;
    }
    TDesignSettings settings;
    settings.TargetSerial = QStringLiteral("03-00001234");
    return importfuzz::SavedElement(QStringLiteral("Every kind"), settings, controls);
}

} // namespace

void TestImportFuzz::mutatedFiles_data()
{
    QTest::addColumn<QByteArray>("seed");
    QTest::newRow("every kind") << AdfFile(EveryKind());
    QTest::newRow("two APPs") << AdfFile(QStringLiteral("<APPS>") + EveryKind() + EveryKind() +
                                         QStringLiteral("</APPS>"));
    QTest::newRow("bad value") << AdfFile(
        QStringLiteral("<APP AppName=\"B\"><Settings DesktopColor=\"-1\" AppWidth=\"436\"/>"
                       "<Control Type=\"Button\" X=\"1\" Toggle=\"true\" VarID=\"U\">1</Control>"
                       "<Control Type=\"TrackBar\" X=\"12.5\">1</Control></APP>"));
    QTest::newRow("random") << QByteArray();
}

void TestImportFuzz::mutatedFiles()
{
    QFETCH(QByteArray, seed);
    const auto refused = FirstRefusedInput(ImportFuzzOne, seed, 20261214, 1000);
    QVERIFY2(!refused, refused ? refused->toHex().constData() : "");
}

// Every seed of fuzz_import as it is: the reproducers of earlier findings (a VarID outside
// Latin-1 that became NUL, numbers at their limits, amplified entities) among them.
void TestImportFuzz::seedsHold_data()
{
    QTest::addColumn<QByteArray>("file");
    const QDir seeds(QStringLiteral(PANELFORGE_IMPORT_SEEDS));
    const QStringList names = seeds.entryList(QDir::Files);
    QVERIFY(names.size() >= 38);
    for (const QString& name : names) {
        QFile f(seeds.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QTest::newRow(qPrintable(name)) << f.readAll();
    }
}

void TestImportFuzz::seedsHold()
{
    QFETCH(QByteArray, file);
    QVERIFY(ImportFuzzOne(reinterpret_cast<const uint8_t*>(file.constData()), size_t(file.size())));
}

QTEST_MAIN(TestImportFuzz)
#include "tst_import_fuzz.moc"
