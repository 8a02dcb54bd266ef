#pragma once

#include "bloc/base_bloc.h"
#include "bloc/power_dialer_settings/power_dialer_settings_state.h"

#include <functional>

namespace telvana
{

class SettingsRepository;

// The three power-dialer values of the settings tree: each change is stored
// at once (the settings repository also sends the tree to the service).
class PowerDialerSettingsBloc : public BaseBloc<PowerDialerSettingsEvent, PowerDialerSettingsState>
{
public:
    explicit PowerDialerSettingsBloc(SettingsRepository &settings, QObject *parent = nullptr);

private:
    QCoro::Task<> _onPowerDialerUpdateIsPriorityEvent(PowerDialerSettingsUpdateIsPriorityEvent event, Emitter emitter);
    QCoro::Task<> _onPowerDialerUpdateDialingDurationEvent(
        PowerDialerSettingsUpdateDialingDurationEvent event, Emitter emitter);
    QCoro::Task<> _onPowerDialerUpdateTimeoutBetweenCallsEvent(
        PowerDialerSettingsUpdateTimeoutBetweenCallsEvent event, Emitter emitter);
    // Stores the tree read now with its power-dialer branch changed.
    QCoro::Task<> store(std::function<void(PowerDialerSettings &)> change);

    SettingsRepository &m_settings;
};

} // namespace telvana
