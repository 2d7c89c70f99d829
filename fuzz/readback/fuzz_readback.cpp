// libFuzzer target for read-back replies applied to a design with a control of every kind.
// Build with -DPANELFORGE_FUZZ=ON and clang.

#include "FuzzQtApp.h"
#include "ReadbackFuzz.h"

PANELFORGE_QT_FUZZ_TARGET(ReadbackFuzzOne)
