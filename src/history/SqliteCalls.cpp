#include "history/SqliteCalls.h"

#include <QtGlobal>
#include <mutex>

#ifdef Q_OS_LINUX
#include <dlfcn.h>
#endif

namespace {

#ifdef Q_OS_LINUX
// Never loads the library itself (RTLD_NOLOAD): only one that is already in the process can be
// the one the driver's connection belongs to.
bool Resolve(TSqliteCalls& calls)
{
    void* library = dlopen("libsqlite3.so.0", RTLD_LAZY | RTLD_NOLOAD);
    if (!library) return false;
    bool all = true;
#define PF_SQLITE_TAKE(name)                                                                     \
    calls.name = reinterpret_cast<decltype(calls.name)>(dlsym(library, "sqlite3_" #name));      \
    all = all && calls.name;
    PF_SQLITE_CALLS(PF_SQLITE_TAKE)
#undef PF_SQLITE_TAKE
    // The handle stays open, as the driver keeps the library loaded for the process's life.
    return all;
}
#endif

} // namespace

const TSqliteCalls* TSqliteCalls::Loaded()
{
#ifdef Q_OS_LINUX
    // Asked once per connection; until found asked again, as the driver may load it later.
    static std::mutex lock;
    static TSqliteCalls calls{};
    static bool found = false;
    const std::lock_guard<std::mutex> hold(lock);
    if (!found) found = Resolve(calls);
    return found ? &calls : nullptr;
#else
    return nullptr;
#endif
}
