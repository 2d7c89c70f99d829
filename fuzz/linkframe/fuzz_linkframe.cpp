// Feeds arbitrary datagrams to the reply check and every payload (and the raw input) to the
// record walker. Build with -DPANELFORGE_FUZZ=ON and clang.

#include "comms/LinkFrame.h"
#include "comms/PayloadRecord.h"

#include <cstddef>
#include <cstdint>

static void walkAll(QByteArrayView bytes)
{
    PayloadWalker w(bytes);
    TPayloadRecord rec;
    volatile quint64 sink = 0;
    while (w.next(rec))
        sink = sink + quint64(rec.Index) + LinkByteSum(rec.Text);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    if (const auto reply = ParseLinkReply(bytes)) {
        walkAll(reply->Payload);
        // A valid reply rebuilt with its own header must validate again.
        const QByteArray again = BuildLinkFrame(u"00:00:00:00:00:00", reply->MsgNum,
                                                QByteArrayView(reply->Payload));
        const auto back = ParseLinkReply(again);
        if (!back || back->Payload != reply->Payload || back->MsgNum != reply->MsgNum)
            __builtin_trap();
    }
    walkAll(bytes);
    return 0;
}
