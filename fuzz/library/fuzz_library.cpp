// Feeds arbitrary file bytes through the path a library or .ADF file takes: decoding, the
// reformatting parser and the APP reader; errors must surface as TLibraryError only, and the
// layout must be a fixed point. For texts in the plain layout the line splices must give the
// same text as the full pass. Build with -DPANELFORGE_FUZZ=ON and clang.
//
// Each reader of library text is one function below, all fed the same input, so a further
// reader of the same format (text pasted from the clipboard) joins this target as one more.

#include "PasteText.h"
#include "library/LibraryEdit.h"

#include <QXmlStreamReader>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

static void compareEdits(const QString& text, const QString& name)
{
    QString spliced;
    if (RemoveAppBySplice(text, name, spliced) && spliced != RemoveAppByReformat(text, name))
        std::abort();
    QString viaSplice, viaPass, spliceError, passError;
    bool took = false;
    try {
        took = SaveAppBySplice(text, name, TDesignSettings{}, {}, viaSplice);
    } catch (const TLibraryError& e) {
        took = true;
        spliceError = e.message();
    }
    try {
        viaPass = SaveAppByReformat(text, name, TDesignSettings{}, {});
    } catch (const TLibraryError& e) {
        passError = e.message();
    }
    if (took && (spliceError != passError || viaSplice != viaPass)) std::abort();
}

// The library or .ADF file: decoded, reformatted, every APP read, the edits compared.
static void readLibraryFile(const QByteArray& bytes)
{
    try {
        const QString text = ReformatXmlText(DecodeLibraryBytes(bytes));
        if (ReformatXmlText(text) != text) std::abort();
        const bool plain = IsPlainLayout(text);
        if (plain) compareEdits(text, QStringLiteral("Demo"));
        QXmlStreamReader r(text);
        TCollectingSink sink;
        QString firstName;
        while (!r.atEnd()) {
            if (r.readNext() == QXmlStreamReader::StartElement && r.qualifiedName() == u"APP") {
                ReadAppElement(r, sink);
                if (firstName.isNull()) firstName = sink.appName;
            }
        }
        if (plain && !firstName.isNull()) compareEdits(text, firstName);
    } catch (const TLibraryError&) {
    }
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    readLibraryFile(bytes);
    // The same bytes as text pasted from the clipboard.
    if (!PasteTextHolds(bytes)) std::abort();
    return 0;
}
