/*
 * Holds the power dialer's settings as state and writes each change back to the settings
 * repository. The state starts from the stored settings. After that each event takes the same
 * path: its handler gives store() a function that sets one field, waits for the write, and emits
 * the state with that field changed.
 */
#include "bloc/power_dialer_settings/power_dialer_settings_bloc.h"

#include "repositories/settings_repository.h"

namespace telvana
{

PowerDialerSettingsBloc::PowerDialerSettingsBloc(SettingsRepository &settings, QObject *parent)
    : BaseBloc(PowerDialerSettingsState::fromSettings(settings.getSettings()), parent)
    , m_settings(settings)
{
    on<PowerDialerSettingsUpdateIsPriorityEvent>(
        &PowerDialerSettingsBloc::_onPowerDialerUpdateIsPriorityEvent, EventMode::sequential);
    on<PowerDialerSettingsUpdateDialingDurationEvent>(
        &PowerDialerSettingsBloc::_onPowerDialerUpdateDialingDurationEvent, EventMode::sequential);
    on<PowerDialerSettingsUpdateTimeoutBetweenCallsEvent>(
        &PowerDialerSettingsBloc::_onPowerDialerUpdateTimeoutBetweenCallsEvent, EventMode::sequential);
}

QCoro::Task<> PowerDialerSettingsBloc::store(std::function<void(PowerDialerSettings &)> change)
{
    Settings tree = m_settings.getSettings();
    // Copies of a tree share this branch: change a copy of it, so that
    // nothing sees the new value before it is stored.
    auto branch = tree.powerDialerSettings ? std::make_shared<PowerDialerSettings>(*tree.powerDialerSettings)
                                           : PowerDialerSettings::defaultState();
    // With no stored branch the change goes onto the defaults, so a first change of one field
    // stores the other fields' defaults with it.
    change(*branch);
    tree.powerDialerSettings = branch;
    co_await m_settings.setSettings(tree);
}

QCoro::Task<> PowerDialerSettingsBloc::_onPowerDialerUpdateIsPriorityEvent(
    PowerDialerSettingsUpdateIsPriorityEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onPowerDialerUpdateIsPriorityEvent"));
    const bool value = event.isPriority;
    std::function<void(PowerDialerSettings &)> change = [value](PowerDialerSettings &p) { p.isPriority = value; };
    // The state follows the write: if store() throws, the handler ends here and the old value
    // stays shown.
    co_await store(change);
    PowerDialerSettingsState next = state();
    next.isPriority = value;
    emitter(next);
}

QCoro::Task<> PowerDialerSettingsBloc::_onPowerDialerUpdateDialingDurationEvent(
    PowerDialerSettingsUpdateDialingDurationEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onPowerDialerUpdateDialingDurationEvent"));
    const QString value = event.dialingDuration;
    std::function<void(PowerDialerSettings &)> change = [value](PowerDialerSettings &p) { p.dialingDuration = value; };
    co_await store(change);
    // Read after the wait, not before: a copy taken earlier would put back the old value of a
    // field that another handler changed during the write.
    PowerDialerSettingsState next = state();
    next.dialingDuration = value;
    emitter(next);
}

QCoro::Task<> PowerDialerSettingsBloc::_onPowerDialerUpdateTimeoutBetweenCallsEvent(
    PowerDialerSettingsUpdateTimeoutBetweenCallsEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onPowerDialerUpdateTimeoutBetweenCallsEvent"));
    const QString value = event.timeoutBetweenCalls;
    std::function<void(PowerDialerSettings &)> change
        = [value](PowerDialerSettings &p) { p.timeoutBetweenCalls = value; };
    co_await store(change);
    PowerDialerSettingsState next = state();
    next.timeoutBetweenCalls = value;
    emitter(next);
}

} // namespace telvana
