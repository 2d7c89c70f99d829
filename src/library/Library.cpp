#include "library/Library.h"

#include "core/WindowState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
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
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw TLibraryError(QStringLiteral("Cannot open %1: %2").arg(path, f.errorString()));
    return f.readAll();
}

namespace {

// The lines of the first APP whose start tag is `<APP AppName="name">`: from the start of
// that line to the end of the first line, from there on, that holds "</APP>" (or the end of
// the text). The name is matched as the writer escapes it, so names with &, <, > or " are
// found too.
bool appLineRange(const QString& text, const QString& name, qsizetype& begin, qsizetype& end)
{
    const qsizetype at = text.indexOf(EscapedAppStartTag(name));
    if (at < 0) return false;
    begin = text.lastIndexOf(u'\n', at) + 1;
    const qsizetype close = text.indexOf(QStringLiteral("</APP>"), begin);
    if (close < 0) {
        end = text.size();
    } else {
        const qsizetype eol = text.indexOf(u'\n', close);
        end = eol < 0 ? text.size() : eol + 1;
    }
    return true;
}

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

void TLibrary::store(const QString& text)
{
    const QByteArray bytes = EncodeLibraryBytes(text);
    if (FWriter)
        FWriter(path(), bytes);
    else
        WriteFileAtomically(path(), bytes);
    FText = text;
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

void TLibrary::CreateEmptyLibrary() { store(EmptyLibraryText()); }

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

QString TLibrary::textWithoutApp(const QString& name) const
{
    qsizetype begin = 0, end = 0;
    if (!appLineRange(FText, name, begin, end)) return FText;
    return FText.left(begin) + FText.mid(end);
}

void TLibrary::RemoveAppFromLibrary(const QString& name)
{
    store(ReformatXmlText(textWithoutApp(name)));
}

void TLibrary::SaveAppToLibrary(const QString& name, const TDesignSettings& settings,
                                const QList<TControlRec>& controls)
{
    // Removal, numbering and appending happen in one reformatting pass and one write, so a
    // failure part way leaves the library as it was.
    qint64 count = 0;
    TReformatHooks hooks;
    hooks.rootStart = [&](QXmlStreamAttributes& attrs) {
        for (QXmlStreamAttribute& a : attrs) {
            if (a.qualifiedName() != u"IDCount") continue;
            count = qint64(ParseInteger(a.value().toString())) + 1;
            a = QXmlStreamAttribute(QStringLiteral("IDCount"), QString::number(count));
            return;
        }
        throw TLibraryError(QStringLiteral("The library has no IDCount."));
    };
    hooks.appsEnd = [&](QXmlStreamWriter& w) { WriteAppElement(w, name, settings, controls, count); };
    const QString text = ReformatXmlText(textWithoutApp(name), hooks);
    if (!hooks.appsSeen) throw TLibraryError(QStringLiteral("The library has no APPS element."));
    store(text);
}

QString TLibrary::AppElementText(const QString& name) const
{
    qsizetype begin = 0, end = 0;
    if (!appLineRange(FText, name, begin, end)) return {};
    return ReformatXmlText(FText.mid(begin, end - begin));
}

void TLibrary::Rewrite() { store(FText); }
