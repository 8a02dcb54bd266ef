/*
 * Builds a link whose functions act directly on the settings repository, the window and the
 * interface language, through pointers to the objects passed in.
 */
#include "bloc/settings/settings_core_link.h"

#include "app/app_logs.h"
#include "app/app_window_manager.h"
#include "repositories/settings_repository.h"
#include "services/localization.h"

namespace telvana
{

namespace
{

QCoro::Task<> upload(SettingsRepository &repository, bool showSuccessMessage)
{
    const std::optional<bool> answer = co_await repository.saveSettingsToCloud();
    // An absent answer and an answer of false both count as not saved.
    if (answer && *answer) {
        if (showSuccessMessage)
            log.d("SettingsCoreLink", QStringLiteral("saveSettingsToCloud: saved"));
    } else {
        log.w("SettingsCoreLink", QStringLiteral("saveSettingsToCloud: not saved"));
    }
}

} // namespace

SettingsCoreLink standaloneSettingsCoreLink(SettingsRepository &repository, AppWindowManager &windowManager)
{
    SettingsCoreLink link;
    SettingsRepository *settings = &repository;
    AppWindowManager *window = &windowManager;
    // The task is dropped, so the caller does not learn the outcome.
    link.saveSettingsToCloud = [settings](bool showSuccessMessage) { upload(*settings, showSuccessMessage); };
    link.applyAppSettings = [settings, window] {
        // Read at each call, so a language stored after the link was built is applied too.
        const ApplicationSettings stored = settings->getSettings().applicationSettings;
        window->setupWindowSize(stored);
        Localization::instance().setLanguage(stored.lang);
    };
    return link;
}

} // namespace telvana
