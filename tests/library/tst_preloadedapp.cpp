// An APP read ahead on another thread must reach the window exactly as loading it there would:
// the same name, settings, controls and left-out values, the same answer, and nothing written.

#include "library/Library.h"
#include "library/PreloadedApp.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// Every call a sink gets, in order, with what it was given.
struct TLog : TAppSink
{
    // Each sink call becomes one line of text, so two runs can be compared as lists with their
    // order included.
    QStringList calls;
    // Messages handed to skipRefusedValue, kept apart from calls so the test can count them on
    // their own.
    QStringList refused;
    void setAppName(const QString& name) override { calls << QStringLiteral("name ") + name; }
    // Passes the key, the full values and a default-built TDesignSettings to CopySetting, then
    // logs five fields of that copy, so the line shows what this key put into the copy.
    void applySetting(TSettingKey key, const TDesignSettings& values) override
    {
        TDesignSettings one;
        CopySetting(key, values, one);
        calls << QStringLiteral("setting %1: %2 %3 %4 %5 %6")
                     .arg(int(key))
                     .arg(one.DesktopColor)
                     .arg(one.AppPosX)
                     .arg(one.AppWidth)
                     .arg(one.TargetSerial)
                     .arg(one.UpdateInterval);
    }
    // VarID is printed as a character with VarNum right after it, so 'I' with 3 ends the line in
    // I3.
    void addControl(const TControlRec& rec) override
    {
        calls << QStringLiteral("control %1 %2,%3 %4x%5 %6 %7%8")
                     .arg(rec.CompType)
                     .arg(rec.X)
                     .arg(rec.Y)
                     .arg(rec.width)
                     .arg(rec.height)
                     .arg(rec.Text)
                     .arg(QChar(rec.VarID))
                     .arg(rec.VarNum);
    }
    // Answers true to every message, so both sinks give the loader the same answer and only the
    // recorded messages can differ.
    bool skipRefusedValue(const QString& message) override
    {
        refused << message;
        return true;
    }
};

QString Library(const QString& apps)
{
    return QStringLiteral("<PanelforgeDB IDCount=\"3\"><APPS>") + apps + QStringLiteral("</APPS></PanelforgeDB>");
}

// Of the four controls, the tests expect three to reach addControl and one refused message; the
// LED with X of 12.5 is the only one with a fractional coordinate.
const QString Tank = QStringLiteral(
    "<APP AppName=\"Tank\"><Settings DesktopColor=\"-16776961\" AppPosX=\"5\" AppWidth=\"436\" "
    "TargetSerial=\"05-00000007\" UpdateInterval=\"0.8\"/>"
    "<Control Type=\"LED\" X=\"10\" Y=\"20\" Width=\"30\" Height=\"30\" VarID=\"I\" VarNum=\"3\"/>"
    "<Control Type=\"Label\" X=\"50\" Y=\"20\" Text=\"Level\"/>"
    "<Control Type=\"LED\" X=\"12.5\"/>"
    "<Control Type=\"Graph\" X=\"10\" Y=\"90\" Width=\"200\" Height=\"100\" VarID=\"F\" VarNum=\"1\"/></APP>");
// Comes before Tank in the library; its Go is swapped for No below to make a library of the same
// byte length.
const QString Pump = QStringLiteral("<APP AppName=\"Pump\"><Settings AppPosX=\"9\"/>"
                                    "<Control Type=\"Button\" X=\"1\" Text=\"Go\"/></APP>");

void Write(const QString& folder, const QByteArray& bytes)
{
    QDir().mkpath(folder);
    QFile f(folder + QStringLiteral("/") + QLatin1String(LibraryFileName));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestPreloadedApp : public QObject
{
    Q_OBJECT
private slots:
    // Both library rows use one file holding Pump then Tank, so Tank is found after another APP
    // and Pump before one.
    void replayGivesWhatLoadingGives_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no library file
        QTest::addColumn<QString>("name");
        const QByteArray both = EncodeLibraryBytes(Library(Pump + Tank));
        QTest::newRow("the second APP, a value left out") << both << "Tank";
        QTest::newRow("the first APP") << both << "Pump";
        QTest::newRow("not in the library") << both << "Boiler";
        QTest::newRow("no library file") << QByteArray() << "Tank";
    }
    void replayGivesWhatLoadingGives()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, name);
        QTemporaryDir dir;
        // In the no-file row this folder is never created, so the preload runs against a folder
        // that does not exist.
        const QString folder = dir.path() + QStringLiteral("/Kestrune");
        if (!file.isEmpty())
            Write(folder, file);
        const TPreloadedApp preloaded = PreloadApp(folder, name);
        // Neither a missing file nor a missing APP counts as a failure; only an unreadable file
        // does, as the next test shows.
        QVERIFY(!preloaded.Failed);
        // Reading ahead writes nothing, not even an empty library.
        QCOMPARE(QFile::exists(folder + QStringLiteral("/") + QLatin1String(LibraryFileName)), !file.isEmpty());

        TLibrary library(folder);
        QVERIFY(library.OpenLibrary().isEmpty());
        QCOMPARE(preloaded.Library.Text, library.text());
        // direct is filled by LoadAppFromLibrary and replayed by ReplayInto; answers, calls and
        // refusals must all match.
        TLog direct, replayed;
        const QString answer = library.LoadAppFromLibrary(name, direct);
        QCOMPARE(preloaded.ReplayInto(replayed), answer);
        QCOMPARE(replayed.calls, direct.calls);
        QCOMPARE(replayed.refused, direct.refused);
        // Counts for the Tank row show that both logs are not equal merely by both being empty.
        if (name == QLatin1String("Tank") && !file.isEmpty()) {
            QCOMPARE(direct.refused.size(), 1);
            QCOMPARE(direct.calls.filter(QStringLiteral("control ")).size(), 3);
        }
    }

    // A file that cannot be read is not taken as an empty library: the window reads it itself
    // (and sets it aside, which only it may do).
    void unreadableLibraryFails()
    {
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/Kestrune");
        // Seven bytes that PreloadApp is expected to refuse as unreadable.
        Write(folder, QByteArray("\xFF\xFE<Pane", 7));
        const TPreloadedApp preloaded = PreloadApp(folder, QStringLiteral("Tank"));
        QVERIFY(preloaded.Failed);
        QVERIFY(!preloaded.Message.isEmpty());
        // The failed read carries no stamp, so the window cannot take it for the file.
        QVERIFY(!preloaded.Library.Stamp.exists);
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 1);
        TLibrary library(folder);
        // The window's open reports a message, leaves a second file beside the library and goes on
        // with the empty library text.
        QVERIFY(!library.OpenLibrary(preloaded.Library).isEmpty());
        QCOMPARE(QDir(folder).entryList(QDir::Files).size(), 2);
        QCOMPARE(library.text(), TLibrary::EmptyLibraryText());
    }

    // The window opens the library with the read made ahead while the file is the one read:
    // it is not read again (seen here by changing its bytes without changing what identifies
    // the version: inode, size and time). Any other change is read.
    void readAheadTakenWhileTheFileIsUnchanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expected"); // "ahead", "file" or "empty"
        QTest::newRow("unchanged") << "same bytes" << "ahead";
        QTest::newRow("bytes changed behind the stamp") << "in place, time kept" << "ahead";
        QTest::newRow("written again") << "in place" << "file";
        QTest::newRow("replaced, time kept") << "replaced, time kept" << "file";
        QTest::newRow("removed") << "removed" << "empty";
    }
    void readAheadTakenWhileTheFileIsUnchanged()
    {
        QFETCH(QString, change);
        QFETCH(QString, expected);
        QTemporaryDir dir;
        const QString folder = dir.path() + QStringLiteral("/Kestrune");
        const QString file = folder + QStringLiteral("/") + QLatin1String(LibraryFileName);
        Write(folder, EncodeLibraryBytes(Library(Pump + Tank)));
        const TPreloadedApp preloaded = PreloadApp(folder, QStringLiteral("Tank"));
        QVERIFY(preloaded.Library.Stamp.exists);

        struct stat before {};
        // Keeps the file's access and modification times so keepTime can put them back after a
        // write.
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &before), 0);
        // Same length as the first library, since Go and No have equal length, so an in-place
        // write keeps the size.
        const QByteArray other = EncodeLibraryBytes(Library(QString(Pump).replace(QStringLiteral("Go"), QStringLiteral("No")) + Tank));
        const auto keepTime = [&] {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
        };
        // Both in-place rows overwrite the same inode with bytes of the same size; they differ
        // only in whether the modification time moves.
        if (change == QLatin1String("in place, time kept") || change == QLatin1String("in place")) {
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadWrite)); // same inode, same size
            QCOMPARE(f.write(other), qint64(other.size()));
            f.flush();
            if (change == QLatin1String("in place")) // a later time, however coarse the clock
                QVERIFY(f.setFileTime(QDateTime::currentDateTime().addSecs(5), QFileDevice::FileModificationTime));
            f.close();
            if (change == QLatin1String("in place, time kept")) keepTime();
        } else if (change == QLatin1String("replaced, time kept")) {
            // The new file gets a different inode while its size and times match the read ahead,
            // so only the inode tells them apart.
            QVERIFY(QFile::rename(file, file + QStringLiteral(".old"))); // keeps the old inode in use
            Write(folder, other);
            keepTime();
        } else if (change == QLatin1String("removed")) {
            QVERIFY(QFile::remove(file));
        }

        TLibrary library(folder);
        // Opening with the read ahead succeeds in every row, including the removed file.
        QVERIFY(library.OpenLibrary(preloaded.Library).isEmpty());
        if (expected == QLatin1String("ahead")) {
            QCOMPARE(library.text(), preloaded.Library.Text);
        } else if (expected == QLatin1String("file")) {
            // The text was read again and matches a fresh ReadLibrary of the changed file.
            QVERIFY(library.text() != preloaded.Library.Text);
            TLibrary fresh(folder);
            QVERIFY(fresh.ReadLibrary());
            QCOMPARE(library.text(), fresh.text());
        } else {
            // With the file removed the library starts empty, and the file exists again after the
            // open.
            QCOMPARE(library.text(), TLibrary::EmptyLibraryText());
            QVERIFY(QFile::exists(file));
        }
        // Serves holds only in the rows where the library kept the text that was read ahead.
        QVERIFY(preloaded.Serves(QStringLiteral("Tank"), library) == (expected == QLatin1String("ahead")));
    }
};

QTEST_MAIN(TestPreloadedApp)
#include "tst_preloadedapp.moc"
