// libFuzzer target for the device information built from discovery data. Build with
// -DPANELFORGE_FUZZ=ON and clang.

#include "DeviceInfoFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!DeviceInfoFuzzOne(data, size)) __builtin_trap();
    return 0;
}
