#include "play/PlayValues.h"

#include "comms/LinkFrame.h"
#include "comms/PayloadRecord.h"
#include "core/DesignModel.h"
#include "core/ValueFormat.h"

#include <QLocale>
#include <cfloat>
#include <cmath>
#include <optional>

namespace PlayValues {

QString TrackBarValueText(float value)
{
    QString text;
    FormatValue(QStringLiteral("%g"), double(value), text);
    return text;
}

std::optional<qint32> ReadWholeNumber(const QString& text)
{
    if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)) {
        // Up to eight digits; the 32-bit pattern is taken as it is (0xFFFFFFFF is -1).
        const auto v = ParseHexField(QStringView(text).mid(2).toLatin1());
        return v ? std::optional<qint32>(qint32(*v)) : std::nullopt;
    }
    // Decimal: an optional sign and digits only, nothing else.
    QStringView digits(text);
    if (digits.startsWith(u'+') || digits.startsWith(u'-'))
        digits = digits.mid(1);
    if (digits.isEmpty())
        return std::nullopt;
    for (QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const qint32 v = text.toInt(&ok, 10);
    return ok ? std::optional<qint32>(v) : std::nullopt;
}

std::optional<float> ReadNumber(const QString& text)
{
    // The default locale without group separators, made again only when the default changes:
    // a locale with its own options is an allocation, and every gauge's value of every reply
    // comes here.
    thread_local std::optional<QLocale> base;
    thread_local QLocale locale;
    if (const QLocale now; !base || now != *base) {
        base = now;
        locale = now;
        locale.setNumberOptions(QLocale::RejectGroupSeparator);
    }
    bool ok = false;
    const double v = locale.toDouble(text, &ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > double(FLT_MAX))
        return std::nullopt;
    return float(v);
}

bool ValueConverts(quint8 kind, const QString& value)
{
    switch (kind) {
    case otToggleButton:
    case otLED:
        return ReadWholeNumber(value).has_value();
    case otTrackBar:
    case otLinearGauge:
        return ReadNumber(value).has_value();
    default:
        return true;
    }
}

int MaxValueLength(quint8 kind)
{
    switch (kind) {
    case otGraph:
        return GraphMaxPoints; // one character a point
    case otTextBox:
        return PayloadMaxTextLength; // any text the length field can state
    case otTrackBar:
    case otLinearGauge:
        return 24; // a float in full: sign, 17 digits, point, exponent
    default:
        return 11; // a 32-bit whole number: "-2147483648", or "0x" and 8 digits
    }
}

} // namespace PlayValues
