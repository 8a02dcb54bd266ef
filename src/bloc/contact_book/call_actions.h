#pragma once

#include "models/client.h"

#include <QString>

namespace telvana
{

// What the contact rows and the employee page need of the telephony: how many
// calls are live, whether the active call is connected, and placing a call or
// a blind transfer. The telephony state object provides it; tests fake it.
class CallActions
{
public:
    // A sixth live call is refused by the rows and pages.
    static constexpr int maxActiveCalls = 5;

    virtual ~CallActions() = default;
    virtual int liveCallCount() const = 0;
    // An active call exists and is connected.
    virtual bool activeCallInProgress() const = 0;
    // An outgoing call; an empty client id when the number belongs to no client.
    virtual void callTheNumber(const QString &number, const QString &clientId) = 0;
    // A call to one of a client's numbers: the telephony reduces it to what the
    // line can dial and keeps the client's name, id and organisations for the call.
    virtual void callClient(const Client &client, const QString &number)
    {
        callTheNumber(number, client.googleClientId.value_or(QString()));
    }
    virtual void blindTransfer(const QString &number) = 0;
    // True when whoever takes the transfer reports its outcome ("Transfer to …"
    // once the far end has taken it): the rows then announce nothing themselves.
    virtual bool announcesTransferOutcome() const { return false; }
};

} // namespace telvana
