#pragma once

namespace telvana
{

// What the records need of the SIP user agent's call. The SIP layer sits above
// the records, so a call reaches an ExtendedCall through this interface; the
// telephony code holds the concrete call and acts on it.
class SipCallHandle
{
public:
    virtual ~SipCallHandle() = default;

    // The call's own hold state as the user agent reports it.
    virtual bool isOnHold() const = 0;
};

} // namespace telvana
