#pragma once

#include "models/extended_call.h"

#include <QString>

#include <optional>

namespace telvana {

// The employee is busy: the active call is connected, or one this side
// places is still dialling (a ringing incoming call does not count).
bool isBusyWithActiveCall(const ExtendedCall *activeCall);

// Whether an incoming call is refused, from the VoIP setting "decline
// inbound", the power-dialer setting "is priority", whether the power dialer
// runs, and the active call.
bool shouldDeclineIncomingCall(bool declineInbound, bool isPriority, bool powerDialerRuns,
                               const ExtendedCall *activeCall);

// The number shown for a new call: the remote URI's user part, else the
// remote display name, else the translated "Unknown".
QString callRemoteNumber(const QString &remoteUser, const QString &remoteDisplayName);

// Only numbers longer than five characters that are not SIP names are looked
// up in the CRM (five digits and fewer are internal extensions).
bool isCrmLookupNumber(const QString &number);

// A free key for a call whose natural key is taken by another live call:
// "<key>-2", "<key>-3", ... (the first one `taken` says is free).
template <class Taken>
QString uniqueCallKey(const QString &key, Taken taken)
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
