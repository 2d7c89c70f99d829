// libFuzzer target for the discovery datagrams and the simulator's readers. Build with
// -DPANELFORGE_FUZZ=ON and clang.

#include "DiscoveryFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!DiscoveryFuzzOne(data, size)) __builtin_trap();
    return 0;
}
