#pragma once

#include "bloc/settings/settings_bloc.h"
#include "bloc/settings/settings_call_history/call_history_settings_event.h"
#include "bloc/settings/settings_call_history/call_history_settings_state.h"

namespace telvana
{

// The call history settings: each choice stored at once; the call history
// repository reads them at its next fetch.
class CallHistorySettingsBloc : public SettingsBloc<CallHistorySettingsEvent, CallHistorySettingsState>
{
public:
    explicit CallHistorySettingsBloc(SettingsRepository &repository);

private:
    QCoro::Task<> _callHistorySettingsUpdatePeriodInDaysEvent(
        CallHistorySettingsUpdatePeriodInDaysEvent event, Emitter emitter);
    QCoro::Task<> _callHistorySettingsUpdateCallsLimitEvent(
        CallHistorySettingsUpdateCallsLimitEvent event, Emitter emitter);
};

} // namespace telvana
