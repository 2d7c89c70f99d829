/*
 * Carries out the command-line library verbs (list, export, import, make launcher, check) and
 * hands each result back as a TCommandOutcome instead of printing, exiting or throwing. Each
 * library verb builds a TLibrary for the data folder and reads it through readLibrary first. If
 * that read throws, the verb stops with a failed outcome, so an unreadable library is never
 * written. TLibraryError from the library layer becomes standard-error text with ExitFailed, and
 * names in messages go through quoted. The check path decodes the bytes, runs a structure pass and
 * a value pass over the same text, and reports whichever problem comes first.
 */
#include "library/LibraryCommands.h"

#include "core/WindowState.h"
#include "library/AppFiles.h"
#include "library/Library.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QXmlStreamReader>

#include <algorithm>
#include <optional>

namespace {

// A name as messages show it: quoted, with line breaks and other control characters spelt out
// so that a hostile name cannot forge or split a message line.
QString quoted(const QString& name)
{
    // Escapes cover exactly the range hasControlCharacter tests. A name holding 0x01 becomes
    // '\x01' and one holding 0x1B becomes '\x1b' (two lowercase hex digits); a name with none of
    // them is only wrapped in quotes.
    QString out = QStringLiteral("'");
    for (QChar c : name) {
        const char16_t u = c.unicode();
        if (u == u'\n')
            out += QStringLiteral("\\n");
        else if (u == u'\r')
            out += QStringLiteral("\\r");
        else if (u == u'\t')
            out += QStringLiteral("\\t");
        else if (u < 0x20 || u == 0x7F)
            out += QStringLiteral("\\x%1").arg(uint(u), 2, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out + u'\'';
}

bool hasControlCharacter(const QString& s)
{
    // Counts C0 controls (below 0x20) and DEL (0x7F); characters above 0x7F, C1 controls included,
    // are not counted.
    return std::any_of(s.begin(), s.end(),
                       [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7F; });
}

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// Standard output stays empty and err gets the line end, so callers pass message text without a
// trailing newline.
TCommandOutcome failed(const QString& text)
{
    TCommandOutcome o;
    o.exitCode = ExitFailed;
    o.err = text + u'\n';
    return o;
}

// exitCode keeps its ExitOk default; the text goes to standard output UTF-8 encoded, with a line
// end added.
TCommandOutcome succeeded(const QString& text)
{
    TCommandOutcome o;
    o.out = (text + u'\n').toUtf8();
    return o;
}

// The library as it is on disk, read without writing: a file that cannot be read stays for its
// owner (or the window, which keeps it aside) to deal with.
std::optional<TCommandOutcome> readLibrary(TLibrary& library)
{
    // The optional is empty on success, so callers write if (auto failure = readLibrary(library))
    // return *failure; only TLibraryError is caught here, and any other exception reaches the
    // caller.
    try {
        library.ReadLibrary();
    } catch (const TLibraryError& e) {
        return failed(QStringLiteral("The library %1 cannot be read: %2\nIt was left as it is.")
                          .arg(native(library.path()), e.message()));
    }
    return std::nullopt;
}

QString dataFolderOf(const TCommandPlaces& places)
{
    // An empty DataFolder in places means the default that DataFolder() gives.
    return places.DataFolder.isEmpty() ? DataFolder() : places.DataFolder;
}

TCommandOutcome notInLibrary(const TLibrary& library, const QString& name)
{
    return failed(QStringLiteral("No APP named %1 in the library %2.")
                      .arg(quoted(name), native(library.path())));
}

} // namespace

TCommandOutcome ListAppsCommand(const TCommandPlaces& places)
{
    TLibrary library(dataFolderOf(places));
    if (auto failure = readLibrary(library)) return *failure;
    // An outcome with nothing added is ExitOk with empty output, which is what a library without
    // APPs gives.
    TCommandOutcome o;
    // One name a line: a name that holds a line break (or starts like a quoted one) is quoted,
    // so every line is one APP.
    for (const QString& name : library.AppNames())
        o.out += ((hasControlCharacter(name) || name.startsWith(u'\'') ? quoted(name) : name) + u'\n').toUtf8();
    return o;
}

TCommandOutcome ExportAppCommand(const TCommandPlaces& places, const QString& name,
                                 const QString& target)
{
    TLibrary library(dataFolderOf(places));
    if (auto failure = readLibrary(library)) return *failure;
    const QString element = library.AppElementText(name);
    // Empty element text is taken as the name not being held, and that is reported before any file
    // is touched.
    if (element.isEmpty()) return notInLibrary(library, name);
    // "-" is tested before the folder check, so it always means standard output. The element goes
    // out encoded by EncodeLibraryBytes, with no path and no line end added.
    if (target == u"-") {
        TCommandOutcome o;
        o.out = EncodeLibraryBytes(element);
        return o;
    }
    try {
        // An empty target or an existing folder lets ExportApp choose the file inside the folder
        // and return its full path, which is what is printed. An empty ExportFolder falls back to
        // DownloadFolder().
        if (target.isEmpty() || QFileInfo(target).isDir()) {
            const QString folder =
                target.isEmpty()
                    ? (places.ExportFolder.isEmpty() ? DownloadFolder() : places.ExportFolder)
                    : target;
            return succeeded(native(ExportApp(library, name, folder)));
        }
        // Any other target is a file path, replaced whole, and the target as given is printed on
        // success.
        WriteFileAtomically(target, EncodeLibraryBytes(element));
    } catch (const TLibraryError& e) {
        return failed(e.message());
    }
    return succeeded(native(target));
}

TCommandOutcome ImportAppCommand(const TCommandPlaces& places, const QString& file, bool replace)
{
    TLibrary library(dataFolderOf(places));
    if (auto failure = readLibrary(library)) return *failure;

    // Read in full before anything is written: a file that is not one readable APP changes
    // nothing.
    TCollectingSink app;
    try {
        // ImportApp fills app; a false result is reported as a file without exactly one APP, and
        // nothing has been written at that point.
        if (!ImportApp(file, app))
            return failed(
                QStringLiteral("%1 holds no APP, or more than one: an .ADF file holds exactly one.")
                    .arg(native(file)));
    } catch (const TLibraryError& e) {
        return failed(QStringLiteral("%1 cannot be imported: %2").arg(native(file), e.message()));
    }
    if (app.appName.isEmpty())
        return failed(QStringLiteral("The APP in %1 has no name (AppName).").arg(native(file)));
    // Refused before saving because ListAppsCommand and launchers show each name on one line;
    // checkStructure rejects the same names.
    if (hasControlCharacter(app.appName))
        return failed(QStringLiteral("The APP name %1 in %2 holds a line break or another control "
                                     "character; give it a plain name first.")
                          .arg(quoted(app.appName), native(file)));

    // Whether the name is taken is decided on the file as it is when the change is made, so
    // that an import running at the same moment is neither lost nor replaced unasked.
    TLibrary::TSaved saved = TLibrary::Kept;
    try {
        // Creating the folder first lets an import start a library where there is none yet. Kept
        // is read below as the name being taken without replace.
        QDir().mkpath(library.folder());
        saved = library.SaveAppToLibrary(app.appName, app.settings, app.controls, replace);
    } catch (const TLibraryError& e) {
        return failed(e.message() + QStringLiteral("\nThe library was not changed."));
    }
    if (saved == TLibrary::Kept)
        return failed(QStringLiteral("An APP named %1 is already in the library %2.\nNothing was "
                                     "changed; add --replace to replace it.")
                          .arg(quoted(app.appName), native(library.path())));
    // Any result other than Kept or Replaced is reported as an import, e.g. "Imported 'X' into"
    // followed by the library's native path.
    return succeeded(QStringLiteral("%1 %2 into %3")
                         .arg(saved == TLibrary::Replaced ? QStringLiteral("Replaced")
                                                          : QStringLiteral("Imported"),
                              quoted(app.appName), native(library.path())));
}

TCommandOutcome MakeLauncherCommand(const TCommandPlaces& places, const QString& name)
{
    TLibrary library(dataFolderOf(places));
    if (auto failure = readLibrary(library)) return *failure;
    // The name must match one the library holds exactly before any launcher is written.
    if (!library.AppNames().contains(name)) return notInLibrary(library, name);
    const QString folder = places.DesktopFolder.isEmpty() ? DesktopFolder() : places.DesktopFolder;
    QString why;
    // An empty path means failure, with the reason left in why; places.Executable is passed on as
    // given.
    const QString path = CreateAppShortcut(name, places.Executable, folder, &why);
    if (path.isEmpty())
        return failed(QStringLiteral("The launcher for %1 could not be written in %2: %3")
                          .arg(quoted(name), native(folder), why));
    return succeeded(native(path));
}

// ---------------------------------------------------------------------------------------------
// Check

namespace {

struct TProblemAt
{
    qint64 line = 0;
    QString text;
    bool found() const { return !text.isEmpty(); }
};

// The structure: well-formed XML, a known root, named APPs held once, Controls of known types.
TProblemAt checkStructure(const QString& text, bool& isAdf, int& apps, QString& firstName)
{
    // isAdf is set only from the root element and otherwise keeps the caller's value. apps is
    // reset to 0, and firstName is filled only while empty.
    QXmlStreamReader r(text);
    QSet<QString> names;
    int depth = 0;
    int appDepth = 0; // depth of the APP being read, 0 outside one
    apps = 0;
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::EndElement) {
            // Depth is compared before it drops, so only the end tag of the APP at appDepth clears
            // it. For <PanelforgeDB><APPS><APP>, the APP is at depth 3, and its end tag resets
            // appDepth to 0.
            if (depth == appDepth) appDepth = 0;
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        ++depth;
        const QString element = r.qualifiedName().toString();
        if (depth == 1) {
            isAdf = element == u"APP";
            if (!isAdf && element != u"PanelforgeDB")
                return {r.lineNumber(),
                        QStringLiteral("The root element is <%1>: neither a library "
                                       "(<PanelforgeDB>) nor an .ADF file (<APP>).")
                            .arg(element)};
        }
        if (element == u"APP") {
            // A nested APP is refused before it is counted or its name is read.
            if (appDepth) return {r.lineNumber(), QStringLiteral("An APP inside another APP.")};
            appDepth = depth;
            ++apps;
            if (isAdf && apps > 1)
                return {r.lineNumber(),
                        QStringLiteral("A second APP: an .ADF file holds exactly one.")};
            const QXmlStreamAttributes a = r.attributes();
            // The name is the value of the APP's first attribute, whatever that attribute is
            // called; an APP with no attributes counts as nameless.
            const QString name = a.isEmpty() ? QString() : a.first().value().toString();
            if (name.isEmpty()) return {r.lineNumber(), QStringLiteral("An APP without a name.")};
            if (hasControlCharacter(name))
                return {r.lineNumber(), QStringLiteral("An APP name holding a line break or another "
                                                       "control character (%1): lists and "
                                                       "launchers cannot show it as one line.")
                                            .arg(quoted(name))};
            if (names.contains(name))
                return {r.lineNumber(), QStringLiteral("A second APP named %1: only the first one "
                                                       "can be loaded.")
                                            .arg(quoted(name))};
            names.insert(name);
            if (firstName.isEmpty()) firstName = name;
        } else if (element == u"Control" && appDepth && depth == appDepth + 1) {
            const QString type = r.attributes().value(QStringLiteral("Type")).toString();
            const quint8 kind = CompTypeFromName(type);
            // Both NoCompType and otNone count as unknown, and a missing Type attribute is shown
            // as none.
            if (kind == NoCompType || kind == otNone)
                return {r.lineNumber(),
                        QStringLiteral("A Control of no known Type (%1): it would "
                                       "be left out.")
                            .arg(type.isEmpty() ? QStringLiteral("none") : quoted(type))};
        }
    }
    // atEnd() also turns true once the reader has an error, so the loop stops there and the error
    // is given with its line; a problem found earlier in the loop has already been returned.
    if (r.hasError()) return {r.lineNumber(), QStringLiteral("XML error: ") + r.errorString()};
    return {};
}

// The values: every APP through the reader that loading and importing use.
TProblemAt checkValues(const QString& text)
{
    QXmlStreamReader r(text);
    while (!r.atEnd()) {
        // Every APP start, at any depth, goes to ReadAppElement, and the first value error ends
        // the scan.
        if (r.readNext() != QXmlStreamReader::StartElement || r.qualifiedName() != u"APP") continue;
        TCollectingSink sink;
        try {
            ReadAppElement(r, sink);
        } catch (const TLibraryError& e) {
            if (r.hasError()) return {}; // the structure check reports it
            // The line is where the reader stood when the value failed.
            return {r.lineNumber(), e.message() + u'.'};
        }
    }
    return {};
}

} // namespace

TFileCheck CheckLibraryText(const QByteArray& bytes)
{
    TFileCheck check;
    QString text;
    try {
        // A decode failure is a problem of the whole file, so its line stays 0.
        text = DecodeLibraryBytes(bytes);
    } catch (const TLibraryError& e) {
        check.problem = e.message() + QStringLiteral(" Library and .ADF files are UTF-16 "
                                                     "little-endian, starting with FF FE.");
        return check;
    }
    // An 8-bit file of even length decodes into nonsense; say what it most likely is.
    if (!bytes.startsWith("\xFF\xFE") && !bytes.isEmpty() && bytes.at(0) != 0 && bytes.size() > 1 &&
        bytes.at(1) != 0) {
        // Without the FF FE mark, two non-zero first bytes point to 8-bit text: "<?" in 8-bit
        // gives two non-zero bytes, while a UTF-16 little-endian "<" is 3C 00.
        check.problem = QStringLiteral("This looks like 8-bit text. Library and .ADF files are "
                                       "UTF-16 little-endian, starting with FF FE.");
        return check;
    }
    bool isAdf = false;
    int apps = 0;
    QString firstName;
    TProblemAt problem = checkStructure(text, isAdf, apps, firstName);
    const TProblemAt valueProblem = checkValues(text);
    if (valueProblem.found() && (!problem.found() || valueProblem.line < problem.line))
        problem = valueProblem;
    if (problem.found()) {
        check.line = problem.line;
        check.problem = problem.text;
        return check;
    }
    // Only a count of 1 drops the s, so an empty library reads "a library of 0 APPs".
    check.what = isAdf
                     ? QStringLiteral("an .ADF file holding the APP %1").arg(quoted(firstName))
                     : QStringLiteral("a library of %1 APP%2").arg(apps).arg(apps == 1 ? "" : "s");
    return check;
}

TCommandOutcome CheckFileCommand(const QString& file)
{
    QByteArray bytes;
    try {
        bytes = ReadWholeFile(file);
    } catch (const TLibraryError& e) {
        // A file that cannot be read fails without the FILE:LINE prefix.
        return failed(e.message());
    }
    const TFileCheck check = CheckLibraryText(bytes);
    // A checked problem is prefixed with the native path and the line, which is 0 for the file as
    // a whole.
    if (!check.problem.isEmpty())
        return failed(
            QStringLiteral("%1:%2: %3").arg(native(file)).arg(check.line).arg(check.problem));
    return succeeded(QStringLiteral("%1: %2, no problem found.").arg(native(file), check.what));
}
