// Feeds arbitrary text to the colour parser and the typing filter, and checks the filter's
// promises. Build with -DPANELFORGE_FUZZ=ON and clang.

#include "designer/ColourText.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto parsed = ParseColour(text);
    const QString filtered = FilterColourText(text);
    if (filtered.size() > text.size())
        __builtin_trap();
    // Filtering is idempotent, and a colour shown as text parses back to itself.
    if (FilterColourText(filtered) != filtered)
        __builtin_trap();
    if (parsed && ParseColour(ColourToText(*parsed)) != parsed)
        __builtin_trap();
    return 0;
}
