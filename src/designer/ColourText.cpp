/*
 * Converts between colour values and the text the user sees or types. A keyword table built once
 * from Qt's colour names serves both directions. ParseColour tries a bare keyword, then
 * LookUpText, then ReadInteger, with ReadHexDigits beneath the last two. FilterColourText uses
 * IsColourName to leave names untouched before it strips other text.
 */
#include "designer/ColourText.h"

#include <QColor>
#include <QStringList>

const QList<TColourKeyword>& ColourKeywords()
{
    // Qt's SVG colour table is the CSS Color Level 3 keyword list plus "transparent", already
    // in alphabetical order; only the spelling differs.
    static const QList<TColourKeyword> table = [] {
        // Built on the first call and shared after that; "aliceblue" becomes "claAliceblue", and
        // its value is the rgba Qt gives that name.
        QList<TColourKeyword> t;
        QStringList names = QColor::colorNames();
        names.sort(Qt::CaseInsensitive);
        for (const QString& n : names) {
            if (n == QLatin1String("transparent"))
                continue;
            const QString cap = n.left(1).toUpper() + n.mid(1).toLower();
            t.append({QStringLiteral("cla") + cap, QColor::fromString(n).rgba()});
        }
        return t;
    }();
    return table;
}

std::optional<TAlphaColor> FindColourKeyword(const QString& name)
{
    for (const TColourKeyword& k : ColourKeywords())
        if (k.Name.compare(name, Qt::CaseInsensitive) == 0)
            return k.Value;
    return std::nullopt;
}

QString ColourToText(TAlphaColor colour)
{
    for (const TColourKeyword& k : ColourKeywords())
        if (k.Value == colour)
            return k.Name.mid(3);
    // Alpha comes first in the eight digits: 0x80FF0000 gives "#80FF0000".
    return QStringLiteral("#%1").arg(colour, 8, 16, QLatin1Char('0')).toUpper();
}

namespace {

std::optional<quint64> ReadHexDigits(QStringView s)
{
    // More than 16 digits cannot fit in 64 bits; only ASCII digits and a to f in either case
    // count, e.g. "1aF" gives 0x1AF = 431.
    if (s.isEmpty() || s.size() > 16)
        return std::nullopt;
    quint64 v = 0;
    for (QChar c : s) {
        const int d = QChar::isDigit(c.unicode()) && c.unicode() < 128
                          ? c.unicode() - '0'
                          : (c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')
                                 ? c.toLower().unicode() - 'a' + 10
                                 : -1);
        if (d < 0)
            return std::nullopt;
        v = (v << 4) | quint64(d);
    }
    return v;
}

// The text looked up as it stands: "x" + hexadecimal, a keyword, or a keyword with an "a"
// after its first two characters ("clRed" -> "claRed").
std::optional<TAlphaColor> LookUpText(const QString& s)
{
    // ParseColour has already turned a leading x into $, so this branch is reached only through
    // IsColourName.
    if (s.startsWith(QLatin1Char('x'))) {
        if (auto v = ReadHexDigits(QStringView(s).mid(1)))
            return TAlphaColor(*v);
        return std::nullopt;
    }
    if (auto v = FindColourKeyword(s))
        return v;
    if (s.size() > 3)
        return FindColourKeyword(s.left(2) + QLatin1Char('a') + s.mid(2));
    return std::nullopt;
}

// A 64-bit integer in decimal (optionally signed) or in hexadecimal after "$".
std::optional<quint64> ReadInteger(const QString& s)
{
    QStringView v(s);
    bool negative = false;
    if (!v.isEmpty() && (v[0] == QLatin1Char('-') || v[0] == QLatin1Char('+'))) {
        negative = v[0] == QLatin1Char('-');
        v = v.mid(1);
    }
    if (v.startsWith(QLatin1Char('$'))) {
        auto h = ReadHexDigits(v.mid(1));
        if (!h)
            return std::nullopt;
        // A sign applies to hexadecimal too, in two's complement: "-$1" gives 0xFFFFFFFFFFFFFFFF.
        return negative ? quint64(0) - *h : *h;
    }
    if (v.isEmpty() || v.size() > 20)
        return std::nullopt;
    quint64 acc = 0;
    for (QChar c : v) {
        if (c.unicode() < '0' || c.unicode() > '9')
            return std::nullopt;
        const quint64 d = c.unicode() - '0';
        const quint64 limit = negative ? quint64(1) << 63 : quint64(INT64_MAX);
        // The bound is 2^63 for a negative number and 2^63 - 1 otherwise; checking before
        // multiplying keeps acc * 10 + d from wrapping.
        if (acc > (limit - d) / 10)
            return std::nullopt; // outside the 64-bit range
        acc = acc * 10 + d;
    }
    return negative ? quint64(0) - acc : acc;
}

} // namespace

std::optional<TAlphaColor> ParseColour(const QString& text)
{
    QString s = text;
    if (s.startsWith(QLatin1Char('#')) || s.startsWith(QLatin1Char('x')))
        s[0] = QLatin1Char('$');
    // A bare name is tried first, so "red" finds claRed. "#FF0000" fails both lookups and is read
    // by ReadInteger as $FF0000, giving 0x00FF0000 with alpha 0.
    if (auto v = FindColourKeyword(QStringLiteral("cla") + s))
        return v;
    if (auto v = LookUpText(s))
        return v;
    // Only the low 32 bits are kept, so "-1" gives 0xFFFFFFFF.
    if (auto v = ReadInteger(s))
        return TAlphaColor(*v & 0xFFFFFFFFu);
    return std::nullopt;
}

bool IsColourName(const QString& text)
{
    return FindColourKeyword(QStringLiteral("cla") + text) || LookUpText(text);
}

QString FilterColourText(const QString& text)
{
    if (IsColourName(text))
        return text;
    static const QString allowed = QStringLiteral("#0123456789abcdef");
    QString s = text;
    // The scan starts at the second character, so the first is kept unless a later rejected
    // character equals it in any case: "g#1g" drops both g's and returns "#1".
    qsizetype i = 1;
    while (i < s.size()) {
        const QChar c = s[i];
        if (allowed.contains(c.toLower())) {
            ++i;
            continue;
        }
        // When the first character goes too, everything examined so far moves one place
        // left; stepping back keeps the next character from being skipped.
        const bool firstGoes = s[0].toLower() == c.toLower();
        s.remove(c.toLower(), Qt::CaseSensitive);
        s.remove(c.toUpper(), Qt::CaseSensitive);
        s.remove(c, Qt::CaseSensitive);
        if (firstGoes && i > 1)
            --i;
    }
    return s;
}
