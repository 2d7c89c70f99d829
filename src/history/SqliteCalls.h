#pragma once
// The SQLite calls the history store makes on the driver's own connection, taken from the
// SQLite library Qt's driver has already loaded instead of being linked into the program: a
// program linked to SQLite loads and binds the whole library at every start (about 1 600
// symbol bindings), though most runs never open a history store.
#include <sqlite3.h>

// Each call once: the member is named as the call without its "sqlite3_".
#define PF_SQLITE_CALLS(X)                                                                      \
    X(sourceid) X(prepare_v3) X(step) X(reset) X(finalize) X(exec) X(errmsg) X(extended_errcode) \
    X(bind_int64) X(bind_double) X(bind_null) X(bind_text16) X(clear_bindings)

struct TSqliteCalls
{
#define PF_SQLITE_MEMBER(name) decltype(&sqlite3_##name) name = nullptr;
    PF_SQLITE_CALLS(PF_SQLITE_MEMBER)
#undef PF_SQLITE_MEMBER

    // The calls of the system SQLite when this process has loaded it (Qt's driver has, once a
    // store is open), every one of them found; null otherwise, or where the platform cannot tell.
    static const TSqliteCalls* Loaded();
};
