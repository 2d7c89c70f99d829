// libFuzzer target for .ADF files read by the import flow into a design. Build with
// -DPANELFORGE_FUZZ=ON and clang.

#include "FuzzQtApp.h"
#include "ImportFuzz.h"

PANELFORGE_QT_FUZZ_TARGET(ImportFuzzOne)
