#pragma once

#include "bloc/settings/settings_bloc.h"
#include "bloc/settings/settings_voip/voip_settings_state.h"

#include <QCoroTask>
#include <functional>

namespace telvana
{

class AuthenticationRepository;
class UserRepository;

// Starts and stops the process's TURN credential refresher. `start` starts
// its periodic check and fetches credentials when none are fresh.
struct TurnRefresherControl {
    std::function<QCoro::Task<>()> start;
    std::function<void()> stop;

    // The process-wide refresher over these repositories, which must outlive it.
    static TurnRefresherControl of(AuthenticationRepository &authentication, UserRepository &user);
};

// The VoIP settings: decline-while-busy, the user's STUN server (validated
// before it is stored), TURN on/off and its mode. Each stored value is read
// by the call engine at its next use.
class VoIPSettingsBloc : public SettingsBloc<VoIPSettingsEvent, VoIPSettingsState>
{
public:
    VoIPSettingsBloc(SettingsRepository &repository, TurnRefresherControl turn);

private:
    QCoro::Task<> _voIPSettingsUpdateDeclineInboundEvent(VoIPSettingsUpdateDeclineInboundEvent event, Emitter emitter);
    QCoro::Task<> _voIPSettingsUpdateUserSTUNServerEvent(VoIPSettingsUpdateUserSTUNServerEvent event, Emitter emitter);
    QCoro::Task<> _resetUserSTUNServerFormEvent(ResetUserSTUNServerFormEvent event, Emitter emitter);
    QCoro::Task<> _voIPSettingsUpdateUseTurnEvent(VoIPSettingsUpdateUseTurnEvent event, Emitter emitter);
    QCoro::Task<> _voIPSettingsUpdateTurnModeEvent(VoIPSettingsUpdateTurnModeEvent event, Emitter emitter);

    TurnRefresherControl m_turn;
    bool m_startedRefresher = false;
};

} // namespace telvana
