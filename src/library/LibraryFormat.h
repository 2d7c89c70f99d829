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
//   IsInLibraryLayout(text)  true only for text ReformatXmlText gives back unchanged: elements
//                            and text-only elements in the layout, the writer's own escapes. A
//                            cheap check; false for much that the full pass would also keep
//                            (declaration, comments, non-ASCII names), which then takes the pass.
//   InLibraryLayout(text)    ReformatXmlText(text), without the pass when the text already is
//                            in the layout (reading a library the program wrote itself).
//   EncodeLibraryBytes(text) FF FE + the text in UTF-16LE (the bytes of library and .ADF files).
//   DecodeLibraryBytes(b)    the reverse; a leading FF FE is skipped. Throws on odd length or a
//                            broken surrogate pair, and for a text CheckEntityExpansion refuses.
//   CheckEntityExpansion(text)  throws TLibraryError when the text, its entities expanded
//                            (nested ones too), would be longer than ExpandedTextLimit of its
//                            length: a few times the text and never above MaxExpandedText. The
//                            reader's own limit is per entity only; many references to one
//                            entity would still grow a small file into gigabytes.
//   TAppSink                 receives an APP element as it is read: the name, each Settings
//                            attribute, each Control record of a real kind (a Control without
//                            a type, or whose type matches no name case-sensitively, creates
//                            nothing and is not passed). What the sink got before a conversion
//                            error stays with it. A value that does not convert or is out of
//                            range is offered to skipRefusedValue with its APP, control (or
//                            Settings), field and line: a sink that takes it has that control
//                            or setting left out and reading goes on; by default it stops.
//   TCollectingSink          a sink that keeps everything it is given, for callers that apply
//                            later and for tests.
//   ReadAppElement(reader, sink)  reader positioned on an APP start element; reads up to and
//                            including its end element. Throws TLibraryError on a refused value
//                            the sink does not skip (after delivering whatever came before it).
//   ReplayApp(read, sink)    hands an APP read into a TCollectingSink on to another sink: read
//                            whole first, applied only when every value was taken.
//   WriteAppElement(writer, name, settings, controls, saveNumber)  the APP element as saved:
//                            Settings with nine attributes, then one Control per control whose
//                            kind is a real kind, with the attribute set of that kind.
//   Value encodings: FormatColor/ParseColor, FormatFloatField/ParseFloatField,
//                            FormatInterval/ParseInterval, FormatBool/ParseBool, ParseInteger,
//                            ParseIntegerIn, ParseVarID. Every number is range-checked, never
//                            wrapped: a float field takes the whole numbers a 32-bit float holds
//                            exactly (what is written reads back the same), VarNum 0 to 127,
//                            VarIndex and VarUpdateType 0 to 255, VarID one Latin-1 character,
//                            DesktopOrientation 0 to 2, UpdateInterval 0.4 to 3600.
//   EscapedAppStartTag(name) `<APP AppName="...">` with the name escaped exactly as the writer
//                            escapes it: the line that removal and export look for.
//   WriteControlsText(controls)  controls copied to the clipboard: their Control elements, as
//                            the library writes them (without a save number), inside one
//                            PanelforgeControls element, in the library layout.
//   ReadControlsText(text, out, why)  the controls of pasted text: every Control element of a
//                            PanelforgeControls element, of an APP element or a whole library,
//                            or Control elements alone (lines copied out of a library file).
//                            All or nothing: false with nothing in out when the text is not
//                            XML, a value does not convert, no Control has a real kind, or
//                            there are more than MaxControlsText of them. Controls of no kind
//                            are skipped, as loading skips them. When text that holds Control
//                            elements is refused, why (if given) says why, with the control and
//                            the field; text that holds none leaves it empty.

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
bool IsInLibraryLayout(QStringView text);
QString InLibraryLayout(const QString& text);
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
    // A value that does not convert or is out of range; message names the APP, the control
    // (or Settings), the field and the line. True: that control or setting is left out and
    // reading goes on. False: reading stops with a TLibraryError of the message.
    virtual bool skipRefusedValue(const QString& message)
    {
        Q_UNUSED(message);
        return false;
    }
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
void ReplayApp(const TCollectingSink& read, TAppSink& sink);
void WriteAppElement(QXmlStreamWriter& writer, const QString& name, const TDesignSettings& settings,
                     const QList<TControlRec>& controls, qint64 saveNumber);

// Attributes written for a kind, in written order (empty for otNone and unknown kinds).
QStringList ControlAttributeNames(quint8 compType);

QString FormatColor(TAlphaColor c);
TAlphaColor ParseColor(const QString& s);
qint32 ParseInteger(const QString& s);
qint32 ParseIntegerIn(const QString& s, qint32 lowest, qint32 highest);
quint8 ParseVarID(const QString& s, quint8 unchanged);
inline constexpr qint32 MaxVarNum = 127; // the editor's range, and the wire's
inline constexpr double MinUpdateInterval = 0.4;
inline constexpr double MaxUpdateInterval = 3600;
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
bool ReadControlsText(const QString& text, QList<TControlRec>& out, QString* why = nullptr);

// Entity expansion: the expanded text may be ExpansionFactor times the text (at least
// MinExpansionRoom characters) and never more than MaxExpandedText characters.
inline constexpr qint64 ExpansionFactor = 4;
inline constexpr qint64 MinExpansionRoom = 64 * 1024;
inline constexpr qint64 MaxExpandedText = 32 * 1024 * 1024;
qint64 ExpandedTextLimit(qint64 textSize);
void CheckEntityExpansion(const QString& text);

// Puts the output of an auto-formatting writer into the library layout (CR LF, final line end,
// no leading blank line).
QString FinishLayout(const QString& writerOutput);
