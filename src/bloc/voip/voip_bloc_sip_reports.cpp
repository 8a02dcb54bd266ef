/*
 * Receives call, registration and transport reports from the SIP layer and turns them into events
 * for the bloc. A call report is first matched to a stable id, then updates or creates the record
 * in the shared call map, and finally goes to incomingCall or outgoingCall, which handle sounds,
 * the power dialer and follow-up events. CALL_INITIATION has to come first for a call, as it fixes
 * the id and inserts the record that later reports look up. Registration failures lead to a
 * delayed reconnect, or to a logout on a conflict. Reports that arrive after the bloc is closed
 * are ignored.
 */
#include "app/app_logs.h"
#include "bloc/voip/voip_bloc.h"
#include "bloc/voip/voip_bloc_helpers.h"
#include "bloc/voip/voip_rules.h"
#include "models/settings.h"
#include "repositories/authentication_repository.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/user_repository.h"
#include "services/helpers/str_helper.h"
#include "sip/sip_call.h"

namespace telvana
{

using namespace voip_bloc_detail;
using namespace voip_internal;
using sip::CallStateKind;

namespace
{

// Started without being awaited, so no caller could catch an exception from logout(); it has to be
// caught and logged here.
QCoro::Task<> logoutAsConflict(AuthenticationRepository *authentication)
{
    try {
        co_await authentication->logout(true);
    } catch (const std::exception &error) {
        log.e(QStringLiteral("VoIPBloc"), QStringLiteral("registrationStateChanged: logout"), error);
    }
}

} // namespace

// ---------------------------------------------------------------------------
// SIP reports

QString VoIPBloc::callIdFor(const sip::SipCallPtr &call, CallStateKind kind)
{
    // Ids are remembered by the address of the SIP call, so all reports of one call get the same
    // id even if its headers read differently later.
    const auto known = m_callIds.constFind(call.get());
    if (known != m_callIds.cend())
        return *known;
    std::optional<QString> uniqueId;
    try {
        log.d(this, QStringLiteral("getCallHeaderValue: headerName:X-Uniqueid"));
        uniqueId = call->headerValue(QStringLiteral("X-Uniqueid"));
        // A blank header counts as a missing one; otherwise calls with an empty X-Uniqueid would
        // all compete for the same key.
        if (uniqueId && uniqueId->trimmed().isEmpty())
            uniqueId.reset();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("getCallHeaderValue"), error);
    }
    const QString sipId = call->id();
    QString key = ExtendedCall::keyFor(uniqueId, sipId.isEmpty() ? std::nullopt : std::optional<QString>(sipId),
        reinterpret_cast<quintptr>(call.get()));
    // The key is remembered only from the first report on. A report for a call that was never
    // initiated gets a computed key, but leaves no entry behind.
    if (kind == CallStateKind::CALL_INITIATION) {
        // Another live call already holds this key (a reused X-Uniqueid):
        // both calls are kept, the new one under a key of its own.
        const CallMapPtr calls = state().calls;
        // A key counts as taken only if its record belongs to a different SIP call. If "17" is
        // held by another call, the new one gets a different key; if "17" already points to this
        // same call, it is kept.
        const QString unique = uniqueCallKey(key, [&](const QString &candidate) {
            const ExtendedCallPtr taken = calls->value(candidate);
            return taken && sipCallOf(taken.get()) != call.get();
        });
        if (unique != key)
            log.w(this,
                QStringLiteral("callIdFor: id ") + key + QStringLiteral(" is taken by another call; using ") + unique);
        key = unique;
        m_callIds.insert(call.get(), key);
    }
    return key;
}

// Entry point for call reports. The order is fixed: resolve the id, find the number, update the
// record, then run the handler for the call's direction, which relies on the record being in the
// map.
void VoIPBloc::callStateChanged(const sip::SipCallPtr &call, const sip::CallState &callState)
{
    if (!call)
        return;
    const CallMapPtr calls = state().calls;
    log.d(this,
        QStringLiteral("callStateChanged: calls:") + QString::number(calls->size()) + QStringLiteral(" state:")
            + enumName(callState.state));
    if (isClosed()) {
        log.w(this, QStringLiteral("callStateChanged: ignored: closed"));
        return;
    }
    const QString id = callIdFor(call, callState.state);
    const ExtendedCallPtr stored = calls->value(id);
    QString number;
    // A known call keeps the number from its record, so events about it carry the same number for
    // its whole life. Only a call without a record has it worked out from the remote user and
    // display name.
    if (stored) {
        number = stored->number;
    } else {
        log.d(this, QStringLiteral("_getCallRemoteNumber"));
        number = callRemoteNumber(call->remoteUser(), call->remoteDisplayName());
    }

    switch (callState.state) {
    case CallStateKind::CALL_INITIATION: {
        auto record = std::make_shared<ExtendedCall>();
        record->extendedStatus = ExtendedCallStatuses::progress;
        // The SIP call knows only its direction. For an outgoing call the finer type comes from
        // the state, where _callTheNumberVoipEvent put it before dialling.
        record->extendedType
            = call->direction() == sip::CallDirection::INCOMING ? ExtendedCallTypes::incoming : state().extendedType;
        record->id = id;
        record->number = number;
        record->call = std::make_shared<SipCallLink>(call);
        record->callStart = m_services.clock->nowMs();
        // Inserted straight into the map the state shares, without emitting a state. The direction
        // handlers below depend on this: outgoingCall looks the record up, and incomingCall counts
        // the new call against the limit.
        calls->insert(id, record);
        break;
    }
    case CallStateKind::PROGRESS:
        if (stored)
            stored->extendedStatus = ExtendedCallStatuses::connecting;
        add(ConnectingCallVoIPEvent { id, number });
        break;
    // Mute reports concern neither sounds nor the life of the call, so both cases return before
    // the direction handlers.
    case CallStateKind::MUTED:
        add(MuteCallVoipEvent { id, number });
        return;
    case CallStateKind::UNMUTED:
        add(UnmuteCallVoipEvent { id, number });
        return;
    default:
        break;
    }

    if (call->direction() == sip::CallDirection::INCOMING)
        incomingCall(id, number, call, callState);
    else
        outgoingCall(id, number, callState);

    // The address may be reused by a later SIP call, which would then inherit this id, so the
    // entry is dropped once the call is over. Early returns inside the direction handlers still
    // lead here.
    if (callState.state == CallStateKind::ENDED || callState.state == CallStateKind::FAILED)
        m_callIds.remove(call.get());
}

void VoIPBloc::outgoingCall(const QString &id, const QString &number, const sip::CallState &callState)
{
    const ExtendedCallPtr stored = state().calls->value(id);
    // Only a call of the plain outgoing type pauses the dialer; calls of other types leave it
    // running.
    if (powerDialerRuns() && stored && stored->extendedType == ExtendedCallTypes::outgoing)
        m_powerDialer->setPause(true);
    const Settings settings = m_settings.getSettings();
    setPlayerVolume(settings);
    // Zero stands for "no cause given" and matches none of the codes tested below.
    const int code = callState.cause ? callState.cause->code : 0;

    switch (callState.state) {
    case CallStateKind::CALL_INITIATION:
        startTicker();
        add(OutgoingCallVoIPEvent { id, number });
        break;
    case CallStateKind::ENDED:
    case CallStateKind::FAILED:
        // Busy is reported only when the far end sent the 486. Our own decline and hang-up also
        // use terminate(486), but there the originator is not remote, so they continue to the
        // normal end below.
        if (code == 486 && callState.originator == sip::Originator::remote) {
            add(BusyCallControlVoipEvent { id, state().extendedType });
            return;
        }
        // A listen-in call from a deep link that gets 404 (Not Found) or 603 (Decline) is reported
        // as a failed connection, without the end beep. The same 404 on an ordinary outgoing call
        // takes the normal end.
        if (state().extendedType == ExtendedCallTypes::deepLinkSpy && (code == 404 || code == 603)) {
            add(SpyCallConnectFailedEvent { id, number });
            return;
        }
        // Stops a looping ringing tone first, as it would otherwise still be playing when the call
        // is over, even with sound notifications turned off.
        stopPlayer();
        if (settings.notificationsAndSoundsSettings.isCallSoundNotificationEnabled) {
            playAsset(QStringLiteral("beep-end.wav"));
            stopPlayerLater();
        }
        add(EndCallVoIPEvent { id, number });
        break;
    case CallStateKind::PROGRESS:
        // 180 means the far end is ringing, so the tone is played in a loop. 183 (Session
        // Progress) can bring audio from the network itself, so the local tone stops to avoid
        // covering it. Other codes leave the player as it is.
        if (code == 180)
            play(QStringLiteral("ringing.mp3"), true);
        else if (code == 183)
            stopPlayer();
        break;
    case CallStateKind::CONNECTING:
        add(ConnectingCallVoIPEvent { id, number });
        break;
    case CallStateKind::CONFIRMED:
        stopPlayer();
        if (settings.notificationsAndSoundsSettings.isCallSoundNotificationEnabled) {
            playAsset(QStringLiteral("beep-start.wav"));
            stopPlayerLater();
        }
        startTicker();
        add(ProgressCallVoIPEvent { id, number });
        break;
    default:
        break;
    }
}

// Decides whether a new incoming call may ring and follows it to its end. The three refusals come
// before the ringtone, so a refused call makes no sound. Exceptions are logged here, which lets
// callStateChanged go on to its own cleanup.
void VoIPBloc::incomingCall(
    const QString &id, const QString &number, const sip::SipCallPtr &call, const sip::CallState &callState)
{
    try {
        switch (callState.state) {
        case CallStateKind::CALL_INITIATION: {
            setClientDataFromCallHeaders(number, *call);
            const std::optional<User> user = m_user.getUser();
            if (!user || !user->appStatus.isOnline()) {
                log.d(this, QStringLiteral("DeclineCallControlVoIPEvent: offline user"));
                add(DeclineCallControlVoIPEvent { id });
                return;
            }
            // The new call is already in the map and is counted here, hence the "greater than".
            // With a limit of 3, for example, a third call gives 3 and rings, while a fourth gives
            // 4 and is declined.
            if (state().calls->size() > maxCalls) {
                log.d(this,
                    QStringLiteral("DeclineCallControlVoIPEvent: count off calls more than ")
                        + QString::number(maxCalls));
                add(DeclineCallControlVoIPEvent { id });
                return;
            }
            if (declineByRule()) {
                log.d(this,
                    QStringLiteral("DeclineCallControlVoIPEvent:settings decline inbound is true or power "
                                   "dialer is a priority"));
                add(DeclineCallControlVoIPEvent { id });
                return;
            }
            if (powerDialerRuns())
                m_powerDialer->setPause(true);
            const Settings settings = m_settings.getSettings();
            setPlayerVolume(settings);
            play(settings.notificationsAndSoundsSettings.ringtoneFileName, true);
            startTicker();
            add(IncomingCallVoIPEvent { id, number });
            break;
        }
        case CallStateKind::ENDED:
        case CallStateKind::FAILED:
            stopPlayerLater();
            add(EndCallVoIPEvent { id, number });
            break;
        case CallStateKind::CONFIRMED:
            stopPlayer();
            add(ProgressCallVoIPEvent { id, number });
            break;
        default:
            break;
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_incomingCall: id:") + id + QStringLiteral(", number:") + number, error);
    }
}

// Stores what the server sent along with the call: the client id and, from the Diversion header,
// the number the call was diverted from. Missing headers become empty strings, so the event is
// added in either case.
void VoIPBloc::setClientDataFromCallHeaders(const QString &number, const sip::SipCall &call)
{
    try {
        log.d(this, QStringLiteral("_setClientDataFromCallHeaders: number:") + number);
        log.d(this, QStringLiteral("getCallHeaderValue: headerName:X-G-Clientid"));
        const std::optional<QString> clientId = call.headerValue(QStringLiteral("X-G-Clientid"));
        log.d(this, QStringLiteral("getCallHeaderValue: headerName:Diversion"));
        const std::optional<QString> diversion = call.headerValue(QStringLiteral("Diversion"));
        std::optional<QString> to;
        if (diversion)
            to = StrHelper::getPhoneNumberFromDiversion(*diversion);
        add(SetClientDataFromTelephonyEvent {
            number, clientId.value_or(QString()), QString(), to.value_or(QString()) });
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_setClientDataFromCallHeaders"), error);
    }
}

// If the settings cannot be read the answer is false, so an error lets the call ring instead of
// losing it. Missing power dialer settings count as no priority.
bool VoIPBloc::declineByRule()
{
    try {
        const Settings settings = m_settings.getSettings();
        const bool isPriority = settings.powerDialerSettings && settings.powerDialerSettings->isPriority;
        return shouldDeclineIncomingCall(
            settings.voIPSettings.declineInbound, isPriority, powerDialerRuns(), state().activeCall.get());
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("declineByRule"), error);
    }
    return false;
}

void VoIPBloc::registrationStateChanged(const sip::RegistrationState &registrationState)
{
    const int code = registrationState.cause ? registrationState.cause->code : 0;
    log.d(this,
        QStringLiteral("registrationStateChanged: state:") + enumName(registrationState.state)
            + QStringLiteral(" cause:")
            + (registrationState.cause ? QString::number(code) + QStringLiteral(" ") + registrationState.cause->reason
                                       : QStringLiteral("null")));
    if (isClosed()) {
        log.w(this, QStringLiteral("registrationStateChanged: ignored: the state object is closed"));
        return;
    }
    if (registrationState.state == sip::RegistrationStateKind::REGISTERED) {
        m_reRegisterTimer->stop();
        add(TransportRegistrationStatusChangedEvent { KamailioRegistrationStatus::registered });
        return;
    }
    // Every state other than REGISTERED is treated as a failure, including a plain unregistration.
    add(TransportRegistrationStatusChangedEvent { KamailioRegistrationStatus::failed });
    // 409 is a conflict, which another attempt would only repeat. The pending check is therefore
    // cancelled and the user logged out, with no reconnect planned.
    if (code == 409) {
        m_reRegisterTimer->stop();
        if (m_authentication)
            logoutAsConflict(m_authentication);
        return;
    }
    // The timer may fire after the bloc is destroyed. The weak pointer is tested before any member
    // is touched, because isClosed() itself would already need a living object.
    std::weak_ptr<bool> alive = m_alive;
    m_reRegisterTimer->start(reRegisterCheckMs, [this, alive] {
        if (alive.expired())
            return;
        // Checked again when the timer fires, since registration may have recovered in the
        // meantime. The reconnect handler in turn ignores a request while one is running, and puts
        // it off during a connected call on a working line.
        if (!isClosed() && !m_sipua.isRegistered()) {
            log.d(this, QStringLiteral("registrationStateChanged:_conflictRegistrationTimer: add ReconnectVoIPEvent"));
            add(ReconnectVoIPEvent {});
        } else {
            log.d(this, QStringLiteral("registrationStateChanged:_conflictRegistrationTimer: skip ReconnectVoIPEvent"));
        }
    });
}

void VoIPBloc::transportStateChanged(const sip::TransportState &transportState)
{
    log.d(this,
        QStringLiteral("transportStateChanged:state:") + enumName(transportState.state) + QStringLiteral(", cause:")
            + (transportState.cause ? transportState.cause->reason : QStringLiteral("null")));
    if (isClosed()) {
        log.w(this, QStringLiteral("transportStateChanged: ignored: the state object is closed"));
        return;
    }
    switch (transportState.state) {
    case sip::TransportStateKind::CONNECTED:
        add(TransportConnectedEvent {});
        break;
    case sip::TransportStateKind::DISCONNECTED:
        // A connection we closed ourselves, as a reconnect does when it disposes of the old user
        // agent, is not reported as a lost line. A disconnect without a cause is, and that event
        // also releases a reconnect that was waiting for calls to end.
        if (!(transportState.cause && transportState.cause->reason == sip::closeByLocalReason))
            add(TransportDisconnectedEvent {});
        break;
    case sip::TransportStateKind::CONNECTING:
        add(TransportConnectingEvent {});
        break;
    }
}

} // namespace telvana
