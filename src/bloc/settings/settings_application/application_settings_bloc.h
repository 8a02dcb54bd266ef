#pragma once

#include "bloc/settings/settings_application/application_settings_event.h"
#include "bloc/settings/settings_application/application_settings_state.h"
#include "bloc/settings/settings_bloc.h"

namespace telvana
{

class AppWindowManager;

// The application settings: always-on-top (applied to the window at once),
// the interface language and the window size. Two instances may run at once
// over the one stored tree: the "/core" route's, which stores the window size
// on every resize, and the application settings page's.
class ApplicationSettingsBloc : public SettingsBloc<ApplicationSettingsEvent, ApplicationSettingsState>
{
public:
    explicit ApplicationSettingsBloc(SettingsRepository &repository);
    ApplicationSettingsBloc(SettingsRepository &repository, AppWindowManager &windowManager);

private:
    QCoro::Task<> _applicationSettingsUpdateAlwaysOnTopEvent(
        ApplicationSettingsUpdateAlwaysOnTopEvent event, Emitter emitter);
    QCoro::Task<> _applicationSettingsUpdateLangEvent(ApplicationSettingsUpdateLangEvent event, Emitter emitter);
    QCoro::Task<> _applicationSettingsUpdateAppSizeEvent(ApplicationSettingsUpdateAppSizeEvent event, Emitter emitter);

    AppWindowManager &m_windowManager;
};

} // namespace telvana
