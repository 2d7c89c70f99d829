#pragma once
// `panelforge --serve APP [--port N] [--bind ADDR] [--cert FILE --key FILE] [--new-links]
// [--seed-demo-library]`: plays APP with no display and serves it to browsers on the LAN, over
// HTTPS with a certificate and key (--new-links replaces both links first;
// --seed-demo-library makes the demo library when there is none). Prints exactly two lines to stdout,
//   operator: URL
//   viewer: URL
// then logs browser connects and errors to stderr until SIGINT or SIGTERM (exit 0). An APP
// that is not in the library, a port in use or an address that is not this host's: one line
// on stderr, exit 1. A wrong command line: one line on stderr, exit 2.
//
// Runs on a QCoreApplication: nothing here needs a window system.

#include <QStringList>

// Whether the command line asks for --serve (then RunServe handles all of it).
bool IsServeCommand(const QStringList& args);
int RunServe(int argc, char** argv, const QStringList& args);
