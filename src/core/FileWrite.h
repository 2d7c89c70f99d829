#pragma once
// The one way this program replaces a file: all or nothing, checked to the end.
//
// Public API
//   WriteFileWhole(path, bytes)  writes bytes to a temporary file in the target's folder
//                             (path + ".saving-" + six letters), checks every write, fsyncs
//                             and closes it, renames it over path and fsyncs the folder.
//                             Returns "" when done, else one line saying what failed and the
//                             system's reason ("Cannot write /x/y: No space left on device");
//                             the old file is then byte-identical and the temporary file gone.
//                             Only a regular file is replaced: a link is followed to the file
//                             it names (the link stays); a device, pipe, socket or folder at
//                             path (or at the end of the link) is refused, never replaced.
//   CheckRegularTarget(path)  that refusal alone, for writers that stream into a file (a log):
//                             "" when path is a regular file, a link to one or free.
//   TemporaryWriteSuffix      ".saving-": what a temporary file adds before its six letters.
//   IsHeldByWriter(path)      true while a running writer has that temporary file open.
//
// Fault injection (tests): while a TWriteFaultScope lives, writes whose target path contains
// its pathPart fail as it says - before open, after `byte` bytes (a short write, then the
// error), at flush (fsync) or at rename - with the given errno (ENOSPC, EIO, EACCES, ...).
// The failure takes the same road as a real one, so every caller's error path is covered.

#include <QByteArray>
#include <QString>

struct TWriteFault
{
    enum TWhere { Open, AtByte, Flush, Rename };
    TWhere where = AtByte;
    qint64 byte = 0;     // AtByte: bytes that reach the temporary file before the error
    int error = 0;       // errno
    QString pathPart;    // only targets whose path contains it; empty: every write
};

class TWriteFaultScope
{
public:
    explicit TWriteFaultScope(const TWriteFault& fault);
    ~TWriteFaultScope();
    TWriteFaultScope(const TWriteFaultScope&) = delete;
    TWriteFaultScope& operator=(const TWriteFaultScope&) = delete;
    int hits() const; // writes failed by this scope so far

private:
    const TWriteFault* FPrevious;
};

inline constexpr char TemporaryWriteSuffix[] = ".saving-";

QString WriteFileWhole(const QString& path, const QByteArray& bytes);
QString CheckRegularTarget(const QString& path);
bool IsHeldByWriter(const QString& path);
