#pragma once

#include "bloc/abstract_events_bloc.h"
#include "bloc/power_dialer/power_dialer_event.h"
#include "bloc/power_dialer/power_dialer_state.h"
#include "bloc/voip/power_dialer_link.h"
#include "bloc/voip/voip_clock.h"

#include <memory>
#include <optional>

namespace telvana
{

class PowerDialerRepository;
class SettingsRepository;
class TelephonyDataStoreRepository;
class UserRepository;
class PowerDialerVoip;

// Counts the acknowledgements on their way to the service; `idle` when the
// last one is done.
class PowerDialerAckTracker : public QObject
{
    Q_OBJECT
public:
    int inFlight = 0;
    void done()
    {
        if (--inFlight == 0)
            Q_EMIT idle();
    }
Q_SIGNALS:
    void idle();
};

// Works through the employee's campaign rows: fetches the current row, dials
// it through the call engine, acknowledges the call's outcome, counts down
// and dials the next. One per signed-in session; build it with createBloc().
class PowerDialerBloc : public AbstractEventsBloc<PowerDialerEvent, PowerDialerState, PowerDialerPresentationEvent>,
                        public PowerDialerLink
{
    using Base = AbstractEventsBloc<PowerDialerEvent, PowerDialerState, PowerDialerPresentationEvent>;

public:
    static constexpr int defaultTimeoutBetweenCalls = 60;

    PowerDialerBloc(PowerDialerRepository &powerDialer, UserRepository &user,
        TelephonyDataStoreRepository &telephonyData, SettingsRepository &settings, EventsListenerRegistry &events,
        LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet, std::shared_ptr<VoIPClock> clock = {},
        QObject *parent = nullptr);
    ~PowerDialerBloc() override;

    // The call engine the engine's own tellings start and end calls through.
    void setVoip(PowerDialerVoip *voip) { m_voip = voip; }
    PowerDialerVoip *voip() const { return m_voip; }

    // PowerDialerLink: asked and told by the call engine.
    bool isPowerDialerStarted() const override;
    bool isLoaded() const override;
    bool isLoadedAndRunning() const override;
    bool isCurrentRowLast() const override;
    void setPause(bool paused) override;
    void callEnded() override;
    void start() override;
    void sendCallStatus(bool ok) override;

    bool isCountdownRunning() const { return m_countdown != nullptr; }

    QCoro::Task<> close() override;

protected:
    void onStaffWasRemovedFromPowerDialer(const QString &sipName) override;
    void onStaffWasAddedToPowerDialer(const QString &sipName) override;
    void onPowerDialerHasNewNumbers(const QString &sipName) override;
    void onInternetOnline() override;

private:
    QCoro::Task<> _onPowerDialerLoadEvent(PowerDialerLoadEvent event, Emitter emitter);
    QCoro::Task<> _onPowerDialerStartEvent(PowerDialerStartEvent event, Emitter emitter);
    QCoro::Task<> _onPowerDialerCallEndedEvent(PowerDialerCallEndedEvent event, Emitter emitter);
    QCoro::Task<> _onPowerDialerSendCallStatusEvent(PowerDialerSendCallStatusEvent event, Emitter emitter);
    QCoro::Task<> _onPowerDialerSetPauseEvent(PowerDialerSetPauseEvent event, Emitter emitter);
    QCoro::Task<> _onPowerDialerSetTimerValueEvent(PowerDialerSetTimerValueEvent event, Emitter emitter);
    QCoro::Task<> _onPowerDialerSetTimeForTimerEvent(PowerDialerSetTimeForTimerEvent event, Emitter emitter);
    QCoro::Task<> _onPowerDialerHasNewNumbersEvent(PowerDialerHasNewNumbersEvent event, Emitter emitter);
    QCoro::Task<> _onPowerDialerStaffWasAddedToPowerDialerEvent(
        PowerDialerStaffWasAddedToPowerDialerEvent event, Emitter emitter);

    const PowerDialerLoadedState *loaded() const { return std::get_if<PowerDialerLoadedState>(&state()); }
    void startCountdown(int seconds, PowerDialerVoip *voip);
    void onCountdownTick(quint64 generation, PowerDialerVoip *voip);
    void cancelCountdown();
    // Stores the user with the given flags changed; false without a stored user.
    bool storeUserFlags(std::optional<bool> hasAccess, std::optional<bool> hasNumbers);
    bool isOwnSipName(const QString &sipName) const;

    PowerDialerRepository &m_powerDialer;
    UserRepository &m_user;
    TelephonyDataStoreRepository &m_telephonyData;
    SettingsRepository &m_settings;
    std::shared_ptr<VoIPClock> m_clock;
    PowerDialerVoip *m_voip = nullptr;

    // The between-calls countdown; absent while none runs.
    std::unique_ptr<OneShotTimer> m_countdown;
    quint64 m_countdownGeneration = 0;
    int m_countdownTotal = 0;
    int m_countdownTicks = 0;

    // The row of the power-dialer call placed last, until its outcome is
    // acknowledged: every call's outcome is sent once, whatever ended it.
    std::optional<PowerDialer> m_rowAwaitingAck;
    // A fetch waits for these: the service moves the campaign on when it
    // takes an outcome, so a fetch before that would give the same row again.
    std::unique_ptr<PowerDialerAckTracker> m_acks = std::make_unique<PowerDialerAckTracker>();
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace telvana
