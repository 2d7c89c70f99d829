// Every file this program writes goes through one writer. A write that fails at any step
// (open, a byte part way, flush, rename; a full disk, an I/O error, no permission) leaves the
// old file byte-identical, no temporary file behind, and tells the caller the system's
// reason. Only regular files are replaced.

#include "common/TestFiles.h"
#include "core/FileWrite.h"
#include "core/WindowState.h"
#include "library/AppFiles.h"
#include "library/Library.h"
#include "library/LibraryCommands.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamWriter>

#include <cerrno>
#include <sys/stat.h>

namespace {

// The writers under test. Each travels through the data table as an int and is cast back in the
// test.
enum TWriter { LibrarySave, LibraryDelete, Import, Export, ExportToFile, Workspace, Launcher };

// A button with set position, size and text, so every saved design holds values that are not
// defaults.
TControlRec button()
{
    TControlRec r;
    r.CompType = otButton;
    r.X = 10;
    r.Y = 20;
    r.width = 100;
    r.height = 40;
    r.Text = QStringLiteral("Go");
    return r;
}

// The .ADF bytes of an APP named name with one button.
QByteArray adfOf(const QString& name)
{
    // The element is written with auto-formatting, then reformatted and encoded with the library's
    // encoder, so NEW.ADF has the bytes of a real export.
    QString element;
    QXmlStreamWriter w(&element);
    w.setAutoFormatting(true);
    WriteAppElement(w, name, TDesignSettings{}, {button()}, 1);
    return EncodeLibraryBytes(ReformatXmlText(element));
}

// Walks the whole temporary root, subfolders included, with hidden and system entries. It collects
// any path containing the writer's temporary suffix.
QStringList temporaryFiles(const QString& root)
{
    QStringList found;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (f.contains(QLatin1String(TemporaryWriteSuffix))) found << f;
    }
    return found;
}

} // namespace

class TestFileWrite : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FTmp;
    QString path(const QString& rel) const { return FTmp->path() + u'/' + rel; }

private slots:
    void init()
    {
        // Each test function and data row gets a fresh directory. Replacing the pointer deletes
        // the previous one, so one row's leftovers cannot affect the next.
        FTmp = std::make_unique<QTemporaryDir>();
        QVERIFY(FTmp->isValid());
    }

    void writersKeepTheOldFile_data()
    {
        QTest::addColumn<int>("writer");
        QTest::addColumn<int>("where");
        QTest::addColumn<qint64>("byte");
        QTest::addColumn<int>("error");
        const struct
        {
            const char* name;
            TWriter writer;
        } writers[] = {{"library save", LibrarySave}, {"library delete", LibraryDelete},
                       {"import", Import},            {"export", Export},
                       {"export to file", ExportToFile}, {"workspace", Workspace},
                       {"launcher", Launcher}};
        const struct
        {
            const char* name;
            TWriteFault::TWhere where;
            qint64 byte;
            int error;
        } faults[] = {{"open EACCES", TWriteFault::Open, 0, EACCES},
                      {"byte 0 ENOSPC", TWriteFault::AtByte, 0, ENOSPC},
                      {"byte 7 ENOSPC", TWriteFault::AtByte, 7, ENOSPC},
                      {"byte 100 EIO", TWriteFault::AtByte, 100, EIO},
                      {"flush ENOSPC", TWriteFault::Flush, 0, ENOSPC},
                      {"flush EIO", TWriteFault::Flush, 0, EIO},
                      {"rename EACCES", TWriteFault::Rename, 0, EACCES},
                      {"rename EIO", TWriteFault::Rename, 0, EIO}};
        // Every writer is crossed with every fault, giving 7 × 8 = 56 rows.
        for (const auto& w : writers)
            for (const auto& f : faults)
                QTest::addRow("%s, %s", w.name, f.name)
                    << int(w.writer) << int(f.where) << f.byte << f.error;
    }

    void writersKeepTheOldFile()
    {
        QFETCH(int, writer);
        QFETCH(int, where);
        QFETCH(qint64, byte);
        QFETCH(int, error);

        // A library holding Keep, Keep's own export and launcher, a workspace: each a file
        // that a writer replaces.
        const TCommandPlaces places{path("data"), path("Downloads"), path("Desktop"),
                                    QStringLiteral("/opt/pf/panelforge")};
        TLibrary library(places.DataFolder);
        // An empty result from OpenLibrary means the library opened.
        QVERIFY(library.OpenLibrary().isEmpty());
        library.SaveAppToLibrary(QStringLiteral("Keep"), TDesignSettings{}, {button()});
        library.SaveAppToLibrary(QStringLiteral("Other"), TDesignSettings{}, {});
        // Both export forms and the launcher are made first, so each writer's target already
        // exists with known bytes.
        QCOMPARE(ExportAppCommand(places, QStringLiteral("Keep"), {}).exitCode, ExitOk);
        QCOMPARE(ExportAppCommand(places, QStringLiteral("Keep"), path("keep.adf")).exitCode, ExitOk);
        QCOMPARE(MakeLauncherCommand(places, QStringLiteral("Keep")).exitCode, ExitOk);
        const TWindowStateStore store(places.DataFolder, QStringLiteral("Panelforge"));
        TWindowStateHeader header;
        header.AppName = QStringLiteral("Keep");
        QVERIFY(store.store(WindowStateBlockName({}), WriteWindowState(header, {button()})));
        writeBytes(path("NEW.ADF"), adfOf(QStringLiteral("New")));

        // Library save, library delete and import all write the library file itself, so they share
        // the default target.
        const QString target = writer == Export         ? path("Downloads/KEEP.ADF")
                               : writer == ExportToFile ? path("keep.adf")
                               : writer == Workspace ? store.filePath(WindowStateBlockName({}))
                               : writer == Launcher  ? path("Desktop/Keep.desktop")
                                                     : library.path();
        const QByteArray before = fileBytes(target);
        // The target must hold something, so that the "unchanged" checks below compare real
        // content.
        QVERIFY(!before.isEmpty());

        // Keep's design changed, so every writer has new bytes to write.
        library.SaveAppToLibrary(QStringLiteral("Keep"), TDesignSettings{}, {button(), button()});
        // This snapshot is taken after the extra save. For the library writers it is the library's
        // latest state, which the faulted write must leave as it is.
        const QByteArray beforeChange = fileBytes(target);
        QString message;
        {
            // The fault is keyed to the target's file name and the chosen step. The scope ends at
            // the closing brace, so everything after it runs without the fault.
            const TWriteFaultScope fault(
                {TWriteFault::TWhere(where), byte, error, QFileInfo(target).fileName()});
            TCommandOutcome o;
            // Library verbs report through TLibraryError, commands through TCommandOutcome, and
            // the workspace store through its return value and message argument.
            switch (TWriter(writer)) {
            case LibrarySave:
                try {
                    library.SaveAppToLibrary(QStringLiteral("New"), TDesignSettings{}, {button()});
                } catch (const TLibraryError& e) {
                    message = e.message();
                }
                break;
            case LibraryDelete:
                try {
                    library.RemoveAppFromLibrary(QStringLiteral("Other"));
                } catch (const TLibraryError& e) {
                    message = e.message();
                }
                break;
            case Import: o = ImportAppCommand(places, path("NEW.ADF"), false); break;
            case Export: o = ExportAppCommand(places, QStringLiteral("Keep"), {}); break;
            case ExportToFile: o = ExportAppCommand(places, QStringLiteral("Keep"), path("keep.adf")); break;
            case Workspace:
                header.AppName = QStringLiteral("Changed");
                QVERIFY(!store.store(WindowStateBlockName({}), WriteWindowState(header, {}), &message));
                break;
            case Launcher: o = MakeLauncherCommand(places, QStringLiteral("Keep")); break;
            }
            // A command that reports any error must exit with ExitFailed, and its error text
            // becomes the message checked below.
            if (!o.err.isEmpty() || o.exitCode != ExitOk) {
                QCOMPARE(o.exitCode, ExitFailed);
                message = o.err;
            }
            // If the fault never fired, the row would pass without testing anything, so at least
            // one hit is required.
            QVERIFY2(fault.hits() > 0, "the fault was never reached");
        }
        // The message must carry the system's text for the injected errno, not a generic unknown
        // error.
        QVERIFY2(message.contains(qt_error_string(error)), qPrintable(message));
        QVERIFY2(!message.contains(QLatin1String("Unknown error")), qPrintable(message));
        // The target keeps its bytes from just before the faulted write.
        QCOMPARE(fileBytes(target), beforeChange);
        // For the other writers, the extra save did not touch the target, so the target also still
        // equals the first snapshot.
        if (writer != LibrarySave && writer != LibraryDelete && writer != Import)
            QCOMPARE(beforeChange, before);
        // No temporary file is left anywhere under the root.
        QCOMPARE(temporaryFiles(FTmp->path()), QStringList());
        // The library still reads, and a write without the fault goes through.
        TLibrary again(places.DataFolder);
        // A new library object must still parse the file and find Keep.
        QVERIFY(again.ReadLibrary());
        QVERIFY(again.AppNames().contains(QStringLiteral("Keep")));
        // A plain write afterwards succeeds, so the failed write left nothing that blocks the
        // target.
        QVERIFY(WriteFileWhole(target, "after").isEmpty());
        QCOMPARE(fileBytes(target), QByteArray("after"));
    }

    // Only a regular file is replaced; a link is written through and stays a link.
    void targets_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("messagePart");
        QTest::newRow("regular file") << "file" << true << QString();
        QTest::newRow("no file yet") << "none" << true << QString();
        QTest::newRow("link to a file") << "link" << true << QString();
        QTest::newRow("link to a link to a file") << "link2" << true << QString();
        QTest::newRow("pipe") << "fifo" << false << "it is a pipe";
        QTest::newRow("link to a pipe") << "linkfifo" << false << "it is a pipe";
        QTest::newRow("folder") << "dir" << false << "it is a folder";
        QTest::newRow("dangling link") << "dangling" << false << "does not exist";
        QTest::newRow("link loop") << "loop" << false << qt_error_string(ELOOP);
    }
    void targets()
    {
        QFETCH(QString, kind);
        QFETCH(bool, written);
        QFETCH(QString, messagePart);
        const QString target = path("target");
        const QString real = path("real");
        writeBytes(real, "old");
        // These non-default permissions let a write through a link be checked to leave the linked
        // file's permission bits as they were.
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        if (kind == u"file") QVERIFY(QFile::copy(real, target));
        if (kind == u"link") QVERIFY(QFile::link(real, target));
        if (kind == u"link2") {
            QVERIFY(QFile::link(real, path("middle")));
            // The relative link resolves against the link's own folder, giving a chain of two
            // links to the real file.
            QVERIFY(QFile::link(QStringLiteral("middle"), target)); // relative
        }
        if (kind == u"fifo" || kind == u"linkfifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path("fifo")).constData(), 0600), 0);
        if (kind == u"fifo") QVERIFY(QFile::rename(path("fifo"), target));
        if (kind == u"linkfifo") QVERIFY(QFile::link(path("fifo"), target));
        if (kind == u"dir") QVERIFY(QDir().mkpath(target));
        if (kind == u"dangling") QVERIFY(QFile::link(path("nothing"), target));
        if (kind == u"loop") {
            QVERIFY(QFile::link(path("loop2"), target));
            // Two links point at each other, so resolving either fails with ELOOP.
            QVERIFY(QFile::link(target, path("loop2")));
        }
        struct stat before {};
        // lstat examines the link itself, not what it points to. hadTarget is 0 when something is
        // there and -1 for the "none" row.
        const int hadTarget = ::lstat(QFile::encodeName(target).constData(), &before);

        const QString message = WriteFileWhole(target, "new");
        QCOMPARE(message.isEmpty(), written);
        QVERIFY2(message.contains(messagePart), qPrintable(message));
        // After the write, the standalone check accepts exactly the targets the writer accepted.
        QCOMPARE(CheckRegularTarget(target).isEmpty(), written || kind == u"none");
        QCOMPARE(temporaryFiles(FTmp->path()), QStringList());
        if (written) {
            QCOMPARE(fileBytes(target), QByteArray("new"));
            if (kind.startsWith(u"link")) {
                // The link stays a link, and the real file behind it receives the new bytes.
                QVERIFY(QFileInfo(target).isSymLink()); // the link stays, its file changed
                QCOMPARE(fileBytes(real), QByteArray("new"));
                // The masked permission bits of the linked file must equal those set above.
                QCOMPARE(QFile::permissions(real) & QFile::Permissions(0x7077),
                         QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
            }
            return;
        }
        // Refused: whatever was there is there unchanged.
        struct stat after {};
        // For a refused target, the same lstat result, mode and inode show that nothing was
        // replaced, removed or retyped.
        QCOMPARE(::lstat(QFile::encodeName(target).constData(), &after), hadTarget);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(fileBytes(real), QByteArray("old"));
    }

    // A change made by another program between two of ours is kept.
    void changesApplyToTheFileAsItIsNow()
    {
        // Two library objects share one data folder, standing in for two programs working on the
        // same file.
        TLibrary first(path("data"));
        TLibrary second(path("data"));
        QVERIFY(first.OpenLibrary().isEmpty());
        QVERIFY(second.OpenLibrary().isEmpty());
        first.SaveAppToLibrary(QStringLiteral("A"), TDesignSettings{}, {button()});
        // second sees first's save without reopening, because each call works from the file as it
        // is on disk.
        QCOMPARE(second.AppNames(), QStringList{QStringLiteral("A")}); // seen without asking
        second.SaveAppToLibrary(QStringLiteral("B"), TDesignSettings{}, {});
        // Removing a name that is not present does not throw.
        first.RemoveAppFromLibrary(QStringLiteral("Absent"));
        first.SaveAppToLibrary(QStringLiteral("C"), TDesignSettings{}, {});
        QCOMPARE(second.AppNames(), (QStringList{"A", "B", "C"}));
        // Refusing to replace is decided on the file as it is now.
        QCOMPARE(second.SaveAppToLibrary(QStringLiteral("C"), TDesignSettings{}, {button()}, false),
                 TLibrary::Kept);
        QCOMPARE(first.SaveAppToLibrary(QStringLiteral("C"), TDesignSettings{}, {button()}),
                 TLibrary::Replaced);
        QCOMPARE(first.SaveAppToLibrary(QStringLiteral("D"), TDesignSettings{}, {}), TLibrary::Added);
        // A file that became unreadable is not overwritten by a change.
        writeBytes(first.path(), "not a library");
        QVERIFY_THROWS_EXCEPTION(TLibraryError,
                                 second.SaveAppToLibrary(QStringLiteral("E"), TDesignSettings{}, {}));
        // The unparseable text stays: the failed change wrote nothing over it.
        QCOMPARE(fileBytes(first.path()), QByteArray("not a library"));
    }

    // A lock held by a running program makes a change wait, then fail saying who holds it; a
    // lock left by a program that is gone is taken over.
    void lockHeldElsewhere()
    {
        TLibrary library(path("data"));
        QVERIFY(library.OpenLibrary().isEmpty());
        const QByteArray before = fileBytes(library.path());
        const int wait = TLibrary::LockWaitMs;
        // The wait is shortened to 300 ms so the refusal comes quickly, and the old value is
        // restored after the stale-lock part.
        TLibrary::LockWaitMs = 300;
        {
            QLockFile other(library.path() + QStringLiteral(".lock"));
            // The lock is held by this same process, so the message must contain this process's
            // pid.
            QVERIFY(other.tryLock(0));
            try {
                library.SaveAppToLibrary(QStringLiteral("A"), TDesignSettings{}, {});
                QFAIL("saved while another program held the lock");
            } catch (const TLibraryError& e) {
                QVERIFY2(e.message().contains(QLatin1String("another program")), qPrintable(e.message()));
                QVERIFY2(e.message().contains(QString::number(QCoreApplication::applicationPid())),
                         qPrintable(e.message()));
            }
        }
        // The refused save left the library bytes untouched.
        QCOMPARE(fileBytes(library.path()), before);
        // A lock file whose process is gone (pid 2^22 + 1 is above Linux's limit).
        writeBytes(library.path() + QStringLiteral(".lock"),
                   "4194305\nPanelforge\n" + QSysInfo::machineHostName().toUtf8() + "\n");
        // The stale lock is taken over, and the save goes through.
        library.SaveAppToLibrary(QStringLiteral("A"), TDesignSettings{}, {});
        TLibrary::LockWaitMs = wait;
        QCOMPARE(library.AppNames(), QStringList{QStringLiteral("A")});
        // The lock file is removed once the change is done.
        QVERIFY(!QFileInfo::exists(library.path() + QStringLiteral(".lock")));
    }

    // Reading verbs and failing verbs write nothing: not even the library's line ends change.
    void readingVerbsLeaveTheLibraryAlone()
    {
        TLibrary library(path("data"));
        QVERIFY(library.OpenLibrary().isEmpty());
        library.SaveAppToLibrary(QStringLiteral("Keep"), TDesignSettings{}, {button()});
        // The same library with LF line ends, as an editor may leave it.
        const QByteArray lf = EncodeLibraryBytes(QString(library.text()).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
        writeBytes(library.path(), lf);
        const TCommandPlaces places{path("data"), path("Downloads"), path("Desktop"), QStringLiteral("/x")};
        // Listing, exporting to downloads and to "-", exporting an unknown name or into a missing
        // folder, checking the file and importing a missing file all must leave the library alone.
        QCOMPARE(ListAppsCommand(places).exitCode, ExitOk);
        QCOMPARE(ExportAppCommand(places, QStringLiteral("Keep"), {}).exitCode, ExitOk);
        QCOMPARE(ExportAppCommand(places, QStringLiteral("Keep"), QStringLiteral("-")).exitCode, ExitOk);
        QCOMPARE(ExportAppCommand(places, QStringLiteral("Nope"), {}).exitCode, ExitFailed);
        QCOMPARE(ExportAppCommand(places, QStringLiteral("Keep"), path("no/such/dir/x.adf")).exitCode,
                 ExitFailed);
        QCOMPARE(CheckFileCommand(library.path()).exitCode, ExitOk);
        QCOMPARE(ImportAppCommand(places, path("missing.ADF"), false).exitCode, ExitFailed);
        TCollectingSink sink;
        QVERIFY(ImportApp(path("Downloads/KEEP.ADF"), sink));
        // The library keeps its exact bytes, LF line ends included.
        QCOMPARE(fileBytes(library.path()), lf);
    }
};

QTEST_GUILESS_MAIN(TestFileWrite)
#include "tst_filewrite.moc"
