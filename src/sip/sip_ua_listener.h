#pragma once

#include "sip/sip_types.h"

#include <memory>

namespace telvana::sip {

class SipCall;
using SipCallPtr = std::shared_ptr<SipCall>;

// Receives every call, registration and transport report of a user agent, on
// the thread of the user agent.
class SipUaListener {
public:
    virtual ~SipUaListener() = default;
    virtual void callStateChanged(const SipCallPtr &call, const CallState &state) = 0;
    virtual void registrationStateChanged(const RegistrationState &state) = 0;
    virtual void transportStateChanged(const TransportState &state) = 0;
};

} // namespace telvana::sip
