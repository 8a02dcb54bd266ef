/*
 * Sets up and tears down the telephony object whose event handlers keep the live calls.
 * Construction completes the injected services, makes the sound player and five one-shot timers
 * from them, and binds each event type to its handler. After that addListeners() attaches the
 * object to the SIP user agent and to dial links, so outside requests enter as events just like
 * the employee's own controls. close() runs the other way: it leaves the user agent first, then
 * stops timers, empties the call records and disposes of the player. The m_sipConnected flag pairs
 * each successful connect with a single dispose, whether close() or the destructor gets there
 * first.
 */
#include "bloc/voip/voip_bloc.h"

#include "app/app_deep_linking.h"
#include "app/app_logs.h"
#include "app/app_window_manager.h"
#include "app/windows_notifications_manager.h"
#include "bloc/voip/voip_bloc_helpers.h"
#include "bloc/voip/voip_rules.h"
#include "env_values.h"
#include "repositories/authentication_repository.h"
#include "repositories/call_history_repository.h"
#include "repositories/repository_registry.h"
#include "repositories/settings_repository.h"
#include "repositories/sipua_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"
#include "services/audioplayer/app_player.h"
#include "sip/sip_call.h"

#include <QPointer>

namespace telvana
{

using namespace voip_bloc_detail;
using namespace voip_internal;
using sip::CallStateKind;

// crmLookup stays empty here, which makes CRM look-ups go through the InsideInfoRepository.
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

// The returned pointer is borrowed: the record's link owns the SIP call, so use it only while the
// record is held.
sip::SipCall *VoIPBloc::sipCallOf(const ExtendedCall *call)
{
    if (!call)
        return nullptr;
    // A dynamic_cast of a null pointer gives null, so a record with no link and one whose link is
    // of another kind both end in the null return below.
    const auto *link = dynamic_cast<const SipCallLink *>(call->call.get());
    return link ? link->call.get() : nullptr;
}

// A signed-in user must exist before this runs, because value() throws on an empty optional. The
// base class reads the lifecycle and internet pointers from the parameter; that works because
// bases are initialised before m_services, whose initialiser moves the parameter away.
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
    // Callers may pass services with fields left unset. The clock has to be filled in before the
    // timers below, which are all made by it.
    if (!m_services.clock)
        m_services.clock = std::make_shared<SystemVoIPClock>();
    if (m_services.referredByDomain.isEmpty())
        m_services.referredByDomain = QString::fromUtf8(env_values::sipServiceDomain);
    const double volume = m_settings.getSettings().notificationsAndSoundsSettings.ringtoneVolumeLevel;
    // Without a factory the shared AppPlayer maker is used, with the ringtone volume as the
    // settings hold it at this moment.
    m_player = m_services.makePlayer ? m_services.makePlayer(volume) : AppPlayer::getInstance(volume);
    // All five timers come from the injected clock, so replacing the clock also controls every
    // delay in this object.
    m_tickTimer = m_services.clock->makeTimer();
    m_closeTimer = m_services.clock->makeTimer();
    m_reRegisterTimer = m_services.clock->makeTimer();
    m_powerDialerRestartTimer = m_services.clock->makeTimer();
    m_delayedStopTimer = m_services.clock->makeTimer();

    // One line per event type. An event added to the queue finds its member coroutine through this
    // table, so a new event type needs its own line here.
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
    on<SetClientTelephonyDataVoIPEvent>(&VoIPBloc::_setClientTelephonyDataVoIPEvent);
    on<ForgetClientVoIPEvent>(&VoIPBloc::_forgetClientVoIPEvent);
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

// The alive flag is a shared bool: a callback holding a copy of the pointer can still read it
// after this object is gone. The user agent is left here only if close() has not already done so.
VoIPBloc::~VoIPBloc()
{
    *m_alive = false;
    if (m_sipConnected)
        m_sipua.dispose(this);
}

// Required repositories go in as references and the optional ones as addresses, so an object built
// this way has all its repositories. Only the power dialer may still be null; setPowerDialer() can
// supply it later.
std::unique_ptr<VoIPBloc> VoIPBloc::fromRegistry(
    RepositoryRegistry &registry, PowerDialerLink *powerDialer, VoIPBlocServices services)
{
    return createBloc<VoIPBloc>(registry.sipuaRepository(), registry.userRepository(), registry.settingsRepository(),
        &registry.authenticationRepository(), registry.telephonyDataStoreRepository(),
        &registry.callHistoryRepository(), &registry.insideInfoRepository(), powerDialer, std::move(services));
}

void VoIPBloc::addListeners()
{
    AbstractInternetBloc::addListeners();
    try {
        // If connect() throws, the error is logged and m_sipConnected stays false, so no later
        // dispose() is made for a connection that never came about. The dial link handlers are
        // still installed.
        m_sipua.connect(this);
        m_sipConnected = true;
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("addListeners: connect"), error);
    }
    if (m_services.deepLinking) {
        // The handlers are kept by the deep linking service, which may call them late. QPointer
        // turns null once this object is destroyed, and isClosed() covers the time between closing
        // and destruction.
        QPointer<VoIPBloc> self(this);
        m_services.deepLinking->addVoIPHandler([self](const QString &number) {
            if (!self || self->isClosed())
                return;
            if (self->m_services.showWindow)
                self->m_services.showWindow();
            // The call is requested before the route to the call view, and a link carries no
            // client name or id, hence the empty second field.
            self->add(CallTheNumberVoipEvent { number, QString(), ExtendedCallTypes::outgoing });
            self->add(AutoRouteToCallViewEvent { true });
        });
        m_services.deepLinking->addVoIPSpyCallHandler(
            [self](const QString &number, const QString &spyId, const std::optional<QString> &clientId) {
                if (!self || self->isClosed())
                    return;
                if (self->m_services.showWindow)
                    self->m_services.showWindow();
                // The deepLinkSpy type matters later: _outgoingCallVoIPEvent sees it in the state
                // and then shows the client being listened to instead of the dialled number.
                self->add(SpyCallTheNumberVoipEvent { number, spyId, ExtendedCallTypes::deepLinkSpy, clientId });
                self->add(AutoRouteToCallViewEvent { true });
            });
    }
}

void VoIPBloc::onDetachedLifecycle()
{
    AbstractInternetBloc::onDetachedLifecycle();
    const ExtendedCallPtr active = state().activeCall;
    log.d(this,
        QStringLiteral("onDetachedLifecycle: ")
            + (active ? extendedCallStatusName(active->extendedStatus) : QStringLiteral("null")));
}

void VoIPBloc::onPausedLifecycle()
{
    AbstractInternetBloc::onPausedLifecycle();
    const ExtendedCallPtr active = state().activeCall;
    log.d(this,
        QStringLiteral("onPausedLifecycle: ")
            + (active ? extendedCallStatusName(active->extendedStatus) : QStringLiteral("null")));
}

// The order matters. Leaving the user agent first keeps its reports from adding calls or
// restarting timers while the rest is being cleared.
QCoro::Task<> VoIPBloc::close()
{
    log.d(this, QStringLiteral("close"));
    if (m_sipConnected) {
        // Cleared before dispose(), so the destructor does not dispose a second time.
        m_sipConnected = false;
        m_sipua.dispose(this);
    }
    m_tickTimer->stop();
    m_tickerRunning = false;
    m_reRegisterTimer->stop();
    m_powerDialerRestartTimer->stop();
    m_closeTimer->stop();
    m_delayedStopTimer->stop();
    // Each entry owns its time-out timer, so clearing the map also destroys the timers of
    // transfers still waiting for an answer.
    m_pendingTransfers.clear();
    m_reconnectDeferred = false;
    // No call outlives the user agent that carried it.
    state().calls->clear();
    // The maps are emptied in place, through the pointers the state holds, and no new state is
    // emitted.
    state().callingCalls->clear();
    m_callIds.clear();
    m_telephonyData.clear();
    // The awaits come last, when no timer can touch the player any more; the base class closes
    // only after the player is disposed of.
    co_await runPlayerStep(m_player->dispose(), QStringLiteral("close: player dispose"));
    co_await AbstractInternetBloc::close();
}

} // namespace telvana
