// Feeds arbitrary bytes to the window state reader; whatever it reads must write back to a
// stream that reads the same. Build with -DPANELFORGE_FUZZ=ON and clang.

#include "core/WindowState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const TWindowStateRead r = ReadWindowState(bytes);
    if (r.records.size() > qMax(0, r.count)) std::abort();
    if (r.status == TWindowStateRead::Complete) {
        const TWindowStateRead again = ReadWindowState(WriteWindowState(r.header, r.records));
        if (again.status != TWindowStateRead::Complete || again.records.size() != r.records.size())
            std::abort();
    }
    return 0;
}
