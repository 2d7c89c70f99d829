#include "library/Library.h"

#include "core/WindowState.h"
#include "library/LibraryEdit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

void WriteFileAtomically(const QString& path, const QByteArray& bytes, const TWriteFn& write)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw TLibraryError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
    const qint64 n = write ? write(f, bytes) : f.write(bytes);
    if (n != bytes.size()) {
        const QString why = f.errorString();
        f.cancelWriting();
        throw TLibraryError(QStringLiteral("Cannot write %1: %2").arg(path, why));
    }
    if (!f.commit())
        throw TLibraryError(QStringLiteral("Cannot write %1: %2").arg(path, f.errorString()));
}

QByteArray ReadWholeFile(const QString& path)
{
    // Only a regular file of bounded size: opening a FIFO without a writer, or reading a
    // device such as /dev/zero, would never end.
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || info.isDir()))
        throw TLibraryError(QStringLiteral("Cannot open %1: not a regular file").arg(path));
    constexpr qint64 MaxFileBytes = 2 + 2 * MaxExpandedText;
    if (info.size() > MaxFileBytes)
        throw TLibraryError(QStringLiteral("Cannot open %1: larger than %2 bytes").arg(path).arg(MaxFileBytes));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TLibraryError(QStringLiteral("Cannot open %1: %2").arg(path, f.errorString()));
    QByteArray bytes = f.read(MaxFileBytes + 1);
    if (bytes.size() > MaxFileBytes)
        throw TLibraryError(QStringLiteral("Cannot open %1: larger than %2 bytes").arg(path).arg(MaxFileBytes));
    return bytes;
}

QStringList RemoveInterruptedWrites(const QString& folder, const QString& executableBaseName)
{
    // QSaveFile's temporary file is the target's name + "." + six random ASCII letters; a
    // name with any other tail may be the user's and stays.
    const QString tail = QStringLiteral("\\.[A-Za-z]{6}");
    const QString stateFile = QRegularExpression::escape(
        SafeFileName(u'~' + executableBaseName + QStringLiteral("_Panelforge")));
    const QRegularExpression leftover(
        QStringLiteral("\\A(?:%1%3|%2(?:-.*)?\\.data%3)\\z")
            .arg(QRegularExpression::escape(QLatin1String(LibraryFileName)), stateFile, tail),
        QRegularExpression::DotMatchesEverythingOption);
    QStringList removed;
    const QDir dir(folder);
    for (const QFileInfo& f :
         dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoSymLinks)) {
        if (!f.isFile() || f.isSymLink() || !leftover.match(f.fileName()).hasMatch()) continue;
        if (QFile::remove(f.absoluteFilePath())) removed << f.fileName();
    }
    return removed;
}

namespace {

QString firstAttributeValue(const QXmlStreamReader& r)
{
    const QXmlStreamAttributes a = r.attributes();
    return a.isEmpty() ? QString() : a.first().value().toString();
}

} // namespace

TLibrary::TLibrary(const QString& folder) : FFolder(folder.isEmpty() ? DataFolder() : folder)
{
    FText = EmptyLibraryText();
}

QString TLibrary::path() const { return FFolder + u'/' + QLatin1String(LibraryFileName); }

QString TLibrary::EmptyLibraryText()
{
    QString s;
    QXmlStreamWriter w(&s);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
    w.writeStartElement(QStringLiteral("PanelforgeDB"));
    w.writeAttribute(QStringLiteral("IDCount"), QStringLiteral("0"));
    w.writeEmptyElement(QStringLiteral("APPS"));
    w.writeEndElement();
    return FinishLayout(s);
}

void TLibrary::store(const QString& text, bool plain)
{
    const QByteArray bytes = EncodeLibraryBytes(text);
    if (FWriter)
        FWriter(path(), bytes);
    else
        WriteFileAtomically(path(), bytes);
    FText = text;
    FPlain = plain;
}

QString TLibrary::OpenLibrary()
{
    QDir().mkpath(FFolder);
    if (!QFileInfo::exists(path())) {
        CreateEmptyLibrary();
        return {};
    }
    try {
        FText = ReformatXmlText(DecodeLibraryBytes(ReadWholeFile(path())));
        FPlain = IsPlainLayout(FText);
        return {};
    } catch (const TLibraryError&) {
    }

    // The file cannot be used, but it may still matter to its owner: move it aside rather
    // than write the new library over it.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = FFolder + QStringLiteral("/PanelforgeDB.unreadable-") + stamp + QStringLiteral(".xml");
    for (int i = 2; QFileInfo::exists(aside); ++i)
        aside = FFolder + QStringLiteral("/PanelforgeDB.unreadable-%1-%2.xml").arg(stamp).arg(i);
    FText = EmptyLibraryText();
    FPlain = true;
    if (!QFile::rename(path(), aside))
        return QStringLiteral("The library file %1 could not be read, nor moved aside. A new "
                              "library will replace it at the next change.")
            .arg(QDir::toNativeSeparators(path()));
    try {
        CreateEmptyLibrary();
    } catch (const TLibraryError&) {
        // The next change writes the empty library; nothing else to lose now.
    }
    return QStringLiteral("The library file could not be read. It was kept as:\n\r%1\n\rand a "
                          "new, empty library was started.")
        .arg(QDir::toNativeSeparators(aside));
}

void TLibrary::CreateEmptyLibrary() { store(EmptyLibraryText(), true); }

bool TLibrary::ReadLibrary()
{
    if (!QFileInfo::exists(path())) {
        FText = EmptyLibraryText();
        FPlain = true;
        return false;
    }
    const QString text = ReformatXmlText(DecodeLibraryBytes(ReadWholeFile(path())));
    FText = text;
    FPlain = IsPlainLayout(text);
    return true;
}

QStringList TLibrary::AppNames() const
{
    QStringList names;
    QXmlStreamReader r(FText);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == u"APP")
            names << firstAttributeValue(r);
    return names;
}

QString TLibrary::LoadAppFromLibrary(const QString& name, TAppSink& sink) const
{
    QXmlStreamReader r(FText);
    while (!r.atEnd()) {
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == u"APP"
            && firstAttributeValue(r) == name) {
            ReadAppElement(r, sink);
            return {};
        }
    }
    return name + QStringLiteral(" not found !");
}

void TLibrary::RemoveAppFromLibrary(const QString& name)
{
    QString text;
    if (FPlain && RemoveAppBySplice(FText, name, text)) {
        store(text, true);
        return;
    }
    text = RemoveAppByReformat(FText, name);
    store(text, IsPlainLayout(text));
}

void TLibrary::SaveAppToLibrary(const QString& name, const TDesignSettings& settings,
                                const QList<TControlRec>& controls)
{
    // Removal, numbering and appending make one new text and one write, so a failure part way
    // leaves the library as it was.
    QString spliced;
    if (FPlain && SaveAppBySplice(FText, name, settings, controls, spliced)) {
        store(spliced, true);
        return;
    }
    const QString text = SaveAppByReformat(FText, name, settings, controls);
    store(text, IsPlainLayout(text));
}

QString TLibrary::AppElementText(const QString& name) const
{
    qsizetype begin = 0, end = 0;
    if (!FindAppLines(FText, name, begin, end)) return {};
    return ReformatXmlText(FText.mid(begin, end - begin));
}

void TLibrary::Rewrite() { store(FText, FPlain); }
