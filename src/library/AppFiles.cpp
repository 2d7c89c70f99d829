#include "library/AppFiles.h"

#include "core/WindowState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <algorithm>

QString DownloadFolder() { return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation); }
QString DesktopFolder() { return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation); }

// ---------------------------------------------------------------------------------------------
// Export

QString ExportFileName(const QString& appName)
{
    return SafeFileName(QLocale().toUpper(appName)) + QStringLiteral(".ADF");
}

QString ExportApp(TLibrary& library, const QString& appName, const QString& folder)
{
    library.Rewrite();
    const QString element = library.AppElementText(appName);
    if (element.isEmpty()) return {};
    const QString path = folder + u'/' + ExportFileName(appName);
    // Like a browser, make the Downloads folder when the account has none yet.
    QDir().mkpath(folder);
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

bool ImportApp(TLibrary& library, const QString& filePath, TAppSink& sink)
{
    library.Rewrite();
    const QString text = DecodeLibraryBytes(ReadWholeFile(filePath));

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
            ReadAppElement(r, sink);
            break;
        }
    }
    return true;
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

} // namespace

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

QString CreateAppShortcut(const QString& appName, const QString& executable, const QString& folder)
{
    // A NUL cannot be carried by a desktop entry at all.
    if (appName.contains(QChar(0)) || executable.isEmpty() || folder.isEmpty()) return {};
    const QString exeDir = QFileInfo(executable).absolutePath() + u'/';
    const QString name = appName.isEmpty() ? QStringLiteral("Panelforge") : appName;
    const QString entry = QStringLiteral("[Desktop Entry]\n"
                                         "Type=Application\n"
                                         "Version=1.0\n")
        + QStringLiteral("Name=") + escapeValue(name) + u'\n' + QStringLiteral("Comment=")
        + escapeValue(appName + QStringLiteral(" : Configuration file for Kestrune Panelforge."))
        + u'\n' + QStringLiteral("Exec=") + DesktopEntryQuoteArg(executable) + u' '
        + DesktopEntryQuoteArg(appName) + u'\n' + QStringLiteral("Path=") + escapeValue(exeDir)
        + u'\n' + QStringLiteral("Terminal=false\n");
    const QString path = folder + u'/' + LauncherFileName(appName);
    // A fresh account may have no Desktop folder yet; the launcher still belongs there.
    QDir().mkpath(folder);
    try {
        WriteFileAtomically(path, entry.toUtf8());
    } catch (const TLibraryError&) {
        return {};
    }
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
