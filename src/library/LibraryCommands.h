#pragma once
// The library verbs of the command line, for integrators who set up many panels at once. They
// need no display and no network and go through the same library code as the window.
//
// Public API
//   TCommandPlaces            the folders a verb works in (each empty: the user's own, as the
//                             window uses them) and the program launchers run.
//   TCommandOutcome           exit status (ExitOk, ExitFailed) and what goes to standard output
//                             (bytes: an export to "-" is UTF-16) and standard error.
//   ListAppsCommand           the APP names, one a line, in library order; a name holding a
//                             control character (a line break) or starting with ' is quoted
//                             and spelt out ('A\nB'). No library yet: no
//                             names. A library that cannot be read fails and stays untouched.
//   ExportAppCommand(name, target)  target empty: the Downloads folder under the window's export
//                             name; an existing folder: that folder, the same way; "-": standard
//                             output; anything else: that file, replaced. The file is written
//                             whole or not at all.
//   ImportAppCommand(file, replace)  reads an .ADF file (one APP) as the window's import does and
//                             saves it into the library under its AppName. A name the library
//                             already holds is refused unless replace is set. A file that is
//                             not one readable APP, a nameless APP or an unreadable library
//                             changes nothing.
//   MakeLauncherCommand(name) the desktop launcher the window's Create Shortcut makes, for an
//                             APP of the library.
//   CheckFileCommand(file)    reads a library or .ADF file fully and reports the first problem
//                             as "FILE:LINE: text" (LINE 0: the file as a whole): not UTF-16,
//                             malformed XML, a root that is neither PanelforgeDB nor APP, an
//                             .ADF file without exactly one APP, an APP without a name, a name
//                             held twice, a name holding a control character, a Control of no
//                             known Type, a value that does not convert or is out of range. ExitOk only when there is none.
//   CheckLibraryText(bytes)   the check itself: the first problem and its line (problem empty
//                             when there is none) and what the file is ("a library of 3 APPs").

#include <QByteArray>
#include <QString>

inline constexpr int ExitOk = 0;
inline constexpr int ExitFailed = 1;

struct TCommandPlaces
{
    QString DataFolder;    // the library's folder
    QString ExportFolder;  // default target of an export
    QString DesktopFolder; // where launchers go
    QString Executable;    // what launchers run
};

struct TCommandOutcome
{
    int exitCode = ExitOk;
    QByteArray out;
    QString err;
};

struct TFileCheck
{
    qint64 line = 0;
    QString problem; // empty: none
    QString what;
};

TCommandOutcome ListAppsCommand(const TCommandPlaces& places);
TCommandOutcome ExportAppCommand(const TCommandPlaces& places, const QString& name,
                                 const QString& target);
TCommandOutcome ImportAppCommand(const TCommandPlaces& places, const QString& file, bool replace);
TCommandOutcome MakeLauncherCommand(const TCommandPlaces& places, const QString& name);
TCommandOutcome CheckFileCommand(const QString& file);
TFileCheck CheckLibraryText(const QByteArray& bytes);
