#pragma once

#include "sip/sip_types.h"

#include <QList>
#include <QPointer>
#include <memory>

namespace telvana::sip
{

class SipCall;
class SipUserAgent;
using SipCallPtr = std::shared_ptr<SipCall>;

// Receives every call, registration and transport report of a user agent, on
// the thread of the user agent. A listener that goes away leaves the user
// agents it listens to; one that owns its user agent destroys it (or removes
// itself) before its own members go, since a started user agent reports its
// calls ended when it is destroyed.
class SipUaListener
{
public:
    virtual ~SipUaListener();
    virtual void callStateChanged(const SipCallPtr &call, const CallState &state) = 0;
    virtual void registrationStateChanged(const RegistrationState &state) = 0;
    virtual void transportStateChanged(const TransportState &state) = 0;

private:
    friend class SipUserAgent;
    QList<QPointer<SipUserAgent>> m_userAgents; // kept by the user agents
};

} // namespace telvana::sip
