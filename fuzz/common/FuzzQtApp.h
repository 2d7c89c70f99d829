#pragma once
// The offscreen application the fuzz targets with controls need, made once before the first
// input; Qt's messages (such as the log line of a skipped read-back value) are dropped so the
// fuzzer's own output stays readable. The application is never destroyed: the design an
// entry point keeps lives as long as the process. Include it in the target's one source file.

#include <QApplication>
#include <cstddef>
#include <cstdint>

inline void StartFuzzQtApp(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    static QApplication* app = new QApplication(*argc, *argv);
    Q_UNUSED(app);
}

// Fontconfig keeps what it loads for the first text drawn at a size for the whole process;
// that is no leak of ours.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

// The two libFuzzer entry points of a target whose inputs need the application; `entry` is
// the target's entry point, false when an invariant breaks.
#define PANELFORGE_QT_FUZZ_TARGET(entry)                                                           \
    extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)                                   \
    {                                                                                              \
        StartFuzzQtApp(argc, argv);                                                                \
        return 0;                                                                                  \
    }                                                                                              \
    extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)                        \
    {                                                                                              \
        if (!entry(data, size)) __builtin_trap();                                                  \
        return 0;                                                                                  \
    }
