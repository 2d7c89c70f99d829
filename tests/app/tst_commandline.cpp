// The command line: what each argument list asks for, and the built program run the way a
// terminal or a script runs it, with no display at all (no DISPLAY, WAYLAND_DISPLAY or
// QT_QPA_PLATFORM): help, version and wrong options never need a window.

#include "app/CommandLine.h"

#include "common/HeadlessRun.h"
#include "common/TestFiles.h"
#include "library/Library.h"

#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The built program is found from PANELFORGE_BUILD_DIR. If that is unset, the path is just
// "/src/app/panelforge".
QString programPath()
{
    return qEnvironmentVariable("PANELFORGE_BUILD_DIR") + QStringLiteral("/src/app/panelforge");
}

using TRun = THeadlessRun;

// Each run uses the scratch home as its home folder and is allowed up to 60 seconds.
TRun run(const QStringList& args, const QString& home)
{
    return RunHeadless(programPath(), args, home, 60000);
}

// A library in the scratch home holding the APP Keep (with one control), where the verbs look.
QString seedLibrary(const QString& home)
{
    // The library is made in the program's data folder under the scratch home, the same place the
    // command-line verbs look for it.
    TLibrary library(home + QStringLiteral("/.local/share/Kestrune"));
    library.OpenLibrary();
    TControlRec led;
    led.CompType = otLED;
    // One APP named Keep with a single LED control, which the later tests export or protect.
    library.SaveAppToLibrary(QStringLiteral("Keep"), TDesignSettings{}, {led});
    return library.path();
}

// Runs a bash script in a mount namespace of its own, where it may mount a scratch /dev or a
// small tmpfs without touching the machine's: as root a plain mount namespace (device nodes
// can be made there), else one inside a new user namespace. $0 is the program, $1 the
// scratch home. Fails with the kernel's refusal in `refused`.
TRun runInMountNamespace(const QString& script, const QString& home, QString& refused)
{
    // Only root may make a plain mount namespace. Anyone else gets "-rm", which also maps the user
    // to root inside a new user namespace so that mount and mknod are allowed there.
    const bool root = ::geteuid() == 0;
    // Private propagation keeps the scratch mounts from reaching the machine. "set -u" is added to
    // the front of the script. Arguments after the script become $0 (the program) and $1 (the
    // home).
    TRun r = RunHeadless(QStringLiteral("unshare"),
                         {root ? QStringLiteral("-m") : QStringLiteral("-rm"),
                          QStringLiteral("--propagation"), QStringLiteral("private"),
                          QStringLiteral("bash"), QStringLiteral("-c"),
                          QStringLiteral("set -u\n") + script, programPath(), home},
                         home, 120000);
    // Only a refusal from unshare itself is reported this way, and the caller then skips. A
    // failing script shows only in the exit code and output.
    if (r.err.startsWith("unshare:")) refused = QString::fromLocal8Bit(r.err.trimmed());
    return r;
}

} // namespace

class TestCommandLine : public QObject
{
    Q_OBJECT

    QTemporaryDir FHome;

private slots:
    void parse_data()
    {
        // In each row below, errorPart is a piece the error message must contain. An empty
        // errorPart means the parse must give no error at all.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("appParam");
        QTest::addColumn<QString>("errorPart");

        // Short int aliases keep the rows readable; the verbs further down cast their own enum
        // values.
        const int W = TCommandLine::Window, H = TCommandLine::Help, V = TCommandLine::Version,
                  U = TCommandLine::Usage;
        QTest::newRow("nothing") << QStringList{} << W << QString() << QString();
        QTest::newRow("app name") << QStringList{"Tank Demo"} << W << QString("Tank Demo")
                                  << QString();
        // After "--", "--odd" is taken as the app name and not as an option.
        QTest::newRow("name after --")
            << QStringList{"--", "--odd"} << W << QString("--odd") << QString();
        QTest::newRow("seed") << QStringList{"--seed-demo-library"} << W << QString() << QString();
        // "-platform" takes "offscreen" as its value and "-reverse" is accepted, so both are left
        // for Qt and only "Tank" becomes the app name.
        QTest::newRow("qt window options are left for Qt")
            << QStringList{"-platform", "offscreen", "-reverse", "Tank"} << W << QString("Tank")
            << QString();
        QTest::newRow("--help") << QStringList{"--help"} << H << QString() << QString();
        QTest::newRow("-h") << QStringList{"-h"} << H << QString() << QString();
        // Help wins even when an app name is also given.
        QTest::newRow("help wins over an app name")
            << QStringList{"Tank", "--help"} << H << QString() << QString();
        QTest::newRow("--version") << QStringList{"--version"} << V << QString() << QString();
        QTest::newRow("-v") << QStringList{"-v"} << V << QString() << QString();
        QTest::newRow("unknown long")
            << QStringList{"--bogus"} << U << QString() << QString("bogus");
        QTest::newRow("unknown short") << QStringList{"-x"} << U << QString() << QString("'x'");
        QTest::newRow("two app names") << QStringList{"A", "B"} << U << QString() << QString("'B'");
        // "-platform" with nothing after it is a usage error naming the option.
        QTest::newRow("option value missing")
            << QStringList{"-platform"} << U << QString() << QString("platform");
        QTest::newRow("--list") << QStringList{"--list"} << int(TCommandLine::List) << QString()
                                << QString();
        QTest::newRow("--export") << QStringList{"--export", "Tank"} << int(TCommandLine::Export)
                                  << QString() << QString();
        QTest::newRow("--import --replace") << QStringList{"--import", "t.ADF", "--replace"}
                                            << int(TCommandLine::Import) << QString() << QString();
        // With the value attached by "=", "-rf" is taken as the launcher's name and never as an
        // option.
        QTest::newRow("--make-launcher")
            << QStringList{"--make-launcher=-rf"} << int(TCommandLine::MakeLauncher) << QString()
            << QString();
        QTest::newRow("--check") << QStringList{"--check", "x"} << int(TCommandLine::Check)
                                 << QString() << QString();
        // Only one verb is allowed per run, and the message says so.
        QTest::newRow("two verbs")
            << QStringList{"--list", "--check", "x"} << U << QString() << QString("one of --list");
        // Repeating the same verb is refused too, with its own message.
        QTest::newRow("a verb twice") << QStringList{"--check", "x", "--check", "y"} << U
                                      << QString() << QString("--check given twice");
        // --replace is accepted only with --import.
        QTest::newRow("--replace alone")
            << QStringList{"--replace"} << U << QString() << QString("--replace goes");
        QTest::newRow("--replace with --export") << QStringList{"--export", "A", "--replace"} << U
                                                 << QString() << QString("--replace goes");
        QTest::newRow("verb and seed") << QStringList{"--list", "--seed-demo-library"} << U
                                       << QString() << QString("--seed-demo-library goes");
        QTest::newRow("--export without a name")
            << QStringList{"--export"} << U << QString() << QString("Missing value");
        // "--export=" gives an empty name, which has its own message, separate from a missing
        // value.
        QTest::newRow("--export empty name")
            << QStringList{"--export="} << U << QString() << QString("needs an APP name");
        QTest::newRow("--export two files")
            << QStringList{"--export", "A", "f1", "f2"} << U << QString() << QString("'f2'");
        QTest::newRow("--list with an argument")
            << QStringList{"--list", "Tank"} << U << QString() << QString("'Tank'");
        // An empty file argument to --import is refused the same way.
        QTest::newRow("--import empty")
            << QStringList{"--import", ""} << U << QString() << QString("needs a file");
    }
    void parse()
    {
        QFETCH(QStringList, args);
        QFETCH(int, action);
        QFETCH(QString, appParam);
        QFETCH(QString, errorPart);
        // The program name is put first, as argv[0] would be, so the rows list only the real
        // arguments.
        const TCommandLine cl = ParseCommandLine(QStringList{QStringLiteral("panelforge")} + args);
        QCOMPARE(int(cl.Action), action);
        QCOMPARE(cl.AppParam, appParam);
        if (errorPart.isEmpty())
            QVERIFY2(cl.Error.isEmpty(), qPrintable(cl.Error));
        else
            QVERIFY2(cl.Error.contains(errorPart), qPrintable(cl.Error));
    }

    void verbArguments()
    {
        // After --export, the next argument is always the name, even "-x"; the one after it is the
        // file.
        const TCommandLine e = ParseCommandLine({"panelforge", "--export", "-x", "out.adf"});
        QCOMPARE(e.Name, QStringLiteral("-x"));
        QCOMPARE(e.File, QStringLiteral("out.adf"));
        // --replace may come before --import and still applies to it.
        const TCommandLine i = ParseCommandLine({"panelforge", "--replace", "--import", "t.ADF"});
        QCOMPARE(i.File, QStringLiteral("t.ADF"));
        QVERIFY(i.Replace);
        QVERIFY(!ParseCommandLine({"panelforge", "--import", "t.ADF"}).Replace);
        QCOMPARE(ParseCommandLine({"panelforge", "--make-launcher", "A B"}).Name,
                 QStringLiteral("A B"));
        QCOMPARE(ParseCommandLine({"panelforge", "--check", "lib.xml"}).File,
                 QStringLiteral("lib.xml"));
    }

    // The verbs through the program, headless, in a scratch home: an import, the list, an
    // export to standard output, a refused second import, a launcher and a check, each with
    // its status and its output on the right stream.
    void verbsThroughTheProgram()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString adf = home.path() + QStringLiteral("/tank.adf");
        {
            QFile f(adf);
            QVERIFY(f.open(QIODevice::WriteOnly));
            // The entity &amp; has to come out as a plain "&" in the imported APP name.
            const QString text =
                QStringLiteral("<APP AppName=\"Tank &amp; Co\">\r\n  <Settings AppPosX=\"5\"/>\r\n"
                               "  <Control Type=\"LED\" X=\"10\"/>\r\n</APP>\r\n");
            // The file starts with a UTF-16 little-endian byte order mark and uses CRLF line ends.
            f.write("\xFF\xFE");
            // The raw 16-bit units are written in host byte order, which matches the mark on
            // little-endian machines.
            f.write(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        }
        TRun r = run({"--import", adf}, home.path());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The report names the APP with the entity already decoded.
        QVERIFY(r.out.startsWith("Imported 'Tank & Co' into "));
        const QString library =
            home.path() + QStringLiteral("/.local/share/Kestrune/PanelforgeDB.xml");
        QVERIFY(QFileInfo::exists(library));

        r = run({"--list"}, home.path());
        QCOMPARE(r.exitCode, 0);
        // --list prints one name per line on standard output and nothing on standard error.
        QCOMPARE(r.out, QByteArray("Tank & Co\n"));
        QCOMPARE(r.err, QByteArray());

        r = run({"--export", "Tank & Co", "-"}, home.path());
        QCOMPARE(r.exitCode, 0);
        // Exporting to "-" writes to standard output in the same UTF-16 form, byte order mark
        // first.
        QVERIFY(r.out.startsWith("\xFF\xFE<\0A\0P\0P\0"));

        // A second import of the same name is refused with status 1, and nothing goes to standard
        // output.
        r = run({"--import", adf}, home.path());
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("already in the library"), r.err.constData());
        QCOMPARE(r.out, QByteArray());

        r = run({"--make-launcher", "Tank & Co"}, home.path());
        QVERIFY2(r.exitCode == 0, r.err.constData());
        // The launcher file is made in the home's Desktop folder, named after the APP, and its
        // path is printed.
        QCOMPARE(r.out, (home.path() + QStringLiteral("/Desktop/Tank & Co.desktop\n")).toUtf8());

        r = run({"--check", library}, home.path());
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.out.contains("a library of 1 APP, no problem found"), r.out.constData());

        // The unknown name fails with status 1, and the failed export leaves no Downloads folder
        // in the home.
        r = run({"--export", "Nobody"}, home.path());
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("No APP named 'Nobody'"), r.err.constData());
        QVERIFY(!QFileInfo::exists(home.path() + QStringLiteral("/Downloads")));
    }

    // Output that cannot be written is a failure: status 1 and one line on standard error.
    void outputThatCannotBeWritten_data()
    {
        // Each row pairs one of four verbs with one of two redirections, so eight rows in all.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("redirect");
        QTest::addColumn<QByteArray>("reason");
        const QList<QStringList> verbs{{"--export", "Keep", "-"}, {"--list"}, {"--help"}, {"--version"}};
        for (const QStringList& v : verbs) {
            // Writing to /dev/full fails with ENOSPC. ">&-" closes standard output, so writes fail
            // with EBADF.
            QTest::addRow("%s into /dev/full", qPrintable(v.first()))
                << v << ">/dev/full" << qt_error_string(ENOSPC).toUtf8();
            QTest::addRow("%s, stdout closed", qPrintable(v.first()))
                << v << ">&-" << qt_error_string(EBADF).toUtf8();
        }
    }
    void outputThatCannotBeWritten()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, redirect);
        QFETCH(QByteArray, reason);
        QTemporaryDir home;
        QVERIFY(home.isValid());
        // The seeded library gives --export Keep something to write, and its bytes show whether
        // any verb touched it.
        const QString library = seedLibrary(home.path());
        const QByteArray before = fileBytes(library);
        // bash runs "exec" on the program, so the redirection applies to the program itself. The
        // program path becomes $0 and the arguments follow as $@.
        const TRun r = RunHeadless(QStringLiteral("bash"),
                                   QStringList{"-c", "exec \"$0\" \"$@\" " + redirect, programPath()} + args,
                                   home.path(), 60000);
        QCOMPARE(r.exitCode, 1);
        // Exactly one line, carrying the system's reason for the failed write.
        QCOMPARE(r.err, "panelforge: standard output could not be written: " + reason + "\n");
        // Even the export, which fails only on output, must leave the library file byte for byte
        // as it was.
        QCOMPARE(fileBytes(library), before);
    }

    // In a scratch /dev of the test's own mount namespace: a device, a pipe, or a link to one
    // given as the file to write is refused and stays what it was; "-" still writes to
    // standard output.
    void devicesAreNeverReplaced()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString library = seedLibrary(home.path());
        // Inside the namespace a small tmpfs covers /dev. A null device node is made there if
        // possible, else the machine's one is bound onto it, else the null targets are skipped. A
        // fifo and symbolic links are also made. Keep is exported to each target, and for each one
        // the script prints the exit status and the file type both as the name and after following
        // links. Then "-" is exported, and last an import is tried while the library is a link to
        // the null device.
        const QString script = QString::fromUtf8(R"SH(
# Where no device node can be made, the machine's /dev/null is bound onto the scratch one.
touch "$1/null"; mount --bind /dev/null "$1/null" 2>/dev/null || rm "$1/null"
mount -t tmpfs -o size=1m,mode=755 scratch /dev
if mknod -m 666 /dev/null c 1 3 2>/dev/null; then :
elif [ -e "$1/null" ] && touch /dev/null && mount --bind "$1/null" /dev/null; then :
else touch /dev/null-missing; fi
[ -e /dev/null-missing ] && echo "devices=no" || echo "devices=yes"
mkfifo /dev/pipe
ln -s /dev/null /dev/null-link
ln -s /dev/pipe /dev/pipe-link
ln -s /proc/self/fd/1 /dev/stdout
lib="$1/.local/share/Kestrune/PanelforgeDB.xml"
cp "$lib" "$1/library-copy"
for t in /dev/null /dev/pipe /dev/null-link /dev/pipe-link /dev/stdout; do
  [ -e /dev/null-missing ] && [ "$t" = /dev/null -o "$t" = /dev/null-link ] && continue
  "$0" --export Keep "$t" 2>"$1/err" | cat >"$1/out"; rc=${PIPESTATUS[0]}
  echo "$t rc=$rc $(stat -c %F "$t") / $(stat -L -c %F "$t") err=$(head -c 300 "$1/err")"
done
"$0" --export Keep - | head -c 2 | od -An -tx1
# The library itself as a link to the device: an import changes nothing.
if [ ! -e /dev/null-missing ]; then
  mv "$lib" "$1/library-real"; ln -s /dev/null "$lib"
  "$0" --import "$1/keep.ADF" >/dev/null 2>"$1/err"; rc=$?
  echo "library-link rc=$rc $(stat -L -c %F "$lib") err=$(head -c 300 "$1/err" | tr '\n' ' ')"
  rm "$lib"; mv "$1/library-real" "$lib"
fi
)SH");
        // A small UTF-16 APP file with a byte order mark, used for the import that runs while the
        // library is a link.
        writeBytes(home.path() + QStringLiteral("/keep.ADF"), "\xFF\xFE<\0A\0P\0P\0/\0>\0");
        QString refused;
        const TRun r = runInMountNamespace(script, home.path(), refused);
        // Skipped when the kernel will not give a mount namespace; the test then says nothing
        // either way.
        if (!refused.isEmpty()) QSKIP(qPrintable(QStringLiteral("no mount namespace: ") + refused));
        QVERIFY2(r.exitCode == 0, r.err.constData());
        QList<QByteArray> lines = r.out.trimmed().split('\n');
        // The first line says whether a null device was available. Without one, the two null
        // targets and the library-link step are left out: 7 lines become 4.
        const bool devices = lines.takeFirst() == "devices=yes";
        QCOMPARE(lines.size(), devices ? 7 : 4);
        const QByteArray character = "character special file";
        QStringList expected;
        // Each expected line fixes the status at 1 and the target's type, unchanged after the run,
        // first as named and then with links followed.
        if (devices) expected << "/dev/null rc=1 " + character + " / " + character;
        expected << "/dev/pipe rc=1 fifo / fifo";
        if (devices) expected << "/dev/null-link rc=1 symbolic link / " + character;
        expected << "/dev/pipe-link rc=1 symbolic link / fifo"
                 << "/dev/stdout rc=1 symbolic link / fifo";
        // Every target must be refused with the "not a regular file" message and still be the same
        // kind of file afterwards.
        for (int i = 0; i < expected.size(); ++i) {
            QVERIFY2(lines[i].startsWith(expected[i].toUtf8()), lines[i].constData());
            // (A library that is a device reads as no library and fails before any write.)
            if (!lines[i].startsWith("library-link"))
                QVERIFY2(lines[i].contains("not a regular file"), lines[i].constData());
        }
        // The line after the targets is the first two bytes of the "-" export, the byte order
        // mark, which shows standard output still works.
        QCOMPARE(lines.value(expected.size()).trimmed(), QByteArray("ff fe")); // "-": stdout
        // The import through a library that links to the device also fails with status 1, and the
        // link still leads to the device.
        if (devices) QVERIFY2(lines.last().startsWith("library-link rc=1 " + character), lines.last().constData());
        // The library must match the copy taken before any export ran.
        QCOMPARE(fileBytes(library), fileBytes(home.path() + QStringLiteral("/library-copy")));
    }

    // The data folder on a real tmpfs of 64 KB, filled up: import and export fail with the
    // system's reason and leave the library as it was.
    void fullDisk()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        const QString library = seedLibrary(home.path());
        const QByteArray before = fileBytes(library);
        // An APP big enough that it cannot fit where the disk is full.
        TLibrary scratch(home.path() + QStringLiteral("/scratch"));
        scratch.OpenLibrary();
        QList<TControlRec> many(40);
        for (TControlRec& c : many) c.CompType = otButton;
        scratch.SaveAppToLibrary(QStringLiteral("Big"), TDesignSettings{}, many);
        writeBytes(home.path() + QStringLiteral("/big.ADF"),
                   EncodeLibraryBytes(scratch.AppElementText(QStringLiteral("Big"))));
        // The script sets the data folder aside, mounts a 64 KB tmpfs over it, copies it back, and
        // fills the rest with a filler file. It then tries an import and an export into the data
        // folder, keeps the library as it is afterwards, and lists what is left in the folder.
        const QString script = QString::fromUtf8(R"SH(
data="$1/.local/share/Kestrune"
cp -a "$data" "$1/data-before"
mount -t tmpfs -o size=64k full "$data"
cp -a "$1/data-before/." "$data/"
dd if=/dev/zero of="$data/filler" bs=4k 2>/dev/null
"$0" --import "$1/big.ADF" >"$1/import.out" 2>"$1/import.err"; echo "import rc=$?"
"$0" --export Keep "$data" >"$1/export.out" 2>"$1/export.err"; echo "export rc=$?"
cp "$data/PanelforgeDB.xml" "$1/library-after"
ls -A "$data" | tr '
' ' '; echo
)SH");
        QString refused;
        const TRun r = runInMountNamespace(script, home.path(), refused);
        if (!refused.isEmpty()) QSKIP(qPrintable(QStringLiteral("no mount namespace: ") + refused));
        QVERIFY2(r.exitCode == 0, r.err.constData());
        const QList<QByteArray> lines = r.out.trimmed().split('\n');
        // The three lines are the two status lines and the folder listing.
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[0], QByteArray("import rc=1"));
        QCOMPARE(lines[1], QByteArray("export rc=1"));
        const QByteArray space = qt_error_string(ENOSPC).toUtf8();
        // Both failures must give the system's own text for ENOSPC and never a generic "Unknown
        // error".
        for (const char* err : {"/import.err", "/export.err"}) {
            const QByteArray text = fileBytes(home.path() + QLatin1String(err));
            QVERIFY2(text.contains(space), text.constData());
            QVERIFY2(!text.contains("Unknown error"), text.constData());
        }
        // The library on the full disk is byte for byte what was seeded.
        QCOMPARE(fileBytes(home.path() + QStringLiteral("/library-after")), before);
        // No temporary file left behind on the full disk.
        QCOMPARE(lines[2].trimmed(), QByteArray("PanelforgeDB.xml filler"));
    }

    void seedFlag()
    {
        // --seed-demo-library sets SeedDemo, and its absence leaves it clear.
        QVERIFY(ParseCommandLine({"panelforge", "--seed-demo-library"}).SeedDemo);
        QVERIFY(!ParseCommandLine({"panelforge"}).SeedDemo);
    }

    // The program itself, without a display: help and version on standard output with status
    // 0; a wrong command line on standard error, in two lines (what is wrong, where to read
    // more), and status 2; a failing verb with every line of its message named.
    void headless_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArrayList>("outParts");
        QTest::addColumn<QByteArrayList>("errParts");

        // Pieces the full help must contain; the order in which they appear is not checked.
        const QByteArrayList help{
            "Usage: panelforge",           "--export <NAME>", "Files:", "PanelforgeDB.xml",
            "~panelforge_Panelforge.data", "30303",           "30302",  "Exit status:", "--serve APP", "--history APP"};
        QTest::newRow("--help") << QStringList{"--help"} << 0 << help << QByteArrayList{};
        QTest::newRow("-h") << QStringList{"-h"} << 0 << help << QByteArrayList{};
        // The expected line is built from PANELFORGE_TEST_VERSION, which the test build defines.
        QTest::newRow("--version")
            << QStringList{"--version"} << 0
            << QByteArrayList{"Panelforge " PANELFORGE_TEST_VERSION "\n"} << QByteArrayList{};
        // A usage error gives status 2 and exactly two lines: what is wrong, then where to read
        // more.
        QTest::newRow("unknown option")
            << QStringList{"--frobnicate"} << 2 << QByteArrayList{}
            << QByteArrayList{"panelforge: Unknown option 'frobnicate'.\n"
                              "Try 'panelforge --help' for more information.\n"};
        QTest::newRow("two app names") << QStringList{"A", "B"} << 2 << QByteArrayList{}
                                       << QByteArrayList{"panelforge: Unexpected argument 'B'.\n"
                                                         "Try 'panelforge --help' for more information.\n"};
        // The missing value's exact wording is not fixed here, only the prefix and the pointer to
        // --help.
        QTest::newRow("verb without its name") << QStringList{"--export"} << 2 << QByteArrayList{}
                                               << QByteArrayList{"panelforge: ", "Try 'panelforge --help'"};
        // A verb that fails at run time gives status 1, not the usage status 2.
        QTest::newRow("failing verb") << QStringList{"--export", "Nobody", "-"} << 1 << QByteArrayList{}
                                      << QByteArrayList{"panelforge: No APP named 'Nobody'"};
    }
    void headless()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArrayList, outParts);
        QFETCH(QByteArrayList, errParts);
        QVERIFY(FHome.isValid());
        // All rows share the test's one scratch home, which holds no library.
        const TRun r = run(args, FHome.path());
        QVERIFY2(r.exitCode == exitCode, r.err.constData());
        for (const QByteArray& part : outParts)
            QVERIFY2(r.out.contains(part), r.out.constData());
        for (const QByteArray& part : errParts)
            QVERIFY2(r.err.contains(part), r.err.constData());
        // Each stream carries only its own kind of text.
        if (exitCode == 0)
            QVERIFY2(r.err.isEmpty(), r.err.constData());
        else
            QVERIFY2(r.out.isEmpty(), r.out.constData());
        // A failure is short and names the program on every line; no whole help.
        if (exitCode != 0) {
            QVERIFY2(!r.err.contains("Usage:"), r.err.constData());
            // Every non-empty line on standard error starts with the program's prefix or is the
            // "Try" line.
            for (const QByteArray& line : r.err.split('\n'))
                QVERIFY2(line.isEmpty() || line.startsWith("panelforge: ") || line.startsWith("Try 'panelforge"),
                         r.err.constData());
        }
    }
};

QTEST_MAIN(TestCommandLine)
#include "tst_commandline.moc"
