#pragma once
// The first start on a machine without a library: the demo APP, just seeded into the new
// library, opens on the desktop in design mode with its target unit set, so that Test plays it
// at once. Every later start restores the workspace as usual, and so does a start that finds a
// workspace kept from before (its library removed): the user's open design always wins.
//
//   OpenDemoOnFirstRun(form, librarySeeded)  librarySeeded: SeedDemoLibrary wrote the library
//                          just now. True when the demo was opened.

class TMainForm;

bool OpenDemoOnFirstRun(TMainForm& form, bool librarySeeded);
