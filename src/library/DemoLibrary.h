#pragma once
// A first library for users without designs of their own.
//
// Public API
//   DemoAppName            "Demo".
//   DemoAppControls()      one control of every kind, laid out on the 10-pixel grid and bound
//                          to the simulator's demo variables: C1 counter (text box), W1 wave
//                          (linear gauge), I1 blinker (LED), F1 graph series (graph), and the
//                          writable U2 (push button), U3 (toggle button), U4 (track bar).
//                          The track bar and the gauge lie across the window (turned 90
//                          degrees, minimum at the left).
//   DemoAppSettings()      the design settings the demo APP is saved with.
//   SeedDemoLibrary(folder) creates the library in folder (default DataFolder()) holding just
//                          the demo APP, only when no library file exists there; an existing
//                          file, readable or not, is never touched. True when it wrote one.
//                          Throws TLibraryError when the write fails.

#include "library/Library.h"

inline constexpr char DemoAppName[] = "Demo";

QList<TControlRec> DemoAppControls();
TDesignSettings DemoAppSettings();
bool SeedDemoLibrary(const QString& folder = QString());
