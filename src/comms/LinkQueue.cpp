/*
 * Push and pop each move one index by one slot and refuse when full or empty, so no queued message
 * is overwritten or skipped.
 */
#include "comms/LinkQueue.h"

bool TLinkQueue::push(const TQueueMsg& msg)
{
    if (isFull())
        return false;
    FSlots[FWrite] = msg;
    FWrite = next(FWrite);
    return true;
}

bool TLinkQueue::pop()
{
    if (isEmpty())
        return false;
    FRead = next(FRead);
    return true;
}

bool TLinkQueue::holdsReadback() const
{
    // Only the slots from the read index up to the write index hold live messages.
    for (quint8 i = FRead; i != FWrite; i = next(i))
        if (!FSlots[i].Priority)
            return true;
    return false;
}
