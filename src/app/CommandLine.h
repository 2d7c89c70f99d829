#pragma once
// The command line, read before any application object exists: --help, --version and the
// library verbs run without a display (and without a network), and a wrong option is reported
// before a window could fail to open.
//
// Public API
//   TCommandLine              what the arguments ask for: the window (an APP to play, or none),
//                             help, version, a usage error, or one library verb with its
//                             arguments.
//   ParseCommandLine(args)    args as main() got them, the program first. Qt's own window
//                             options (-platform, -style, -geometry, ...) are taken and left
//                             for QApplication to apply.
//   CommandLineHelpText(exe)  the --help text: usage, options, the files the program keeps and
//                             the ports it uses, exit statuses.
//   RunCommandLineVerb(cl, exe, out, err)  runs help, version, a usage error or a verb (through
//                             library/LibraryCommands) and returns the exit status. Needs a
//                             QCoreApplication, no QGuiApplication.
//                             Output that cannot be written (a full disk, a closed or
//                             read-only descriptor) makes a verb fail: one "panelforge: ..."
//                             line on err and ExitFailed.
//   GuardStandardStreams()    puts a read-only /dev/null on a closed descriptor 0, 1 or 2, so
//                             that no file opened later takes its place; call first in main.
//   ExitUsage                 the status of a wrong command line (2).

#include <QString>
#include <QStringList>

#include <cstdio>

inline constexpr int ExitUsage = 2;

struct TCommandLine
{
    enum TAction
    {
        Window,
        Help,
        Version,
        Usage,
        List,
        Export,
        Import,
        MakeLauncher,
        Check
    };
    TAction Action = Window;
    QString Error;         // Usage: what is wrong
    QString AppParam;      // Window: the APP to play stand-alone, empty for design mode
    bool SeedDemo = false; // Window: seed the demo library when there is none
    QString TrafficLog;    // Window: write every datagram to this file, one JSON line each
    QString Name;          // Export, MakeLauncher: the APP
    QString File;          // Export (optional target), Import, Check
    bool Replace = false;  // Import
};

TCommandLine ParseCommandLine(const QStringList& args);
QString CommandLineHelpText(const QString& executable);
int RunCommandLineVerb(const TCommandLine& cl, const QString& executable, FILE* out, FILE* err);
void GuardStandardStreams();
