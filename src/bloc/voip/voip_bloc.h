#pragma once

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "bloc/abstract_internet_bloc.h"
#include "bloc/voip/power_dialer_link.h"
#include "bloc/voip/voip_clock.h"
#include "bloc/voip/voip_event.h"
#include "bloc/voip/voip_state.h"
#include "sip/sip_ua_listener.h"

#include <QHash>
#include <functional>
#include <map>
#include <memory>

namespace telvana
{

class AppDeepLinking;
class AppPlayer;
class AuthenticationRepository;
class CallHistoryRepository;
class InsideInfoRepository;
class SettingsRepository;
class SIPUARepository;
class TelephonyDataStoreRepository;
class UserRepository;
class WindowsNotificationsManager;
class RepositoryRegistry;
struct Settings;

namespace sip
{
class SipCall;
}

// The services of the desktop the call engine uses besides its repositories.
// `application()` gives the process-wide ones; tests replace what they watch.
struct VoIPBlocServices {
    std::function<std::unique_ptr<AppPlayer>(double volumePercent)> makePlayer;
    WindowsNotificationsManager *notifications = nullptr; // none: no desktop notification
    std::function<void()> showWindow;
    AppDeepLinking *deepLinking = nullptr; // none: no dial links
    std::shared_ptr<VoIPClock> clock;
    // The CRM look-up; empty: the InsideInfoRepository's.
    std::function<QCoro::Task<CRMCallData>(QString number)> crmLookup;
    LifecycleListenerRegistry *lifecycle = nullptr;
    InternetListenerRegistry *internet = nullptr;
    // The service's SIP domain of the Referred-By header of an attended
    // transfer; empty: the build's setting.
    QString referredByDomain;

    static VoIPBlocServices application();
};

// The telephony state object: hears the SIP user agent's call, registration
// and transport reports, keeps every live call in the state's call map,
// rings, notifies, plays the call sounds, runs the one-second call ticker and
// carries out the employee's call controls. Build it with createBloc().
class VoIPBloc : public AbstractInternetBloc<VoIPEvent, VoIPState, VoIPPresentationEvent>, public sip::SipUaListener
{
public:
    static constexpr int maxCalls = 5;
    static constexpr int closeCallViewDelayMs = 3000;
    static constexpr int delayedPlayerStopMs = 500;
    static constexpr int reRegisterCheckMs = 60000;
    static constexpr int powerDialerRestartMs = 1500;
    // How long a blind transfer waits for the far end's answer to its REFER
    // (the SIP transaction time-out).
    static constexpr int transferAnswerTimeoutMs = 32000;

    // `authentication`, `callHistory`, `insideInfo` and `powerDialer` may be
    // null: their steps are then skipped (and logged).
    VoIPBloc(SIPUARepository &sipua, UserRepository &user, SettingsRepository &settings,
        AuthenticationRepository *authentication, TelephonyDataStoreRepository &telephonyData,
        CallHistoryRepository *callHistory, InsideInfoRepository *insideInfo, PowerDialerLink *powerDialer,
        VoIPBlocServices services = VoIPBlocServices::application());
    ~VoIPBloc() override;

    // Built over the registry's repositories.
    static std::unique_ptr<VoIPBloc> fromRegistry(RepositoryRegistry &registry, PowerDialerLink *powerDialer = nullptr,
        VoIPBlocServices services = VoIPBlocServices::application());

    // The power dialer, once it exists (it is built beside this object).
    void setPowerDialer(PowerDialerLink *powerDialer) { m_powerDialer = powerDialer; }

    // SIP user agent reports.
    void callStateChanged(const sip::SipCallPtr &call, const sip::CallState &state) override;
    void registrationStateChanged(const sip::RegistrationState &state) override;
    void transportStateChanged(const sip::TransportState &state) override;

    // Disconnects from the SIP user agent, stops the timers and the player,
    // clears the telephony data store, then closes.
    QCoro::Task<> close() override;

    // The SIP call of a record (null for a record without one).
    static sip::SipCall *sipCallOf(const ExtendedCall *call);

protected:
    void addListeners() override;
    void onDetachedLifecycle() override;
    void onPausedLifecycle() override;

private:
    // SIP report steps.
    QString callIdFor(const sip::SipCallPtr &call, sip::CallStateKind kind);
    void outgoingCall(const QString &id, const QString &number, const sip::CallState &callState);
    void incomingCall(
        const QString &id, const QString &number, const sip::SipCallPtr &call, const sip::CallState &callState);
    void setClientDataFromCallHeaders(const QString &number, const sip::SipCall &call);
    // Sends the ringing call's desktop notification without waiting for the
    // notification service.
    void notifyIncomingCall(const QString &id, const QString &number);
    bool declineByRule();

    // Sounds.
    void setPlayerVolume(const Settings &settings);
    void play(const QString &fileName, bool loop);
    void playAsset(const QString &fileName);
    void stopPlayer();
    void stopPlayerLater();

    // Ticker and timers.
    void startTicker();
    void stopTicker();
    void onTick();
    // `answered`: the call was talked to (not still being set up when it
    // ended); only such a call's row is acknowledged as ok.
    void tellPowerDialer(const ExtendedCallPtr &call, sip::CallStateKind sipState, bool answered);
    void refreshMyCalls();
    void clearNotification(const QString &id);
    void endAllCallsLocally(const QString &reason);

    // Registration and transport.
    bool hasConnectedCall() const;
    void startUserAgent();
    void runDeferredReconnect();
    void failBlindTransfer(const QString &id, Emitter &emitter);

    bool powerDialerRuns() const { return m_powerDialer && m_powerDialer->isPowerDialerStarted(); }
    std::optional<QString> storedClientId(const QString &number) const;

    // Handlers.
    QCoro::Task<> _callTheNumberVoipEvent(CallTheNumberVoipEvent event, Emitter emitter);
    QCoro::Task<> _callClientVoipEvent(CallClientVoipEvent event, Emitter emitter);
    QCoro::Task<> _acceptCallControlVoIPEvent(AcceptCallControlVoIPEvent event, Emitter emitter);
    QCoro::Task<> _declineCallControlVoIPEvent(DeclineCallControlVoIPEvent event, Emitter emitter);
    QCoro::Task<> _endCallControlVoIPEvent(EndCallControlVoIPEvent event, Emitter emitter);
    QCoro::Task<> _muteCallControlVoipEvent(MuteCallControlVoipEvent event, Emitter emitter);
    QCoro::Task<> _unmuteCallControlVoipEvent(UnmuteCallControlVoipEvent event, Emitter emitter);
    QCoro::Task<> _holdCallControlVoipEvent(HoldCallControlVoipEvent event, Emitter emitter);
    QCoro::Task<> _unholdCallControlVoipEvent(UnholdCallControlVoipEvent event, Emitter emitter);
    QCoro::Task<> _changeActiveControlVoipEvent(ChangeActiveControlVoipEvent event, Emitter emitter);
    QCoro::Task<> _sendDTMFVoipEvent(SendDTMFVoipEvent event, Emitter emitter);
    QCoro::Task<> _endAllCalls(EndAllCallsVoIPEvent event, Emitter emitter);
    QCoro::Task<> _autoRouteToCallViewEvent(AutoRouteToCallViewEvent event, Emitter emitter);
    QCoro::Task<> _closeCallViewVoIPEvent(CloseCallViewVoIPEvent event, Emitter emitter);
    QCoro::Task<> _endSpyCallEvent(EndSpyCallEvent event, Emitter emitter);
    QCoro::Task<> _reconnectVoIPEvent(ReconnectVoIPEvent event, Emitter emitter);
    QCoro::Task<> _setClientDataFromTelephonyEvent(SetClientDataFromTelephonyEvent event, Emitter emitter);
    QCoro::Task<> _setCrmDataToCallVoIPEvent(SetCrmDataToCallVoIPEvent event, Emitter emitter);
    QCoro::Task<> _setClientNameToCallVoIPEvent(SetClientNameToCallVoIPEvent event, Emitter emitter);
    QCoro::Task<> _setClientTelephonyDataVoIPEvent(SetClientTelephonyDataVoIPEvent event, Emitter emitter);
    QCoro::Task<> _forgetClientVoIPEvent(ForgetClientVoIPEvent event, Emitter emitter);
    QCoro::Task<> _setActiveCallNumberAfterTransferEvent(SetActiveCallNumberAfterTransferEvent event, Emitter emitter);
    QCoro::Task<> _busyCallControlVoipEvent(voip_internal::BusyCallControlVoipEvent event, Emitter emitter);
    QCoro::Task<> _transportConnectedEvent(voip_internal::TransportConnectedEvent event, Emitter emitter);
    QCoro::Task<> _transportConnectingEvent(voip_internal::TransportConnectingEvent event, Emitter emitter);
    QCoro::Task<> _transportDisconnectedEvent(voip_internal::TransportDisconnectedEvent event, Emitter emitter);
    QCoro::Task<> _transportRegistrationStatusChangedEvent(
        voip_internal::TransportRegistrationStatusChangedEvent event, Emitter emitter);
    QCoro::Task<> _getCrmDataByNumberVoIPEvent(voip_internal::GetCrmDataByNumberVoIPEvent event, Emitter emitter);
    QCoro::Task<> _tickCallVoipEvent(voip_internal::TickCallVoipEvent event, Emitter emitter);
    QCoro::Task<> _incomingCallVoIPEvent(voip_internal::IncomingCallVoIPEvent event, Emitter emitter);
    QCoro::Task<> _connectingCallVoIPEvent(voip_internal::ConnectingCallVoIPEvent event, Emitter emitter);
    QCoro::Task<> _progressCallVoIPEvent(voip_internal::ProgressCallVoIPEvent event, Emitter emitter);
    QCoro::Task<> _outgoingCallVoIPEvent(voip_internal::OutgoingCallVoIPEvent event, Emitter emitter);
    QCoro::Task<> _endCallVoIPEvent(voip_internal::EndCallVoIPEvent event, Emitter emitter);
    QCoro::Task<> _muteCallVoipEvent(voip_internal::MuteCallVoipEvent event, Emitter emitter);
    QCoro::Task<> _unmuteCallVoipEvent(voip_internal::UnmuteCallVoipEvent event, Emitter emitter);
    QCoro::Task<> _spyCallConnectFailedEvent(voip_internal::SpyCallConnectFailedEvent event, Emitter emitter);
    QCoro::Task<> _blindTransferVoipEvent(BlindTransferVoipEvent event, Emitter emitter);
    QCoro::Task<> _blindTransferAnsweredEvent(voip_internal::BlindTransferAnsweredEvent event, Emitter emitter);
    QCoro::Task<> _attendedTransferVoipEvent(AttendedTransferTheNumberVoipEvent event, Emitter emitter);
    QCoro::Task<> _spyCallTheNumberVoipEvent(voip_internal::SpyCallTheNumberVoipEvent event, Emitter emitter);

    SIPUARepository &m_sipua;
    UserRepository &m_user;
    SettingsRepository &m_settings;
    AuthenticationRepository *m_authentication;
    TelephonyDataStoreRepository &m_telephonyData;
    CallHistoryRepository *m_callHistory;
    InsideInfoRepository *m_insideInfo;
    PowerDialerLink *m_powerDialer;
    VoIPBlocServices m_services;

    std::unique_ptr<AppPlayer> m_player;
    std::unique_ptr<OneShotTimer> m_tickTimer;
    std::unique_ptr<OneShotTimer> m_closeTimer;
    std::unique_ptr<OneShotTimer> m_reRegisterTimer;
    std::unique_ptr<OneShotTimer> m_powerDialerRestartTimer;
    std::unique_ptr<OneShotTimer> m_delayedStopTimer;
    bool m_tickerRunning = false;
    qint64 m_tickCount = 0;
    qint64 m_dialingDeadline = 0;
    bool m_initialNumberLooked = false;
    bool m_sipConnected = false;
    // A reconnect waits for the old user agent to stop; another one meanwhile is dropped.
    bool m_reconnectInProgress = false;
    // A reconnect asked for while a call was connected over a working line.
    bool m_reconnectDeferred = false;
    // Blind transfers waiting for the REFER's answer, by call id: the time-out
    // and whether the call was on hold when it was handed over.
    struct PendingTransfer {
        std::unique_ptr<OneShotTimer> timeout;
        bool wasHeld = false;
    };
    std::map<QString, PendingTransfer> m_pendingTransfers;
    // The key of each SIP call seen, so that every report of one call finds
    // its record even when its natural key was already taken.
    QHash<const sip::SipCall *, QString> m_callIds;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace telvana
