#include "app/app_deep_linking.h"
#include "app/app_logs.h"
#include "bloc/voip/voip_bloc.h"
#include "bloc/voip/voip_rules.h"
#include "repositories/sipua_repository.h"
#include "sip/sip_call.h"
#include "sip/sip_user_agent.h"

#include <QPointer>

namespace telvana
{

using namespace voip_internal;
using sip::CallStateKind;

// ---------------------------------------------------------------------------
// Registration and transport

bool VoIPBloc::hasConnectedCall() const
{
    for (const auto &[id, call] : *state().calls) {
        const sip::SipCall *sipCall = sipCallOf(call.get());
        if (sipCall && sipCall->isEstablished())
            return true;
    }
    return false;
}

void VoIPBloc::startUserAgent()
{
    if (!m_reconnectInProgress)
        return;
    m_reconnectInProgress = false;
    if (isClosed())
        return;
    try {
        m_sipua.connect(this);
        m_sipConnected = true;
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("startUserAgent: connect"), error);
    }
}

void VoIPBloc::runDeferredReconnect()
{
    if (m_reconnectDeferred && state().calls->isEmpty() && !isClosed()) {
        log.d(this, QStringLiteral("runDeferredReconnect: the calls ended, reconnecting now"));
        m_reconnectDeferred = false;
        add(ReconnectVoIPEvent {});
    }
}

QCoro::Task<> VoIPBloc::_reconnectVoIPEvent(ReconnectVoIPEvent, Emitter)
{
    log.d(this, QStringLiteral("_reconnectVoIPEvent"));
    if (m_reconnectInProgress) {
        log.d(this, QStringLiteral("_reconnectVoIPEvent: a reconnect is already in progress"));
        co_return;
    }
    // A call that talks over a working line is not cut for a restart: it
    // waits until the calls have ended (or the line drops).
    if (hasConnectedCall() && state().kamailioTransportStatus == KamailioTransportStatus::connected) {
        log.d(this, QStringLiteral("_reconnectVoIPEvent: deferred until the calls end"));
        m_reconnectDeferred = true;
        co_return;
    }
    m_reconnectDeferred = false;
    m_reconnectInProgress = true;
    QPointer<sip::SipUserAgent> old = m_sipua.userAgent();
    if (m_sipConnected) {
        m_sipConnected = false;
        // Ends every call on the wire (BYE or CANCEL) and withdraws the registration.
        m_sipua.dispose(this);
    }
    // The calls went with the user agent: none may stay on screen.
    endAllCallsLocally(QStringLiteral("_reconnectVoIPEvent"));
    // The new user agent starts once the old one has said goodbye, so that its
    // un-REGISTER cannot remove the new registration.
    if (old && old->isStarted()) {
        std::weak_ptr<bool> alive = m_alive;
        const auto start = [this, alive] {
            if (!alive.expired())
                startUserAgent();
        };
        QObject::connect(old.data(), &sip::SipUserAgent::stopped, old.data(), start, Qt::SingleShotConnection);
        QObject::connect(old.data(), &QObject::destroyed, start);
    } else {
        startUserAgent();
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_transportConnectedEvent(TransportConnectedEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_transportConnectedEvent"));
    VoIPStateChange c;
    c.kamailioTransportStatus = KamailioTransportStatus::connected;
    emitter(state().copyWith(c));
    if (!m_initialNumberLooked) {
        m_initialNumberLooked = true;
        if (m_services.deepLinking) {
            if (const std::optional<QString> number = m_services.deepLinking->getInitialNumber())
                add(CallTheNumberVoipEvent { *number, QString(), ExtendedCallTypes::outgoing });
        }
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_transportConnectingEvent(TransportConnectingEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_transportConnectingEvent"));
    VoIPStateChange c;
    c.kamailioTransportStatus = KamailioTransportStatus::connecting;
    emitter(state().copyWith(c));
    co_return;
}

QCoro::Task<> VoIPBloc::_transportDisconnectedEvent(TransportDisconnectedEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_transportDisconnectedEvent"));
    VoIPStateChange c;
    c.kamailioTransportStatus = KamailioTransportStatus::disconnected;
    emitter(state().copyWith(c));
    // A reconnect that waited for the calls need not wait for a dead line.
    if (m_reconnectDeferred) {
        m_reconnectDeferred = false;
        add(ReconnectVoIPEvent {});
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_transportRegistrationStatusChangedEvent(
    TransportRegistrationStatusChangedEvent event, Emitter emitter)
{
    log.d(this,
        QStringLiteral("_transportRegistrationStatusChangedEvent status: ")
            + kamailioRegistrationStatusName(event.status));
    VoIPStateChange c;
    c.kamailioRegistrationStatus = event.status;
    emitter(state().copyWith(c));
    co_return;
}

} // namespace telvana
