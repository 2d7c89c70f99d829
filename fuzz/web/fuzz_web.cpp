// Feeds arbitrary bytes to everything a browser's input reaches before play (see WebFuzz.h).
// Build with -DPANELFORGE_FUZZ=ON and clang.

#include "WebFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!WebFuzzOne(data, size)) __builtin_trap();
    return 0;
}
