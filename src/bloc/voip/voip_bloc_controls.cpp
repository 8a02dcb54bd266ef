/*
 * Carries out call controls: placing, answering, declining, ending, holding, muting, sending tones
 * and switching between calls. A handler typically finds the call's record by id in the state's
 * shared call map, reaches the SIP call through it and acts on that. The outcome of a SIP
 * operation comes back separately through callStateChanged, which adds the events that update the
 * call. Larger actions are built by adding smaller events, so their order matters: a call must
 * still be in the map when its control event is handled. SIP errors caught here are logged, and a
 * failed decline or hang-up also adds the event that ends the call locally.
 */
#include "app/app_logs.h"
#include "app/windows_notifications_manager.h"
#include "bloc/voip/voip_bloc.h"
#include "bloc/voip/voip_bloc_helpers.h"
#include "bloc/voip/voip_rules.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/transformer_helper.h"
#include "sip/sip_call.h"

namespace telvana
{

using namespace voip_bloc_detail;
using namespace voip_internal;
using sip::CallStateKind;

// ---------------------------------------------------------------------------
// Controls

QCoro::Task<> VoIPBloc::_callTheNumberVoipEvent(CallTheNumberVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_callTheNumberVoipEvent ") + extendedCallTypeName(event.type));
    // Without a client id nothing links the number to a client yet, so client data is requested
    // with only the number filled in. When an id is present, _callClientVoipEvent has already
    // stored the client's data under that number, and this step would be redundant.
    if (event.clientId.isEmpty())
        add(SetClientDataFromTelephonyEvent { event.number, QString(), QString(), QString() });
    // The old call view is closed and a running listen-in call ended before the new call is
    // placed, so these two events are added ahead of callTo.
    add(CloseCallViewVoIPEvent { false });
    add(EndSpyCallEvent {});
    VoIPStateChange c;
    c.extendedType = event.type;
    emitter(state().copyWith(c));
    // The user agent reports CALL_INITIATION while the call is placed; the new
    // record takes its type from the state emitted above.
    m_sipua.callTo(event.number, m_sipua.getTurnConfig());
    co_return;
}

// Picks the number to dial, stores the client's details under it, then hands over to
// CallTheNumberVoipEvent. A non-empty number in the event wins over the client's main phone; if
// neither gives a number, a warning is logged and nothing is dialled.
QCoro::Task<> VoIPBloc::_callClientVoipEvent(CallClientVoipEvent event, Emitter)
{
    log.d(this, QStringLiteral("_callClientVoipEvent ") + extendedCallTypeName(event.type));
    QString number;
    if (event.number && !event.number->isEmpty())
        number = *event.number;
    else if (const std::optional<ClientContact> phone = event.client.getMainPhone())
        number = phone->value;
    if (number.isEmpty()) {
        log.w(this, QStringLiteral("_callClientVoipEvent: client has no phone number"));
        co_return;
    }
    // SIP addresses are left as they are, because clearing them like a phone number could destroy
    // the address. This must come before the store is read, since the cleaned form is both the
    // storage key and the number dialled.
    if (!checkNumberIsSip(number))
        number = TransformerHelper::clearedPhoneNumber(number);
    // Existing data is read first and only the name, contact id and organizations are replaced, so
    // other fields stored for the number survive.
    TelephonyData data = m_telephonyData.getTelephonyData(number);
    data.name = event.client.fullName;
    data.contactId = event.client.id;
    data.organizations = event.client.organizations.getNames();
    m_telephonyData.setTelephonyData(number, data);
    // Added after the data is saved, so the details are in the store by the time the call is set
    // up. A client without a googleClientId passes an empty id, which makes the next handler
    // request client data by number.
    add(CallTheNumberVoipEvent {
        number, event.client.googleClientId.value_or(QString()), ExtendedCallTypes::outgoing });
}

// Answers a ringing call after clearing its notification. The other effects, holding the earlier
// call, unmuting and ending a listen-in call, are added as events, while the answer itself is sent
// directly from here.
QCoro::Task<> VoIPBloc::_acceptCallControlVoIPEvent(AcceptCallControlVoIPEvent event, Emitter emitter)
{
    log.d(this,
        QStringLiteral("_acceptCallControlVoIPEvent ") + event.id + QStringLiteral(" ") + boolText(event.isManual));
    if (m_services.notifications) {
        try {
            co_await m_services.notifications->clearByStringId(event.id);
        } catch (const std::exception &error) {
            log.w(this, QStringLiteral("_acceptCallControlVoIPEvent: clearByStringId"), error);
        }
    }
    // The await above may let other events run, so the emitter can be finished by now. For the
    // same reason the call is looked up only after this point: it may have ended while the
    // notification was being cleared.
    if (emitter.isDone())
        co_return;
    const ExtendedCallPtr call = state().calls->value(event.id);
    if (!call) {
        log.d(this,
            QStringLiteral("_acceptCallControlVoIPEvent id:") + event.id + QStringLiteral(" doesn't exist in calls"));
        co_return;
    }
    // The call that was active when this one arrived is held, never the call
    // being answered: the ringing bar makes the ringing call active before it
    // answers, which leaves the ringing call itself as the previous one. Held
    // here, the answered call played nothing of the far end.
    const QString previous = state().previousActiveCallId;
    if (!previous.isEmpty() && previous != event.id)
        add(HoldCallControlVoipEvent { previous });
    add(UnmuteCallControlVoipEvent { event.id, false });
    add(EndSpyCallEvent {});
    sip::CallOptions options = m_sipua.getCallOptions();
    // Only a TURN configuration that holds "pcConfig" replaces the peer connection settings;
    // otherwise the options keep what getCallOptions returned. This has to happen before answer(),
    // which takes the finished options.
    if (const std::optional<Json> turn = m_sipua.getTurnConfig(); turn && turn->contains("pcConfig"))
        options.pcConfig = SIPUARepository::pcConfigFromJson((*turn)["pcConfig"]);
    if (sip::SipCall *sipCall = sipCallOf(call.get())) {
        // Whatever way the call is answered, the far end is heard from the start.
        if (sip::MediaSession *media = sipCall->mediaSession())
            media->setRemoteAudioEnabled(true);
        sipCall->answer(options);
    }
    VoIPStateChange c;
    c.callingCallId = event.id;
    emitter(state().copyWith(c));
    // Pauses a running power dialer so that it does not go on dialling while the user talks on the
    // answered call.
    if (powerDialerRuns())
        m_powerDialer->setPause(true);
}

// Rejects a call with 486, the SIP status for Busy Here. On success only endedCallingCallId is set
// here; the record is dealt with when the SIP layer reports the end and EndCallVoIPEvent is added.
QCoro::Task<> VoIPBloc::_declineCallControlVoIPEvent(DeclineCallControlVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_declineCallControlVoIPEvent id:") + event.id + QStringLiteral(" "));
    if (m_services.notifications) {
        try {
            co_await m_services.notifications->clearByStringId(event.id);
        } catch (const std::exception &error) {
            log.w(this, QStringLiteral("_declineCallControlVoIPEvent: clearByStringId"), error);
        }
    }
    if (emitter.isDone())
        co_return;
    const ExtendedCallPtr call = state().calls->value(event.id);
    if (!call) {
        log.d(this,
            QStringLiteral("_declineCallControlVoIPEvent id:") + event.id + QStringLiteral(" doesn't exist in calls"));
        co_return;
    }
    sip::SipCall *sipCall = sipCallOf(call.get());
    log.d(this,
        QStringLiteral("_declineCallControlVoIPEvent id:") + event.id + QStringLiteral(" callState: ")
            + (sipCall ? enumName(sipCall->lastState()) : QStringLiteral("null")));
    try {
        // An ended call will send no further report, so the throw leads to the catch below, which
        // adds EndCallVoIPEvent itself. An exception from terminate() takes the same path. Without
        // it the record could stay in the map after the call is gone.
        if (!sipCall || sipCall->isEnded())
            throw std::runtime_error("the call has already ended");
        sipCall->terminate(486);
        VoIPStateChange c;
        c.endedCallingCallId = event.id;
        emitter(state().copyWith(c));
    } catch (const std::exception &error) {
        log.e(this,
            QStringLiteral("_declineCallControlVoIPEvent: id:") + event.id + QStringLiteral(" calls:")
                + QString::number(state().calls->size()),
            error);
        add(EndCallVoIPEvent { event.id, call->number });
    }
}

// Hangs up on the wire and leaves the record to the SIP report that follows. If there is no SIP
// call, it has already ended, or terminate() throws, the catch adds EndCallVoIPEvent so that the
// call is still closed locally.
QCoro::Task<> VoIPBloc::_endCallControlVoIPEvent(EndCallControlVoIPEvent event, Emitter)
{
    log.d(this, QStringLiteral("_endCallControlVoIPEvent id: ") + event.id);
    const ExtendedCallPtr call = state().calls->value(event.id);
    if (!call) {
        log.d(this,
            QStringLiteral("_endCallControlVoIPEvent id:") + event.id + QStringLiteral(" doesn't exist in calls"));
        co_return;
    }
    sip::SipCall *sipCall = sipCallOf(call.get());
    log.d(this,
        QStringLiteral("_endCallControlVoIPEvent id:") + event.id + QStringLiteral(" callState: ")
            + (sipCall ? enumName(sipCall->lastState()) : QStringLiteral("null")));
    try {
        if (!sipCall || sipCall->isEnded())
            throw std::runtime_error("the call has already ended");
        const sip::SipCall *activeSip = sipCallOf(state().activeCall.get());
        if (activeSip && activeSip->isEstablished())
            sipCall->terminate();
        else
            sipCall->terminate(486);
    } catch (const std::exception &error) {
        log.e(this,
            QStringLiteral("_endCallControlVoIPEvent: id:") + event.id + QStringLiteral(" calls:")
                + QString::number(state().calls->size()),
            error);
        add(EndCallVoIPEvent { event.id, call->number });
    }
}

// Puts the call on hold and also switches off the far end's audio on this side. A missing media
// session is only logged, since a call can be held before it has one; a missing SIP call goes to
// the catch and no state is emitted.
QCoro::Task<> VoIPBloc::_holdCallControlVoipEvent(HoldCallControlVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_holdCallControlVoipEvent id:") + event.id);
    try {
        const ExtendedCallPtr call = state().calls->value(event.id);
        if (!call) {
            log.d(this,
                QStringLiteral("_holdCallControlVoipEvent id:") + event.id + QStringLiteral(" doesn't exist in calls"));
            co_return;
        }
        sip::SipCall *sipCall = sipCallOf(call.get());
        if (!sipCall)
            throw std::runtime_error("no SIP call");
        sipCall->hold();
        log.d(this,
            QStringLiteral("_switchMediaStreamAudioTrackState:  id:") + event.id + QStringLiteral(", isEnabled:false"));
        if (sip::MediaSession *media = sipCall->mediaSession())
            media->setRemoteAudioEnabled(false);
        else
            log.d(this, QStringLiteral("_switchMediaStreamAudioTrackState: no remote stream found for the call."));
        // No field of the state changes here. The hold flag lives in the SIP call and is read
        // through SipCallLink::isOnHold, so a state is emitted to let listeners read it again.
        emitter(state().copyWith({}));
    } catch (const std::exception &error) {
        log.e(this,
            QStringLiteral("_holdCallControlVoipEvent: id:") + event.id + QStringLiteral(" calls:")
                + QString::number(state().calls->size()),
            error);
    }
}

// Reverses _holdCallControlVoipEvent: the far end's audio is switched on again after unhold(). The
// two must stay in step, because a call that is unheld without this would stay silent for the
// user.
QCoro::Task<> VoIPBloc::_unholdCallControlVoipEvent(UnholdCallControlVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_unholdCallControlVoipEvent"));
    try {
        const ExtendedCallPtr call = state().calls->value(event.id);
        if (!call) {
            log.d(this,
                QStringLiteral("_unholdCallControlVoipEvent id:") + event.id
                    + QStringLiteral(" doesn't exist in calls"));
            co_return;
        }
        sip::SipCall *sipCall = sipCallOf(call.get());
        if (!sipCall)
            throw std::runtime_error("no SIP call");
        sipCall->unhold();
        log.d(this,
            QStringLiteral("_switchMediaStreamAudioTrackState:  id:") + event.id + QStringLiteral(", isEnabled:true"));
        if (sip::MediaSession *media = sipCall->mediaSession())
            media->setRemoteAudioEnabled(true);
        else
            log.d(this, QStringLiteral("_switchMediaStreamAudioTrackState: no remote stream found for the call."));
        emitter(state().copyWith({}));
    } catch (const std::exception &error) {
        log.e(this,
            QStringLiteral("_unholdCallControlVoipEvent: id:") + event.id + QStringLiteral(" calls:")
                + QString::number(state().calls->size()),
            error);
    }
}

// Asks the SIP call to mute. The MUTED report then reaches callStateChanged, which adds
// MuteCallVoipEvent. For an unknown id there is no SIP call to mute, and the state is emitted
// unchanged.
QCoro::Task<> VoIPBloc::_muteCallControlVoipEvent(MuteCallControlVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_muteCallControlVoipEvent"));
    try {
        if (sip::SipCall *call = sipCallOf(state().calls->value(event.id).get()))
            call->mute(true, false);
        emitter(state().copyWith({}));
    } catch (const std::exception &error) {
        log.e(this,
            QStringLiteral("_muteCallControlVoipEvent: id:") + event.id + QStringLiteral(" calls:")
                + QString::number(state().calls->size()),
            error);
    }
    co_return;
}

// The counterpart of _muteCallControlVoipEvent, confirmed by the UNMUTED report. Answering a call
// also adds this event, so a call starts with the microphone open.
QCoro::Task<> VoIPBloc::_unmuteCallControlVoipEvent(UnmuteCallControlVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_unmuteCallControlVoipEvent"));
    try {
        if (sip::SipCall *call = sipCallOf(state().calls->value(event.id).get()))
            call->unmute(true, true);
        emitter(state().copyWith({}));
    } catch (const std::exception &error) {
        log.e(this,
            QStringLiteral("_unmuteCallControlVoipEvent: id:") + event.id + QStringLiteral(" calls:")
                + QString::number(state().calls->size()),
            error);
    }
    co_return;
}

// Tones go to the active call only, and only while its status is progress; at other times the key
// press is dropped without an error.
QCoro::Task<> VoIPBloc::_sendDTMFVoipEvent(SendDTMFVoipEvent event, Emitter)
{
    log.d(this, QStringLiteral("_sendDTMFVoipEvent"));
    const ExtendedCallPtr active = state().activeCall;
    if (!active || active->extendedStatus != ExtendedCallStatuses::progress)
        co_return;
    try {
        if (sip::SipCall *call = sipCallOf(active.get()))
            call->sendDtmf(event.tone);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_sendDTMFVoipEvent"), error);
    }
}

QCoro::Task<> VoIPBloc::_changeActiveControlVoipEvent(ChangeActiveControlVoipEvent event, Emitter emitter)
{
    // The decisions below compare the old active call with the requested one, so they all work
    // from one snapshot.
    const VoIPState s = state();
    log.d(this,
        QStringLiteral("_changeActiveControlVoipEvent id: ") + event.id + QStringLiteral(", unHoldActiveCall: ")
            + boolText(event.unHoldActiveCall));
    if (s.calls->isEmpty())
        co_return;
    const ExtendedCallPtr call = s.calls->value(event.id);
    if (!call) {
        log.e(this,
            QStringLiteral("_changeActiveControlVoipEvent: id:") + event.id + QStringLiteral(" calls:")
                + QString::number(s.calls->size()),
            "doesn't exist in calls");
        co_return;
    }
    // With A active and in progress and B requested, A is held and B unheld, so only one call is
    // heard. If the active call is not in progress, neither event is added. A single call is
    // unheld only when the event asks for it.
    if (s.calls->size() > 1 && s.activeCall && s.activeCall->extendedStatus == ExtendedCallStatuses::progress) {
        add(HoldCallControlVoipEvent { s.activeCall->id });
        add(UnholdCallControlVoipEvent { event.id });
    } else if (s.calls->size() == 1 && event.unHoldActiveCall) {
        add(UnholdCallControlVoipEvent { event.id });
    }
    VoIPStateChange c;
    c.activeCallId = event.id;
    // Remembers the call being left, which _acceptCallControlVoIPEvent later reads to decide what
    // to hold. Going from A to B gives activeCallId B and previousActiveCallId A; with no active
    // call the previous id is not touched.
    if (s.activeCall)
        c.previousActiveCallId = s.activeCall->id;
    c.id = event.id;
    c.clientId = storedClientId(call->number);
    emitter(state().copyWith(c));
    co_return;
}

QCoro::Task<> VoIPBloc::_endAllCalls(EndAllCallsVoIPEvent, Emitter)
{
    log.d(this, QStringLiteral("_endAllCalls"));
    stopPlayer();
    // Works on a copy, since the shared map may change while the calls are being ended and that
    // would disturb the loop.
    const CallMap calls = *state().calls;
    for (const auto &[id, call] : calls) {
        tellPowerDialer(call, CallStateKind::ENDED, !call->isDialingStatus());
        // The control event must come before EndCallVoIPEvent, because its handler looks the
        // record up in the map to find the SIP call to terminate. The second event closes the
        // record without waiting for a SIP report.
        add(EndCallControlVoIPEvent { id, false });
        add(EndCallVoIPEvent { id, call->number });
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_autoRouteToCallViewEvent(AutoRouteToCallViewEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_autoRouteToCallViewEvent: ") + boolText(event.isAutoRouteToCallView));
    VoIPStateChange c;
    c.isAutoRouteToCallView = event.isAutoRouteToCallView;
    emitter(state().copyWith(c));
    co_return;
}

// Does nothing when no listen-in call exists, so other handlers can add this event without
// checking first.
QCoro::Task<> VoIPBloc::_endSpyCallEvent(EndSpyCallEvent, Emitter)
{
    log.d(this, QStringLiteral("_endSpyCallEvent"));
    // Only a listen-in call is ended here; none runs without one.
    if (const ExtendedCallPtr spy = state().getSpyCall()) {
        log.d(this, QStringLiteral("_endSpyCallEvent id:") + spy->id);
        add(EndCallControlVoIPEvent { spy->id, false });
    }
    co_return;
}

} // namespace telvana
