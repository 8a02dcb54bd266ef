/*
 * Holds the decisions of the call engine as free functions that work from their arguments alone:
 * whether to refuse an incoming call, which number to show or look up, and how the legs of an
 * attended transfer map to REFER and Replaces data. For a transfer, referOnActiveLeg comes first
 * and replacesOfDialog then describes the other leg.
 */
#include "bloc/voip/voip_rules.h"

#include "services/helpers/check_helpers.h"
#include "services/localization.h"

#include <algorithm>
#include <stdexcept>

namespace telvana
{

bool isBusyWithActiveCall(const ExtendedCall *activeCall)
{
    if (!activeCall)
        return false;
    if (activeCall->extendedStatus == ExtendedCallStatuses::progress)
        return true;
    const bool dialling = activeCall->extendedStatus == ExtendedCallStatuses::init
        || activeCall->extendedStatus == ExtendedCallStatuses::connecting;
    const bool placedHere = activeCall->extendedType == ExtendedCallTypes::outgoing
        || activeCall->extendedType == ExtendedCallTypes::powerDialer
        || activeCall->extendedType == ExtendedCallTypes::deepLinkSpy;
    return dialling && placedHere;
}

bool shouldDeclineIncomingCall(
    bool declineInbound, bool isPriority, bool powerDialerRuns, const ExtendedCall *activeCall)
{
    if (declineInbound && isPriority)
        return powerDialerRuns || isBusyWithActiveCall(activeCall);
    // With priority alone an active call does not matter: while the dialer is idle, the incoming
    // call is let through even during a conversation.
    if (isPriority)
        return powerDialerRuns;
    if (declineInbound)
        return isBusyWithActiveCall(activeCall);
    return false;
}

QString callRemoteNumber(const QString &remoteUser, const QString &remoteDisplayName)
{
    if (!remoteUser.isEmpty())
        return remoteUser;
    if (!remoteDisplayName.isEmpty())
        return remoteDisplayName;
    return translate("Unknown");
}

bool isCrmLookupNumber(const QString &number)
{
    // "12345" is not looked up; "123456" is, unless it counts as a SIP name. A leading plus counts
    // as a character.
    return number.size() > 5 && !checkNumberIsSip(number);
}

bool referOnActiveLeg(bool activeOutgoing, bool heldOutgoing)
{
    Q_UNUSED(heldOutgoing);
    // Both incoming: the active leg; both outgoing or only the active one
    // outgoing: the held leg; only the held one outgoing: the active leg.
    return !activeOutgoing;
}

CallTagReplaces replacesOfDialog(bool outgoing, const QString &callId, const QString &fromTag, const QString &toTag)
{
    if (callId.isEmpty() || fromTag.isEmpty() || toTag.isEmpty())
        throw std::runtime_error("the replaced dialog has no Call-ID or tags");
    CallTagReplaces replaces;
    replaces.call_id = callId;
    // An INVITE's From tag belongs to the caller. For an incoming call with From tag a and To tag
    // b, this side owns b, so from_tag is b and to_tag is a.
    replaces.from_tag = outgoing ? fromTag : toTag;
    replaces.to_tag = outgoing ? toTag : fromTag;
    return replaces;
}

QString referredByHeader(const QString &referringUser, const QString &serviceDomain)
{
    return QStringLiteral("Referred-By:<sip:") + referringUser + QStringLiteral("@") + serviceDomain
        + QStringLiteral(">");
}

bool isValidSpyId(const QString &spyId)
{
    // An empty id fails, while one digit among letters is enough.
    return std::any_of(spyId.begin(), spyId.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

} // namespace telvana
