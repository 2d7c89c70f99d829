#include "library/Library.h"

#include "core/FileWrite.h"
#include "core/WindowState.h"
#include "library/LibraryEdit.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QLockFile>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

void WriteFileAtomically(const QString& path, const QByteArray& bytes)
{
    const QString error = WriteFileWhole(path, bytes);
    if (!error.isEmpty()) throw TLibraryError(error);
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

QStringList RemoveInterruptedWrites(const QString& folder, const QString& executableBaseName,
                                    const QDateTime& sessionStart)
{
    // Only the names our own writer gives its temporary files; a name that merely ends in six
    // letters ("PanelforgeDB.xml.backup") may be the user's and stays.
    const QString tail = QRegularExpression::escape(QLatin1String(TemporaryWriteSuffix))
        + QStringLiteral("[A-Za-z]{6}");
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
        // Every leftover's name holds the suffix. Most folders have none, and then the pattern
        // is never compiled (its first match would), which was most of this at each start.
        if (!f.fileName().contains(QLatin1String(TemporaryWriteSuffix))) continue;
        if (!f.isFile() || f.isSymLink() || !leftover.match(f.fileName()).hasMatch()) continue;
        // A write of another running Panelforge, or one started since we did, is not left over.
        if (f.lastModified() >= sessionStart || IsHeldByWriter(f.absoluteFilePath())) continue;
        if (QFile::remove(f.absoluteFilePath())) removed << f.fileName();
    }
    return removed;
}

namespace {

TLibrary::TStamp stampOf(const QString& path)
{
    TLibrary::TStamp s;
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) return s;
    s.exists = true;
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.mtimeNs = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return s;
}

// QLockFile does not say why it could not make its file; making one like it does.
QString whyNoFile(const QString& lockPath)
{
    const QByteArray probe = QFile::encodeName(lockPath + QStringLiteral(".probe"));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::write(fd, "0\n", 2) != 2) error = errno;
        ::close(fd);
        ::unlink(probe.constData());
    }
    return error ? qt_error_string(error) : QStringLiteral("the reason is not known");
}

// The lock every change of the library holds while it reads and writes the file.
class TLibraryLock
{
public:
    explicit TLibraryLock(const QString& libraryPath) : FLock(libraryPath + QStringLiteral(".lock"))
    {
        // A lock left by a program that died is recognised (its process is gone) and taken
        // over; one older than this is taken over too, as no change takes that long.
        FLock.setStaleLockTime(30000);
        if (FLock.tryLock(TLibrary::LockWaitMs)) return;
        qint64 pid = 0;
        QString host, app;
        QString holder;
        if (FLock.getLockInfo(&pid, &host, &app))
            holder = QStringLiteral(" (%1, process %2 on %3)").arg(app).arg(pid).arg(host);
        const QString why =
            FLock.error() == QLockFile::LockFailedError
                ? QStringLiteral("another program%1 is changing it and has not finished within "
                                 "%2 seconds")
                      .arg(holder)
                      .arg(TLibrary::LockWaitMs / 1000.0)
                : QStringLiteral("its lock file %1 cannot be made: %2")
                      .arg(QDir::toNativeSeparators(FLock.fileName()), whyNoFile(FLock.fileName()));
        throw TLibraryError(QStringLiteral("The library %1 was not changed: %2. Try again.")
                                .arg(QDir::toNativeSeparators(libraryPath), why));
    }

private:
    QLockFile FLock;
};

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

void TLibrary::readFile() const
{
    const TStamp stamp = stampOf(path());
    if (!stamp.exists) {
        FText = EmptyLibraryText();
        FPlain = true;
        FStamp = stamp;
        return;
    }
    // The stamp is taken before reading: a change made meanwhile shows at the next refresh.
    FText = InLibraryLayout(DecodeLibraryBytes(ReadWholeFile(path())));
    FPlain = IsPlainLayout(FText);
    FStamp = stamp;
}

bool TLibrary::Refresh() const
{
    if (stampOf(path()) == FStamp) return false;
    try {
        readFile();
    } catch (const TLibraryError&) {
        return false; // a change will say so; reading goes on with what was read last
    }
    return true;
}

void TLibrary::change(const TEdit& edit)
{
    const TLibraryLock lock(path());
    if (stampOf(path()) != FStamp) {
        try {
            readFile();
        } catch (const TLibraryError& e) {
            throw TLibraryError(QStringLiteral("The library %1 cannot be read now, so it was not "
                                               "changed: %2")
                                    .arg(QDir::toNativeSeparators(path()), e.message()));
        }
    }
    QString out;
    bool outPlain = true;
    if (!edit(FText, FPlain, out, outPlain)) return;
    WriteFileAtomically(path(), EncodeLibraryBytes(out));
    FText = out;
    FPlain = outPlain;
    FStamp = stampOf(path());
}

QString TLibrary::OpenLibrary(const TRead& ahead)
{
    if (ahead.Stamp.exists && stampOf(path()) == ahead.Stamp) {
        FText = ahead.Text;
        FPlain = ahead.Plain;
        FStamp = ahead.Stamp;
        return {};
    }
    return OpenLibrary();
}

QString TLibrary::OpenLibrary()
{
    QDir().mkpath(FFolder);
    if (!QFileInfo::exists(path())) {
        CreateEmptyLibrary();
        return {};
    }
    try {
        readFile();
        return {};
    } catch (const TLibraryError&) {
    }

    // The file cannot be used, but it may still matter to its owner: move it aside rather
    // than write the new library over it.
    const TLibraryLock lock(path());
    try {
        readFile(); // another program may have replaced it meanwhile
        return {};
    } catch (const TLibraryError&) {
    }
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = FFolder + QStringLiteral("/PanelforgeDB.unreadable-") + stamp + QStringLiteral(".xml");
    for (int i = 2; QFileInfo::exists(aside); ++i)
        aside = FFolder + QStringLiteral("/PanelforgeDB.unreadable-%1-%2.xml").arg(stamp).arg(i);
    FText = EmptyLibraryText();
    FPlain = true;
    FStamp = stampOf(path());
    if (!QFile::rename(path(), aside))
        return QStringLiteral("The library file %1 could not be read, nor moved aside. Nothing "
                              "can be saved until it is readable or removed.")
            .arg(QDir::toNativeSeparators(path()));
    try {
        WriteFileAtomically(path(), EncodeLibraryBytes(FText));
        FStamp = stampOf(path());
    } catch (const TLibraryError&) {
        // The next change writes the empty library; nothing else to lose now.
    }
    return QStringLiteral("The library file could not be read. It was kept as:\n\r%1\n\rand a "
                          "new, empty library was started.")
        .arg(QDir::toNativeSeparators(aside));
}

void TLibrary::CreateEmptyLibrary()
{
    change([this](const QString&, bool, QString& out, bool& plain) {
        if (FStamp.exists) return false; // another program made it meanwhile: take that one
        out = EmptyLibraryText();
        plain = true;
        return true;
    });
}

bool TLibrary::ReadLibrary()
{
    readFile();
    return FStamp.exists;
}

QStringList TLibrary::AppNames() const
{
    Refresh();
    QStringList names;
    QXmlStreamReader r(FText);
    while (!r.atEnd())
        if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == u"APP")
            names << firstAttributeValue(r);
    return names;
}

QString TLibrary::LoadAppFromLibrary(const QString& name, TAppSink& sink) const
{
    Refresh();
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
    change([&name](const QString& text, bool plain, QString& out, bool& outPlain) {
        if (plain && RemoveAppBySplice(text, name, out)) {
            outPlain = true;
            return true;
        }
        out = RemoveAppByReformat(text, name);
        outPlain = IsPlainLayout(out);
        return true;
    });
}

TLibrary::TSaved TLibrary::SaveAppToLibrary(const QString& name, const TDesignSettings& settings,
                                            const QList<TControlRec>& controls, bool replace)
{
    // Removal, numbering and appending make one new text and one write, so a failure part way
    // leaves the library as it was.
    TSaved saved = Added;
    change([&](const QString& text, bool plain, QString& out, bool& outPlain) {
        qsizetype begin = 0, end = 0;
        if (FindAppLines(text, name, begin, end)) saved = Replaced;
        if (saved == Replaced && !replace) {
            saved = Kept;
            return false;
        }
        if (plain && SaveAppBySplice(text, name, settings, controls, out)) {
            outPlain = true;
            return true;
        }
        out = SaveAppByReformat(text, name, settings, controls);
        outPlain = IsPlainLayout(out);
        return true;
    });
    return saved;
}

QString TLibrary::AppElementText(const QString& name) const
{
    Refresh();
    qsizetype begin = 0, end = 0;
    if (!FindAppLines(FText, name, begin, end)) return {};
    return ReformatXmlText(FText.mid(begin, end - begin));
}
