#pragma once

#include "sip/media_session.h"
#include "sip/sip_message.h"
#include "sip/sip_types.h"
#include "sip/sip_uri.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <memory>

namespace telvana::sip
{

class SipCall;
using SipCallPtr = std::shared_ptr<SipCall>;

// What a call needs of its user agent: the account, the wire (transactions and
// answers), credentials and the reports. The user agent is the only host.
class SipCallHost
{
public:
    using ResponseHandler = std::function<void(const SipMessage &)>;

    virtual const UaSettings &settings() const = 0;
    // The account's address of record.
    virtual const SipUri &accountUri() const = 0;
    // The URI of our Contact header.
    virtual QByteArray contactUri() const = 0;
    virtual MediaSessionFactory *mediaFactory() const = 0;
    virtual CallOptions defaultCallOptions(bool audioOnly) const = 0;
    // A number, "user@host" or SIP URI as a request target; SipError when invalid.
    virtual SipUri normaliseTarget(const QString &target) const = 0;

    // Sends a request in a new client transaction (an ACK without one) and
    // returns it as it went out, with our Via.
    virtual SipMessage sendRequest(SipMessage request, ResponseHandler handler) = 0;
    // CANCELs the INVITE (sent by sendRequest), in a transaction of its own.
    virtual void sendCancel(const SipMessage &invite) = 0;
    // Answers a received request; returns the answer's bytes as they went out.
    virtual QByteArray reply(const SipMessage &request, int code, const QByteArray &reason = {},
        const QList<SipHeader> &extraHeaders = {}, const QByteArray &body = {}, const QByteArray &toTag = {})
        = 0;
    // Sends the bytes of an earlier answer again (a 2xx waiting for its ACK).
    virtual void resend(const QByteArray &wire) = 0;
    // Adds credentials for a 401/407; false when the challenge cannot be met.
    virtual bool authorize(SipMessage &request, const SipMessage &challengeResponse) = 0;
    virtual void addCachedAuthorization(SipMessage &request) = 0;

    // Places a new call (a transfer's call).
    virtual SipCallPtr placeCall(const QString &target, bool audioOnly, const CallOptions &options) = 0;
    // Hands a call's state to the listeners.
    virtual void reportCall(const SipCallPtr &call, const CallState &state) = 0;
    // The call has ended: the user agent lets go of it.
    virtual void releaseCall(SipCall *call) = 0;
    virtual void writeLog(const QString &text) = 0;

protected:
    ~SipCallHost() = default;
};

} // namespace telvana::sip
