/*
 * Converts dotted-quad text to a 32-bit host-order TIpv4Address and back; every parse failure
 * returns the default, null address, never 0.0.0.0.
 */
#include "comms/Ipv4Address.h"

TIpv4Address TIpv4Address::fromString(QStringView text)
{
    quint32 value = 0;
    int parts = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (parts < 4) {
        if (parts > 0) {
            if (i >= n || text[i] != u'.')
                return {};
            ++i;
        }
        const qsizetype start = i;
        uint part = 0;
        while (i < n && i - start < 3 && text[i] >= u'0' && text[i] <= u'9')
            part = part * 10 + uint(text[i++].unicode() - u'0');
        const qsizetype digits = i - start;
        // A lone "0" passes, but "00" or "07" fail, as do 256 and an empty part between dots.
        if (digits == 0 || part > 255 || (digits > 1 && text[start] == u'0'))
            return {};
        value = value << 8 | part;
        ++parts;
    }
    // A fourth digit in a part, or anything after the fourth part, is not an address.
    if (i != n)
        return {};
    return TIpv4Address(value);
}

QString TIpv4Address::toString() const
{
    if (!FValid)
        return QString();
    return QStringLiteral("%1.%2.%3.%4")
        .arg(FValue >> 24)
        .arg((FValue >> 16) & 0xFF)
        .arg((FValue >> 8) & 0xFF)
        .arg(FValue & 0xFF);
}
