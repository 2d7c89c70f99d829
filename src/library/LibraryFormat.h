#pragma once
// The library's XML format, apart from any file: the text layout, the value encodings and the
// reading and writing of one APP element. No widgets; the reader hands what it reads to a sink.
//
// Public API
//   TLibraryError            std::exception for everything the caller shows through the general
//                            error report: XML parse errors, conversion errors ("'12.5' is not
//                            a valid integer value"), file read/write failures. message() gives
//                            the text.
//   ReformatXmlText(text)    parses XML text and writes it in the library layout: one element
//                            per line, two spaces per level, empty elements as "<X/>", text-only
//                            elements on one line, CR LF after every line, the last included.
//                            Elements, attributes (in order), text, comments and processing
//                            instructions are kept; whitespace-only text is dropped; a declaration
//                            is written only when the input had one. Throws TLibraryError.
//   EncodeLibraryBytes(text) FF FE + the text in UTF-16LE (the bytes of library and .ADF files).
//   DecodeLibraryBytes(b)    the reverse; a leading FF FE is skipped. Throws on odd length or a
//                            broken surrogate pair.
//   TAppSink                 receives an APP element as it is read: the name, each Settings
//                            attribute, each Control record of a real kind (a Control without
//                            a type, or whose type matches no name case-sensitively, creates
//                            nothing and is not passed). What the sink got before a conversion
//                            error stays with it.
//   TCollectingSink          a sink that keeps everything it is given, for callers that apply
//                            later and for tests.
//   ReadAppElement(reader, sink)  reader positioned on an APP start element; reads up to and
//                            including its end element. Throws TLibraryError on a conversion
//                            error (after delivering whatever came before it).
//   WriteAppElement(writer, name, settings, controls, saveNumber)  the APP element as saved:
//                            Settings with nine attributes, then one Control per control whose
//                            kind is a real kind, with the attribute set of that kind.
//   Value encodings: FormatColor/ParseColor, FormatFloatField/ParseFloatField,
//                            FormatInterval/ParseInterval, FormatBool/ParseBool, ParseInteger.
//   EscapedAppStartTag(name) `<APP AppName="...">` with the name escaped exactly as the writer
//                            escapes it: the line that removal and export look for.
//   WriteControlsText(controls)  controls copied to the clipboard: their Control elements, as
//                            the library writes them (without a save number), inside one
//                            PanelforgeControls element, in the library layout.
//   ReadControlsText(text, out)  the controls of pasted text: every Control element of a
//                            PanelforgeControls element, of an APP element or a whole library,
//                            or Control elements alone (lines copied out of a library file).
//                            All or nothing: false with nothing in out when the text is not
//                            XML, a value does not convert, no Control has a real kind, or
//                            there are more than MaxControlsText of them. Controls of no kind
//                            are skipped, as loading skips them.

#include "core/DesignModel.h"

#include <QList>
#include <QString>
#include <functional>
#include <stdexcept>

class QXmlStreamAttributes;
class QXmlStreamReader;
class QXmlStreamWriter;

class TLibraryError : public std::runtime_error
{
public:
    explicit TLibraryError(const QString& message);
    QString message() const { return FMessage; }

private:
    QString FMessage;
};

QString ReformatXmlText(const QString& text);

// Hooks into one reformatting pass, so that a change to the document costs one pass.
struct TReformatHooks
{
    // Called with the root's attributes before its start tag is written; may change them.
    std::function<void(QXmlStreamAttributes&)> rootStart;
    // Called before the end tag of the root's first child named APPS is written.
    std::function<void(QXmlStreamWriter&)> appsEnd;
    bool appsSeen = false; // set by the pass
};
QString ReformatXmlText(const QString& text, TReformatHooks& hooks);
QByteArray EncodeLibraryBytes(const QString& text);
QString DecodeLibraryBytes(const QByteArray& bytes);

enum class TSettingKey {
    DesktopColor,
    TargetSerial,
    TargetNetBios,
    AppPosY,
    AppPosX,
    AppHeight,
    AppWidth,
    UpdateInterval,
    DesktopOrientation,
};
inline constexpr int SettingKeyCount = 9;
// Attribute name of a setting; the array order is the written order.
QString SettingAttributeName(TSettingKey key);

// Copies the one field that key names.
void CopySetting(TSettingKey key, const TDesignSettings& from, TDesignSettings& to);

class TAppSink
{
public:
    virtual ~TAppSink() = default;
    virtual void setAppName(const QString& name) = 0;
    // One Settings attribute, converted. `values` holds it in the field that `key` names; its
    // other fields are unspecified (use CopySetting to take just this one).
    virtual void applySetting(TSettingKey key, const TDesignSettings& values) = 0;
    virtual void addControl(const TControlRec& rec) = 0;
};

class TCollectingSink : public TAppSink
{
public:
    QString appName;
    TDesignSettings settings; // starts as a new APP's; only the applied fields change
    QList<TSettingKey> applied;
    QList<TControlRec> controls;

    void setAppName(const QString& name) override { appName = name; }
    void applySetting(TSettingKey key, const TDesignSettings& values) override
    {
        CopySetting(key, values, settings);
        applied.append(key);
    }
    void addControl(const TControlRec& rec) override { controls.append(rec); }
};

void ReadAppElement(QXmlStreamReader& reader, TAppSink& sink);
void WriteAppElement(QXmlStreamWriter& writer, const QString& name, const TDesignSettings& settings,
                     const QList<TControlRec>& controls, qint64 saveNumber);

// Attributes written for a kind, in written order (empty for otNone and unknown kinds).
QStringList ControlAttributeNames(quint8 compType);

QString FormatColor(TAlphaColor c);
TAlphaColor ParseColor(const QString& s);
qint32 ParseInteger(const QString& s);
QString FormatFloatField(float v);
float ParseFloatField(const QString& s);
QString FormatInterval(double seconds);
double ParseInterval(const QString& s);
QString FormatBool(bool b);
bool ParseBool(const QString& s);

QString EscapedAppStartTag(const QString& name);

inline constexpr char ControlsTextRoot[] = "PanelforgeControls";
inline constexpr int MaxControlsText = 1000;
QString WriteControlsText(const QList<TControlRec>& controls);
bool ReadControlsText(const QString& text, QList<TControlRec>& out);

// Puts the output of an auto-formatting writer into the library layout (CR LF, final line end,
// no leading blank line).
QString FinishLayout(const QString& writerOutput);
