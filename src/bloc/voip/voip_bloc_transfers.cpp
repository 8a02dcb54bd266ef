/*
 * Hands calls over by SIP REFER and opens listen-in calls. A blind transfer records the call in
 * m_pendingTransfers, sends the REFER and turns the reply, or a timeout, into a
 * BlindTransferAnsweredEvent; the first one removes the record and either ends the call or keeps
 * it and shows an alert. An attended transfer chooses which of two legs carries the REFER and
 * which is replaced, and once accepted ends the carrying leg. A listen-in call has its details put
 * in the state before it is placed.
 */
#include "app/app_logs.h"
#include "bloc/voip/voip_bloc.h"
#include "bloc/voip/voip_rules.h"
#include "repositories/sipua_repository.h"
#include "services/localization.h"
#include "sip/refer_subscriber.h"
#include "sip/sip_call.h"

namespace telvana
{

using namespace voip_internal;
using sip::CallStateKind;

// ---------------------------------------------------------------------------
// Transfers and listen-in calls

QCoro::Task<> VoIPBloc::_blindTransferVoipEvent(BlindTransferVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_blindTransferVoipEvent: ") + event.number);
    const ExtendedCallPtr active = state().activeCall;
    if (!active) {
        log.d(this, QStringLiteral("_blindTransferVoipEvent: no active call"));
        co_return;
    }
    const QString id = active->id;
    // One blind transfer at a time per call: the entry stays until an answer, a timeout or a
    // failure removes it, and a second request meanwhile is dropped.
    if (m_pendingTransfers.count(id)) {
        log.w(this, QStringLiteral("_blindTransferVoipEvent: the call is already being transferred: ") + id);
        co_return;
    }
    // The call stays ours until the far end takes the REFER: a refusal keeps it.
    PendingTransfer &pending = m_pendingTransfers[id];
    pending.timeout = m_services.clock->makeTimer();
    sip::ReferSubscriber *subscriber = nullptr;
    try {
        sip::SipCall *sipCall = sipCallOf(active.get());
        // Thrown inside the try, so that a missing SIP call takes the same path as a refer that
        // throws.
        if (!sipCall)
            throw std::runtime_error("no SIP call");
        subscriber = sipCall->refer(event.number);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_blindTransferVoipEvent: refer"), error);
        // This erases the entry that pending refers to, so the handler must return without using
        // pending again.
        failBlindTransfer(id, emitter);
        co_return;
    }
    std::weak_ptr<bool> alive = m_alive;
    // Shared by the subscriber's signals and the timer. It holds copies of id and alive because it
    // runs after this coroutine has ended, and it leaves the decision to
    // _blindTransferAnsweredEvent.
    const auto answer = [this, alive, id](bool accepted, int code, const QString &reason) {
        if (alive.expired() || isClosed())
            return;
        add(BlindTransferAnsweredEvent { id, accepted, code, reason });
    };
    QObject::connect(subscriber, &sip::ReferSubscriber::accepted, subscriber,
        [answer] { answer(true, 202, QStringLiteral("Accepted")); });
    // A progress report also counts as acceptance. If 202 comes first and 180 follows, the 202
    // decides and the 180 finds no entry left.
    QObject::connect(subscriber, &sip::ReferSubscriber::progress, subscriber,
        [answer](int code, const QString &reason) { answer(true, code, reason); });
    QObject::connect(subscriber, &sip::ReferSubscriber::succeeded, subscriber,
        [answer](int code, const QString &reason) { answer(true, code, reason); });
    QObject::connect(subscriber, &sip::ReferSubscriber::failed, subscriber,
        [answer](int code, const QString &reason) { answer(false, code, reason); });
    // Silence is turned into a refusal with code 408; without it an unanswered REFER would leave
    // the entry in place and block further transfers of this call.
    pending.timeout->start(
        transferAnswerTimeoutMs, [answer] { answer(false, 408, QStringLiteral("no answer to the REFER")); });
}

QCoro::Task<> VoIPBloc::_blindTransferAnsweredEvent(BlindTransferAnsweredEvent event, Emitter emitter)
{
    // Only the first answer decides.
    if (!m_pendingTransfers.count(event.id))
        co_return;
    log.d(this,
        QStringLiteral("_blindTransferAnsweredEvent: id:") + event.id + QStringLiteral(" answer: ")
            + QString::number(event.code) + QStringLiteral(" ") + event.reason);
    if (!event.accepted) {
        failBlindTransfer(event.id, emitter);
        co_return;
    }
    // Erased before the lookup, so the entry goes even when the call has already ended by itself.
    m_pendingTransfers.erase(event.id);
    const ExtendedCallPtr call = state().calls->value(event.id);
    if (!call)
        co_return;
    add(EndCallControlVoIPEvent { event.id, false });
    tellPowerDialer(call, CallStateKind::ENDED, !call->isDialingStatus());
}

// Common end of a refer that throws, a refusal and a timeout. The id must not be a reference to
// the map's own key, since it is still used after the erase. When the call is gone by now, no
// alert is shown.
void VoIPBloc::failBlindTransfer(const QString &id, Emitter &emitter)
{
    m_pendingTransfers.erase(id);
    const ExtendedCallPtr call = state().calls->value(id);
    if (!call)
        return;
    log.w(this, QStringLiteral("failBlindTransfer: the transfer failed, the call stays: ") + id);
    const sip::SipCall *sipCall = sipCallOf(call.get());
    // The call stays with the employee, so a leg left on hold is taken off it again.
    if (sipCall && sipCall->isOnHold())
        add(UnholdCallControlVoipEvent { id });
    emitter.presentation(VoIPPresentationAlert { translate("The call could not be transferred, it stays with you") });
}

QCoro::Task<> VoIPBloc::_attendedTransferVoipEvent(AttendedTransferTheNumberVoipEvent event, Emitter)
{
    log.d(this, QStringLiteral("_attendedTransferVoipEvent"));
    const ExtendedCallPtr held = state().calls->value(event.id);
    const ExtendedCallPtr active = state().activeCall;
    sip::SipCall *heldSip = sipCallOf(held.get());
    sip::SipCall *activeSip = sipCallOf(active.get());
    if (!heldSip || !activeSip)
        throw std::runtime_error("_attendedTransferVoipEvent: the held or the active leg is missing");
    // With an outgoing active leg and an incoming held one this is false: the held leg carries the
    // REFER, the active leg is replaced, and the held call is the one ended on acceptance.
    const bool onActive = referOnActiveLeg(
        activeSip->direction() == sip::CallDirection::OUTGOING, heldSip->direction() == sip::CallDirection::OUTGOING);
    sip::SipCall *referring = onActive ? activeSip : heldSip;
    const sip::SipCall *replaced = onActive ? heldSip : activeSip;
    const CallTagReplaces replaces = replacesOfDialog(replaced->direction() == sip::CallDirection::OUTGOING,
        replaced->callId(), replaced->fromTag(), replaced->toTag());
    // The far end of the referring leg is asked to call the far end of the replaced leg, with the
    // Replaces data naming the dialog to take over.
    const QString target = replaced->remoteUser();
    const QString referredBy = referredByHeader(referring->remoteUser(), m_services.referredByDomain);
    sip::ReferSubscriber *subscriber = referring->refer(target,
        sip::ReplacesTarget { replaces.call_id, replaces.from_tag, replaces.to_tag }, QStringList { referredBy });
    if (!subscriber)
        co_return;
    std::weak_ptr<bool> alive = m_alive;
    // Once accepted, the leg that carried the REFER is ours to end. The
    // replaced leg must live until the Replaces INVITE reaches its far end,
    // which then ends it: ending it here would make that INVITE fail (481).
    const QString referringId = onActive ? active->id : held->id;
    QObject::connect(subscriber, &sip::ReferSubscriber::accepted, subscriber, [this, alive, referringId] {
        if (alive.expired() || isClosed())
            return;
        log.d(this, QStringLiteral("_attendedTransferVoipEvent: on EventReferAccepted"));
        add(EndCallControlVoIPEvent { referringId, false });
        // Read when the acceptance arrives, not when the transfer was requested, so it may be
        // null; tellPowerDialer then returns at once.
        const ExtendedCallPtr transferred = state().activeCall;
        tellPowerDialer(transferred, CallStateKind::ENDED, transferred && !transferred->isDialingStatus());
    });
    // A refusal is only logged: neither leg is ended here.
    QObject::connect(
        subscriber, &sip::ReferSubscriber::failed, subscriber, [this, alive](int code, const QString &reason) {
            if (!alive.expired())
                log.w(this,
                    QStringLiteral("_attendedTransferVoipEvent: refused: ") + QString::number(code)
                        + QStringLiteral(" ") + reason);
        });
}

QCoro::Task<> VoIPBloc::_spyCallTheNumberVoipEvent(SpyCallTheNumberVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_spyCallTheNumberVoipEvent ") + extendedCallTypeName(event.type));
    if (!isValidSpyId(event.spyId)) {
        emitter.presentation(VoIPPresentationError { VoIPError::connectToSpyError });
        co_return;
    }
    if (state().getSpyCall()) {
        emitter.presentation(VoIPPresentationError { VoIPError::spyCallExistError });
        co_return;
    }
    VoIPStateChange c;
    c.extendedType = ExtendedCallTypes::deepLinkSpy;
    // The outer optional is set even when event.clientId is empty, which lets copyWith tell an
    // unknown client from a field left out of the change.
    c.spyClientId = std::optional<std::optional<QString>>(event.clientId);
    c.spyClientNumber = std::optional<std::optional<QString>>(std::optional<QString>(event.number));
    emitter(state().copyWith(c));
    add(CloseCallViewVoIPEvent { false });
    m_sipua.callToSpy(event.spyId);
}

} // namespace telvana
