/*
 * Chooses one troubleshooting paragraph from the loss evidence in a fixed order: ignored replies
 * first, then a target that answers only discovery, then the hints for a silent network. Port
 * numbers come from the discovery and link headers, so the text always names the ports in use.
 */
#include "play/LossGuidance.h"

#include "comms/DiscoveryDatagram.h"
#include "comms/LinkFrame.h"

#include <QStringList>

QString SilentNetworkHints()
{
    return QStringLiteral("Check: the unit is powered and on this network; the firewall allows "
                          "UDP %1 and %2; this computer and the unit are on the same subnet.")
        .arg(DiscoveryPort)
        .arg(LinkPort);
}

QString LossGuidanceText(const TLossEvidence& e)
{
    QStringList ignored;
    if (e.BadChecksum) ignored << QStringLiteral("%1 with a bad checksum").arg(e.BadChecksum);
    if (e.Malformed) ignored << QStringLiteral("%1 malformed").arg(e.Malformed);
    if (e.NotFromTarget) ignored << QStringLiteral("%1 not from the target").arg(e.NotFromTarget);
    if (e.UnexpectedNumber) ignored << QStringLiteral("%1 with an unexpected number").arg(e.UnexpectedNumber);
    // Ignored replies take precedence because something did arrive. For example, BadChecksum 3 and
    // NotFromTarget 1 give "Answers arrive but are not taken: 3 with a bad checksum, 1 not from
    // the target." followed by both Check sentences.
    if (!ignored.isEmpty()) {
        QString text = QStringLiteral("Answers arrive but are not taken: ") + ignored.join(QStringLiteral(", "))
            + QStringLiteral(".");
        if (e.BadChecksum || e.Malformed || e.UnexpectedNumber)
            text += QStringLiteral(" Check: the unit's firmware and settings; restart the unit.");
        if (e.NotFromTarget)
            text += QStringLiteral(" Check: another host or program answers on UDP %1; "
                                   "the target selected is the unit that answers.")
                        .arg(LinkPort);
        return text;
    }
    if (e.TargetInDiscovery)
        return QStringLiteral("The unit answers discovery (UDP %1) but not messages (UDP %2). Check: the "
                              "firewall allows UDP %2 both ways; the unit is not busy with another program.")
            .arg(DiscoveryPort)
            .arg(LinkPort);
    return SilentNetworkHints();
}
