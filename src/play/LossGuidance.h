#pragma once
// What to check when the unit does not answer, chosen by what did arrive. Replies that came
// and were not taken point at the unit or at another host, not at power or the firewall;
// discovery answers without message answers point at the message port; only when nothing
// at all came back is it power, network, firewall and subnet. No widgets: the window's loss
// panel and the browsers' loss state show the same text.

#include <QString>
#include <QtGlobal>

struct TLossEvidence
{
    quint64 BadChecksum = 0;      // replies whose checksum was wrong
    quint64 Malformed = 0;        // too short, or a number that is no number
    quint64 NotFromTarget = 0;    // from another address, or another port of the unit's
    quint64 UnexpectedNumber = 0; // the target's, but not for the message in flight
    bool TargetInDiscovery = false; // the target answers discovery right now
};

// The "Check: ..." text for this evidence (one paragraph, no trailing line break).
QString LossGuidanceText(const TLossEvidence& evidence);
// The hints for a network where nothing answered at all.
QString SilentNetworkHints();
