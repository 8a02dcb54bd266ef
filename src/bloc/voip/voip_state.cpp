/*
 * Turns a change record into the next telephony state and answers queries over the live calls.
 * copyWith first edits the shared call record and maps, then copies the state and fills in the
 * plain fields, so lookups made for the copy already see the removals. The queries read the same
 * shared map, so they also see edits made through another state that holds it.
 */
#include "bloc/voip/voip_state.h"

namespace telvana
{

// The connecting case breaks out to the final return, so a value outside the enumerators also
// yields "connecting". With no default label, a compiler's switch warnings can point out a newly
// added status.
QString kamailioTransportStatusName(KamailioTransportStatus status)
{
    switch (status) {
    case KamailioTransportStatus::connected:
        return QStringLiteral("connected");
    case KamailioTransportStatus::disconnected:
        return QStringLiteral("disconnected");
    case KamailioTransportStatus::connecting:
        break;
    }
    return QStringLiteral("connecting");
}

QString kamailioRegistrationStatusName(KamailioRegistrationStatus status)
{
    return status == KamailioRegistrationStatus::registered ? QStringLiteral("registered") : QStringLiteral("failed");
}

QString extendedCallTypeName(ExtendedCallTypes type)
{
    switch (type) {
    case ExtendedCallTypes::powerDialer:
        return QStringLiteral("powerDialer");
    case ExtendedCallTypes::incoming:
        return QStringLiteral("incoming");
    case ExtendedCallTypes::outgoing:
        return QStringLiteral("outgoing");
    case ExtendedCallTypes::deepLinkSpy:
        break;
    }
    return QStringLiteral("deepLinkSpy");
}

VoIPState VoIPState::copyWith(const VoIPStateChange &c) const
{
    // An id that finds no call skips only the record edits; the rest of the change still applies.
    if (c.id) {
        if (const ExtendedCallPtr call = calls->value(*c.id)) {
            if (c.extendedStatus)
                call->extendedStatus = *c.extendedStatus;
            if (c.extendedType)
                call->extendedType = *c.extendedType;
            if (c.crmCallData)
                call->crmCallData = c.crmCallData;
            if (c.clientName)
                call->clientName = *c.clientName;
            if (c.number)
                call->number = *c.number;
            if (c.callStart)
                call->callStart = *c.callStart;
            // The type was already updated above, so the new type decides here. A call with client
            // id "7" that receives deepLinkSpy and client id "9" in one change keeps "7".
            if (c.clientId) {
                if (call->extendedType != ExtendedCallTypes::deepLinkSpy)
                    call->clientId = *c.clientId;
                else if (!call->clientId)
                    call->clientId = *c.clientId;
            }
        }
    }
    // A map given in the change is itself edited by the steps below, and the current state's
    // calling map is then left alone.
    const CallMapPtr nextCallingCalls = c.callingCalls ? c.callingCalls : callingCalls;
    // An outer value holding none removes nothing, yet still clears endedCallId in the copy below.
    if (c.endedCallId && *c.endedCallId) {
        calls->remove(**c.endedCallId);
        nextCallingCalls->remove(**c.endedCallId);
    }
    if (c.endedCallingCallId)
        nextCallingCalls->remove(*c.endedCallingCallId);
    // Runs after the removals: a call ended by this same change is no longer in `calls`, so it
    // cannot rejoin.
    if (c.callingCallId) {
        if (const ExtendedCallPtr call = calls->value(*c.callingCallId))
            nextCallingCalls->insert(*c.callingCallId, call);
    }

    VoIPState next = *this;
    next.callingCalls = nextCallingCalls;
    // Ending a call does not reset activeCall by itself; without activeCallId the copy keeps the
    // previous one.
    if (c.activeCallId)
        next.activeCall = calls->value(*c.activeCallId);
    if (c.extendedType)
        next.extendedType = *c.extendedType;
    if (c.endedCallId)
        next.endedCallId = *c.endedCallId;
    if (c.spyClientId)
        next.spyClientId = *c.spyClientId;
    if (c.spyClientNumber)
        next.spyClientNumber = *c.spyClientNumber;
    if (c.kamailioTransportStatus)
        next.kamailioTransportStatus = *c.kamailioTransportStatus;
    if (c.kamailioRegistrationStatus)
        next.kamailioRegistrationStatus = *c.kamailioRegistrationStatus;
    if (c.user)
        next.user = *c.user;
    if (c.isAutoRouteToCallView)
        next.isAutoRouteToCallView = *c.isAutoRouteToCallView;
    if (c.isCloseCallView)
        next.isCloseCallView = *c.isCloseCallView;
    if (c.previousActiveCallId)
        next.previousActiveCallId = *c.previousActiveCallId;
    if (c.activeCallsSessionTime)
        next.activeCallsSessionTime = *c.activeCallsSessionTime;
    return next;
}

// Leaves out just the calls in progress that are not on hold. Of a ringing, a held and a talking
// call, the first two are returned.
CallMap VoIPState::getWaitingCalls() const
{
    CallMap out;
    for (const auto &[id, call] : *calls)
        if (!(call->extendedStatus == ExtendedCallStatuses::progress && !call->isHold()))
            out.insert(id, call);
    return out;
}

// Compares records by pointer, not by id. With no active call, every held call is returned.
CallMap VoIPState::getWaitingCallsWithoutActive() const
{
    CallMap out;
    for (const auto &[id, call] : *calls)
        if (call->isHold() && call != activeCall)
            out.insert(id, call);
    return out;
}

ExtendedCallPtr VoIPState::getSpyCall() const
{
    for (const auto &[id, call] : *calls)
        if (call->extendedType == ExtendedCallTypes::deepLinkSpy)
            return call;
    return nullptr;
}

// The text must match exactly: "+100" does not find "100". With duplicates, the first in map order
// wins.
ExtendedCallPtr VoIPState::getCallByNumber(const QString &number) const
{
    for (const auto &[id, call] : *calls)
        if (call->number == number)
            return call;
    return nullptr;
}

} // namespace telvana
