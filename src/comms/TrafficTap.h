#pragma once
// A listener on the datagrams the link and discovery send and receive, for the traffic view
// and the traffic log. The link and the discovery module call it only when one is installed
// (a null pointer otherwise), so nothing is built or copied for a tap no one installed.
//
// The event is plain data, as the sender saw it: the bytes (shared, not copied), the peer,
// the local port, what kind of datagram it was and, for one that was not taken, why. Turning
// records into names and values is the listener's business.

#include "comms/Ipv4Address.h"

#include <QByteArray>
#include <QtGlobal>

enum class TTrafficDir : quint8 { Tx, Rx };

enum class TTrafficKind : quint8 {
    DiscoveryRequest, // broadcast asking units to answer
    DiscoveryReply,   // a unit describing itself
    Message,          // a message to the target, first send
    Resend,           // the same message sent again after no answer
    Reply,            // the target's answer to the message in flight
    Ignored,          // received and not taken (see TTrafficIgnored)
    Note,             // no datagram: something the play runtime tells (a browser connected...)
};
inline constexpr int TrafficKinds = 7;

// Why a received datagram was not taken. The first five are the link's reasons, in the order
// of TReplyIgnored.
enum class TTrafficIgnored : quint8 {
    None,
    TooShort,
    BadChecksum,
    BadNumber,
    NotFromTarget,
    UnexpectedNumber,
    NotUnitReply, // on the discovery socket: not a unit's 102-byte reply from port 30303
};
inline constexpr int TrafficIgnoredReasons = 7;

struct TTrafficEvent
{
    TTrafficDir Dir = TTrafficDir::Tx;
    TTrafficKind Kind = TTrafficKind::Message;
    TTrafficIgnored Ignored = TTrafficIgnored::None;
    QByteArray Bytes;
    TIpv4Address Peer;
    quint16 PeerPort = 0;
    quint16 LocalPort = 0;
    qint32 MsgNum = -1;    // the frame's number, -1 where there is none
    bool Readback = false; // a message (or its reply) that is a readback request
    bool SendFailed = false;
    int Skipped = 0;       // reply: values that could not be converted for their control
};

class TTrafficTap
{
public:
    virtual ~TTrafficTap() = default;
    virtual void datagram(const TTrafficEvent& event) = 0;
};
