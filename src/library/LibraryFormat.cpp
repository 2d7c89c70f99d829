#include "library/LibraryFormat.h"

#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <QtEndian>
#include <cmath>

TLibraryError::TLibraryError(const QString& message)
    : std::runtime_error(message.toStdString()), FMessage(message)
{
}

// ---------------------------------------------------------------------------------------------
// Layout

QString FinishLayout(const QString& writerOutput)
{
    // The auto-formatting writer starts every element on a new line, the first one included,
    // and ends without a line break.
    // One pass: QString::replace grows a long text in many steps.
    QStringView in(writerOutput);
    if (in.startsWith(u'\n')) in = in.sliced(1);
    QString s;
    s.reserve(in.size() + in.size() / 16 + 2);
    qsizetype from = 0;
    for (qsizetype nl = in.indexOf(u'\n'); nl >= 0; nl = in.indexOf(u'\n', from)) {
        s.append(in.sliced(from, nl - from));
        s.append(u"\r\n");
        from = nl + 1;
    }
    s.append(in.sliced(from));
    if (!s.endsWith(u"\r\n")) s.append(u"\r\n");
    return s;
}

static void configure(QXmlStreamWriter& w)
{
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(2);
}

static QString parseErrorText(const QXmlStreamReader& r)
{
    return QStringLiteral("XML error: %1 (line %2, column %3)")
        .arg(r.errorString())
        .arg(r.lineNumber())
        .arg(r.columnNumber());
}

QString ReformatXmlText(const QString& text, TReformatHooks& hooks)
{
    QXmlStreamReader r(text);
    r.setNamespaceProcessing(false); // namespace declarations stay plain attributes
    QString out;
    out.reserve(text.size() + text.size() / 8);
    QXmlStreamWriter w(&out);
    configure(w);

    int depth = 0;
    int appsDepth = 0; // depth of the root's first APPS child while inside it, else 0
    hooks.appsSeen = false;
    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            if (!r.documentVersion().isEmpty()) {
                QString decl = QStringLiteral("<?xml version=\"%1\"").arg(r.documentVersion());
                if (!r.documentEncoding().isEmpty())
                    decl += QStringLiteral(" encoding=\"%1\"").arg(r.documentEncoding());
                if (r.isStandaloneDocument()) decl += QStringLiteral(" standalone=\"yes\"");
                out += decl + QStringLiteral("?>");
            }
            break;
        case QXmlStreamReader::StartElement: {
            ++depth;
            QXmlStreamAttributes attrs = r.attributes();
            if (depth == 1 && hooks.rootStart) hooks.rootStart(attrs);
            w.writeStartElement(r.qualifiedName().toString());
            w.writeAttributes(attrs);
            if (depth == 2 && !hooks.appsSeen && r.qualifiedName() == u"APPS") {
                hooks.appsSeen = true;
                appsDepth = depth;
            }
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth == appsDepth) {
                if (hooks.appsEnd) hooks.appsEnd(w);
                appsDepth = 0;
            }
            --depth;
            w.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (!r.isWhitespace()) w.writeCharacters(r.text().toString());
            break;
        case QXmlStreamReader::Comment:
            w.writeComment(r.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            w.writeProcessingInstruction(r.processingInstructionTarget().toString(),
                                         r.processingInstructionData().toString());
            break;
        case QXmlStreamReader::EntityReference:
            w.writeEntityReference(r.name().toString());
            break;
        default: // DTD, end of document
            break;
        }
    }
    if (r.hasError()) throw TLibraryError(parseErrorText(r));
    return FinishLayout(out);
}

QString ReformatXmlText(const QString& text)
{
    TReformatHooks none;
    return ReformatXmlText(text, none);
}

namespace {

// A strict reader of the layout ReformatXmlText writes, for text that is read far more often
// than written: it accepts only what the writer itself produces from well-formed input, so that
// for accepted text the full pass would give the same text back. Anything else (a declaration,
// comments, other escapes, names outside plain ASCII, characters outside the basic plane) is
// left to the full pass.
class TLayoutCheck
{
public:
    explicit TLayoutCheck(QStringView text) : t(text), n(text.size()) {}

    bool run()
    {
        QList<QStringView> open;
        open.reserve(16);
        bool rootDone = false;
        bool justOpened = false; // an element with no content is written "<X/>"
        while (i < n) {
            if (rootDone) return false; // one root, nothing after it
            // Two spaces a level: the level of the innermost open element for its end tag.
            const qsizetype from = i;
            while (at() == u' ') ++i;
            const qsizetype indent = i - from;
            if (!take(u'<')) return false;
            if (take(u'/')) { // end tag of the innermost open element
                if (open.isEmpty() || indent != (open.size() - 1) * 2 || justOpened || !takeName(open.last()) || !take(u'>')) return false;
                open.removeLast();
                justOpened = false;
            } else {
                QStringView tag;
                justOpened = false;
                if (indent != open.size() * 2) return false;
                if (!name(tag)) return false;
                if (!attributes()) return false;
                if (take(u'/')) {
                    if (!take(u'>')) return false;
                } else {
                    if (!take(u'>')) return false;
                    if (at() == u'\r') {
                        open.append(tag);
                        justOpened = true;
                    } else { // a text-only element on one line
                        if (!content()) return false;
                        if (!take(u'<') || !take(u'/') || !takeName(tag) || !take(u'>')) return false;
                    }
                }
            }
            if (!take(u'\r') || !take(u'\n')) return false;
            rootDone = open.isEmpty();
        }
        return rootDone;
    }

private:
    QStringView t;
    qsizetype n;
    qsizetype i = 0;
    QList<QStringView> attrNames;

    char16_t at() const { return i < n ? t[i].unicode() : 0; }
    bool take(char16_t c)
    {
        if (at() != c) return false;
        ++i;
        return true;
    }
    static bool nameStart(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_'; }
    static bool nameChar(char16_t c)
    {
        return nameStart(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'.';
    }
    bool name(QStringView& out)
    {
        const qsizetype from = i;
        if (!nameStart(at())) return false;
        while (nameChar(at())) ++i;
        out = t.sliced(from, i - from);
        return true;
    }
    bool takeName(QStringView expected)
    {
        QStringView got;
        return name(got) && got == expected;
    }
    // The escapes the writer uses; a quote stays literal where the writer leaves it.
    bool reference()
    {
        for (const QStringView e : {QStringView(u"amp;"), QStringView(u"lt;"), QStringView(u"gt;"),
                                    QStringView(u"quot;")}) {
            if (t.sliced(i).startsWith(e)) {
                i += e.size();
                return true;
            }
        }
        return false;
    }
    static bool plainChar(char16_t c)
    {
        return c >= 0x20 && c < 0xD800 && c != u'<' && c != u'>' && c != u'"';
    }
    static bool plainCharAbove(char16_t c) { return c >= 0xE000 && c < 0xFFFE; }
    // Characters up to the next '<' (text) or '"' (attribute value).
    bool chars(char16_t end)
    {
        while (i < n && t[i].unicode() != end) {
            const char16_t c = t[i].unicode();
            if (c == u'&') {
                ++i;
                if (!reference()) return false;
            } else if (plainChar(c) || plainCharAbove(c)) {
                ++i;
            } else {
                return false;
            }
        }
        return true;
    }
    bool attributes()
    {
        attrNames.clear();
        while (take(u' ')) {
            QStringView a;
            if (!name(a) || !take(u'=') || !take(u'"')) return false;
            // The reader refuses a repeated attribute; a tag with more attributes than any
            // the library writes takes the full pass, so the scan stays linear.
            if (attrNames.size() == 64) return false;
            for (QStringView seen : attrNames)
                if (seen == a) return false;
            attrNames.append(a);
            if (!chars(u'"') || !take(u'"')) return false;
        }
        return true;
    }
    // Text of a text-only element: not empty and not only white space, which the pass drops.
    bool content()
    {
        const qsizetype from = i;
        if (!chars(u'<')) return false;
        for (qsizetype k = from; k < i; ++k)
            if (t[k] != u' ') return true;
        return false;
    }
};

} // namespace

bool IsInLibraryLayout(QStringView text)
{
    return TLayoutCheck(text).run();
}

QString InLibraryLayout(const QString& text)
{
    return IsInLibraryLayout(text) ? text : ReformatXmlText(text);
}

QByteArray EncodeLibraryBytes(const QString& text)
{
    QByteArray b;
    b.resize(2 + text.size() * 2);
    b[0] = char(0xFF);
    b[1] = char(0xFE);
    qToLittleEndian<char16_t>(text.utf16(), text.size(), b.data() + 2);
    return b;
}

// ---------------------------------------------------------------------------------------------
// Entity expansion

namespace {

// References ("&name;", and "%name;" in declarations) in order, as found in raw text.
template <typename F> void forEachReference(QStringView text, F&& f)
{
    for (qsizetype i = text.indexOf(u'&'), p = text.indexOf(u'%'); i >= 0 || p >= 0;) {
        const qsizetype at = i < 0 ? p : (p < 0 ? i : qMin(i, p));
        qsizetype end = at + 1;
        while (end < text.size() && end - at <= 256) {
            const char16_t c = text[end].unicode();
            if (c == u';' || c == u'&' || c == u'%' || c == u'<' || c == u'>' || c == u'"' ||
                c == u'\'' || c <= u' ')
                break;
            ++end;
        }
        if (end < text.size() && text[end] == u';' && end > at + 1)
            f(text.sliced(at + 1, end - at - 1), end + 1 - at);
        if (at == i) i = text.indexOf(u'&', at + 1);
        else p = text.indexOf(u'%', at + 1);
    }
}

class TExpansion
{
public:
    TExpansion(const QXmlStreamEntityDeclarations& declared, qint64 limit) : FLimit(limit)
    {
        // A parameter entity may share a name with a general one: count the longer.
        for (const QXmlStreamEntityDeclaration& e : declared) {
            const QString name = e.name().toString();
            if (!FValues.contains(name) || FValues[name].size() < e.value().size())
                FValues[name] = e.value().toString();
        }
    }
    bool declares(QStringView name) const { return FValues.contains(name.toString()); }

    // The length the entity expands to, nested references included; above the limit: limit + 1.
    qint64 length(const QString& name, int depth = 0)
    {
        if (auto known = FLengths.constFind(name); known != FLengths.constEnd()) return *known;
        // A cycle, or nesting deeper than any real use: as much as is refused.
        if (depth > 64 || FOpen.contains(name)) return FLimit + 1;
        FOpen.insert(name);
        const QString& value = FValues[name];
        qint64 n = value.size();
        forEachReference(value, [&](QStringView ref, qsizetype token) {
            if (n > FLimit) return;
            const QString r = ref.toString();
            if (FValues.contains(r)) n += length(r, depth + 1) - token;
        });
        FOpen.remove(name);
        n = qMin(n, FLimit + 1);
        FLengths.insert(name, n);
        return n;
    }

private:
    qint64 FLimit;
    QHash<QString, QString> FValues;
    QHash<QString, qint64> FLengths;
    QSet<QString> FOpen;
};

} // namespace

qint64 ExpandedTextLimit(qint64 textSize)
{
    return qMin<qint64>(MaxExpandedText, qMax<qint64>(ExpansionFactor * textSize, MinExpansionRoom));
}

void CheckEntityExpansion(const QString& text)
{
    const qint64 limit = ExpandedTextLimit(text.size());
    auto refuse = [limit] {
        throw TLibraryError(QStringLiteral("The text is too large, or its entities expand it to "
                                           "more than %1 characters: it is not read.")
                                .arg(limit));
    };
    if (text.size() > limit) refuse();
    // Entities can only be declared in a document type declaration before the root element.
    QXmlStreamReader r(text);
    while (!r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::StartElement || r.hasError()) return;
        if (token != QXmlStreamReader::DTD) continue;
        if (r.entityDeclarations().isEmpty()) return;
        TExpansion expansion(r.entityDeclarations(), limit);
        qint64 total = text.size();
        // Counted over the rest of the text, comments and CDATA too: never less than the
        // reader will expand.
        forEachReference(QStringView(text).sliced(qMin<qsizetype>(r.characterOffset(), text.size())),
                         [&](QStringView ref, qsizetype token) {
                             if (total > limit || !expansion.declares(ref)) return;
                             total += expansion.length(ref.toString()) - token;
                         });
        if (total > limit) refuse();
        return;
    }
}

QString DecodeLibraryBytes(const QByteArray& bytes)
{
    QByteArrayView v(bytes);
    if (v.size() >= 2 && quint8(v[0]) == 0xFF && quint8(v[1]) == 0xFE) v = v.sliced(2);
    if (v.size() % 2) throw TLibraryError(QStringLiteral("The file is not UTF-16 text."));
    QStringDecoder dec(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
    QString s = dec.decode(v);
    if (dec.hasError() || !QStringView(s).isValidUtf16()) throw TLibraryError(QStringLiteral("The file is not UTF-16 text."));
    CheckEntityExpansion(s);
    return s;
}

// ---------------------------------------------------------------------------------------------
// Value encodings

static TLibraryError conversionError(const QString& s, const char* what)
{
    return TLibraryError(QStringLiteral("'%1' is not a valid %2 value").arg(s, QLatin1String(what)));
}

qint32 ParseInteger(const QString& s)
{
    bool ok = false;
    const qint32 v = s.toInt(&ok, 10);
    // toInt accepts surrounding spaces; the library's numbers never have them.
    if (!ok || s.isEmpty() || s.front().isSpace() || s.back().isSpace())
        throw conversionError(s, "integer");
    return v;
}

QString FormatColor(TAlphaColor c) { return QString::number(qint32(c)); }
TAlphaColor ParseColor(const QString& s) { return TAlphaColor(quint32(ParseInteger(s))); }

QString FormatFloatField(float v)
{
    // Shortest general form with at most 15 significant digits; whole numbers carry no point.
    return QString::number(double(v), 'g', 15);
}

float ParseFloatField(const QString& s)
{
    // Only whole numbers a 32-bit float holds exactly: any other would be written back as
    // another number (2147483647 as 2147483648, which no longer reads).
    const qint32 v = ParseInteger(s);
    const float f = float(v);
    if (double(f) != double(v))
        throw TLibraryError(QStringLiteral("'%1' is out of range: a 32-bit float does not hold it "
                                           "exactly (every whole number up to %2 it does)")
                                .arg(s)
                                .arg(MaxExactFloatField));
    return f;
}

qint32 ParseIntegerIn(const QString& s, qint32 lowest, qint32 highest)
{
    const qint32 v = ParseInteger(s);
    if (v < lowest || v > highest)
        throw TLibraryError(
            QStringLiteral("'%1' is out of range (%2 to %3)").arg(s).arg(lowest).arg(highest));
    return v;
}

QString FormatInterval(double seconds)
{
    // One decimal place, or four significant digits where that is coarser; always a point,
    // so that a library reads the same on every machine.
    double v = seconds;
    if (std::isfinite(v) && std::fabs(v) >= 1000.0) {
        const double scale = std::pow(10.0, std::floor(std::log10(std::fabs(v))) - 3);
        v = RoundHalfEven(v / scale) * scale;
    }
    return QString::number(v, 'f', 1);
}

double ParseInterval(const QString& s)
{
    // Either decimal separator: files written with a decimal comma still load.
    QString t = s;
    t.replace(u',', u'.');
    bool ok = false;
    const double v = t.toDouble(&ok);
    if (!ok || t.isEmpty() || t.front().isSpace() || t.back().isSpace() || !std::isfinite(v))
        throw conversionError(s, "floating point");
    return v;
}

QString FormatBool(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

bool ParseBool(const QString& s)
{
    if (s.compare(u"true", Qt::CaseInsensitive) == 0) return true;
    if (s.compare(u"false", Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const double v = s.toDouble(&ok);
    if (!ok || s.isEmpty() || s.front().isSpace() || s.back().isSpace())
        throw conversionError(s, "boolean");
    return v != 0;
}

// A byte field: the whole range of the byte, never wrapped (300 is not 44).
static quint8 parseByte(const QString& s) { return quint8(ParseIntegerIn(s, 0, 255)); }

quint8 ParseVarID(const QString& s, quint8 unchanged)
{
    // The first character's code; an empty value leaves the field as it was. The field is one
    // Latin-1 character: anything beyond would be cut to another character (U+0100 to NUL).
    if (s.isEmpty()) return unchanged;
    const char16_t c = s.front().unicode();
    if (c > 0xFF)
        throw TLibraryError(QStringLiteral("'%1' is not a Latin-1 character").arg(s));
    return quint8(c);
}

// ---------------------------------------------------------------------------------------------
// Settings

static const std::array<QString, SettingKeyCount> SettingNames = {
    QStringLiteral("DesktopColor"), QStringLiteral("TargetSerial"), QStringLiteral("TargetNetBios"),
    QStringLiteral("AppPosY"),      QStringLiteral("AppPosX"),      QStringLiteral("AppHeight"),
    QStringLiteral("AppWidth"),     QStringLiteral("UpdateInterval"),
    QStringLiteral("DesktopOrientation"),
};

QString SettingAttributeName(TSettingKey key) { return SettingNames[size_t(key)]; }

void CopySetting(TSettingKey key, const TDesignSettings& from, TDesignSettings& to)
{
    switch (key) {
    case TSettingKey::DesktopColor: to.DesktopColor = from.DesktopColor; break;
    case TSettingKey::TargetSerial: to.TargetSerial = from.TargetSerial; break;
    case TSettingKey::TargetNetBios: to.TargetNetBios = from.TargetNetBios; break;
    case TSettingKey::AppPosY: to.AppPosY = from.AppPosY; break;
    case TSettingKey::AppPosX: to.AppPosX = from.AppPosX; break;
    case TSettingKey::AppHeight: to.AppHeight = from.AppHeight; break;
    case TSettingKey::AppWidth: to.AppWidth = from.AppWidth; break;
    case TSettingKey::UpdateInterval: to.UpdateInterval = from.UpdateInterval; break;
    case TSettingKey::DesktopOrientation: to.DesktopOrientation = from.DesktopOrientation; break;
    }
}

static QString settingText(TSettingKey key, const TDesignSettings& s)
{
    switch (key) {
    case TSettingKey::DesktopColor: return FormatColor(s.DesktopColor);
    case TSettingKey::TargetSerial: return s.TargetSerial;
    case TSettingKey::TargetNetBios: return s.TargetNetBios;
    case TSettingKey::AppPosY: return QString::number(s.AppPosY);
    case TSettingKey::AppPosX: return QString::number(s.AppPosX);
    case TSettingKey::AppHeight: return QString::number(s.AppHeight);
    case TSettingKey::AppWidth: return QString::number(s.AppWidth);
    case TSettingKey::UpdateInterval: return FormatInterval(s.UpdateInterval);
    case TSettingKey::DesktopOrientation: return QString::number(s.DesktopOrientation);
    }
    return {};
}

static void readSetting(TSettingKey key, const QString& v, TDesignSettings& s)
{
    switch (key) {
    case TSettingKey::DesktopColor: s.DesktopColor = ParseColor(v); break;
    case TSettingKey::TargetSerial: s.TargetSerial = v; break;
    case TSettingKey::TargetNetBios: s.TargetNetBios = v; break;
    case TSettingKey::AppPosY: s.AppPosY = ParseInteger(v); break;
    case TSettingKey::AppPosX: s.AppPosX = ParseInteger(v); break;
    case TSettingKey::AppHeight: s.AppHeight = ParseInteger(v); break;
    case TSettingKey::AppWidth: s.AppWidth = ParseInteger(v); break;
    case TSettingKey::UpdateInterval: {
        const double seconds = ParseInterval(v);
        // The interval box holds 0.4 to 3600 and would silently clamp anything else.
        if (!(seconds >= MinUpdateInterval - 1e-9 && seconds <= MaxUpdateInterval))
            throw TLibraryError(QStringLiteral("'%1' is out of range (0.4 to 3600)").arg(v));
        s.UpdateInterval = seconds;
        break;
    }
    case TSettingKey::DesktopOrientation: s.DesktopOrientation = ParseIntegerIn(v, 0, 2); break;
    }
}

// ---------------------------------------------------------------------------------------------
// Control attributes: written order, and the kinds each is written for.

namespace {

enum TAttr {
    aType, aX, aY, aWidth, aHeight, aBackgroundColor, aOutlineColor, aLEDColor, aMarkerColor,
    aTextColor, aText, aFontSize, aMinimumValue, aMaximumValue, aStep, aRotation, aToggle,
    aMsgValue1, aMsgValue2, aVarID, aVarNum, aVarIndex, aVarUpdateType, aFreqX, aFreqY, aPoints,
    AttrCount
};

constexpr unsigned K(TCompTypes t) { return 1u << t; }
constexpr unsigned B = K(otButton), TB = K(otTrackBar), La = K(otLabel), LED = K(otLED),
                   TX = K(otTextBox), LG = K(otLinearGauge), G = K(otGraph),
                   T = K(otToggleButton);
constexpr unsigned All = B | TB | La | LED | TX | LG | G | T;

struct TAttrDef
{
    const char16_t* name;
    unsigned kinds;
};

constexpr TAttrDef Attrs[AttrCount] = {
    {u"Type", All},
    {u"X", All},
    {u"Y", All},
    {u"Width", All},
    {u"Height", All},
    {u"BackgroundColor", B | TB | TX | LG | G | T},
    {u"OutlineColor", B | TB | LED | TX | LG | G | T},
    {u"LEDColor", LED | T},
    {u"MarkerColor", TB | LG | G},
    {u"TextColor", B | TB | La | TX | T},
    {u"Text", B | La | TX | T},
    {u"FontSize", B | La | TX | T},
    {u"MinimumValue", TB | LG | G},
    {u"MaximumValue", TB | LG | G},
    {u"Step", TB | LG},
    {u"Rotation", TB | La | LG | G},
    {u"Toggle", B},
    {u"MsgValue1", B | TB | LED | TX | G},
    {u"MsgValue2", B | TB | LED | TX | G},
    {u"VarID", B | TB | LED | TX | LG | G | T},
    {u"VarNum", B | TB | LED | TX | LG | G | T},
    {u"VarIndex", B | TB | LED | TX | T},
    {u"VarUpdateType", B | TB | LED | TX | G},
    {u"FreqX", G},
    {u"FreqY", G},
    {u"Points", G},
};

bool writtenFor(int attr, quint8 kind) { return kind < 32 && (Attrs[attr].kinds & (1u << kind)); }

QString attrText(int a, const TControlRec& r)
{
    switch (a) {
    case aType: return CompTypeName(r.CompType);
    case aX: return FormatFloatField(r.X);
    case aY: return FormatFloatField(r.Y);
    case aWidth: return FormatFloatField(r.width);
    case aHeight: return FormatFloatField(r.height);
    case aBackgroundColor: return FormatColor(r.BackgroundColor);
    case aOutlineColor: return FormatColor(r.OutlineColor);
    case aLEDColor: return FormatColor(r.LEDColor);
    case aMarkerColor: return FormatColor(r.MarkerColor);
    case aTextColor: return FormatColor(r.TextColor);
    case aText: return r.Text;
    case aFontSize: return FormatFloatField(r.FontSize);
    case aMinimumValue: return FormatFloatField(r.MinimumValue);
    case aMaximumValue: return FormatFloatField(r.MaximumValue);
    case aStep: return FormatFloatField(r.Step);
    case aRotation: return FormatFloatField(r.Rotation);
    case aToggle: return FormatBool(r.Toggle);
    case aMsgValue1: return r.MsgValue1;
    case aMsgValue2: return r.MsgValue2;
    case aVarID: return QString(QChar(char16_t(r.VarID)));
    case aVarNum: return QString::number(r.VarNum);
    case aVarIndex: return QString::number(r.VarIndex);
    case aVarUpdateType: return QString::number(r.VarUpdateType);
    case aFreqX: return FormatFloatField(r.FreqX);
    case aFreqY: return FormatFloatField(r.FreqY);
    case aPoints: return FormatFloatField(r.Points);
    }
    return {};
}

void readAttr(int a, const QString& v, TControlRec& r)
{
    switch (a) {
    case aType: r.CompType = CompTypeFromName(v); break;
    case aX: r.X = ParseFloatField(v); break;
    case aY: r.Y = ParseFloatField(v); break;
    case aWidth: r.width = ParseFloatField(v); break;
    case aHeight: r.height = ParseFloatField(v); break;
    case aBackgroundColor: r.BackgroundColor = ParseColor(v); break;
    case aOutlineColor: r.OutlineColor = ParseColor(v); break;
    case aLEDColor: r.LEDColor = ParseColor(v); break;
    case aMarkerColor: r.MarkerColor = ParseColor(v); break;
    case aTextColor: r.TextColor = ParseColor(v); break;
    case aText: r.Text = v; break;
    case aFontSize: r.FontSize = ParseFloatField(v); break;
    case aMinimumValue: r.MinimumValue = ParseFloatField(v); break;
    case aMaximumValue: r.MaximumValue = ParseFloatField(v); break;
    case aStep: r.Step = ParseFloatField(v); break;
    case aRotation: r.Rotation = ParseFloatField(v); break;
    case aToggle: r.Toggle = ParseBool(v); break;
    case aMsgValue1: r.MsgValue1 = v; break;
    case aMsgValue2: r.MsgValue2 = v; break;
    case aVarID: r.VarID = ParseVarID(v, r.VarID); break;
    case aVarNum: r.VarNum = quint8(ParseIntegerIn(v, 0, MaxVarNum)); break;
    case aVarIndex: r.VarIndex = parseByte(v); break;
    case aVarUpdateType: r.VarUpdateType = parseByte(v); break;
    case aFreqX: r.FreqX = ParseFloatField(v); break;
    case aFreqY: r.FreqY = ParseFloatField(v); break;
    case aPoints: r.Points = ParseFloatField(v); break;
    }
}

int attrIndex(QStringView name)
{
    for (int a = 0; a < AttrCount; ++a)
        if (name == QStringView(Attrs[a].name)) return a;
    return -1;
}

int settingIndex(QStringView name)
{
    for (int k = 0; k < SettingKeyCount; ++k)
        if (name == SettingNames[size_t(k)]) return k;
    return -1;
}

} // namespace

QStringList ControlAttributeNames(quint8 compType)
{
    QStringList names;
    if (compType == otNone) return names;
    for (int a = 0; a < AttrCount; ++a)
        if (writtenFor(a, compType)) names << QString::fromUtf16(Attrs[a].name);
    return names;
}

// ---------------------------------------------------------------------------------------------
// Control elements

// The record of the Control element the reader is on: every known attribute, whatever the kind.
// The first value that does not convert or is out of range is left in `problem`, with the
// field's name ("VarNum '300' is out of range (0 to 127)"); the record is then not to be used.
static TControlRec readControlElement(const QXmlStreamReader& r, QString& problem)
{
    TControlRec rec;
    InitControlRec(rec);
    rec.CompType = otNone;
    problem.clear();
    for (const QXmlStreamAttribute& a : r.attributes()) {
        const int k = attrIndex(a.qualifiedName());
        if (k < 0) continue;
        try {
            readAttr(k, a.value().toString(), rec);
        } catch (const TLibraryError& e) {
            if (problem.isEmpty()) problem = a.qualifiedName().toString() + u' ' + e.message();
        }
    }
    return rec;
}

static bool realKind(quint8 kind) { return kind != otNone && kind < CompTypeCount; }

// Where a refused value was: "APP "Tank", control 3 (Button), line 12: ".
static QString placeOf(const QString* app, const QString& what, const QXmlStreamReader& r)
{
    QString place;
    if (app) place = QStringLiteral("APP \"%1\", ").arg(*app);
    return place + QStringLiteral("%1, line %2: ").arg(what).arg(r.lineNumber());
}

static QString controlPlace(int number, const TControlRec& rec)
{
    QString what = QStringLiteral("control %1").arg(number);
    if (realKind(rec.CompType)) what += QStringLiteral(" (%1)").arg(CompTypeName(rec.CompType));
    return what;
}

// One Control element with the attribute set of its kind; content is the save number, or none.
static void writeControlElement(QXmlStreamWriter& w, const TControlRec& rec, const QString& content)
{
    w.writeStartElement(QStringLiteral("Control"));
    for (int a = 0; a < AttrCount; ++a)
        if (writtenFor(a, rec.CompType)) w.writeAttribute(QString::fromUtf16(Attrs[a].name), attrText(a, rec));
    if (!content.isEmpty()) w.writeCharacters(content);
    w.writeEndElement();
}

QString WriteControlsText(const QList<TControlRec>& controls)
{
    QString out;
    QXmlStreamWriter w(&out);
    configure(w);
    w.writeStartElement(QLatin1String(ControlsTextRoot));
    for (const TControlRec& rec : controls)
        if (realKind(rec.CompType)) writeControlElement(w, rec, QString());
    w.writeEndElement();
    return FinishLayout(out);
}

bool ReadControlsText(const QString& text, QList<TControlRec>& out, QString* why)
{
    out.clear();
    auto refuse = [why](const QString& reason) {
        if (why) *why = reason;
        return false;
    };
    if (why) why->clear();
    try {
        CheckEntityExpansion(text);
    } catch (const TLibraryError& e) {
        return refuse(e.message());
    }
    // Control lines copied out of a library file have no single root: they get one. A text
    // with a declaration is a whole document already.
    const bool document = QStringView(text).trimmed().startsWith(u"<?xml");
    const QString root = QLatin1String(ControlsTextRoot);
    QXmlStreamReader r(document ? text : u'<' + root + u'>' + text + QStringLiteral("</") + root + u'>');
    r.setNamespaceProcessing(false);
    QList<TControlRec> read;
    int number = 0;
    QString problem;
    while (!r.atEnd()) {
        if (r.readNext() != QXmlStreamReader::StartElement || r.qualifiedName() != u"Control") continue;
        const TControlRec rec = readControlElement(r, problem);
        ++number;
        // A value that does not convert: nothing, not the controls before it.
        if (!problem.isEmpty()) return refuse(placeOf(nullptr, controlPlace(number, rec), r) + problem);
        if (!realKind(rec.CompType)) continue; // as loading: no kind, no control
        if (read.size() == MaxControlsText)
            return refuse(QStringLiteral("More than %1 controls: at most %1 are pasted at once.")
                              .arg(MaxControlsText));
        read.append(rec);
    }
    // Text that holds no controls at all is not refused controls: no reason to give.
    if (r.hasError())
        return number ? refuse(parseErrorText(r)) : false;
    if (read.isEmpty())
        return number ? refuse(QStringLiteral("No control of a known Type.")) : false;
    out = read;
    return true;
}

// ---------------------------------------------------------------------------------------------
// APP elements

void ReadAppElement(QXmlStreamReader& r, TAppSink& sink)
{
    const QXmlStreamAttributes appAttrs = r.attributes();
    const QString appName = appAttrs.isEmpty() ? QString() : appAttrs.first().value().toString();
    sink.setAppName(appName);
    // A refused value stops reading unless the sink leaves that control or setting out.
    auto refused = [&](const QString& what, const QString& problem) {
        const QString message = placeOf(&appName, what, r) + problem;
        if (!sink.skipRefusedValue(message)) throw TLibraryError(message);
    };

    int depth = 1;
    int controls = 0;
    while (depth > 0 && !r.atEnd()) {
        const auto token = r.readNext();
        if (token == QXmlStreamReader::EndElement) {
            --depth;
            continue;
        }
        if (token != QXmlStreamReader::StartElement) continue;
        ++depth;
        if (depth != 2) continue; // only the APP's own children count
        const QStringView name = r.qualifiedName();
        if (name == u"Settings") {
            TDesignSettings values;
            for (const QXmlStreamAttribute& a : r.attributes()) {
                const int k = settingIndex(a.qualifiedName());
                if (k < 0) continue;
                try {
                    readSetting(TSettingKey(k), a.value().toString(), values);
                } catch (const TLibraryError& e) {
                    refused(QStringLiteral("Settings"), a.qualifiedName().toString() + u' ' + e.message());
                    continue;
                }
                sink.applySetting(TSettingKey(k), values);
            }
        } else if (name == u"Control") {
            QString problem;
            const TControlRec rec = readControlElement(r, problem);
            ++controls;
            if (!problem.isEmpty()) {
                refused(controlPlace(controls, rec), problem);
                continue;
            }
            // No kind, or a type name that matched none: no control, and no error.
            if (realKind(rec.CompType)) sink.addControl(rec);
        }
    }
    if (r.hasError()) throw TLibraryError(parseErrorText(r));
}

void ReplayApp(const TCollectingSink& read, TAppSink& sink)
{
    sink.setAppName(read.appName);
    for (TSettingKey key : read.applied) sink.applySetting(key, read.settings);
    for (const TControlRec& rec : read.controls) sink.addControl(rec);
}

void WriteAppElement(QXmlStreamWriter& w, const QString& name, const TDesignSettings& settings,
                     const QList<TControlRec>& controls, qint64 saveNumber)
{
    w.writeStartElement(QStringLiteral("APP"));
    w.writeAttribute(QStringLiteral("AppName"), name);
    w.writeStartElement(QStringLiteral("Settings"));
    for (int k = 0; k < SettingKeyCount; ++k)
        w.writeAttribute(SettingNames[size_t(k)], settingText(TSettingKey(k), settings));
    w.writeEndElement();
    const QString number = QString::number(saveNumber);
    for (const TControlRec& rec : controls)
        if (realKind(rec.CompType)) writeControlElement(w, rec, number);
    w.writeEndElement();
}

QString EscapedAppStartTag(const QString& name)
{
    // Let the writer escape the name, so the search text matches the file byte for byte.
    QString s;
    QXmlStreamWriter w(&s);
    w.writeStartElement(QStringLiteral("APP"));
    w.writeAttribute(QStringLiteral("AppName"), name);
    w.writeCharacters(QString()); // closes the start tag with ">"
    return s;
}
