/*
 * Writes one payload record as a zero-padded hex index and length followed by its text, and reads
 * records back one at a time by advancing a position through the payload.
 */
#include "comms/PayloadRecord.h"

#include "comms/LinkFrame.h"

QString EncodePayloadRecord(int index, QStringView text)
{
    const QStringView body = text.left(PayloadMaxTextLength);
    QString out;
    out.reserve(PayloadRecordHeaderLength + body.size());
    // Example: index 419 with "U3=1" gives "01A3", then "04", then the text, so "01A304U3=1".
    out += QString::number(index & PayloadMaxIndex, 16).toUpper().rightJustified(PayloadIndexLength, u'0');
    out += QString::number(body.size(), 16).toUpper().rightJustified(PayloadLengthLength, u'0');
    out += body;
    return out;
}

bool PayloadWalker::next(TPayloadRecord& rec)
{
    if (FPayload.size() - FPos < PayloadRecordHeaderLength)
        return false;
    const auto index = ParseHexField(FPayload.sliced(FPos, PayloadIndexLength));
    FPos += PayloadIndexLength;
    const auto length = ParseHexField(FPayload.sliced(FPos, PayloadLengthLength));
    FPos += PayloadLengthLength;
    const qsizetype n = length ? qsizetype(*length) : 0;
    if (n > FPayload.size() - FPos) {
        // Jumping to the end makes every later call fail the header check as well.
        FPos = FPayload.size();
        return false;
    }
    rec.Index = index ? int(*index) : -1;
    rec.Text = FPayload.sliced(FPos, n);
    FPos += n;
    return true;
}
