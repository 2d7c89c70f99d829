/*
 * Replaces files all at once. resolveTarget follows a link to the regular file it names and
 * refuses anything else. WriteFileWhole writes a locked temporary file beside that target, checks
 * each write, fsyncs, closes, renames it over the target and fsyncs the folder. Each failure after
 * the temporary file exists unlinks it first. A process-wide fault pointer, installed by
 * TWriteFaultScope, makes the same steps fail with a chosen errno at open, after some bytes, at
 * flush or at rename. Scopes nest by restoring the previous pointer. IsHeldByWriter probes the
 * flock that a running write holds on its temporary file.
 */
#include "core/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const TWriteFault* g_fault = nullptr;
// Counts the faults that fired since the current scope began; faultFor increments it on each
// match.
int g_faultHits = 0;

// The fault that applies to a write of path at this stage, if any.
const TWriteFault* faultFor(const QString& path, TWriteFault::TWhere where)
{
    if (!g_fault || g_fault->where != where) return nullptr;
    // An empty pathPart matches every path.
    if (!g_fault->pathPart.isEmpty() && !path.contains(g_fault->pathPart)) return nullptr;
    ++g_faultHits;
    return g_fault;
}

QString native(const QString& path) { return QDir::toNativeSeparators(path); }

QString cannotWrite(const QString& path, int error)
{
    return QStringLiteral("Cannot write %1: %2").arg(native(path), qt_error_string(error));
}

QString notRegular(const QString& path, mode_t mode)
{
    const char* what = S_ISDIR(mode)    ? "a folder"
                       : S_ISFIFO(mode) ? "a pipe"
                       : S_ISCHR(mode) || S_ISBLK(mode) ? "a device"
                       : S_ISSOCK(mode) ? "a socket"
                                        : "not a regular file";
    return QStringLiteral("Cannot write %1: it is %2, not a regular file; nothing was written.")
        .arg(native(path), QLatin1String(what));
}

// The regular file (or free name) that a write of path goes to: links are followed so that
// they stay links. Empty with error set when path must not be replaced.
QString resolveTarget(const QString& path, QString& error, struct stat* existing)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // lstat looks at the name itself, so a link is seen as a link before stat follows it below.
    // ENOENT here means the name is free.
    if (::lstat(name.constData(), &st) != 0) {
        if (errno == ENOENT) return path; // a new file
        error = cannotWrite(path, errno);
        return {};
    }
    const bool link = S_ISLNK(st.st_mode);
    if (link && ::stat(name.constData(), &st) != 0) {
        error = errno == ENOENT ? QStringLiteral("Cannot write %1: it is a link to a file that "
                                                 "does not exist; nothing was written.")
                                      .arg(native(path))
                                : cannotWrite(path, errno);
        return {};
    }
    // From here st describes the file at the end of a link, not the link itself.
    if (!S_ISREG(st.st_mode)) {
        error = notRegular(path, st.st_mode);
        return {};
    }
    if (existing) *existing = st;
    if (!link) return path;
    // realpath gives the absolute path with every link resolved, so the rename replaces that file
    // and leaves the link in place. Its malloc'd buffer is released with free.
    char* real = ::realpath(name.constData(), nullptr);
    if (!real) {
        error = cannotWrite(path, errno);
        return {};
    }
    const QString target = QFile::decodeName(real);
    ::free(real);
    return target;
}

QString randomLetters()
{
    QString s;
    for (int i = 0; i < 6; ++i) {
        // Values 0..25 become A..Z and 26..51 become a..z.
        const int v = int(QRandomGenerator::global()->bounded(52));
        s += QChar(v < 26 ? u'A' + v : u'a' + (v - 26));
    }
    return s;
}

} // namespace

TWriteFaultScope::TWriteFaultScope(const TWriteFault& fault) : FPrevious(g_fault)
{
    g_fault = new TWriteFault(fault);
    g_faultHits = 0;
}

TWriteFaultScope::~TWriteFaultScope()
{
    delete g_fault;
    g_fault = FPrevious;
}

int TWriteFaultScope::hits() const { return g_faultHits; }

QString CheckRegularTarget(const QString& path)
{
    QString error;
    return resolveTarget(path, error, nullptr).isEmpty() ? error : QString();
}

bool IsHeldByWriter(const QString& path)
{
    // O_NOFOLLOW makes a link fail to open, which reads as not held. A lock blocked by another
    // holder gives EWOULDBLOCK; a lock this call does take is released by close.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

QString WriteFileWhole(const QString& path, const QByteArray& bytes)
{
    QString error;
    struct stat old {};
    // A zero mode makes S_ISREG false for a new file, so the permission copy below is skipped.
    old.st_mode = 0;
    const QString target = resolveTarget(path, error, &old);
    if (target.isEmpty()) return error;
    if (const TWriteFault* f = faultFor(path, TWriteFault::Open)) return cannotWrite(path, f->error);

    // The temporary file sits beside the target, so the rename stays within one file system.
    QString temp;
    int fd = -1;
    // O_EXCL never opens an existing file. A name collision (EEXIST) just draws new letters, up to
    // 100 times, while any other error ends the write.
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        temp = target + QLatin1String(TemporaryWriteSuffix) + randomLetters();
        fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    0666);
        if (fd < 0 && errno != EEXIST) return cannotWrite(path, errno);
    }
    if (fd < 0) return cannotWrite(path, EEXIST);
    // Held while it is written: a starting Panelforge leaves it alone.
    ::flock(fd, LOCK_EX);
    const QByteArray tempName = QFile::encodeName(temp);
    auto fail = [&](int e) {
        ::close(fd);
        ::unlink(tempName.constData());
        return cannotWrite(path, e);
    };
    if (S_ISREG(old.st_mode)) {
        // The replacement keeps the old file's permissions (and owner, where we may).
        ::fchmod(fd, old.st_mode & 07777);
        if (::geteuid() == 0) {
            [[maybe_unused]] const int r = ::fchown(fd, old.st_uid, old.st_gid);
        }
    }

    qint64 limit = bytes.size();
    const TWriteFault* cut = faultFor(path, TWriteFault::AtByte);
    // The injected byte count is clamped to 0..size, so a cut past the end writes everything and
    // still fails.
    if (cut) limit = qBound<qint64>(0, cut->byte, bytes.size());
    qint64 done = 0;
    while (done < limit) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(limit - done));
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 is treated as EIO, which keeps the loop from spinning without
        // progress.
        if (n <= 0) return fail(n < 0 ? errno : EIO);
        done += n;
    }
    if (cut) return fail(cut->error);

    if (const TWriteFault* f = faultFor(path, TWriteFault::Flush)) return fail(f->error);
    // fsync reports what the cache could not put on the disk (a full disk among others).
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return fail(errno);
    // A close interrupted by a signal is taken as done.
    if (::close(fd) != 0 && errno != EINTR) {
        const int e = errno;
        ::unlink(tempName.constData());
        return cannotWrite(path, e);
    }
    if (const TWriteFault* f = faultFor(path, TWriteFault::Rename)) {
        ::unlink(tempName.constData());
        return cannotWrite(path, f->error);
    }
    // rename replaces the target in one step, so a failure here leaves the old file as it was.
    if (::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0) {
        const int e = errno;
        ::unlink(tempName.constData());
        return cannotWrite(path, e);
    }
    // The new name must survive a power cut too.
    const int dir = ::open(QFile::encodeName(QFileInfo(target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // The folder is synced only if it opens, and failures there are ignored because the file is
    // already in place.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return {};
}
