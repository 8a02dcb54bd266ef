/*
 * Moves a call through ringing, dialling, conversation, busy and end. Each step gathers what
 * changes in a VoIPStateChange and emits a copy of the current state with it, while side effects
 * such as holding another call, CRM look-up or routing to the call view are sent as further
 * events. A finished call goes in two emits, first with its final status and then out of the map.
 * What follows depends on the calls left: with none the ticker stops, otherwise another call may
 * become active, and a reconnect that had been put off gets its chance.
 */
#include "app/app_logs.h"
#include "app/windows_notifications_manager.h"
#include "bloc/voip/voip_bloc.h"
#include "bloc/voip/voip_bloc_helpers.h"
#include "bloc/voip/voip_rules.h"
#include "repositories/settings_repository.h"
#include "repositories/user_repository.h"
#include "services/audioplayer/app_player.h"
#include "services/localization.h"
#include "sip/sip_call.h"

#include <QPointer>

namespace telvana
{

using namespace voip_bloc_detail;
using namespace voip_internal;
using sip::CallStateKind;

namespace
{

// Runs detached from its caller, so it takes its text and payload by value: references would
// dangle once the caller returned. Errors are caught here because nobody awaits the task.
QCoro::Task<> sendIncomingCallNotification(
    WindowsNotificationsManager *notifications, QString body, QString title, QString id, NotificationPayload payload)
{
    try {
        co_await notifications->send(body, title, id, std::move(payload));
    } catch (const std::exception &error) {
        log.e(QStringLiteral("VoIPBloc"), QStringLiteral("_incomingCallVoIPEvent: notification"), error);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Call life cycle

QCoro::Task<> VoIPBloc::_incomingCallVoIPEvent(IncomingCallVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_incomingCallVoIPEvent id:") + event.id);
    // The call is shown first; the desktop's notification service answers
    // when it will (a hung one held the ringing bar back for its whole
    // time-out, and a short ring never showed at all).
    if (m_services.showWindow)
        m_services.showWindow();
    // Its handler also stops the close timer, so a delayed closing of the view left over from an
    // earlier call does not hit this one.
    add(CloseCallViewVoIPEvent { false });
    {
        // An ended or busy call can remain active just for the screens. The new call takes its
        // place, whereas a live active call is left where it is.
        const ExtendedCallPtr active = state().activeCall;
        if (active
            && (active->extendedStatus == ExtendedCallStatuses::ended
                || active->extendedStatus == ExtendedCallStatuses::busy))
            add(ChangeActiveControlVoipEvent { event.id, true });
    }
    const VoIPState s = state();
    VoIPStateChange c;
    c.id = event.id;
    c.callingCallId = event.id;
    // With no active call the new one becomes active at once. With A active and B ringing,
    // activeCallId stays unset and A is noted as the previous active call.
    if (!s.activeCall)
        c.activeCallId = event.id;
    else if (s.activeCall->id != event.id)
        c.previousActiveCallId = s.activeCall->id;
    c.number = event.number;
    c.clientId = storedClientId(event.number);
    c.extendedType = ExtendedCallTypes::incoming;
    c.extendedStatus = ExtendedCallStatuses::connecting;
    if (const std::optional<User> user = m_user.getUser())
        c.user = *user;
    emitter(s.copyWith(c));
    // Asked for after the emit, so the ringing call is shown without waiting for the CRM.
    add(GetCrmDataByNumberVoIPEvent { event.id, event.number });
    if (m_services.notifications)
        notifyIncomingCall(event.id, event.number);
    co_return;
}

// The notification's buttons may be pressed long after this returns, so the callbacks hold the id
// by value and reach this object through a QPointer, doing nothing once it is destroyed. They add
// the same events as the call controls do.
void VoIPBloc::notifyIncomingCall(const QString &id, const QString &number)
{
    NotificationPayload payload;
    payload.isIncomingCall = true;
    QPointer<VoIPBloc> self(this);
    payload.acceptCallback = [self, id] {
        if (self)
            self->add(AcceptCallControlVoIPEvent { id, false });
    };
    payload.declineCallback = [self, id] {
        if (self)
            self->add(DeclineCallControlVoIPEvent { id });
    };
    payload.notificationBodyTapCallback = [self] {
        if (self)
            self->add(AutoRouteToCallViewEvent { true });
    };
    // Pieced together from separately translated parts; untranslated, a call from 101 reads "You
    // have an incoming call from 101". The call's id goes along as the notification's id, which is
    // how _endCallVoIPEvent clears it later.
    const QString body = translate("You have an incoming call") + QStringLiteral(" ") + translate("from")
        + QStringLiteral(" ") + number;
    // Not awaited: it runs on its own and needs nothing of this object.
    sendIncomingCallNotification(m_services.notifications, body, translate("Dear Manager"), id, std::move(payload));
}

QCoro::Task<> VoIPBloc::_outgoingCallVoIPEvent(OutgoingCallVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_outgoingCallVoIPEvent id:") + event.id);
    {
        // Only a call in conversation is put on hold before the new one; a call that is still
        // being set up or has ended is not.
        const ExtendedCallPtr active = state().activeCall;
        if (active && active->extendedStatus == ExtendedCallStatuses::progress)
            add(HoldCallControlVoipEvent { active->id });
    }
    const VoIPState s = state();
    QString number = event.number;
    std::optional<QString> clientId;
    // For a spy call opened by a link, the record shows the client being listened to, taken from
    // the state, and falls back to the dialled number if that is unset. Any other call takes its
    // client id from what is stored for its number.
    if (s.extendedType == ExtendedCallTypes::deepLinkSpy) {
        clientId = s.spyClientId;
        number = s.spyClientNumber.value_or(event.number);
    } else {
        clientId = storedClientId(event.number);
    }
    add(CloseCallViewVoIPEvent { false });
    add(AutoRouteToCallViewEvent { true });
    // The state is read again after the adds, so that the emit below builds on any change they
    // have already made instead of overwriting it.
    const VoIPState now = state();
    VoIPStateChange c;
    c.id = event.id;
    c.activeCallId = event.id;
    c.callingCallId = event.id;
    if (now.activeCall && now.activeCall->id != event.id)
        c.previousActiveCallId = now.activeCall->id;
    c.number = number;
    c.clientId = clientId;
    // The type comes from the state, where the dial request left it; unlike an incoming call, an
    // outgoing one can be of several types.
    c.extendedType = now.extendedType;
    c.extendedStatus = ExtendedCallStatuses::init;
    if (const std::optional<User> user = m_user.getUser())
        c.user = *user;
    emitter(now.copyWith(c));
    co_return;
}

QCoro::Task<> VoIPBloc::_connectingCallVoIPEvent(ConnectingCallVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_connectingCallVoIPEvent id:") + event.id);
    // The change is empty: this step sets no field and emits a copy of the current state.
    emitter(state().copyWith({}));
    co_return;
}

QCoro::Task<> VoIPBloc::_progressCallVoIPEvent(ProgressCallVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_progressCallVoIPEvent id:") + event.id);
    {
        // Two calls are not left talking at once: if A is active when B gets through, A is asked
        // to hold. An ended call kept for the screens is no longer in the map and is skipped.
        const ExtendedCallPtr active = state().activeCall;
        if (active && active->id != event.id && state().calls->contains(active->id))
            add(HoldCallControlVoipEvent { active->id });
    }
    add(UnmuteCallControlVoipEvent { event.id, false });
    VoIPStateChange c;
    c.id = event.id;
    c.activeCallId = event.id;
    // Takes the call off the list of calls still ringing or dialling, while activeCallId makes it
    // the active one.
    c.endedCallingCallId = event.id;
    c.clientId = storedClientId(event.number);
    // Stamped when the conversation starts, so ringing time does not count towards the call's
    // length.
    c.callStart = m_services.clock->nowMs();
    c.number = event.number;
    c.extendedStatus = ExtendedCallStatuses::progress;
    emitter(state().copyWith(c));
    if (m_settings.getSettings().voIPSettings.declineInbound) {
        // The loop runs over a copy because declining can remove entries from the live map. With A
        // just answered, B ringing in and C on hold, only B is declined: A is excluded by id and C
        // is no longer being set up.
        const CallMap calls = *state().calls;
        for (const auto &[id, call] : calls) {
            if (id != event.id && call->extendedType == ExtendedCallTypes::incoming && call->isDialingStatus())
                add(DeclineCallControlVoIPEvent { id });
        }
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_muteCallVoipEvent(MuteCallVoipEvent event, Emitter)
{
    log.d(this, QStringLiteral("_muteCallVoipEvent id:") + event.id);
    try {
        // An ended active call (kept only for the screens) is left alone.
        const ExtendedCallPtr active = state().activeCall;
        sip::SipCall *call = active && state().calls->contains(active->id) ? sipCallOf(active.get()) : nullptr;
        // A record without a SIP call gives null here and is skipped, as is a call that is already
        // muted.
        if (call && !call->isMuted())
            call->mute(true, true);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_muteCallVoipEvent"), error);
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_unmuteCallVoipEvent(UnmuteCallVoipEvent event, Emitter)
{
    log.d(this, QStringLiteral("_unmuteCallVoipEvent id:") + event.id);
    co_return;
}

QCoro::Task<> VoIPBloc::_spyCallConnectFailedEvent(SpyCallConnectFailedEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_spyCallConnectFailedEvent id:") + event.id);
    // The error goes out as a one-time presentation event, not as part of the state. The call then
    // ends through the ordinary end event, which does all the clearing up.
    emitter.presentation(VoIPPresentationError { VoIPError::connectToSpyError });
    add(EndCallVoIPEvent { event.id, event.number });
    co_return;
}

QCoro::Task<> VoIPBloc::_busyCallControlVoipEvent(BusyCallControlVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_busyCallControlVoipEvent id:") + event.id);
    // Holds on to the record, since the second emit below takes it out of the map while the power
    // dialer still has to be told about it.
    const ExtendedCallPtr call = state().calls->value(event.id);
    // A delayed stop left from an earlier sound would otherwise cut the busy tone short.
    m_delayedStopTimer->stop();
    co_await runPlayerStep(m_player->play(QStringLiteral("busy.wav"), false), QStringLiteral("play busy.wav"));
    // Two emits, so that listeners get to see the busy status before the call disappears from the
    // map.
    VoIPStateChange busy;
    busy.id = event.id;
    busy.extendedStatus = ExtendedCallStatuses::busy;
    busy.activeCallsSessionTime = m_services.clock->nowMs();
    emitter(state().copyWith(busy));
    VoIPStateChange removed;
    removed.endedCallId = std::optional<QString>(event.id);
    emitter(state().copyWith(removed));
    if (state().calls->isEmpty())
        stopTicker();
    else
        add(ChangeActiveControlVoipEvent { state().calls->first()->id, true });
    // A busy call counts as failed and not answered, so the power dialer's row is not acknowledged
    // as ok.
    tellPowerDialer(call, CallStateKind::FAILED, false);
    refreshMyCalls();
    // Has to follow the removal, because a reconnect is put off for as long as a call is
    // connected.
    runDeferredReconnect();
}

QCoro::Task<> VoIPBloc::_endCallVoIPEvent(EndCallVoIPEvent event, Emitter emitter)
{
    const CallMapPtr calls = state().calls;
    log.d(this,
        QStringLiteral("_endCallVoIPEvent id: ") + event.id + QStringLiteral(" callsCount: ")
            + QString::number(calls->size()));
    const ExtendedCallPtr call = calls->value(event.id);
    // A second end report for the same call stops here, so the clearing up and the power dialer's
    // notice happen once.
    if (!call) {
        log.d(this, QStringLiteral("_endCallVoIPEvent id:") + event.id + QStringLiteral(" doesn't exist in calls"));
        co_return;
    }
    // Taken before the emits, which may already change the active call.
    const bool wasActive = state().activeCall == call;
    const sip::SipCall *sipCall = sipCallOf(call.get());
    // A record without a SIP call is treated as having ended normally.
    const CallStateKind sipState = sipCall ? sipCall->lastState() : CallStateKind::ENDED;
    // Read before the record takes the ended status below.
    const bool answered = !call->isDialingStatus();
    VoIPStateChange ended;
    ended.id = event.id;
    ended.number = event.number;
    ended.extendedStatus = ExtendedCallStatuses::ended;
    ended.activeCallsSessionTime = m_services.clock->nowMs();
    emitter(state().copyWith(ended));
    VoIPStateChange removed;
    removed.endedCallId = std::optional<QString>(event.id);
    emitter(state().copyWith(removed));
    // With A active and B waiting, the end of A makes B active and informs the power dialer. If B
    // ends instead, neither branch runs and A simply stays active.
    if (state().calls->isEmpty()) {
        stopTicker();
        tellPowerDialer(call, sipState, answered);
    } else if (wasActive) {
        add(ChangeActiveControlVoipEvent { state().calls->first()->id, sipState != CallStateKind::FAILED });
        tellPowerDialer(call, sipState, answered);
    }
    // A call that was not the active one, with calls left, is not the power
    // dialer's: it is told only of the call it is waiting for.
    m_pendingTransfers.erase(event.id);
    refreshMyCalls();
    runDeferredReconnect();
    // Left until last because it waits for the notification service: by now the call is out of the
    // state, so a slow or failing service delays nothing else here.
    if (m_services.notifications) {
        try {
            co_await m_services.notifications->clearByStringId(event.id);
        } catch (const std::exception &error) {
            log.w(this, QStringLiteral("_endCallVoIPEvent: clearByStringId"), error);
        }
    }
}

QCoro::Task<> VoIPBloc::_tickCallVoipEvent(TickCallVoipEvent, Emitter emitter)
{
    VoIPStateChange c;
    // The time differs from tick to tick, and the emit also brings to the screens whatever was
    // changed in the call records in place since the last state.
    c.activeCallsSessionTime = m_services.clock->nowMs();
    emitter(state().copyWith(c));
    co_return;
}

QCoro::Task<> VoIPBloc::_closeCallViewVoIPEvent(CloseCallViewVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_closeCallViewVoIPEvent:") + boolText(event.isCloseCallView));
    // Stopped for either value: an explicit request to open or close the view overrides a delayed
    // close still pending.
    m_closeTimer->stop();
    VoIPStateChange c;
    c.isCloseCallView = event.isCloseCallView;
    emitter(state().copyWith(c));
    co_return;
}

} // namespace telvana
