/*
 * Builds calls and VoIP states for tests without a SIP stack. makeCall() gives each call a handle
 * that knows only whether it is held, and voipWith() shares those same call objects between the
 * state's lists.
 */
#pragma once

#include "bloc/voip/voip_state.h"

namespace telvana::test
{

class HoldFlag : public SipCallHandle
{
public:
    explicit HoldFlag(bool held)
        : held(held)
    {
    }
    bool isOnHold() const override { return held; }
    bool held;
};

inline ExtendedCallPtr makeCall(const QString &id, ExtendedCallStatuses status = ExtendedCallStatuses::progress,
    ExtendedCallTypes type = ExtendedCallTypes::outgoing, bool held = false)
{
    auto call = std::make_shared<ExtendedCall>();
    call->id = id;
    call->extendedStatus = status;
    call->extendedType = type;
    // The number follows from the id: "7" gives "107".
    call->number = QStringLiteral("10") + id;
    call->call = std::make_shared<HoldFlag>(held);
    return call;
}

// A VoIP state with the calls in order; `calling` lists the ids that ring or dial.
inline VoIPState voipWith(
    std::initializer_list<ExtendedCallPtr> calls, const QStringList &calling = {}, const QString &active = {})
{
    VoIPState state;
    for (const ExtendedCallPtr &call : calls) {
        state.calls->insert(call->id, call);
        if (calling.contains(call->id))
            state.callingCalls->insert(call->id, call);
        // The active call must be one of the listed calls; an id that matches none leaves
        // activeCall unset.
        if (call->id == active)
            state.activeCall = call;
    }
    return state;
}

} // namespace telvana::test
