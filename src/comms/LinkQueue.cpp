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
