// Feeds arbitrary file bytes through the path a library or .ADF file takes: decoding, the
// reformatting parser, and the APP reader. Errors must surface as TLibraryError only, and the
// layout must be a fixed point. Build with -DPANELFORGE_FUZZ=ON and clang.

#include "library/LibraryFormat.h"

#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    try {
        const QString text = ReformatXmlText(DecodeLibraryBytes(bytes));
        if (ReformatXmlText(text) != text) std::abort();
        QXmlStreamReader r(text);
        TCollectingSink sink;
        while (!r.atEnd())
            if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == u"APP")
                ReadAppElement(r, sink);
    } catch (const TLibraryError&) {
    }
    return 0;
}
