/*
 * Declares the bloc that takes the five visitor insight events, with one private coroutine for
 * each, and relies on SettingsBloc for the shared update work.
 */
#pragma once

#include "bloc/settings/settings_bloc.h"
#include "bloc/settings/settings_vistrel/vistrel_settings_event.h"
#include "bloc/settings/settings_vistrel/vistrel_settings_state.h"

namespace telvana
{

// The visitor insight settings: each choice stored at once; the insight card
// reads them at its next load.
class VistrelSettingsBloc : public SettingsBloc<VistrelSettingsEvent, VistrelSettingsState>
{
public:
    explicit VistrelSettingsBloc(SettingsRepository &repository);

private:
    // The handlers take event and emitter by value: the coroutine keeps its own copies, which stay
    // valid while it is suspended at co_await. A reference could dangle there.
    QCoro::Task<> _vistrelSettingsUpdateSessionsLimitEvent(
        VistrelSettingsUpdateSessionsLimitEvent event, Emitter emitter);
    QCoro::Task<> _vistrelSettingsUpdatePeriodInDaysEvent(
        VistrelSettingsUpdatePeriodInDaysEvent event, Emitter emitter);
    QCoro::Task<> _vistrelSettingsUpdateGeneralInfoLimitEvent(
        VistrelSettingsUpdateGeneralInfoLimitEvent event, Emitter emitter);
    QCoro::Task<> _vistrelSettingsUpdateAllSessionsForPeriodEvent(
        VistrelSettingsUpdateAllSessionsForPeriodEvent event, Emitter emitter);
    QCoro::Task<> _vistrelSettingsUpdateTopPagesForPeriodEvent(
        VistrelSettingsUpdateTopPagesForPeriodEvent event, Emitter emitter);
};

} // namespace telvana
