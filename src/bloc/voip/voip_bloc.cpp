#include "bloc/voip/voip_bloc.h"

#include "app/app_deep_linking.h"
#include "app/app_logs.h"
#include "app/app_window_manager.h"
#include "app/windows_notifications_manager.h"
#include "bloc/voip/voip_rules.h"
#include "models/settings.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/inside_info_repository.h"
#include "repositories/repository_registry.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "services/audioplayer/app_player.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/str_helper.h"
#include "services/helpers/transformer_helper.h"
#include "services/localization.h"
#include "env_values.h"
#include "sip/refer_subscriber.h"
#include "sip/sip_call.h"
#include "sip/sip_user_agent.h"

#include <QMetaEnum>
#include <QPointer>

namespace telvana {

using namespace voip_internal;
using sip::CallStateKind;

namespace {

// The SIP call behind a record of the call map.
class SipCallLink : public SipCallHandle {
public:
    explicit SipCallLink(sip::SipCallPtr call) : call(std::move(call)) {}
    bool isOnHold() const override { return call && call->isOnHold(); }
    sip::SipCallPtr call;
};

template <class E>
QString enumName(E value)
{
    return QString::fromLatin1(QMetaEnum::fromType<E>().valueToKey(static_cast<int>(value)));
}

QString optionalText(const std::optional<QString> &text)
{
    return text ? *text : QStringLiteral("null");
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Player operations run on their own; a failure is only logged.
QCoro::Task<> runPlayerStep(QCoro::Task<> step, QString what)
{
    try {
        co_await std::move(step);
    } catch (const std::exception &error) {
        log.e(QStringLiteral("VoIPBloc"), what, error);
    }
}

QCoro::Task<> refreshMyCallsUnawaited(CallHistoryRepository *history)
{
    try {
        co_await history->getCachedMyCallsList();
    } catch (const std::exception &error) {
        log.w(QStringLiteral("VoIPBloc"), QStringLiteral("getCachedMyCallsList"), error);
    }
}

QCoro::Task<> clearNotificationUnawaited(WindowsNotificationsManager *notifications, QString id)
{
    try {
        co_await notifications->clearByStringId(id);
    } catch (const std::exception &error) {
        log.w(QStringLiteral("VoIPBloc"), QStringLiteral("clearByStringId"), error);
    }
}

QCoro::Task<> logoutAsConflict(AuthenticationRepository *authentication)
{
    try {
        co_await authentication->logout(true);
    } catch (const std::exception &error) {
        log.e(QStringLiteral("VoIPBloc"), QStringLiteral("registrationStateChanged: logout"), error);
    }
}

} // namespace

VoIPBlocServices VoIPBlocServices::application()
{
    VoIPBlocServices s;
    s.makePlayer = [](double volume) { return AppPlayer::getInstance(volume); };
    s.notifications = &appNotify();
    s.showWindow = [] { appWindowManager().show(); };
    s.deepLinking = &appDeepLinking();
    s.clock = std::make_shared<SystemVoIPClock>();
    s.lifecycle = &appLifecycle();
    s.internet = &appInternetChecker();
    s.referredByDomain = QString::fromUtf8(env_values::sipServiceDomain);
    return s;
}

sip::SipCall *VoIPBloc::sipCallOf(const ExtendedCall *call)
{
    if (!call)
        return nullptr;
    const auto *link = dynamic_cast<const SipCallLink *>(call->call.get());
    return link ? link->call.get() : nullptr;
}

VoIPBloc::VoIPBloc(SIPUARepository &sipua, UserRepository &user, SettingsRepository &settings,
                   AuthenticationRepository *authentication, TelephonyDataStoreRepository &telephonyData,
                   CallHistoryRepository *callHistory, InsideInfoRepository *insideInfo, PowerDialerLink *powerDialer,
                   VoIPBlocServices services)
    : AbstractInternetBloc(VoIPState::initial(user.getUser().value()),
                           services.lifecycle ? *services.lifecycle : appLifecycle(),
                           services.internet ? *services.internet : appInternetChecker())
    , m_sipua(sipua)
    , m_user(user)
    , m_settings(settings)
    , m_authentication(authentication)
    , m_telephonyData(telephonyData)
    , m_callHistory(callHistory)
    , m_insideInfo(insideInfo)
    , m_powerDialer(powerDialer)
    , m_services(std::move(services))
{
    if (!m_services.clock)
        m_services.clock = std::make_shared<SystemVoIPClock>();
    if (m_services.referredByDomain.isEmpty())
        m_services.referredByDomain = QString::fromUtf8(env_values::sipServiceDomain);
    const double volume = m_settings.getSettings().notificationsAndSoundsSettings.ringtoneVolumeLevel;
    m_player = m_services.makePlayer ? m_services.makePlayer(volume) : AppPlayer::getInstance(volume);
    m_tickTimer = m_services.clock->makeTimer();
    m_closeTimer = m_services.clock->makeTimer();
    m_reRegisterTimer = m_services.clock->makeTimer();
    m_powerDialerRestartTimer = m_services.clock->makeTimer();
    m_delayedStopTimer = m_services.clock->makeTimer();

    on<CallTheNumberVoipEvent>(&VoIPBloc::_callTheNumberVoipEvent);
    on<CallClientVoipEvent>(&VoIPBloc::_callClientVoipEvent);
    on<AcceptCallControlVoIPEvent>(&VoIPBloc::_acceptCallControlVoIPEvent);
    on<DeclineCallControlVoIPEvent>(&VoIPBloc::_declineCallControlVoIPEvent);
    on<EndCallControlVoIPEvent>(&VoIPBloc::_endCallControlVoIPEvent);
    on<MuteCallControlVoipEvent>(&VoIPBloc::_muteCallControlVoipEvent);
    on<UnmuteCallControlVoipEvent>(&VoIPBloc::_unmuteCallControlVoipEvent);
    on<HoldCallControlVoipEvent>(&VoIPBloc::_holdCallControlVoipEvent);
    on<UnholdCallControlVoipEvent>(&VoIPBloc::_unholdCallControlVoipEvent);
    on<ChangeActiveControlVoipEvent>(&VoIPBloc::_changeActiveControlVoipEvent);
    on<SendDTMFVoipEvent>(&VoIPBloc::_sendDTMFVoipEvent);
    on<EndAllCallsVoIPEvent>(&VoIPBloc::_endAllCalls);
    on<AutoRouteToCallViewEvent>(&VoIPBloc::_autoRouteToCallViewEvent);
    on<CloseCallViewVoIPEvent>(&VoIPBloc::_closeCallViewVoIPEvent);
    on<EndSpyCallEvent>(&VoIPBloc::_endSpyCallEvent);
    on<ReconnectVoIPEvent>(&VoIPBloc::_reconnectVoIPEvent);
    on<SetClientDataFromTelephonyEvent>(&VoIPBloc::_setClientDataFromTelephonyEvent);
    on<SetCrmDataToCallVoIPEvent>(&VoIPBloc::_setCrmDataToCallVoIPEvent);
    on<SetClientNameToCallVoIPEvent>(&VoIPBloc::_setClientNameToCallVoIPEvent);
    on<SetActiveCallNumberAfterTransferEvent>(&VoIPBloc::_setActiveCallNumberAfterTransferEvent);
    on<BusyCallControlVoipEvent>(&VoIPBloc::_busyCallControlVoipEvent);
    on<TransportConnectedEvent>(&VoIPBloc::_transportConnectedEvent);
    on<TransportConnectingEvent>(&VoIPBloc::_transportConnectingEvent);
    on<TransportDisconnectedEvent>(&VoIPBloc::_transportDisconnectedEvent);
    on<TransportRegistrationStatusChangedEvent>(&VoIPBloc::_transportRegistrationStatusChangedEvent);
    on<GetCrmDataByNumberVoIPEvent>(&VoIPBloc::_getCrmDataByNumberVoIPEvent);
    on<TickCallVoipEvent>(&VoIPBloc::_tickCallVoipEvent);
    on<IncomingCallVoIPEvent>(&VoIPBloc::_incomingCallVoIPEvent);
    on<ConnectingCallVoIPEvent>(&VoIPBloc::_connectingCallVoIPEvent);
    on<ProgressCallVoIPEvent>(&VoIPBloc::_progressCallVoIPEvent);
    on<OutgoingCallVoIPEvent>(&VoIPBloc::_outgoingCallVoIPEvent);
    on<EndCallVoIPEvent>(&VoIPBloc::_endCallVoIPEvent);
    on<MuteCallVoipEvent>(&VoIPBloc::_muteCallVoipEvent);
    on<UnmuteCallVoipEvent>(&VoIPBloc::_unmuteCallVoipEvent);
    on<SpyCallConnectFailedEvent>(&VoIPBloc::_spyCallConnectFailedEvent);
    on<BlindTransferVoipEvent>(&VoIPBloc::_blindTransferVoipEvent);
    on<BlindTransferAnsweredEvent>(&VoIPBloc::_blindTransferAnsweredEvent);
    on<AttendedTransferTheNumberVoipEvent>(&VoIPBloc::_attendedTransferVoipEvent);
    on<SpyCallTheNumberVoipEvent>(&VoIPBloc::_spyCallTheNumberVoipEvent);
}

VoIPBloc::~VoIPBloc()
{
    *m_alive = false;
    if (m_sipConnected)
        m_sipua.dispose(this);
}

std::unique_ptr<VoIPBloc> VoIPBloc::fromRegistry(RepositoryRegistry &registry, PowerDialerLink *powerDialer,
                                                 VoIPBlocServices services)
{
    return createBloc<VoIPBloc>(registry.sipuaRepository(), registry.userRepository(), registry.settingsRepository(),
                                &registry.authenticationRepository(), registry.telephonyDataStoreRepository(),
                                &registry.callHistoryRepository(), &registry.insideInfoRepository(), powerDialer,
                                std::move(services));
}

void VoIPBloc::addListeners()
{
    AbstractInternetBloc::addListeners();
    try {
        m_sipua.connect(this);
        m_sipConnected = true;
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("connect"), error);
    }
    if (m_services.deepLinking) {
        QPointer<VoIPBloc> self(this);
        m_services.deepLinking->addVoIPHandler([self](const QString &number) {
            if (!self || self->isClosed())
                return;
            if (self->m_services.showWindow)
                self->m_services.showWindow();
            self->add(CallTheNumberVoipEvent{number, QString(), ExtendedCallTypes::outgoing});
            self->add(AutoRouteToCallViewEvent{true});
        });
        m_services.deepLinking->addVoIPSpyCallHandler(
            [self](const QString &number, const QString &spyId, const std::optional<QString> &clientId) {
                if (!self || self->isClosed())
                    return;
                if (self->m_services.showWindow)
                    self->m_services.showWindow();
                self->add(SpyCallTheNumberVoipEvent{number, spyId, ExtendedCallTypes::deepLinkSpy, clientId});
                self->add(AutoRouteToCallViewEvent{true});
            });
    }
}

void VoIPBloc::onDetachedLifecycle()
{
    AbstractInternetBloc::onDetachedLifecycle();
    const ExtendedCallPtr active = state().activeCall;
    log.d(this, QStringLiteral("onDetachedLifecycle: ")
                    + (active ? extendedCallStatusName(active->extendedStatus) : QStringLiteral("null")));
}

void VoIPBloc::onPausedLifecycle()
{
    AbstractInternetBloc::onPausedLifecycle();
    const ExtendedCallPtr active = state().activeCall;
    log.d(this, QStringLiteral("onPausedLifecycle: ")
                    + (active ? extendedCallStatusName(active->extendedStatus) : QStringLiteral("null")));
}

QCoro::Task<> VoIPBloc::close()
{
    log.d(this, QStringLiteral("close"));
    if (m_sipConnected) {
        m_sipConnected = false;
        m_sipua.dispose(this);
    }
    m_tickTimer->stop();
    m_tickerRunning = false;
    m_reRegisterTimer->stop();
    m_powerDialerRestartTimer->stop();
    m_closeTimer->stop();
    m_delayedStopTimer->stop();
    m_pendingTransfers.clear();
    m_reconnectDeferred = false;
    // No call outlives the user agent that carried it.
    state().calls->clear();
    state().callingCalls->clear();
    m_callIds.clear();
    m_telephonyData.clear();
    co_await runPlayerStep(m_player->dispose(), QStringLiteral("close: player dispose"));
    co_await AbstractInternetBloc::close();
}

// ---------------------------------------------------------------------------
// SIP reports

QString VoIPBloc::callIdFor(const sip::SipCallPtr &call, CallStateKind kind)
{
    const auto known = m_callIds.constFind(call.get());
    if (known != m_callIds.cend())
        return *known;
    std::optional<QString> uniqueId;
    try {
        log.d(this, QStringLiteral("getCallHeaderValue: headerName:X-Uniqueid"));
        uniqueId = call->headerValue(QStringLiteral("X-Uniqueid"));
        if (uniqueId && uniqueId->trimmed().isEmpty())
            uniqueId.reset();
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("getCallHeaderValue"), error);
    }
    const QString sipId = call->id();
    QString key = ExtendedCall::keyFor(uniqueId, sipId.isEmpty() ? std::nullopt : std::optional<QString>(sipId),
                                       reinterpret_cast<quintptr>(call.get()));
    if (kind == CallStateKind::CALL_INITIATION) {
        // Another live call already holds this key (a reused X-Uniqueid):
        // both calls are kept, the new one under a key of its own.
        const CallMapPtr calls = state().calls;
        const QString unique = uniqueCallKey(key, [&](const QString &candidate) {
            const ExtendedCallPtr taken = calls->value(candidate);
            return taken && sipCallOf(taken.get()) != call.get();
        });
        if (unique != key)
            log.w(this, QStringLiteral("callStateChanged: id ") + key + QStringLiteral(" is taken by another call; using ")
                            + unique);
        key = unique;
        m_callIds.insert(call.get(), key);
    }
    return key;
}

void VoIPBloc::callStateChanged(const sip::SipCallPtr &call, const sip::CallState &callState)
{
    if (!call)
        return;
    const CallMapPtr calls = state().calls;
    log.d(this, QStringLiteral("callStateChanged: calls:") + QString::number(calls->size()) + QStringLiteral(" state:")
                    + enumName(callState.state));
    if (isClosed()) {
        log.w(this, QStringLiteral("callStateChanged: ignored: closed"));
        return;
    }
    const QString id = callIdFor(call, callState.state);
    const ExtendedCallPtr stored = calls->value(id);
    QString number;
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
        record->extendedType = call->direction() == sip::CallDirection::INCOMING ? ExtendedCallTypes::incoming
                                                                                 : state().extendedType;
        record->id = id;
        record->number = number;
        record->call = std::make_shared<SipCallLink>(call);
        record->callStart = m_services.clock->nowMs();
        calls->insert(id, record);
        break;
    }
    case CallStateKind::PROGRESS:
        if (stored)
            stored->extendedStatus = ExtendedCallStatuses::connecting;
        add(ConnectingCallVoIPEvent{id, number});
        break;
    case CallStateKind::MUTED:
        add(MuteCallVoipEvent{id, number});
        return;
    case CallStateKind::UNMUTED:
        add(UnmuteCallVoipEvent{id, number});
        return;
    default:
        break;
    }

    if (call->direction() == sip::CallDirection::INCOMING)
        incomingCall(id, number, call, callState);
    else
        outgoingCall(id, number, callState);

    if (callState.state == CallStateKind::ENDED || callState.state == CallStateKind::FAILED)
        m_callIds.remove(call.get());
}

void VoIPBloc::outgoingCall(const QString &id, const QString &number, const sip::CallState &callState)
{
    const ExtendedCallPtr stored = state().calls->value(id);
    if (powerDialerRuns() && stored && stored->extendedType == ExtendedCallTypes::outgoing)
        m_powerDialer->setPause(true);
    const Settings settings = m_settings.getSettings();
    setPlayerVolume(settings);
    const int code = callState.cause ? callState.cause->code : 0;

    switch (callState.state) {
    case CallStateKind::CALL_INITIATION:
        startTicker();
        add(OutgoingCallVoIPEvent{id, number});
        break;
    case CallStateKind::ENDED:
    case CallStateKind::FAILED:
        if (code == 486 && callState.originator == sip::Originator::remote) {
            add(BusyCallControlVoipEvent{id, state().extendedType});
            return;
        }
        if (state().extendedType == ExtendedCallTypes::deepLinkSpy && (code == 404 || code == 603)) {
            add(SpyCallConnectFailedEvent{id, number});
            return;
        }
        stopPlayer();
        if (settings.notificationsAndSoundsSettings.isCallSoundNotificationEnabled) {
            playAsset(QStringLiteral("beep-end.wav"));
            stopPlayerLater();
        }
        add(EndCallVoIPEvent{id, number});
        break;
    case CallStateKind::PROGRESS:
        if (code == 180)
            play(QStringLiteral("ringing.mp3"), true);
        else if (code == 183)
            stopPlayer();
        break;
    case CallStateKind::CONNECTING:
        add(ConnectingCallVoIPEvent{id, number});
        break;
    case CallStateKind::CONFIRMED:
        stopPlayer();
        if (settings.notificationsAndSoundsSettings.isCallSoundNotificationEnabled) {
            playAsset(QStringLiteral("beep-start.wav"));
            stopPlayerLater();
        }
        startTicker();
        add(ProgressCallVoIPEvent{id, number});
        break;
    default:
        break;
    }
}

void VoIPBloc::incomingCall(const QString &id, const QString &number, const sip::SipCallPtr &call,
                            const sip::CallState &callState)
{
    try {
        switch (callState.state) {
        case CallStateKind::CALL_INITIATION: {
            setClientDataFromCallHeaders(number, *call);
            const std::optional<User> user = m_user.getUser();
            if (!user || !user->appStatus.isOnline()) {
                log.d(this, QStringLiteral("DeclineCallControlVoIPEvent: offline user"));
                add(DeclineCallControlVoIPEvent{id});
                return;
            }
            if (state().calls->size() > maxCalls) {
                log.d(this, QStringLiteral("DeclineCallControlVoIPEvent: count off calls more than ")
                                + QString::number(maxCalls));
                add(DeclineCallControlVoIPEvent{id});
                return;
            }
            if (declineByRule()) {
                log.d(this, QStringLiteral("DeclineCallControlVoIPEvent:settings decline inbound is true or power "
                                           "dialer is a priority"));
                add(DeclineCallControlVoIPEvent{id});
                return;
            }
            if (powerDialerRuns())
                m_powerDialer->setPause(true);
            const Settings settings = m_settings.getSettings();
            setPlayerVolume(settings);
            play(settings.notificationsAndSoundsSettings.ringtoneFileName, true);
            startTicker();
            add(IncomingCallVoIPEvent{id, number});
            break;
        }
        case CallStateKind::ENDED:
        case CallStateKind::FAILED:
            stopPlayerLater();
            add(EndCallVoIPEvent{id, number});
            break;
        case CallStateKind::CONFIRMED:
            stopPlayer();
            add(ProgressCallVoIPEvent{id, number});
            break;
        default:
            break;
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_incomingCall: id:") + id + QStringLiteral(", number:") + number, error);
    }
}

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
        add(SetClientDataFromTelephonyEvent{number, clientId.value_or(QString()), QString(), to.value_or(QString())});
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_setClientDataFromCallHeaders"), error);
    }
}

bool VoIPBloc::declineByRule()
{
    try {
        const Settings settings = m_settings.getSettings();
        const bool isPriority = settings.powerDialerSettings && settings.powerDialerSettings->isPriority;
        return shouldDeclineIncomingCall(settings.voIPSettings.declineInbound, isPriority, powerDialerRuns(),
                                         state().activeCall.get());
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_isDeclineCall"), error);
    }
    return false;
}

void VoIPBloc::registrationStateChanged(const sip::RegistrationState &registrationState)
{
    const int code = registrationState.cause ? registrationState.cause->code : 0;
    log.d(this, QStringLiteral("registrationStateChanged: state:") + enumName(registrationState.state)
                    + QStringLiteral(" cause:")
                    + (registrationState.cause
                           ? QString::number(code) + QStringLiteral(" ") + registrationState.cause->reason
                           : QStringLiteral("null")));
    if (isClosed()) {
        log.w(this, QStringLiteral("registrationStateChanged: ignored: the state object is closed"));
        return;
    }
    if (registrationState.state == sip::RegistrationStateKind::REGISTERED) {
        m_reRegisterTimer->stop();
        add(TransportRegistrationStatusChangedEvent{KamailioRegistrationStatus::registered});
        return;
    }
    add(TransportRegistrationStatusChangedEvent{KamailioRegistrationStatus::failed});
    if (code == 409) {
        m_reRegisterTimer->stop();
        if (m_authentication)
            logoutAsConflict(m_authentication);
        return;
    }
    std::weak_ptr<bool> alive = m_alive;
    m_reRegisterTimer->start(reRegisterCheckMs, [this, alive] {
        if (alive.expired())
            return;
        if (!isClosed() && !m_sipua.isRegistered()) {
            log.d(this, QStringLiteral("registrationStateChanged:_conflictRegistrationTimer: add ReconnectVoIPEvent"));
            add(ReconnectVoIPEvent{});
        } else {
            log.d(this, QStringLiteral("registrationStateChanged:_conflictRegistrationTimer: skip ReconnectVoIPEvent"));
        }
    });
}

void VoIPBloc::transportStateChanged(const sip::TransportState &transportState)
{
    log.d(this, QStringLiteral("transportStateChanged:state:") + enumName(transportState.state)
                    + QStringLiteral(", cause:")
                    + (transportState.cause ? transportState.cause->reason : QStringLiteral("null")));
    if (isClosed()) {
        log.w(this, QStringLiteral("transportStateChanged: ignored: the state object is closed"));
        return;
    }
    switch (transportState.state) {
    case sip::TransportStateKind::CONNECTED:
        add(TransportConnectedEvent{});
        break;
    case sip::TransportStateKind::DISCONNECTED:
        if (!(transportState.cause && transportState.cause->reason == sip::closeByLocalReason))
            add(TransportDisconnectedEvent{});
        break;
    case sip::TransportStateKind::CONNECTING:
        add(TransportConnectingEvent{});
        break;
    }
}

// ---------------------------------------------------------------------------
// Sounds, ticker, timers

void VoIPBloc::setPlayerVolume(const Settings &settings)
{
    m_player->setRingtoneVolume(settings.notificationsAndSoundsSettings.ringtoneVolumeLevel);
}

void VoIPBloc::play(const QString &fileName, bool loop)
{
    // A delayed stop left by an ended call must not cut the new sound.
    m_delayedStopTimer->stop();
    runPlayerStep(m_player->play(fileName, loop), QStringLiteral("play ") + fileName);
}

void VoIPBloc::playAsset(const QString &fileName)
{
    m_delayedStopTimer->stop();
    runPlayerStep(m_player->playAsset(fileName), QStringLiteral("playAsset ") + fileName);
}

void VoIPBloc::stopPlayer()
{
    m_delayedStopTimer->stop();
    runPlayerStep(m_player->stop(), QStringLiteral("stop"));
}

void VoIPBloc::stopPlayerLater()
{
    std::weak_ptr<bool> alive = m_alive;
    m_delayedStopTimer->start(delayedPlayerStopMs, [this, alive] {
        if (!alive.expired())
            runPlayerStep(m_player->stop(), QStringLiteral("stop"));
    });
}

void VoIPBloc::startTicker()
{
    m_tickTimer->stop();
    m_tickerRunning = true;
    m_tickCount = 0;
    bool ok = false;
    const auto &powerDialer = m_settings.getSettings().powerDialerSettings;
    const qint64 duration = powerDialer ? powerDialer->dialingDuration.toLongLong(&ok) : 0;
    m_dialingDeadline = ok ? duration : 30;
    std::weak_ptr<bool> alive = m_alive;
    m_tickTimer->start(1000, [this, alive] {
        if (!alive.expired())
            onTick();
    });
}

void VoIPBloc::onTick()
{
    if (!m_tickerRunning)
        return;
    const qint64 tick = m_tickCount++;
    std::weak_ptr<bool> alive = m_alive;
    m_tickTimer->start(1000, [this, alive] {
        if (!alive.expired())
            onTick();
    });
    const ExtendedCallPtr active = state().activeCall;
    if (powerDialerRuns() && active) {
        if (active->extendedType == ExtendedCallTypes::outgoing) {
            bool ok = false;
            const auto &settings = m_settings.getSettings().powerDialerSettings;
            const qint64 duration = settings ? settings->dialingDuration.toLongLong(&ok) : 0;
            m_dialingDeadline = tick + (ok ? duration : 30);
        }
        if (active->isDialingStatus() && tick >= m_dialingDeadline) {
            stopTicker();
            add(EndCallControlVoIPEvent{active->id, false});
        }
    }
    if (!isClosed())
        add(TickCallVoipEvent{});
}

void VoIPBloc::stopTicker()
{
    m_tickTimer->stop();
    m_tickerRunning = false;
    m_closeTimer->stop();
    std::weak_ptr<bool> alive = m_alive;
    m_closeTimer->start(closeCallViewDelayMs, [this, alive] {
        if (!alive.expired() && !isClosed())
            add(CloseCallViewVoIPEvent{true});
    });
}

void VoIPBloc::tellPowerDialer(const ExtendedCallPtr &call, CallStateKind sipState, bool answered)
{
    if (!call || call->extendedType != ExtendedCallTypes::powerDialer)
        return;
    if (!m_powerDialer || !m_powerDialer->isLoaded()) {
        log.e(this, QStringLiteral("_powerDialerCallEndedEvent: id:") + call->id, "the power dialer is not loaded");
        return;
    }
    if (m_powerDialer->isLoadedAndRunning()) {
        if (sipState == CallStateKind::FAILED) {
            std::weak_ptr<bool> alive = m_alive;
            m_powerDialerRestartTimer->start(powerDialerRestartMs, [this, alive] {
                if (alive.expired() || !m_powerDialer)
                    return;
                m_powerDialer->start();
                add(CloseCallViewVoIPEvent{m_powerDialer->isCurrentRowLast()});
            });
        } else {
            m_powerDialer->callEnded();
        }
    }
    m_powerDialer->sendCallStatus(sipState == CallStateKind::ENDED && answered);
}

void VoIPBloc::refreshMyCalls()
{
    if (m_callHistory)
        refreshMyCallsUnawaited(m_callHistory);
}

void VoIPBloc::clearNotification(const QString &id)
{
    if (m_services.notifications)
        clearNotificationUnawaited(m_services.notifications, id);
}

std::optional<QString> VoIPBloc::storedClientId(const QString &number) const
{
    return m_telephonyData.getTelephonyData(number).clientId;
}

void VoIPBloc::endAllCallsLocally(const QString &reason)
{
    const CallMap calls = *state().calls;
    for (const auto &[id, call] : calls) {
        log.d(this, reason + QStringLiteral(": end call ") + id);
        add(EndCallVoIPEvent{id, call->number});
    }
    m_callIds.clear();
}

// ---------------------------------------------------------------------------
// Call life cycle

QCoro::Task<> VoIPBloc::_incomingCallVoIPEvent(IncomingCallVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_incomingCallVoIPEvent id:") + event.id);
    if (m_services.notifications) {
        NotificationPayload payload;
        payload.isIncomingCall = true;
        QPointer<VoIPBloc> self(this);
        const QString id = event.id;
        payload.acceptCallback = [self, id] {
            if (self)
                self->add(AcceptCallControlVoIPEvent{id, false});
        };
        payload.declineCallback = [self, id] {
            if (self)
                self->add(DeclineCallControlVoIPEvent{id});
        };
        payload.notificationBodyTapCallback = [self] {
            if (self)
                self->add(AutoRouteToCallViewEvent{true});
        };
        const QString body = translate("You have an incoming call") + QStringLiteral(" ") + translate("from")
            + QStringLiteral(" ") + event.number;
        try {
            co_await m_services.notifications->send(body, translate("Dear Manager"), event.id, std::move(payload));
        } catch (const std::exception &error) {
            log.e(this, QStringLiteral("_incomingCallVoIPEvent: notification"), error);
        }
    }
    if (emitter.isDone())
        co_return;
    if (m_services.showWindow)
        m_services.showWindow();
    add(CloseCallViewVoIPEvent{false});
    {
        const ExtendedCallPtr active = state().activeCall;
        if (active && (active->extendedStatus == ExtendedCallStatuses::ended
                       || active->extendedStatus == ExtendedCallStatuses::busy))
            add(ChangeActiveControlVoipEvent{event.id, true});
    }
    const VoIPState s = state();
    VoIPStateChange c;
    c.id = event.id;
    c.callingCallId = event.id;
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
    add(GetCrmDataByNumberVoIPEvent{event.id, event.number});
}

QCoro::Task<> VoIPBloc::_outgoingCallVoIPEvent(OutgoingCallVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_outgoingCallVoIPEvent id:") + event.id);
    {
        const ExtendedCallPtr active = state().activeCall;
        if (active && active->extendedStatus == ExtendedCallStatuses::progress)
            add(HoldCallControlVoipEvent{active->id});
    }
    const VoIPState s = state();
    QString number = event.number;
    std::optional<QString> clientId;
    if (s.extendedType == ExtendedCallTypes::deepLinkSpy) {
        clientId = s.spyClientId;
        number = s.spyClientNumber.value_or(event.number);
    } else {
        clientId = storedClientId(event.number);
    }
    add(CloseCallViewVoIPEvent{false});
    add(AutoRouteToCallViewEvent{true});
    const VoIPState now = state();
    VoIPStateChange c;
    c.id = event.id;
    c.activeCallId = event.id;
    c.callingCallId = event.id;
    if (now.activeCall && now.activeCall->id != event.id)
        c.previousActiveCallId = now.activeCall->id;
    c.number = number;
    c.clientId = clientId;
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
    emitter(state().copyWith({}));
    co_return;
}

QCoro::Task<> VoIPBloc::_progressCallVoIPEvent(ProgressCallVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_progressCallVoIPEvent id:") + event.id);
    {
        const ExtendedCallPtr active = state().activeCall;
        if (active && active->id != event.id && state().calls->contains(active->id))
            add(HoldCallControlVoipEvent{active->id});
    }
    add(UnmuteCallControlVoipEvent{event.id, false});
    VoIPStateChange c;
    c.id = event.id;
    c.activeCallId = event.id;
    c.endedCallingCallId = event.id;
    c.clientId = storedClientId(event.number);
    c.callStart = m_services.clock->nowMs();
    c.number = event.number;
    c.extendedStatus = ExtendedCallStatuses::progress;
    emitter(state().copyWith(c));
    if (m_settings.getSettings().voIPSettings.declineInbound) {
        const CallMap calls = *state().calls;
        for (const auto &[id, call] : calls) {
            if (id != event.id && call->extendedType == ExtendedCallTypes::incoming && call->isDialingStatus())
                add(DeclineCallControlVoIPEvent{id});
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
    emitter.presentation(VoIPPresentationError{VoIPError::connectToSpyError});
    add(EndCallVoIPEvent{event.id, event.number});
    co_return;
}

QCoro::Task<> VoIPBloc::_busyCallControlVoipEvent(BusyCallControlVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_busyCallControlVoipEvent id:") + event.id);
    const ExtendedCallPtr call = state().calls->value(event.id);
    m_delayedStopTimer->stop();
    co_await runPlayerStep(m_player->play(QStringLiteral("busy.wav"), false), QStringLiteral("play busy.wav"));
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
        add(ChangeActiveControlVoipEvent{state().calls->first()->id, true});
    tellPowerDialer(call, CallStateKind::FAILED, false);
    refreshMyCalls();
    runDeferredReconnect();
}

QCoro::Task<> VoIPBloc::_endCallVoIPEvent(EndCallVoIPEvent event, Emitter emitter)
{
    const CallMapPtr calls = state().calls;
    log.d(this, QStringLiteral("_endCallVoIPEvent id: ") + event.id + QStringLiteral(" callsCount: ")
                    + QString::number(calls->size()));
    const ExtendedCallPtr call = calls->value(event.id);
    if (!call) {
        log.d(this, QStringLiteral("_endCallVoIPEvent id:") + event.id + QStringLiteral(" doesn't exist in calls"));
        co_return;
    }
    const bool wasActive = state().activeCall == call;
    const sip::SipCall *sipCall = sipCallOf(call.get());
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
    if (state().calls->isEmpty()) {
        stopTicker();
        tellPowerDialer(call, sipState, answered);
    } else if (wasActive) {
        add(ChangeActiveControlVoipEvent{state().calls->first()->id, sipState != CallStateKind::FAILED});
        tellPowerDialer(call, sipState, answered);
    } else {
        // A power-dialer call that ended in the background still has an
        // outcome to acknowledge.
        tellPowerDialer(call, sipState, answered);
    }
    m_pendingTransfers.erase(event.id);
    refreshMyCalls();
    runDeferredReconnect();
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
    c.activeCallsSessionTime = m_services.clock->nowMs();
    emitter(state().copyWith(c));
    co_return;
}

QCoro::Task<> VoIPBloc::_closeCallViewVoIPEvent(CloseCallViewVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_closeCallViewVoIPEvent:") + boolText(event.isCloseCallView));
    m_closeTimer->stop();
    VoIPStateChange c;
    c.isCloseCallView = event.isCloseCallView;
    emitter(state().copyWith(c));
    co_return;
}

// ---------------------------------------------------------------------------
// Controls

QCoro::Task<> VoIPBloc::_callTheNumberVoipEvent(CallTheNumberVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_callTheNumberVoipEvent ") + extendedCallTypeName(event.type));
    if (event.clientId.isEmpty())
        add(SetClientDataFromTelephonyEvent{event.number, QString(), QString(), QString()});
    add(CloseCallViewVoIPEvent{false});
    add(EndSpyCallEvent{});
    VoIPStateChange c;
    c.extendedType = event.type;
    emitter(state().copyWith(c));
    // The user agent reports CALL_INITIATION while the call is placed; the new
    // record takes its type from the state emitted above.
    m_sipua.callTo(event.number, m_sipua.getTurnConfig());
    co_return;
}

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
    if (!checkNumberIsSip(number))
        number = TransformerHelper::clearedPhoneNumber(number);
    TelephonyData data = m_telephonyData.getTelephonyData(number);
    data.name = event.client.fullName;
    data.contactId = event.client.id;
    data.organizations = event.client.organizations.getNames();
    m_telephonyData.setTelephonyData(number, data);
    add(CallTheNumberVoipEvent{number, event.client.googleClientId.value_or(QString()), ExtendedCallTypes::outgoing});
}

QCoro::Task<> VoIPBloc::_acceptCallControlVoIPEvent(AcceptCallControlVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_acceptCallControlVoIPEvent ") + event.id + QStringLiteral(" ")
                    + boolText(event.isManual));
    if (m_services.notifications) {
        try {
            co_await m_services.notifications->clearByStringId(event.id);
        } catch (const std::exception &error) {
            log.w(this, QStringLiteral("_acceptCallControlVoIPEvent: clearByStringId"), error);
        }
    }
    if (emitter.isDone())
        co_return;
    const ExtendedCallPtr call = state().calls->value(event.id);
    if (!call) {
        log.d(this, QStringLiteral("_acceptCallControlVoIPEvent id:") + event.id
                        + QStringLiteral(" doesn't exist in calls"));
        co_return;
    }
    add(HoldCallControlVoipEvent{state().previousActiveCallId});
    add(UnmuteCallControlVoipEvent{event.id, false});
    add(EndSpyCallEvent{});
    sip::CallOptions options = m_sipua.getCallOptions();
    if (const std::optional<Json> turn = m_sipua.getTurnConfig(); turn && turn->contains("pcConfig"))
        options.pcConfig = SIPUARepository::pcConfigFromJson((*turn)["pcConfig"]);
    if (sip::SipCall *sipCall = sipCallOf(call.get()))
        sipCall->answer(options);
    VoIPStateChange c;
    c.callingCallId = event.id;
    emitter(state().copyWith(c));
    if (powerDialerRuns())
        m_powerDialer->setPause(true);
}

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
        log.d(this, QStringLiteral("_declineCallControlVoIPEvent id:") + event.id
                        + QStringLiteral(" doesn't exist in calls"));
        co_return;
    }
    sip::SipCall *sipCall = sipCallOf(call.get());
    log.d(this, QStringLiteral("_declineCallControlVoIPEvent id:") + event.id + QStringLiteral(" callState: ")
                    + (sipCall ? enumName(sipCall->lastState()) : QStringLiteral("null")));
    try {
        if (!sipCall || sipCall->isEnded())
            throw std::runtime_error("the call has already ended");
        sipCall->terminate(486);
        VoIPStateChange c;
        c.endedCallingCallId = event.id;
        emitter(state().copyWith(c));
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_declineCallControlVoIPEvent: id:") + event.id + QStringLiteral(" calls:")
                        + QString::number(state().calls->size()),
              error);
        add(EndCallVoIPEvent{event.id, call->number});
    }
}

QCoro::Task<> VoIPBloc::_endCallControlVoIPEvent(EndCallControlVoIPEvent event, Emitter)
{
    log.d(this, QStringLiteral("_endCallControlVoIPEvent id: ") + event.id);
    const ExtendedCallPtr call = state().calls->value(event.id);
    if (!call) {
        log.d(this, QStringLiteral("_endCallControlVoIPEvent id:") + event.id + QStringLiteral(" doesn't exist in calls"));
        co_return;
    }
    sip::SipCall *sipCall = sipCallOf(call.get());
    log.d(this, QStringLiteral("_endCallControlVoIPEvent id:") + event.id + QStringLiteral(" callState: ")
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
        log.e(this, QStringLiteral("_endCallControlVoIPEvent: id:") + event.id + QStringLiteral(" calls:")
                        + QString::number(state().calls->size()),
              error);
        add(EndCallVoIPEvent{event.id, call->number});
    }
}

QCoro::Task<> VoIPBloc::_holdCallControlVoipEvent(HoldCallControlVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_holdCallControlVoipEvent id:") + event.id);
    try {
        const ExtendedCallPtr call = state().calls->value(event.id);
        if (!call) {
            log.d(this, QStringLiteral("_holdCallControlVoipEvent id:") + event.id
                            + QStringLiteral(" doesn't exist in calls"));
            co_return;
        }
        sip::SipCall *sipCall = sipCallOf(call.get());
        if (!sipCall)
            throw std::runtime_error("no SIP call");
        sipCall->hold();
        log.d(this, QStringLiteral("_switchMediaStreamAudioTrackState:  id:") + event.id
                        + QStringLiteral(", isEnabled:false"));
        if (sip::MediaSession *media = sipCall->mediaSession())
            media->setRemoteAudioEnabled(false);
        else
            log.d(this, QStringLiteral("_switchMediaStreamAudioTrackState: no remote stream found for the call."));
        emitter(state().copyWith({}));
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_holdCallControlVoipEvent: id:") + event.id + QStringLiteral(" calls:")
                        + QString::number(state().calls->size()),
              error);
    }
}

QCoro::Task<> VoIPBloc::_unholdCallControlVoipEvent(UnholdCallControlVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_unholdCallControlVoipEvent"));
    try {
        const ExtendedCallPtr call = state().calls->value(event.id);
        if (!call) {
            log.d(this, QStringLiteral("_unholdCallControlVoipEvent id:") + event.id
                            + QStringLiteral(" doesn't exist in calls"));
            co_return;
        }
        sip::SipCall *sipCall = sipCallOf(call.get());
        if (!sipCall)
            throw std::runtime_error("no SIP call");
        sipCall->unhold();
        log.d(this, QStringLiteral("_switchMediaStreamAudioTrackState:  id:") + event.id
                        + QStringLiteral(", isEnabled:true"));
        if (sip::MediaSession *media = sipCall->mediaSession())
            media->setRemoteAudioEnabled(true);
        else
            log.d(this, QStringLiteral("_switchMediaStreamAudioTrackState: no remote stream found for the call."));
        emitter(state().copyWith({}));
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_unholdCallControlVoipEvent: id:") + event.id + QStringLiteral(" calls:")
                        + QString::number(state().calls->size()),
              error);
    }
}

QCoro::Task<> VoIPBloc::_muteCallControlVoipEvent(MuteCallControlVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_muteCallControlVoipEvent"));
    try {
        if (sip::SipCall *call = sipCallOf(state().calls->value(event.id).get()))
            call->mute(true, false);
        emitter(state().copyWith({}));
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_muteCallControlVoipEvent: id:") + event.id + QStringLiteral(" calls:")
                        + QString::number(state().calls->size()),
              error);
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_unmuteCallControlVoipEvent(UnmuteCallControlVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_unmuteCallControlVoipEvent"));
    try {
        if (sip::SipCall *call = sipCallOf(state().calls->value(event.id).get()))
            call->unmute(true, true);
        emitter(state().copyWith({}));
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_unmuteCallControlVoipEvent: id:") + event.id + QStringLiteral(" calls:")
                        + QString::number(state().calls->size()),
              error);
    }
    co_return;
}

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
    const VoIPState s = state();
    log.d(this, QStringLiteral("_changeActiveControlVoipEvent id: ") + event.id + QStringLiteral(", unHoldActiveCall: ")
                    + boolText(event.unHoldActiveCall));
    if (s.calls->isEmpty())
        co_return;
    const ExtendedCallPtr call = s.calls->value(event.id);
    if (!call) {
        log.e(this, QStringLiteral("_changeActiveControlVoipEvent: id:") + event.id + QStringLiteral(" calls:")
                        + QString::number(s.calls->size()),
              "doesn't exist in calls");
        co_return;
    }
    if (s.calls->size() > 1 && s.activeCall && s.activeCall->extendedStatus == ExtendedCallStatuses::progress) {
        add(HoldCallControlVoipEvent{s.activeCall->id});
        add(UnholdCallControlVoipEvent{event.id});
    } else if (s.calls->size() == 1 && event.unHoldActiveCall) {
        add(UnholdCallControlVoipEvent{event.id});
    }
    VoIPStateChange c;
    c.activeCallId = event.id;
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
    const CallMap calls = *state().calls;
    for (const auto &[id, call] : calls) {
        tellPowerDialer(call, CallStateKind::ENDED, !call->isDialingStatus());
        add(EndCallControlVoIPEvent{id, false});
        add(EndCallVoIPEvent{id, call->number});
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

QCoro::Task<> VoIPBloc::_endSpyCallEvent(EndSpyCallEvent, Emitter)
{
    log.d(this, QStringLiteral("_endSpyCallEvent"));
    // Only a listen-in call is ended here; none runs without one.
    if (const ExtendedCallPtr spy = state().getSpyCall()) {
        log.d(this, QStringLiteral("_endSpyCallEvent id:") + spy->id);
        add(EndCallControlVoIPEvent{spy->id, false});
    }
    co_return;
}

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
        log.e(this, QStringLiteral("_reconnectVoIPEvent: connect"), error);
    }
}

void VoIPBloc::runDeferredReconnect()
{
    if (m_reconnectDeferred && state().calls->isEmpty() && !isClosed()) {
        log.d(this, QStringLiteral("_reconnectVoIPEvent: the calls ended, reconnecting now"));
        m_reconnectDeferred = false;
        add(ReconnectVoIPEvent{});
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
                add(CallTheNumberVoipEvent{*number, QString(), ExtendedCallTypes::outgoing});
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
        add(ReconnectVoIPEvent{});
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_transportRegistrationStatusChangedEvent(TransportRegistrationStatusChangedEvent event,
                                                                  Emitter emitter)
{
    log.d(this, QStringLiteral("_transportRegistrationStatusChangedEvent status: ")
                    + kamailioRegistrationStatusName(event.status));
    VoIPStateChange c;
    c.kamailioRegistrationStatus = event.status;
    emitter(state().copyWith(c));
    co_return;
}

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
        if (!sipCall)
            throw std::runtime_error("no SIP call");
        subscriber = sipCall->refer(event.number);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_blindTransferVoipEvent: refer"), error);
        failBlindTransfer(id, emitter);
        co_return;
    }
    std::weak_ptr<bool> alive = m_alive;
    const auto answer = [this, alive, id](bool accepted, int code, const QString &reason) {
        if (alive.expired() || isClosed())
            return;
        add(BlindTransferAnsweredEvent{id, accepted, code, reason});
    };
    QObject::connect(subscriber, &sip::ReferSubscriber::accepted, subscriber,
                     [answer] { answer(true, 202, QStringLiteral("Accepted")); });
    QObject::connect(subscriber, &sip::ReferSubscriber::progress, subscriber,
                     [answer](int code, const QString &reason) { answer(true, code, reason); });
    QObject::connect(subscriber, &sip::ReferSubscriber::succeeded, subscriber,
                     [answer](int code, const QString &reason) { answer(true, code, reason); });
    QObject::connect(subscriber, &sip::ReferSubscriber::failed, subscriber,
                     [answer](int code, const QString &reason) { answer(false, code, reason); });
    pending.timeout->start(transferAnswerTimeoutMs,
                           [answer] { answer(false, 408, QStringLiteral("no answer to the REFER")); });
}

QCoro::Task<> VoIPBloc::_blindTransferAnsweredEvent(BlindTransferAnsweredEvent event, Emitter emitter)
{
    // Only the first answer decides.
    if (!m_pendingTransfers.count(event.id))
        co_return;
    log.d(this, QStringLiteral("_blindTransferVoipEvent: id:") + event.id + QStringLiteral(" answer: ")
                    + QString::number(event.code) + QStringLiteral(" ") + event.reason);
    if (!event.accepted) {
        failBlindTransfer(event.id, emitter);
        co_return;
    }
    m_pendingTransfers.erase(event.id);
    const ExtendedCallPtr call = state().calls->value(event.id);
    if (!call)
        co_return;
    add(EndCallControlVoIPEvent{event.id, false});
    tellPowerDialer(call, CallStateKind::ENDED, !call->isDialingStatus());
}

void VoIPBloc::failBlindTransfer(const QString &id, Emitter &emitter)
{
    m_pendingTransfers.erase(id);
    const ExtendedCallPtr call = state().calls->value(id);
    if (!call)
        return;
    log.w(this, QStringLiteral("_blindTransferVoipEvent: the transfer failed, the call stays: ") + id);
    const sip::SipCall *sipCall = sipCallOf(call.get());
    if (sipCall && sipCall->isOnHold())
        add(UnholdCallControlVoipEvent{id});
    emitter.presentation(VoIPPresentationAlert{translate("The call could not be transferred, it stays with you")});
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
    const bool onActive = referOnActiveLeg(activeSip->direction() == sip::CallDirection::OUTGOING,
                                           heldSip->direction() == sip::CallDirection::OUTGOING);
    sip::SipCall *referring = onActive ? activeSip : heldSip;
    const sip::SipCall *replaced = onActive ? heldSip : activeSip;
    const CallTagReplaces replaces =
        replacesOfDialog(replaced->direction() == sip::CallDirection::OUTGOING, replaced->callId(),
                         replaced->fromTag(), replaced->toTag());
    const QString target = replaced->remoteUser();
    const QString referredBy = referredByHeader(referring->remoteUser(), m_services.referredByDomain);
    sip::ReferSubscriber *subscriber =
        referring->refer(target, sip::ReplacesTarget{replaces.call_id, replaces.from_tag, replaces.to_tag},
                         QStringList{referredBy});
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
        add(EndCallControlVoIPEvent{referringId, false});
        tellPowerDialer(state().activeCall, CallStateKind::ENDED,
                        state().activeCall && !state().activeCall->isDialingStatus());
    });
    QObject::connect(subscriber, &sip::ReferSubscriber::failed, subscriber, [this, alive](int code, const QString &reason) {
        if (!alive.expired())
            log.w(this, QStringLiteral("_attendedTransferVoipEvent: refused: ") + QString::number(code)
                            + QStringLiteral(" ") + reason);
    });
}

QCoro::Task<> VoIPBloc::_spyCallTheNumberVoipEvent(SpyCallTheNumberVoipEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_spyCallTheNumberVoipEvent ") + extendedCallTypeName(event.type));
    if (!isValidSpyId(event.spyId)) {
        emitter.presentation(VoIPPresentationError{VoIPError::connectToSpyError});
        co_return;
    }
    if (state().getSpyCall()) {
        emitter.presentation(VoIPPresentationError{VoIPError::spyCallExistError});
        co_return;
    }
    VoIPStateChange c;
    c.extendedType = ExtendedCallTypes::deepLinkSpy;
    c.spyClientId = std::optional<std::optional<QString>>(event.clientId);
    c.spyClientNumber = std::optional<std::optional<QString>>(std::optional<QString>(event.number));
    emitter(state().copyWith(c));
    add(CloseCallViewVoIPEvent{false});
    m_sipua.callToSpy(event.spyId);
}

// ---------------------------------------------------------------------------
// Caller identification

QCoro::Task<> VoIPBloc::_setClientDataFromTelephonyEvent(SetClientDataFromTelephonyEvent event, Emitter)
{
    log.d(this, QStringLiteral("_setClientDataFromTelephonyEvent: number: ") + event.number
                    + QStringLiteral(", clientId: ") + event.clientId + QStringLiteral(", from: ") + event.from
                    + QStringLiteral(", to: ") + event.to);
    TelephonyData data = m_telephonyData.getTelephonyData(event.number);
    if (data.name.isEmpty())
        data.name = event.number;
    data.clientId = event.clientId;
    data.from = event.from;
    data.to = event.to;
    m_telephonyData.setTelephonyData(event.number, data);
    co_return;
}

QCoro::Task<> VoIPBloc::_getCrmDataByNumberVoIPEvent(GetCrmDataByNumberVoIPEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_getCrmDataByNumberVoIPEvent"));
    if (!isCrmLookupNumber(event.number))
        co_return;
    if (!m_services.crmLookup && !m_insideInfo)
        co_return;
    try {
        CRMCallData data;
        if (m_services.crmLookup) {
            data = co_await m_services.crmLookup(event.number);
        } else {
            data = co_await m_insideInfo->getCallerDataFromCRM(event.number);
        }
        if (emitter.isDone())
            co_return;
        if (!state().calls->contains(event.id)) {
            log.d(this, QStringLiteral("_getCrmDataByNumberVoIPEvent id:") + event.id
                            + QStringLiteral(" doesn't exist in calls"));
            co_return;
        }
        if (const std::optional<QString> name = data.getClientName()) {
            add(SetCrmDataToCallVoIPEvent{event.number, data});
            add(SetClientNameToCallVoIPEvent{event.number, *name});
        }
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("_getCrmDataByNumberVoIPEvent: number:") + event.number, error);
    }
}

QCoro::Task<> VoIPBloc::_setCrmDataToCallVoIPEvent(SetCrmDataToCallVoIPEvent event, Emitter)
{
    log.d(this, QStringLiteral("_setCrmDataToCallVoIPEvent"));
    const ExtendedCallPtr call = state().getCallByNumber(event.number);
    if (!call)
        co_return;
    if (!call->crmCallData) {
        call->crmCallData = std::make_shared<const CRMCallData>(event.crmCallData);
    } else {
        call->crmCallData = std::make_shared<const CRMCallData>(
            call->crmCallData->copyWith(event.crmCallData.contact, event.crmCallData.deal, event.crmCallData.lead));
    }
    co_return;
}

QCoro::Task<> VoIPBloc::_setClientNameToCallVoIPEvent(SetClientNameToCallVoIPEvent event, Emitter)
{
    log.d(this, QStringLiteral("_setClientNameToCallVoIPEvent: number: ") + event.number
                    + QStringLiteral(", clientName: ") + event.clientName);
    if (const ExtendedCallPtr call = state().getCallByNumber(event.number))
        call->clientName = event.clientName;
    co_return;
}

QCoro::Task<> VoIPBloc::_setActiveCallNumberAfterTransferEvent(SetActiveCallNumberAfterTransferEvent event, Emitter)
{
    log.d(this, QStringLiteral("_setActiveCallNumberAfterTransferEvent: number: ") + event.number
                    + QStringLiteral(", to: ") + event.to + QStringLiteral(", clientId: ") + optionalText(event.clientId));
    const ExtendedCallPtr active = state().activeCall;
    if (!active || active->number != event.number)
        co_return;
    active->number = event.to;
    add(SetClientDataFromTelephonyEvent{event.to, event.clientId.value_or(QString()), event.externalFrom, QString()});
    co_return;
}

} // namespace telvana
