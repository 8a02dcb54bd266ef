#pragma once

#include "models/call_tag_replaces.h"
#include "models/extended_call.h"

#include <QString>
#include <optional>

namespace telvana
{

// The employee is busy: the active call is connected, or one this side
// places is still dialling (a ringing incoming call does not count).
bool isBusyWithActiveCall(const ExtendedCall *activeCall);

// Whether an incoming call is refused, from the VoIP setting "decline
// inbound", the power-dialer setting "is priority", whether the power dialer
// runs, and the active call.
bool shouldDeclineIncomingCall(
    bool declineInbound, bool isPriority, bool powerDialerRuns, const ExtendedCall *activeCall);

// The number shown for a new call: the remote URI's user part, else the
// remote display name, else the translated "Unknown".
QString callRemoteNumber(const QString &remoteUser, const QString &remoteDisplayName);

// Only numbers longer than five characters that are not SIP names are looked
// up in the CRM (five digits and fewer are internal extensions).
bool isCrmLookupNumber(const QString &number);

// Which leg of an attended transfer carries the REFER: the other leg's dialog
// is replaced, and that is an outgoing leg whenever there is one. True: the
// REFER goes on the active leg (the held leg is replaced).
bool referOnActiveLeg(bool activeOutgoing, bool heldOutgoing);

// The Replaces data of a dialog from the From and To tags of its INVITE:
// `from_tag` is this side's own tag, `to_tag` the far end's. Throws when a tag
// is missing.
CallTagReplaces replacesOfDialog(bool outgoing, const QString &callId, const QString &fromTag, const QString &toTag);

// The Referred-By header of an attended transfer: the user of the leg that
// carries the REFER at the service's SIP domain.
QString referredByHeader(const QString &referringUser, const QString &serviceDomain);

// A listen-in id must hold a decimal digit.
bool isValidSpyId(const QString &spyId);

// A free key for a call whose natural key is taken by another live call:
// "<key>-2", "<key>-3", ... (the first one `taken` says is free).
template <class Taken> QString uniqueCallKey(const QString &key, Taken taken)
{
    if (!taken(key))
        return key;
    for (int n = 2;; ++n) {
        const QString candidate = key + QStringLiteral("-") + QString::number(n);
        if (!taken(candidate))
            return candidate;
    }
}

} // namespace telvana
