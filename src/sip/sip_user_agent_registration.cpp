// The user agent's registration: REGISTER with credentials, the granted expiry
// and its refresh.

#include "sip/registration_timing.h"
#include "sip/sip_capabilities.h"
#include "sip/sip_user_agent.h"

#include <QVariant>
#include <chrono>

namespace telvana::sip
{

// The angle brackets make expires a parameter of the Contact header and not of the URI; an expires
// of 0 asks the registrar to drop the binding. If the contact URI does not parse, it is used as it
// stands, without the extra parameters.
QByteArray SipUserAgent::registerContact(int expires) const
{
    auto uri = SipUri::parse(contactUri());
    QByteArray text = contactUri();
    if (uri) {
        for (const auto &[name, value] : m_settings.registerExtraContactUriParams)
            uri->params.set(name.toUtf8(), value.toUtf8());
        text = uri->toString();
    }
    return '<' + text + ">;expires=" + QByteArray::number(expires);
}

// Clears m_unregistering first, because onRegisterResponse ignores a 2xx to a normal REGISTER
// while that flag is set. The expiry asked for is m_registerExpires, which a 423 answer may have
// raised.
void SipUserAgent::registerNow()
{
    if (!m_started || m_stopping)
        return;
    m_unregistering = false;
    sendRegister(m_registerExpires);
}

// The timer stops before the request goes out, so no refresh renews the binding afterwards. The
// flag covers a REGISTER still in flight: its late 200 would otherwise restart the timer and
// report REGISTERED again.
void SipUserAgent::unregister()
{
    if (!m_started)
        return;
    m_refreshTimer.stop();
    m_unregistering = true;
    sendRegister(0);
}

// Uses the stored Call-ID and From tag and takes the next CSeq, which lets the registrar put the
// requests in order. authAttempt counts the challenges already answered, and expires travels on to
// onRegisterResponse, where 0 marks an un-REGISTER.
void SipUserAgent::sendRegister(int expires, int authAttempt)
{
    SipMessage request = SipMessage::request("REGISTER", "sip:" + m_aor.hostPort());
    NameAddress aor;
    aor.uri = m_aor;
    aor.displayName = m_settings.displayName.toUtf8();
    NameAddress from = aor;
    from.params.set("tag", m_registerFromTag);
    request.addHeader("To", aor.toString());
    request.addHeader("From", from.toString());
    request.addHeader("Call-ID", m_registerCallId);
    request.addHeader("CSeq", QByteArray::number(++m_registerCseq) + " REGISTER");
    request.addHeader("Contact", registerContact(expires));
    request.addHeader("Expires", QByteArray::number(expires));
    request.addHeader("Allow", kAllowedMethods);
    request.addHeader("Supported", "path,replaces");
    addCachedAuthorization(request);
    // The handler holds its own copy of the request from before sendRequest added the Via, so a
    // retry gets a fresh branch while the other headers stay the same. It is mutable because the
    // retry edits that copy.
    sendRequest(request, [this, expires, authAttempt, request](const SipMessage &response) mutable {
        if ((response.statusCode == 401 || response.statusCode == 407) && authAttempt < 2) {
            DigestChallenge challenge;
            bool stale = false;
            for (const QByteArray &v :
                response.headerValues(response.statusCode == 407 ? "Proxy-Authenticate" : "WWW-Authenticate"))
                if (auto c = DigestChallenge::parse(v)) {
                    stale = c->stale;
                    challenge = *c;
                    break;
                }
            // A second challenge that is not stale means the password is wrong.
            if (authAttempt == 0 || stale) {
                request.removeHeader("Authorization");
                request.removeHeader("Proxy-Authorization");
                // The retry is a new request to the registrar and needs a higher CSeq: a REGISTER
                // challenged as 5 goes out again as 6.
                request.setHeader("CSeq", QByteArray::number(++m_registerCseq) + " REGISTER");
                if (authorize(request, response)) {
                    sendRequest(request, [this, expires, authAttempt](const SipMessage &r) {
                        onRegisterResponse(r, expires, authAttempt + 1);
                    });
                    // The retry's own answer decides the outcome. Falling through would report the
                    // challenge itself as a failed registration.
                    return;
                }
            }
        }
        onRegisterResponse(response, expires, authAttempt);
    });
}

void SipUserAgent::onRegisterResponse(const SipMessage &response, int expires, int authAttempt)
{
    // onResponse also hands provisional answers to the handler and keeps the transaction, so the
    // final answer is still to come.
    if (response.statusCode < 200)
        return;
    if ((response.statusCode == 401 || response.statusCode == 407) && authAttempt == 1) {
        // Retry once more when the challenge is only stale.
        for (const QByteArray &v :
            response.headerValues(response.statusCode == 407 ? "Proxy-Authenticate" : "WWW-Authenticate"))
            if (auto c = DigestChallenge::parse(v); c && c->stale) {
                m_authCache.clear();
                sendRegister(expires, 1);
                return;
            }
    }
    // The registrar finds the interval too short. Asking for 60 and getting Min-Expires 300 sends
    // a new REGISTER with 300 and keeps 300 for later ones. Only a larger value is followed, so a
    // registrar that repeats the same minimum ends in a failure and not in a loop.
    if (response.statusCode == 423 && expires > 0) {
        bool ok = false;
        const int minExpires = response.header("Min-Expires").toInt(&ok);
        if (ok && minExpires > expires) {
            m_registerExpires = minExpires;
            sendRegister(minExpires, authAttempt);
            return;
        }
    }
    const ErrorCause cause { response.statusCode, QString::fromUtf8(response.reasonPhrase) };
    if (response.statusCode >= 300 || response.statusCode < 200) {
        m_authCache.clear();
        // An un-REGISTER that fails still ends as UNREGISTERED; only the cause shows the failure.
        if (expires == 0) {
            m_unregistering = false;
            m_registered = false;
            setRegistrationState(RegistrationStateKind::UNREGISTERED, cause);
            return;
        }
        m_registered = false;
        m_refreshTimer.stop();
        setRegistrationState(RegistrationStateKind::REGISTRATION_FAILED, cause);
        return;
    }
    if (expires == 0) {
        m_unregistering = false;
        m_registered = false;
        setRegistrationState(RegistrationStateKind::UNREGISTERED, cause);
        return;
    }
    if (m_unregistering)
        return; // an un-REGISTER went out meanwhile
    // The expiry the registrar granted to our contact.
    std::optional<qint64> granted;
    bool bindingRemoved = false;
    const auto ours = SipUri::parse(contactUri());
    // A 200 lists the bindings of the whole address, other devices included, so only entries with
    // our user, host and port count.
    for (const QByteArray &value : response.headerValues("Contact")) {
        const auto contact = NameAddress::parse(value);
        if (!contact || !ours)
            continue;
        if (contact->uri.user == ours->user && contact->uri.hostPort() == ours->hostPort()
            && contact->params.has("expires")) {
            const auto e = RegistrationTiming::parseDeltaSeconds(contact->params.value("expires"));
            // A zero is kept apart from the shortest real grant: 600 and 300 give 300, 0 and 300
            // also give 300, and 0 alone means that the binding is gone.
            if (e && *e == 0)
                bindingRemoved = true;
            else if (e && (!granted || *e < *granted))
                granted = e;
        }
    }
    if (bindingRemoved && !granted) {
        // The registrar answers 200 but lists our binding as expired: not registered.
        log(QStringLiteral("registration refused: our binding expires=0"));
        m_registered = false;
        m_refreshTimer.stop();
        setRegistrationState(RegistrationStateKind::REGISTRATION_FAILED, cause);
        return;
    }
    if (!granted)
        granted = RegistrationTiming::parseDeltaSeconds(response.header("Expires"));
    const qint64 expiresInForce = RegistrationTiming::effectiveExpires(granted, expires);
    m_registered = true;
    // Refresh well before the registration runs out; the arithmetic is 64-bit and
    // the delay stays within what the timer holds.
    const qint64 refreshSeconds = RegistrationTiming::refreshSeconds(expiresInForce);
    m_refreshTimer.start(std::chrono::milliseconds(refreshSeconds * 1000));
    log(QStringLiteral("registered for %1 s, refresh in %2 s").arg(expiresInForce).arg(refreshSeconds));
    setRegistrationState(RegistrationStateKind::REGISTERED, cause);
    refreshCallTargets();
}

void SipUserAgent::setRegistrationState(RegistrationStateKind kind, std::optional<ErrorCause> cause)
{
    m_registrationState = { kind, cause };
    log(QStringLiteral("registration state: %1 %2 %3")
            .arg(QVariant::fromValue(kind).toString())
            .arg(cause ? cause->code : 0)
            .arg(cause ? cause->reason : QString()));
    // Each observer gets this copy, so a listener that triggers another state change does not
    // alter what the later ones receive. The loop runs over a copy of the list, so changes to
    // m_listeners do not disturb it.
    const RegistrationState state = m_registrationState;
    for (SipUaListener *listener : QList<SipUaListener *>(m_listeners))
        listener->registrationStateChanged(state);
    Q_EMIT registrationStateChanged(state);
}

} // namespace telvana::sip
