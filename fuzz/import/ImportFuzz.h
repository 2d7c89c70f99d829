#pragma once
// One entry point for a .ADF file as the import flow reads it: the file's bytes through the
// library's import reader into a sink that applies them as the main window's sink does (the
// desktop colour and the settings taken, every control record made by the control factory).
// Returns false when an invariant breaks; the libFuzzer target traps on that, the smoke test
// in the normal suite fails on it. Needs a QApplication.

#include "FuzzDesign.h"
#include "library/AppFiles.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <cstddef>
#include <cstdint>

namespace importfuzz {

class TDesignSink : public TAppSink
{
public:
    explicit TDesignSink(TFuzzDesign& design) : FDesign(design) {}
    bool named = false;
    QString name;
    TDesignSettings settings;
    int settingsApplied = 0;
    QList<quint8> kinds; // of the records handed over, in order

    void setAppName(const QString& n) override
    {
        named = true;
        name = n;
    }
    void applySetting(TSettingKey key, const TDesignSettings& values) override
    {
        CopySetting(key, values, settings);
        if (key == TSettingKey::DesktopColor) FDesign.desktop.SetFillColor(values.DesktopColor);
        ++settingsApplied;
    }
    void addControl(const TControlRec& rec) override
    {
        kinds << rec.CompType;
        FDesign.factory.CreateControl(rec);
    }

private:
    TFuzzDesign& FDesign;
};

// The APP element a design is saved as, without the save number.
inline QString SavedElement(const QString& name, const TDesignSettings& settings,
                            const QList<TControlRec>& controls)
{
    QString text;
    QXmlStreamWriter w(&text);
    WriteAppElement(w, name, settings, controls, 1);
    return text;
}

} // namespace importfuzz

inline bool ImportFuzzOne(const uint8_t* data, size_t size)
{
    using namespace importfuzz;
    TFuzzDesign& design = ProcessFuzzDesign();
    design.factory.RemoveAllControls();
    design.desktop.SetFillColor(NewAppDesktopColor);

    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    TDesignSink sink(design);
    bool read = false;
    bool failed = false;
    try {
        read = ReadImportedApp(bytes, QStringLiteral("fuzz.ADF"), sink);
    } catch (const TLibraryError&) {
        failed = true;
    }
    // A file with no APP, or with several, applies nothing.
    if (!read && !failed && (sink.named || sink.settingsApplied || !sink.kinds.isEmpty()))
        return false;
    // Every record handed over became one control of its kind, in order.
    if (design.controls.Count() != sink.kinds.size()) return false;
    QList<TControlRec> captured;
    for (int i = 0; i < sink.kinds.size(); ++i) {
        captured << design.factory.CaptureControl(i);
        if (captured.last().CompType != sink.kinds[i]) return false;
    }
    if (!read) return true;

    // The imported design, saved, reads back as the same design.
    const QString saved = SavedElement(sink.name, sink.settings, captured);
    QXmlStreamReader r(saved);
    while (!r.atEnd() && r.readNext() != QXmlStreamReader::StartElement) {
    }
    TCollectingSink again;
    try {
        ReadAppElement(r, again);
    } catch (const TLibraryError&) {
        return false;
    }
    return again.appName == sink.name &&
           SavedElement(again.appName, again.settings, again.controls) == saved;
}
