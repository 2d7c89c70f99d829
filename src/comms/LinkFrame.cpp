#include "comms/LinkFrame.h"

QByteArray ToWireAscii(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        out[i] = c < 0x80 ? char(c) : '?';
    }
    return out;
}

quint64 LinkByteSum(QByteArrayView bytes)
{
    quint64 sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    return sum;
}

QByteArray LinkChecksumText(quint64 sum)
{
    return QByteArray::number(sum, 16).toUpper().rightJustified(LinkChecksumLength, '0');
}

QByteArray LinkMsgNumText(qint32 msgNum)
{
    const quint32 field = quint32(msgNum) & quint32(LinkMaxMsgNum);
    return QByteArray::number(field, 16).toUpper().rightJustified(LinkMsgNumLength, '0');
}

QByteArray BuildLinkFrame(QStringView macAddr, qint32 msgNum, QByteArrayView payload)
{
    QByteArray text;
    text.reserve(LinkMinFrameLength + macAddr.size() + payload.size() + 4);
    text += ToWireAscii(macAddr.size() == LinkMacLength ? macAddr : QStringView(LinkFallbackMac));
    text += LinkMsgNumText(msgNum);
    text += QByteArray(LinkFillerLength, '-');
    text += payload;
    text += LinkChecksumText(LinkByteSum(text));
    return text;
}

QByteArray BuildLinkFrame(QStringView macAddr, qint32 msgNum, QStringView payload)
{
    return BuildLinkFrame(macAddr, msgNum, QByteArrayView(ToWireAscii(payload)));
}

std::optional<quint32> ParseHexField(QByteArrayView field)
{
    if (field.isEmpty() || field.size() > 8)
        return std::nullopt;
    quint32 value = 0;
    for (char c : field) {
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else
            return std::nullopt;
        value = value * 16 + quint32(digit);
    }
    return value;
}

std::optional<TLinkReply> ParseLinkReply(QByteArrayView datagram, TLinkFrameFault* fault)
{
    const auto fail = [fault](TLinkFrameFault why) {
        if (fault)
            *fault = why;
        return std::nullopt;
    };
    const qsizetype len = datagram.size();
    if (len < LinkMinFrameLength)
        return fail(TLinkFrameFault::TooShort);
    // The checksum is normally four digits. A frame whose byte sum passed FFFF carries a
    // wider one (as BuildLinkFrame writes it); without this a long reply, such as a few full
    // graph series, could never be acknowledged. A wider field is taken only without a
    // leading zero, so each frame has exactly one reading.
    quint64 sum = LinkByteSum(datagram.first(len - LinkChecksumLength));
    qsizetype digits = LinkChecksumLength;
    for (;;) {
        const auto checksum = ParseHexField(datagram.sliced(len - digits));
        const bool shortest = digits == LinkChecksumLength || datagram[len - digits] != '0';
        if (checksum && shortest && *checksum == sum)
            break;
        if (digits == LinkMaxChecksumLength || len - digits - 1 < LinkHeaderLength)
            return fail(TLinkFrameFault::BadChecksum);
        ++digits;
        sum -= quint8(datagram[len - digits]);
        if (sum <= 0xFFFF)
            return fail(TLinkFrameFault::BadChecksum); // a sum that fits four digits is written with four
    }
    const auto msgNum = ParseHexField(datagram.sliced(LinkMsgNumOffset, LinkMsgNumLength));
    if (!msgNum)
        return fail(TLinkFrameFault::BadNumber);
    TLinkReply reply;
    reply.MsgNum = qint32(*msgNum); // six digits: at most 0xFFFFFF
    reply.Payload = datagram.sliced(LinkHeaderLength, len - LinkHeaderLength - digits).toByteArray();
    return reply;
}
