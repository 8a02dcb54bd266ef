/*
 * Turns each choice on the call history page into one changed field of the stored settings. A
 * handler copies the event's text and hands the shared update step two callbacks, one for the
 * settings tree and one for the shown state. The constructor ties each event type to its handler,
 * so a new event type needs a registration there as well.
 */
#include "bloc/settings/settings_call_history/call_history_settings_bloc.h"

namespace telvana
{

CallHistorySettingsBloc::CallHistorySettingsBloc(SettingsRepository &repository)
    : SettingsBloc(
        repository, [](const Settings &s) { return CallHistorySettingsState::fromSettings(s.callHistorySettings); })
{
    on<CallHistorySettingsUpdatePeriodInDaysEvent>(
        &CallHistorySettingsBloc::_callHistorySettingsUpdatePeriodInDaysEvent);
    on<CallHistorySettingsUpdateCallsLimitEvent>(&CallHistorySettingsBloc::_callHistorySettingsUpdateCallsLimitEvent);
}

QCoro::Task<> CallHistorySettingsBloc::_callHistorySettingsUpdatePeriodInDaysEvent(
    CallHistorySettingsUpdatePeriodInDaysEvent event, Emitter emitter)
{
    const QString v = event.value;
    // Both callbacks are named locals, as the base template's example asks, and each holds its own
    // copy of the text.
    auto write = [v](Settings &s) { s.callHistorySettings.periodInDays = v; };
    auto show = [v](CallHistorySettingsState &st) { st.periodInDays = v; };
    co_await updateSetting(QStringLiteral("_callHistorySettingsUpdatePeriodInDaysEvent"), emitter, write, show);
}

QCoro::Task<> CallHistorySettingsBloc::_callHistorySettingsUpdateCallsLimitEvent(
    CallHistorySettingsUpdateCallsLimitEvent event, Emitter emitter)
{
    const QString v = event.value;
    auto write = [v](Settings &s) { s.callHistorySettings.callsLimit = v; };
    auto show = [v](CallHistorySettingsState &st) { st.callsLimit = v; };
    // If storing throws, the update step logs it under this name and the state keeps the old
    // limit.
    co_await updateSetting(QStringLiteral("_callHistorySettingsUpdateCallsLimitEvent"), emitter, write, show);
}

} // namespace telvana
