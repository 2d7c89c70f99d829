/*
 * Encodes the window state as a byte stream, decodes it back, and maps state blocks to files in
 * one folder. TStreamWriter appends little-endian fields to a growing array, and TStreamReader
 * reads the same fields from an array it borrows, stopping for good at the first read that would
 * pass the end. WriteWindowState writes the magic, the header, the count and then each record
 * through writeRecord. ReadWindowState reads them back in exactly that order, so a field added or
 * moved on one side must change on the other too. TWindowStateStore turns block names into file
 * paths through SafeFileName; load and store read the file or replace it whole.
 */
#include "core/WindowState.h"

#include "core/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QStandardPaths>
#include <QtEndian>
#include <cstring>

namespace {

// Appends each value to bytes in the order called: 32-bit values and floats as four little-endian
// bytes, booleans and bytes as one byte. A reader must call the matching TStreamReader methods in
// the same order.
class TStreamWriter
{
public:
    QByteArray bytes;

    void int32(qint32 v) { raw32(quint32(v)); }
    void uint32(quint32 v) { raw32(v); }
    void single(float v)
    {
        quint32 u;
        // Copies the float's bit pattern unchanged, and the reader copies it back the same way, so
        // every float value round-trips bit for bit.
        std::memcpy(&u, &v, 4);
        raw32(u);
    }
    void boolean(bool v) { bytes.append(char(v ? 1 : 0)); }
    void byte(quint8 v) { bytes.append(char(v)); }
    void string(const QString& s)
    {
        const QByteArray utf8 = s.toUtf8();
        quint32 n = quint32(utf8.size());
        // The length goes in groups of seven bits, lowest first, with the top bit set while more
        // groups follow. For example, 300 gives 0xAC 0x02, and an empty string writes the single
        // byte 0x00 with no text after it.
        do {
            quint8 b = n & 0x7F;
            n >>= 7;
            if (n) b |= 0x80;
            bytes.append(char(b));
        } while (n);
        bytes.append(utf8);
    }

private:
    void raw32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
};

// Every read checks the remaining length first; after the first failure all reads fail.
class TStreamReader
{
public:
    // Keeps a reference to the array, which must outlive the reader; FPos is the next unread byte.
    explicit TStreamReader(const QByteArray& b) : FBytes(b) {}

    bool ok() const { return FOk; }

    bool int32(qint32& v)
    {
        quint32 u;
        if (!raw32(u)) return false;
        v = qint32(u);
        return true;
    }
    bool uint32(quint32& v) { return raw32(v); }
    bool single(float& v)
    {
        quint32 u;
        if (!raw32(u)) return false;
        std::memcpy(&v, &u, 4);
        return true;
    }
    bool boolean(bool& v)
    {
        quint8 b;
        if (!byte(b)) return false;
        v = b != 0;
        return true;
    }
    bool byte(quint8& v)
    {
        if (!need(1)) return false;
        v = quint8(FBytes[FPos++]);
        return true;
    }
    bool string(QString& s)
    {
        // At most five groups of seven bits; a fifth byte with its top bit set is an error,
        // and so is a length that does not fit a signed 32-bit integer.
        quint32 n = 0;
        for (int i = 0;; ++i) {
            if (i == 5) return fail();
            quint8 b;
            if (!byte(b)) return false;
            n |= quint32(b & 0x7F) << (7 * i);
            if (!(b & 0x80)) break;
        }
        if (n > 0x7FFFFFFFu) return fail();
        if (!need(qint64(n))) return false;
        s = QString::fromUtf8(FBytes.constData() + FPos, qsizetype(n));
        FPos += qsizetype(n);
        return true;
    }

private:
    bool need(qint64 n)
    {
        if (!FOk || FBytes.size() - FPos < n) return fail();
        return true;
    }
    bool fail()
    {
        FOk = false;
        return false;
    }
    bool raw32(quint32& v)
    {
        if (!need(4)) return false;
        v = qFromLittleEndian<quint32>(FBytes.constData() + FPos);
        FPos += 4;
        return true;
    }

    const QByteArray& FBytes;
    qsizetype FPos = 0;
    bool FOk = true;
};

// The order of these calls defines the record layout; readRecord must read the same fields, with
// the same types, in the same order.
void writeRecord(TStreamWriter& w, const TControlRec& r)
{
    w.byte(r.CompType);
    w.single(r.X);
    w.single(r.Y);
    w.single(r.height);
    w.single(r.width);
    w.uint32(r.BackgroundColor);
    w.uint32(r.OutlineColor);
    w.uint32(r.MarkerColor);
    w.uint32(r.TextColor);
    w.uint32(r.LEDColor);
    w.string(r.Text);
    w.single(r.FontSize);
    w.single(r.MinimumValue);
    w.single(r.MaximumValue);
    w.single(r.Step);
    w.single(r.Rotation);
    w.boolean(r.Toggle);
    w.byte(r.VarID);
    w.byte(r.VarNum);
    w.byte(r.VarIndex);
    w.byte(r.VarUpdateType);
    w.string(r.MsgValue1);
    w.string(r.MsgValue2);
    w.single(r.FreqX);
    w.single(r.FreqY);
    w.single(r.Points);
}

bool readRecord(TStreamReader& rd, TControlRec& r)
{
    // Stops at the first failed read. r may then hold some newly read fields, and ReadWindowState
    // discards it.
    return rd.byte(r.CompType) && rd.single(r.X) && rd.single(r.Y) && rd.single(r.height)
        && rd.single(r.width) && rd.uint32(r.BackgroundColor) && rd.uint32(r.OutlineColor)
        && rd.uint32(r.MarkerColor) && rd.uint32(r.TextColor) && rd.uint32(r.LEDColor)
        && rd.string(r.Text) && rd.single(r.FontSize) && rd.single(r.MinimumValue)
        && rd.single(r.MaximumValue) && rd.single(r.Step) && rd.single(r.Rotation)
        && rd.boolean(r.Toggle) && rd.byte(r.VarID) && rd.byte(r.VarNum) && rd.byte(r.VarIndex)
        && rd.byte(r.VarUpdateType) && rd.string(r.MsgValue1) && rd.string(r.MsgValue2)
        && rd.single(r.FreqX) && rd.single(r.FreqY) && rd.single(r.Points);
}

} // namespace

QByteArray WriteWindowState(const TWindowStateHeader& h, const QList<TControlRec>& records)
{
    TStreamWriter w;
    // This order must match the field chain in ReadWindowState and the TWindowStateField
    // numbering.
    w.int32(WindowStateMagic);
    w.boolean(h.AppModified);
    w.uint32(h.DesktopColor);
    w.string(h.AppName);
    w.string(h.TargetSerial);
    w.string(h.TargetNetBios);
    w.single(h.UpdateInterval);
    w.int32(h.DesktopOrientation);
    w.int32(h.Top);
    w.int32(h.Left);
    w.int32(h.Height);
    w.int32(h.Width);
    // The count is followed directly by the records, with no separator or per-record length, so
    // one wrong field shifts every later record.
    w.int32(qint32(records.size()));
    for (const TControlRec& r : records) writeRecord(w, r);
    return w.bytes;
}

TWindowStateRead ReadWindowState(const QByteArray& bytes)
{
    TWindowStateRead out;
    // Empty input keeps status Empty and headerFields 0, which is also what a missing file gives
    // through load().
    if (bytes.isEmpty()) return out;
    TStreamReader rd(bytes);
    TWindowStateHeader& h = out.header;

    qint32 magic = 0;
    // Set before the first read so that every early return below reports Truncated, except the
    // magic mismatch.
    out.status = TWindowStateRead::Truncated;
    if (!rd.int32(magic)) return out;
    if (magic != WindowStateMagic) {
        out.status = TWindowStateRead::BadMagic;
        return out;
    }
    // The magic is field 0. Example: a stream cut inside TargetSerial stops with headerFields 4,
    // so hasField(wsAppName) is true and hasField(wsTargetSerial) is false.
    out.headerFields = 1;
    // Each field counts only once it was read whole, so the caller applies exactly those.
    const auto field = [&](bool ok) {
        if (ok) ++out.headerFields;
        return ok;
    };
    if (!(field(rd.boolean(h.AppModified)) && field(rd.uint32(h.DesktopColor))
          && field(rd.string(h.AppName)) && field(rd.string(h.TargetSerial))
          && field(rd.string(h.TargetNetBios)) && field(rd.single(h.UpdateInterval))
          && field(rd.int32(h.DesktopOrientation)) && field(rd.int32(h.Top))
          && field(rd.int32(h.Left)) && field(rd.int32(h.Height)) && field(rd.int32(h.Width))
          && field(rd.int32(out.count))))
        return out;

    // A zero or negative count reads no records and ends Complete. A count larger than the records
    // present ends Truncated with the records read so far, and the list grows only as records are
    // actually decoded.
    for (qint32 i = 0; i < out.count; ++i) {
        TControlRec r;
        if (!readRecord(rd, r)) return out;
        out.records.append(r);
    }
    // Bytes left over after the last record are not checked.
    out.status = TWindowStateRead::Complete;
    return out;
}

QString WindowStateBlockName(const QString& appName)
{
    if (appName.isEmpty()) return QStringLiteral("Panelforge.data");
    return QStringLiteral("Panelforge-") + appName + QStringLiteral(".data");
}

QString SafeFileName(const QString& name)
{
    // Path separators, NUL and control characters become "_"; a leading dot too, so that
    // neither "." nor ".." nor a hidden file can come out. Long names are cut to leave room
    // for a suffix within the usual 255-byte limit of one file-name component.
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        const char16_t u = c.unicode();
        const bool bad = u < 0x20 || u == 0x7F || u == u'/' || u == u'\\';
        out.append(bad ? QChar(u'_') : c);
    }
    // Only the first character changes, so "..x" becomes "_.x".
    if (out.startsWith(u'.')) out[0] = u'_';
    // Ensures the result is never empty.
    if (out.isEmpty()) out = QStringLiteral("_");
    // The limit counts UTF-8 bytes, not characters: 150 copies of "é" (300 bytes) shrink to 100.
    // Chopping a low surrogate leaves its high surrogate last, and that is dropped too, so no half
    // pair remains.
    while (out.toUtf8().size() > 200) {
        out.chop(1);
        if (!out.isEmpty() && out.back().isHighSurrogate()) out.chop(1);
    }
    return out;
}

QString DataFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Kestrune");
}

TWindowStateStore::TWindowStateStore(const QString& folder, const QString& executableBaseName)
    : FFolder(folder), FExecutable(executableBaseName)
{
}

QString TWindowStateStore::filePath(const QString& blockName) const
{
    const QString full = u'~' + FExecutable + u'_' + blockName;
    const QString name = SafeFileName(full);
    // SafeFileName keeps the length unless it cuts (full is never empty, since it starts with
    // "~"), so a shorter result means the name was cut. A block name not ending in ".data" skips
    // this branch and keeps the plain cut name.
    if (name.size() < full.size() && blockName.endsWith(QLatin1String(".data"))) {
        // Cut for length: shorten the name part, keep the ending, and tell apart two long names
        // that share their start by a digest of the whole block name.
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(blockName.toUtf8(), QCryptographicHash::Sha1).toHex().left(12));
        QString part = SafeFileName(u'~' + FExecutable + u'_' + blockName.chopped(5));
        // The name part gets 200 bytes minus one for "~", 12 for the digest and 5 for ".data",
        // which leaves 182 bytes.
        const qsizetype room = 200 - 1 - digest.size() - 5;
        while (part.toUtf8().size() > room) {
            part.chop(1);
            if (!part.isEmpty() && part.back().isHighSurrogate()) part.chop(1);
        }
        return FFolder + u'/' + part + u'~' + digest + QStringLiteral(".data");
    }
    return FFolder + u'/' + name;
}

QByteArray TWindowStateStore::load(const QString& blockName) const
{
    QFile f(filePath(blockName));
    // A missing or unreadable file gives an empty array, the same as an empty file.
    if (!f.open(QIODevice::ReadOnly)) return {};
    return f.readAll();
}

bool TWindowStateStore::store(const QString& blockName, const QByteArray& bytes,
                              QString* error) const
{
    const QString path = filePath(blockName);
    QString why;
    // An empty array removes the block; a file that does not exist counts as success.
    if (bytes.isEmpty()) {
        QFile f(path);
        if (f.exists() && !f.remove()) why = f.errorString();
    } else {
        // The result is not checked here; a folder that could not be made shows up as
        // WriteFileWhole's error.
        QDir().mkpath(FFolder);
        why = WriteFileWhole(path, bytes);
    }
    if (error) *error = why;
    // An empty reason means success; error is overwritten with that empty string on success too.
    return why.isEmpty();
}
