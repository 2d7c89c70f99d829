#pragma once
// The payload record, the unit of every payload (writes, readback requests and replies):
//
//   4 chars  control index, hexadecimal (upper case when sent), zero-padded
//   2 chars  length n of the text, hexadecimal, zero-padded
//   n chars  text: "U3=1" for a write, "U3" in a readback request, the value in a reply
//
// A payload is any number of records back to back.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <QtGlobal>

inline constexpr int PayloadIndexLength = 4;
inline constexpr int PayloadLengthLength = 2;
inline constexpr int PayloadRecordHeaderLength = PayloadIndexLength + PayloadLengthLength;
inline constexpr int PayloadMaxIndex = 0xFFFF;
inline constexpr int PayloadMaxTextLength = 0xFF;

// One record as text. The index is taken modulo 65536 (control indices stay below that)
// and a text longer than 255 characters is cut to 255, so the length field always tells
// the truth and the records after it stay readable.
QString EncodePayloadRecord(int index, QStringView text);

// One record read from a payload. Index is -1 when the index field is not hexadecimal; the
// record is still consumed so the walk stays in step.
struct TPayloadRecord
{
    int Index = -1;
    QByteArrayView Text; // points into the walked payload
};

// Walks the records of a payload the way replies are read: a record starts only where at
// least six characters remain, a length field that is not hexadecimal counts as 0, and a
// record whose length runs past the end of the payload is dropped (its text would be cut
// short) and ends the walk. Never reads outside the payload; the payload must outlive the
// walker and the records it returns.
class PayloadWalker
{
public:
    explicit PayloadWalker(QByteArrayView payload) : FPayload(payload) {}

    // Next record into rec; false when no complete record remains.
    bool next(TPayloadRecord& rec);
    // Characters consumed so far.
    qsizetype position() const { return FPos; }

private:
    QByteArrayView FPayload;
    qsizetype FPos = 0;
};
