/*
 * Applies each change on the visitor insight page to both the stored settings and the shown state.
 * The constructor gives the base class a function that derives the state from Settings and
 * registers one coroutine for each event type. Every handler prepares two small functions, one
 * writing the Settings field and one the matching state field, and leaves their use to
 * updateSetting.
 */
#include "bloc/settings/settings_vistrel/vistrel_settings_bloc.h"

namespace telvana
{

// The first state and the handlers' changes use the same fields, so a new setting needs a line in
// fromSettings, an event and a registered handler.
VistrelSettingsBloc::VistrelSettingsBloc(SettingsRepository &repository)
    : SettingsBloc(repository, [](const Settings &s) { return VistrelSettingsState::fromSettings(s.vistrelSettings); })
{
    on<VistrelSettingsUpdateSessionsLimitEvent>(&VistrelSettingsBloc::_vistrelSettingsUpdateSessionsLimitEvent);
    on<VistrelSettingsUpdatePeriodInDaysEvent>(&VistrelSettingsBloc::_vistrelSettingsUpdatePeriodInDaysEvent);
    on<VistrelSettingsUpdateGeneralInfoLimitEvent>(&VistrelSettingsBloc::_vistrelSettingsUpdateGeneralInfoLimitEvent);
    on<VistrelSettingsUpdateAllSessionsForPeriodEvent>(
        &VistrelSettingsBloc::_vistrelSettingsUpdateAllSessionsForPeriodEvent);
    on<VistrelSettingsUpdateTopPagesForPeriodEvent>(&VistrelSettingsBloc::_vistrelSettingsUpdateTopPagesForPeriodEvent);
}

// The text goes on as given, with no parsing or range check here. Both functions capture their own
// copy of it, and they must name the same setting, or the page would show something other than
// what is stored.
QCoro::Task<> VistrelSettingsBloc::_vistrelSettingsUpdateSessionsLimitEvent(
    VistrelSettingsUpdateSessionsLimitEvent event, Emitter emitter)
{
    const QString v = event.value;
    auto write = [v](Settings &s) { s.vistrelSettings.sessionsLimit = v; };
    auto show = [v](VistrelSettingsState &st) { st.sessionsLimit = v; };
    co_await updateSetting(QStringLiteral("_vistrelSettingsUpdateSessionsLimitEvent"), emitter, write, show);
}

// Works on the period as text, so a choice such as "14" reaches settings and state as "14", not as
// a number.
QCoro::Task<> VistrelSettingsBloc::_vistrelSettingsUpdatePeriodInDaysEvent(
    VistrelSettingsUpdatePeriodInDaysEvent event, Emitter emitter)
{
    const QString v = event.value;
    auto write = [v](Settings &s) { s.vistrelSettings.periodInDays = v; };
    auto show = [v](VistrelSettingsState &st) { st.periodInDays = v; };
    co_await updateSetting(QStringLiteral("_vistrelSettingsUpdatePeriodInDaysEvent"), emitter, write, show);
}

// Sets the switch enabledGeneralInfo; no limit is involved.
QCoro::Task<> VistrelSettingsBloc::_vistrelSettingsUpdateGeneralInfoLimitEvent(
    VistrelSettingsUpdateGeneralInfoLimitEvent event, Emitter emitter)
{
    const bool v = event.value;
    auto write = [v](Settings &s) { s.vistrelSettings.enabledGeneralInfo = v; };
    auto show = [v](VistrelSettingsState &st) { st.enabledGeneralInfo = v; };
    co_await updateSetting(QStringLiteral("_vistrelSettingsUpdateGeneralInfoLimitEvent"), emitter, write, show);
}

QCoro::Task<> VistrelSettingsBloc::_vistrelSettingsUpdateAllSessionsForPeriodEvent(
    VistrelSettingsUpdateAllSessionsForPeriodEvent event, Emitter emitter)
{
    const bool v = event.value;
    auto write = [v](Settings &s) { s.vistrelSettings.enabledAllSessionsForPeriod = v; };
    auto show = [v](VistrelSettingsState &st) { st.enabledAllSessionsForPeriod = v; };
    co_await updateSetting(QStringLiteral("_vistrelSettingsUpdateAllSessionsForPeriodEvent"), emitter, write, show);
}

// The name passed to updateSetting is the handler's own, so keep the two alike when copying a
// handler.
QCoro::Task<> VistrelSettingsBloc::_vistrelSettingsUpdateTopPagesForPeriodEvent(
    VistrelSettingsUpdateTopPagesForPeriodEvent event, Emitter emitter)
{
    const bool v = event.value;
    auto write = [v](Settings &s) { s.vistrelSettings.enabledTopPagesForPeriod = v; };
    auto show = [v](VistrelSettingsState &st) { st.enabledTopPagesForPeriod = v; };
    co_await updateSetting(QStringLiteral("_vistrelSettingsUpdateTopPagesForPeriodEvent"), emitter, write, show);
}

} // namespace telvana
