#include "library/AppFiles.h"

#include "core/FileWrite.h"
#include "core/WindowState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <algorithm>
#include <optional>

QString DownloadFolder() { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }
QString DesktopFolder() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

// ---------------------------------------------------------------------------------------------
// Files named after an APP

QString FileForApp(const QString& folder, const QString& fileName, const QString& appName,
                   const TFileOwner& ownerOf)
{
    // Different APPs can give one file name ("a/b" and "a_b", "Tank" and "tank" upper-cased):
    // a file that holds another APP, or that we cannot tell, is left alone and a numbered name
    // is taken; the APP's own file, numbered or not, is replaced.
    const qsizetype dot = fileName.lastIndexOf(u'.');
    const QString base = dot > 0 ? fileName.left(dot) : fileName;
    const QString extension = dot > 0 ? fileName.mid(dot) : QString();
    for (int n = 1;; ++n) {
        const QString candidate = folder + u'/'
            + (n == 1 ? fileName : base + QStringLiteral(" (%1)").arg(n) + extension);
        const QFileInfo info(candidate);
        if (!info.exists() && !info.isSymLink()) return candidate;
        if (info.isFile() && !info.isSymLink()) {
            const std::optional<QString> owner = ownerOf(candidate);
            if (owner && *owner == appName) return candidate;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Export

QString ExportFileName(const QString& appName)
{
    return SafeFileName(QLocale().toUpper(appName)) + QStringLiteral(".ADF");
}

std::optional<QString> ExportedAppName(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    QString text;
    try {
        text = DecodeLibraryBytes(f.readAll());
    } catch (const TLibraryError&) {
        return std::nullopt;
    }
    std::optional<QString> name;
    QXmlStreamReader r(text);
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.qualifiedName() != u"APP") continue;
        if (name) return std::nullopt; // several APPs: no export of ours
        const QXmlStreamAttributes a = r.attributes();
        name = a.isEmpty() ? QString() : a.first().value().toString();
    }
    if (r.hasError()) return std::nullopt;
    return name;
}

QString ExportApp(const TLibrary& library, const QString& appName, const QString& folder)
{
    const QString element = library.AppElementText(appName);
    if (element.isEmpty()) return {};
    // Like a browser, make the Downloads folder when the account has none yet.
    QDir().mkpath(folder);
    const QString path = FileForApp(folder, ExportFileName(appName), appName, ExportedAppName);
    WriteFileAtomically(path, EncodeLibraryBytes(element));
    return path;
}

QString ExportMessage(const QString& appName, const QString& path)
{
    return QStringLiteral("APP Design  : ") + appName + QStringLiteral("\n\r\n\rExported to : \n\r")
        + QDir::toNativeSeparators(path);
}

// ---------------------------------------------------------------------------------------------
// Import

QList<TImportFile> ListImportFiles(const QString& folder)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.exists())
        throw TLibraryError(QStringLiteral("The folder %1 does not exist.")
                                .arg(QDir::toNativeSeparators(folder)));
    QList<TImportFile> files;
    const QLocale locale;
    for (const QString& f : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!f.endsWith(QStringLiteral(".ADF"), Qt::CaseInsensitive)) continue;
        files.append({locale.toUpper(f.chopped(4)), f});
    }
    std::sort(files.begin(), files.end(), [](const TImportFile& a, const TImportFile& b) {
        return a.item != b.item ? a.item < b.item : a.fileName < b.fileName;
    });
    return files;
}

bool ReadImportedApp(const QByteArray& bytes, const QString& filePath, TAppSink& sink)
{
    const QString text = DecodeLibraryBytes(bytes);

    // The whole file is parsed before anything is applied: a malformed file changes nothing.
    int apps = 0;
    {
        QXmlStreamReader r(text);
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == u"APP")
                ++apps;
        if (r.hasError())
            throw TLibraryError(QStringLiteral("%1: %2 (line %3, column %4)")
                                    .arg(QDir::toNativeSeparators(filePath), r.errorString())
                                    .arg(r.lineNumber())
                                    .arg(r.columnNumber()));
    }
    if (apps != 1) return false;
    QXmlStreamReader r(text);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == u"APP") {
            // Every value is checked before the sink gets any: a refused value imports nothing.
            TCollectingSink read;
            ReadAppElement(r, read);
            ReplayApp(read, sink);
            break;
        }
    }
    return true;
}

bool ImportApp(const QString& filePath, TAppSink& sink)
{
    return ReadImportedApp(ReadWholeFile(filePath), filePath, sink);
}

// ---------------------------------------------------------------------------------------------
// Desktop launcher

namespace {

// Escapes of the "string" value type, undone by a reader before anything else.
QString escapeValue(const QString& s)
{
    QString out;
    out.reserve(s.size() + 8);
    for (QChar c : s) {
        switch (c.unicode()) {
        case u'\\': out += QStringLiteral("\\\\"); break;
        case u'\n': out += QStringLiteral("\\n"); break;
        case u'\t': out += QStringLiteral("\\t"); break;
        case u'\r': out += QStringLiteral("\\r"); break;
        default: out += c;
        }
    }
    if (out.startsWith(u' ')) out.replace(0, 1, QStringLiteral("\\s"));
    return out;
}

QString unescapeValue(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'\\' || i + 1 == s.size()) {
            out += s[i];
            continue;
        }
        switch (s[++i].unicode()) {
        case u's': out += u' '; break;
        case u'n': out += u'\n'; break;
        case u't': out += u'\t'; break;
        case u'r': out += u'\r'; break;
        default: out += s[i];
        }
    }
    return out;
}

// The arguments of an Exec value whose value escapes are already undone: quoted arguments
// with their backslash escapes, "%%" as "%".
QStringList execArguments(const QString& exec)
{
    QStringList args;
    qsizetype i = 0;
    while (i < exec.size()) {
        if (exec[i] == u' ') {
            ++i;
            continue;
        }
        QString arg;
        bool quoted = false;
        for (; i < exec.size() && (quoted || exec[i] != u' '); ++i) {
            const QChar c = exec[i];
            if (c == u'"') {
                quoted = !quoted;
            } else if (quoted && c == u'\\' && i + 1 < exec.size()) {
                arg += exec[++i];
            } else if (c == u'%' && i + 1 < exec.size() && exec[i + 1] == u'%') {
                arg += c;
                ++i;
            } else {
                arg += c;
            }
        }
        args << arg;
    }
    return args;
}

const QString LauncherComment = QStringLiteral(" : Configuration file for Kestrune Panelforge.");

} // namespace

std::optional<QString> LauncherAppName(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return std::nullopt;
    QString exec, comment;
    bool inEntry = false;
    for (const QString& line : QString::fromUtf8(f.readAll()).split(u'\n')) {
        if (line.startsWith(u'[')) inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec="))) exec = unescapeValue(line.mid(5));
        else if (inEntry && line.startsWith(QLatin1String("Comment="))) comment = unescapeValue(line.mid(8));
    }
    // Ours run the program with the APP name as the one argument and describe that APP.
    const QStringList args = execArguments(exec);
    if (args.size() != 2 || comment != args[1] + LauncherComment) return std::nullopt;
    return args[1];
}

QString DesktopEntryQuoteArg(const QString& arg)
{
    // Inside double quotes only ", `, $ and \ need a backslash; "%" is doubled so that no field
    // code is expanded. The value escapes are applied last, as a reader undoes them first.
    QString quoted = QStringLiteral("\"");
    for (QChar c : arg) {
        switch (c.unicode()) {
        case u'"':
        case u'`':
        case u'$':
        case u'\\': quoted += u'\\'; quoted += c; break;
        case u'%': quoted += QStringLiteral("%%"); break;
        default: quoted += c;
        }
    }
    quoted += u'"';
    return escapeValue(quoted);
}

QString LauncherFileName(const QString& appName)
{
    return SafeFileName(appName) + QStringLiteral(".desktop");
}

QString CreateAppShortcut(const QString& appName, const QString& executable, const QString& folder,
                          QString* error)
{
    // A NUL cannot be carried by a desktop entry at all.
    if (appName.contains(QChar(0)) || executable.isEmpty() || folder.isEmpty()) {
        if (error) *error = QStringLiteral("A launcher cannot carry this name.");
        return {};
    }
    const QString exeDir = QFileInfo(executable).absolutePath() + u'/';
    const QString name = appName.isEmpty() ? QStringLiteral("Panelforge") : appName;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Version=1.0\n")
        + QStringLiteral("Name=") + escapeValue(name) + u'\n' + QStringLiteral("Comment=")
        + escapeValue(appName + LauncherComment)
        + u'\n' + QStringLiteral("Exec=") + DesktopEntryQuoteArg(executable) + u' '
        + DesktopEntryQuoteArg(appName) + u'\n' + QStringLiteral("Path=") + escapeValue(exeDir)
        + u'\n' + QStringLiteral("Terminal=false\n")
        // The program's icon, and its window class, so the desktop groups the APP with it.
        + QStringLiteral("Icon=%1\nStartupWMClass=%2\n")
              .arg(QLatin1String(DesktopAppId), QLatin1String(WindowClassName));
    // A fresh account may have no Desktop folder yet; the launcher still belongs there.
    QDir().mkpath(folder);
    const QString path = FileForApp(folder, LauncherFileName(appName), appName, LauncherAppName);
    const QString failure = WriteFileWhole(path, entry.toUtf8());
    if (error) *error = failure;
    if (!failure.isEmpty()) return {};
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner
                                    | QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther
                                    | QFile::ExeOther);
    return path;
}

// ---------------------------------------------------------------------------------------------
// Version

QString GetAppVersion(const QString& buildVersion)
{
    const QStringList parts = buildVersion.split(u'.');
    if (buildVersion.isEmpty() || parts.size() > 4) return QStringLiteral("?");
    int numbers[4] = {0, 0, 0, 0};
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const uint v = parts[i].toUInt(&ok);
        if (!ok || v > 0xFFFF || parts[i].isEmpty() || !parts[i].front().isDigit()
            || !parts[i].back().isDigit())
            return QStringLiteral("?");
        numbers[i] = int(v);
    }
    return QStringLiteral("%1.%2.%3.%4").arg(numbers[0]).arg(numbers[1]).arg(numbers[2]).arg(numbers[3]);
}
