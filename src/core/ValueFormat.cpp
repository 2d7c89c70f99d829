// The one-argument number formats of the scale labels.

#include "core/ValueFormat.h"

#include <QLocale>
#include <cmath>
#include <cstdio>

namespace {

// These are the default significant digits of g and e, the cap on any precision and the cap on any
// width.
constexpr int DefaultGeneralDigits = 15;
constexpr int MaxDigits = 18;
constexpr qsizetype MaxWidth = 256;

struct TDigits
{
    QString digits; // significant digits, no point
    int exponent = 0; // position of the decimal point: value = 0.d1d2... * 10^(exponent + 1)
};

// Rounds |v| to `count` significant digits (v finite and not 0).
TDigits SignificantDigits(double v, int count)
{
    char buf[64];
    // %e with count - 1 decimals prints count significant digits: 1234.5 with count 3 gives
    // "1.23e+03", read as digits "123" and exponent 3.
    std::snprintf(buf, sizeof buf, "%.*e", count - 1, std::fabs(v));
    TDigits out;
    const char* p = buf;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            out.digits += QLatin1Char(*p);
    if (*p == 'e')
        out.exponent = std::atoi(p + 1);
    return out;
}

QString StripFraction(QString fraction)
{
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return fraction;
}

QString FixedFromDigits(const TDigits& d, const QString& point)
{
    QString whole, fraction;
    if (d.exponent >= 0) {
        whole = d.digits.left(d.exponent + 1);
        // The whole part takes exponent + 1 digits, padded with zeros when there are fewer: digits
        // "12" with exponent 4 give 12000.
        while (whole.size() < d.exponent + 1)
            whole += QLatin1Char('0');
        fraction = d.digits.mid(d.exponent + 1);
    } else {
        whole = QStringLiteral("0");
        // Below 1, the point is followed by -exponent - 1 zeros: digits "15" with exponent -3 give
        // 0.0015.
        fraction = QString(-d.exponent - 1, QLatin1Char('0')) + d.digits;
    }
    fraction = StripFraction(fraction);
    return fraction.isEmpty() ? whole : whole + point + fraction;
}

// General format: fixed while the number has at most `digits` digits before the point and
// is at least 0.00001, otherwise scientific; trailing zeros removed.
QString FormatGeneral(double v, int digits, const QString& point)
{
    if (v == 0)
        return QStringLiteral("0");
    const TDigits d = SignificantDigits(v, digits);
    const QString sign = v < 0 ? QStringLiteral("-") : QString();
    // With 15 digits, 1234.5 has exponent 3 and prints as 1234.5, while 0.000001 falls below the
    // limit and prints as 1E-6.
    if (d.exponent < digits && std::fabs(v) >= 0.00001)
        return sign + FixedFromDigits(d, point);
    const QString fraction = StripFraction(d.digits.mid(1));
    return sign + d.digits.left(1) + (fraction.isEmpty() ? QString() : point + fraction)
        + QLatin1Char('E') + QString::number(d.exponent);
}

// Scientific with `digits` significant digits and an exponent of at least three digits.
QString FormatExponent(double v, int digits, const QString& point)
{
    TDigits d;
    if (v == 0) {
        // Zero has no exponent to find, so it prints as zeros with exponent +000, for example
        // 0.00E+000 for three digits.
        d.digits = QString(digits, QLatin1Char('0'));
    } else {
        d = SignificantDigits(v, digits);
    }
    const QString sign = v < 0 ? QStringLiteral("-") : QString();
    const QString fraction = d.digits.mid(1);
    // The exponent's magnitude is padded to three digits: 1234.5 with three digits gives
    // 1.23E+003.
    QString exponent = QString::number(std::abs(d.exponent));
    while (exponent.size() < 3)
        exponent.prepend(QLatin1Char('0'));
    return sign + d.digits.left(1) + (fraction.isEmpty() ? QString() : point + fraction)
        + QLatin1Char('E') + (d.exponent < 0 ? QLatin1Char('-') : QLatin1Char('+')) + exponent;
}

QString FormatFixed(double v, int decimals, const QLocale& locale, bool grouped)
{
    // At 1e15 and above the general format is used, so %f below never prints more than 15 whole
    // digits plus at most 18 decimals.
    if (std::fabs(v) >= 1e15)
        return FormatGeneral(v, DefaultGeneralDigits, locale.decimalPoint());
    char buf[512];
    // The sign is left out here and added at the end, so a value that rounds to zero can drop it:
    // -0.001 with two decimals shows 0.00.
    std::snprintf(buf, sizeof buf, "%.*f", decimals, std::fabs(v));
    QString text = QString::fromLatin1(buf);
    QString whole = text.section(QLatin1Char('.'), 0, 0);
    const QString fraction = text.section(QLatin1Char('.'), 1);
    if (grouped) {
        // A separator goes before every third digit from the right: 1234567 gets one at 4 and then
        // at 1, giving 1,234,567 with a comma separator.
        for (int i = whole.size() - 3; i > 0; i -= 3)
            whole.insert(i, locale.groupSeparator());
    }
    // A value that rounds to zero shows without a sign.
    bool nonZero = false;
    for (const QChar ch : text)
        nonZero = nonZero || (ch >= QLatin1Char('1') && ch <= QLatin1Char('9'));
    const bool negative = v < 0 && nonZero;
    return (negative ? QStringLiteral("-") : QString()) + whole
        + (fraction.isEmpty() ? QString() : locale.decimalPoint() + fraction);
}

QString NonFinite(double v)
{
    if (std::isnan(v))
        return QStringLiteral("NAN");
    return v < 0 ? QStringLiteral("-INF") : QStringLiteral("INF");
}

bool ReadNumber(const QString& f, qsizetype& i, int& out)
{
    const qsizetype start = i;
    out = 0;
    while (i < f.size() && f[i].isDigit()) {
        // Digits past 100000 are still consumed but no longer added, so a long run of digits
        // cannot overflow out.
        if (out < 100000)
            out = out * 10 + f[i].digitValue();
        ++i;
    }
    return i > start;
}

} // namespace

bool FormatValue(const QString& format, double v, QString& out)
{
    // The decimal point and group separator come from the default locale.
    const QLocale locale;
    const QString point = locale.decimalPoint();
    out.clear();
    bool used = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        // A lone % at the end of the format is an error.
        if (++i >= format.size())
            return false;
        if (format[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // %[index:][-][width][.precision]type, with exactly one argument to give.
        int number = 0;
        qsizetype save = i;
        // Only index 0 is accepted, as there is one value; digits not followed by a colon are read
        // again below as the width.
        if (ReadNumber(format, i, number) && i < format.size() && format[i] == QLatin1Char(':')) {
            if (number != 0)
                return false;
            ++i;
        } else {
            i = save;
        }
        bool left = false;
        if (i < format.size() && format[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = 0;
        ReadNumber(format, i, width);
        int precision = -1;
        if (i < format.size() && format[i] == QLatin1Char('.')) {
            ++i;
            // A point with no digits after it means zero decimals.
            if (!ReadNumber(format, i, precision))
                precision = 0;
        }
        // A format that ends before its type letter, or that asks for a second value, fails: "%f
        // %f" returns false.
        if (i >= format.size() || used)
            return false;
        used = true;
        QString item;
        const QChar type = format[i].toLower();
        // NaN and the infinities print as NAN, INF or -INF for every float type, then are padded
        // like any other item.
        if (!std::isfinite(v) && QStringLiteral("efgnm").contains(type)) {
            item = NonFinite(v);
        } else if (type == QLatin1Char('g')) {
            // A precision below 1 means 15 significant digits; anything above 18 is cut to 18.
            int digits = precision < 1 ? DefaultGeneralDigits : std::min(precision, MaxDigits);
            item = FormatGeneral(v, digits, point);
        } else if (type == QLatin1Char('e')) {
            int digits = precision < 1 ? DefaultGeneralDigits : std::min(precision, MaxDigits);
            item = FormatExponent(v, digits, point);
        } else if (type == QLatin1Char('f')) {
            // Without a precision, f and n show two decimals; n and m both group thousands and
            // print alike.
            item = FormatFixed(v, precision < 0 ? 2 : std::min(precision, MaxDigits), locale, false);
        } else if (type == QLatin1Char('n') || type == QLatin1Char('m')) {
            item = FormatFixed(v, precision < 0 ? 2 : std::min(precision, MaxDigits), locale, true);
        } else {
            return false; // integer, string or pointer formats cannot take a float
        }
        // A label never needs more room than this; a larger width is a broken format, and
        // padding to it would only build a huge string.
        const qsizetype padding = std::min<qsizetype>(width, MaxWidth) - item.size();
        if (padding > 0)
            item = left ? item + QString(padding, QLatin1Char(' ')) : QString(padding, QLatin1Char(' ')) + item;
        out += item;
    }
    // A format with no conversion at all also succeeds, copying its text.
    return true;
}
