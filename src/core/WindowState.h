#pragma once
// Window state: the binary stream that keeps the open design and the window's place between
// runs, and the folder store that keeps each stream as one file.
//
// Public API
//   TWindowStateHeader            the values of the stream's header (fields 2..12).
//   WriteWindowState(h, records)  the whole stream: magic 141, header, count, one 26-field
//                                 record per control, all little-endian; texts as 7-bit
//                                 length-prefixed UTF-8.
//   ReadWindowState(bytes)        decodes a stream without ever reading past its end. The
//                                 result says how far it got: headerFields (how many of the
//                                 13 header fields were read, so the caller applies exactly
//                                 those), the records read in full before an error, and the
//                                 status (Empty, BadMagic, Truncated, Complete). The saved
//                                 AppModified flag is only to be applied when Complete.
//   WindowStateBlockName(appName) "Panelforge.data" in design mode (empty name), else
//                                 "Panelforge-" + name + ".data".
//   SafeFileName(name)            maps any text to a single safe file-name component; every
//                                 file named after an APP (state blocks, exports, launchers)
//                                 goes through it, so a name can never leave its folder.
//   DataFolder()                  the per-user data folder + "/Kestrune" (not created).
//   TWindowStateStore             keeps block B as the file "~" + executable base name + "_" +
//                                 B in its folder: load() gives an empty array for a missing
//                                 file, store() of an empty array deletes the file, any other
//                                 store replaces the file whole (WriteFileWhole). A name too
//                                 long for one file-name component keeps "~exe_" and ".data":
//                                 the APP name is cut and a digest of it added ("~" + 12 hex).

#include "core/DesignModel.h"

#include <QByteArray>
#include <QList>
#include <QString>

inline constexpr qint32 WindowStateMagic = 141;
inline constexpr int WindowStateHeaderFields = 13;

struct TWindowStateHeader
{
    bool AppModified = false;
    TAlphaColor DesktopColor = NewAppDesktopColor;
    QString AppName;
    QString TargetSerial;
    QString TargetNetBios;
    float UpdateInterval = float(NewAppUpdateInterval);
    qint32 DesktopOrientation = 0;
    qint32 Top = 0;
    qint32 Left = 0;
    qint32 Height = 0; // the whole window, header bar included
    qint32 Width = 0;

    bool operator==(const TWindowStateHeader&) const = default;
};

// Header field numbers, in stream order; headerFields > field means the field was read.
enum TWindowStateField {
    wsMagic = 0,
    wsAppModified,
    wsDesktopColor,
    wsAppName,
    wsTargetSerial,
    wsTargetNetBios,
    wsUpdateInterval,
    wsOrientation,
    wsTop,
    wsLeft,
    wsHeight,
    wsWidth,
    wsCount,
};

struct TWindowStateRead
{
    enum Status { Empty, BadMagic, Truncated, Complete };
    Status status = Empty;
    int headerFields = 0; // 0..13
    TWindowStateHeader header;
    qint32 count = 0;
    QList<TControlRec> records; // those read in full, in stream order

    bool hasField(TWindowStateField f) const { return headerFields > int(f); }
};

QByteArray WriteWindowState(const TWindowStateHeader& header, const QList<TControlRec>& records);
TWindowStateRead ReadWindowState(const QByteArray& bytes);

QString WindowStateBlockName(const QString& appName);
QString SafeFileName(const QString& name);
QString DataFolder();

class TWindowStateStore
{
public:
    TWindowStateStore(const QString& folder, const QString& executableBaseName);

    QString filePath(const QString& blockName) const;
    QByteArray load(const QString& blockName) const;
    // False when the file could not be written or removed; the previous file then stays and
    // error (when given) says why.
    bool store(const QString& blockName, const QByteArray& bytes, QString* error = nullptr) const;

private:
    QString FFolder;
    QString FExecutable;
};
