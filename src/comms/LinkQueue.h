#pragma once
// The ring of outgoing messages to the target: 50 slots, first in first out, one message in
// flight at a time. Empty when the two indices meet; full when advancing the write index
// would meet the read index, so it holds at most 49 messages.

#include <QByteArray>
#include <QtGlobal>
#include <array>

struct TQueueMsg
{
    QByteArray Msg;      // the complete datagram (header, payload, checksum)
    qint32 MsgNum = 0;   // the number written into the header
    quint8 RetryCnt = 0; // sends after the first; wraps 255 -> 0
    quint8 TimerCnt = 0; // ticks left before the next resend; 0 = not sent yet
    bool Priority = false; // true for value writes, false for readback requests (kept only)
};

class TLinkQueue
{
public:
    static constexpr int Slots = 50;
    static constexpr int Capacity = Slots - 1;

    bool isEmpty() const { return FRead == FWrite; }
    bool isFull() const { return next(FWrite) == FRead; }
    int count() const { return (FWrite + Slots - FRead) % Slots; }
    quint8 readIndex() const { return FRead; }
    quint8 writeIndex() const { return FWrite; }

    // Stores msg in the write slot and advances; false (and nothing stored) when full.
    bool push(const TQueueMsg& msg);
    // The message in flight (the oldest). Only meaningful when not empty.
    TQueueMsg& front() { return FSlots[FRead]; }
    const TQueueMsg& front() const { return FSlots[FRead]; }
    // Acknowledges the message in flight. On an empty ring it does nothing, so the read
    // index can never run past the write index. Returns whether a message was removed.
    bool pop();
    // Whether a readback request (Priority false) is queued or in flight.
    bool holdsReadback() const;
    // Drops everything queued: both indices back to 0.
    void clear() { FRead = FWrite = 0; }
    // Slot content by slot number, for inspection.
    const TQueueMsg& slot(int i) const { return FSlots[size_t(i)]; }

private:
    static quint8 next(quint8 i) { return quint8(i + 1 == Slots ? 0 : i + 1); }

    std::array<TQueueMsg, Slots> FSlots{};
    quint8 FRead = 0;
    quint8 FWrite = 0;
};
