#pragma once
// Files outside the library: .ADF export and import, the desktop launcher, the version text.
//
// Public API
//   DownloadFolder(), DesktopFolder()  the user's folders from QStandardPaths.
//   FileForApp(folder, fileName, appName, ownerOf)  where the file of an APP goes: folder/fileName
//                             when that is free or holds this APP (ownerOf tells which APP a file
//                             holds, nullopt when none of ours), else the first free or own
//                             "base (n).ext", n = 2, 3, ... A file of another APP, a foreign file,
//                             a folder or a link is never replaced.
//   ExportFileName(name)      the locale's upper case of the name, made a safe file name
//                             (SafeFileName), + ".ADF".
//   ExportedAppName(path)     the APP a .ADF file holds (its only APP element's name); nullopt
//                             when it cannot be read or holds no APP or several.
//   ExportApp(library, name, folder)   writes the APP element as last saved (column 0, library
//                             bytes) to the FileForApp of ExportFileName, replacing the APP's own export. Returns the full
//                             path, or "" when the name is not in the library (no file, no
//                             message). Throws TLibraryError when a write fails. The library
//                             is only read: writing it back could undo another program's
//                             change.
//   ExportMessage(name, path) the text to show after an export.
//   ListImportFiles(folder)   the ".ADF" files directly in the folder, any letter case, as
//                             {item text (base name upper-cased), file name as found}, sorted by
//                             item text. Throws TLibraryError when the folder does not exist.
//   NoImportFilesText         the single item shown when the list is empty.
//   ImportApp(filePath, sink) reads the .ADF file (the library is not written) and, when
//                             it holds exactly one APP element, feeds it to the sink (the name
//                             from its AppName). Returns true when an APP was read, false when the
//                             file held none or several. Throws TLibraryError for an unreadable or
//                             malformed file and for a refused value; then the sink got nothing.
//   ReadImportedApp(bytes, filePath, sink)  the reading part of ImportApp, for a file's bytes
//                             already read (filePath only names the file in messages).
//   LauncherFileName(name)    SafeFileName(name) + ".desktop".
//   LauncherAppName(path)     the APP a launcher of ours starts (the argument of its Exec line,
//                             with the matching Comment); nullopt for any other file.
//   CreateAppShortcut(name, executable, folder)  writes, at the FileForApp of LauncherFileName,
//                             an executable desktop entry that runs `executable name` (the name
//                             one argument, whatever it holds) with the description name +
//                             " : Configuration file for Kestrune Panelforge.", the program's
//                             Icon and StartupWMClass. Returns the path written, or "" on
//                             failure (the window keeps failures silent; error, when given,
//                             says why).
//   DesktopEntryQuoteArg(arg) one Exec argument quoted for the Desktop Entry format.
//   GetAppVersion(buildVersion)  "a.b.c.d" from a dotted version of up to four 16-bit numbers
//                             (missing parts are 0); "?" when there is none or it is not one.

#include "library/Library.h"

#include <optional>

QString DownloadFolder();
QString DesktopFolder();

using TFileOwner = std::function<std::optional<QString>(const QString& path)>;
QString FileForApp(const QString& folder, const QString& fileName, const QString& appName,
                   const TFileOwner& ownerOf);

QString ExportFileName(const QString& appName);
std::optional<QString> ExportedAppName(const QString& path);
QString ExportApp(const TLibrary& library, const QString& appName, const QString& folder = DownloadFolder());
QString ExportMessage(const QString& appName, const QString& path);

struct TImportFile
{
    QString item;     // shown in the list
    QString fileName; // as found in the folder
};
QList<TImportFile> ListImportFiles(const QString& folder);
inline constexpr char NoImportFilesText[] = "No \".ADF\" files found !!";
bool ImportApp(const QString& filePath, TAppSink& sink);

bool ReadImportedApp(const QByteArray& bytes, const QString& filePath, TAppSink& sink);

// The installed program's desktop id (desktop entry, icon and metadata name) and its window
// class; launchers name both.
inline constexpr char DesktopAppId[] = "com.kestrune.Panelforge";
inline constexpr char WindowClassName[] = "Panelforge";

QString LauncherFileName(const QString& appName);
std::optional<QString> LauncherAppName(const QString& path);
QString CreateAppShortcut(const QString& appName, const QString& executable,
                          const QString& folder = DesktopFolder(), QString* error = nullptr);
QString DesktopEntryQuoteArg(const QString& arg);

QString GetAppVersion(const QString& buildVersion);
