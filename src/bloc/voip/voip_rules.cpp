#include "bloc/voip/voip_rules.h"

#include "services/helpers/check_helpers.h"
#include "services/localization.h"

namespace telvana {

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

bool shouldDeclineIncomingCall(bool declineInbound, bool isPriority, bool powerDialerRuns,
                               const ExtendedCall *activeCall)
{
    if (declineInbound && isPriority)
        return powerDialerRuns || isBusyWithActiveCall(activeCall);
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
    return number.size() > 5 && !checkNumberIsSip(number);
}

} // namespace telvana
