/*
 * Stores changes to the application settings and provides the list of interface languages. Each
 * handler copies the event's values into two small functions, one that edits the settings tree and
 * one that edits the shown state, and passes both to the inherited updateSetting(). The two must
 * set the same values, or the page and the stored tree would disagree. Only the always-on-top
 * handler does more afterwards, as it also changes the window.
 */
#include "bloc/settings/settings_application/application_settings_bloc.h"

#include "app/app_window_manager.h"

namespace telvana
{

const QList<Language> &applicationLanguages()
{
    static const QList<Language> languages {
        { QStringLiteral("en"), "English" },
        { QStringLiteral("uk"), "Ukrainian" },
        { QStringLiteral("bg"), "Bulgarian" },
        { QStringLiteral("ru"), "Russian" },
        { QStringLiteral("pl"), "Polish" },
    };
    return languages;
}

// The match is exact, including case: "pl" gives 4, while "PL" or an empty code gives no index.
std::optional<int> applicationLanguageIndex(const QString &code)
{
    const QList<Language> &languages = applicationLanguages();
    for (int i = 0; i < languages.size(); ++i) {
        if (languages[i].code == code)
            return i;
    }
    return std::nullopt;
}

ApplicationSettingsBloc::ApplicationSettingsBloc(SettingsRepository &repository)
    : ApplicationSettingsBloc(repository, appWindowManager())
{
}

// The function given to the base picks the application branch out of the whole settings tree, so
// this bloc's state holds nothing from other branches.
ApplicationSettingsBloc::ApplicationSettingsBloc(SettingsRepository &repository, AppWindowManager &windowManager)
    : SettingsBloc(
        repository, [](const Settings &s) { return ApplicationSettingsState::fromSettings(s.applicationSettings); })
    , m_windowManager(windowManager)
{
    on<ApplicationSettingsUpdateAlwaysOnTopEvent>(&ApplicationSettingsBloc::_applicationSettingsUpdateAlwaysOnTopEvent);
    on<ApplicationSettingsUpdateLangEvent>(&ApplicationSettingsBloc::_applicationSettingsUpdateLangEvent);
    on<ApplicationSettingsUpdateAppSizeEvent>(&ApplicationSettingsBloc::_applicationSettingsUpdateAppSizeEvent);
}

// Waits for the result of the update before touching the window, so a change that was not stored
// leaves the window as it was.
QCoro::Task<> ApplicationSettingsBloc::_applicationSettingsUpdateAlwaysOnTopEvent(
    ApplicationSettingsUpdateAlwaysOnTopEvent event, Emitter emitter)
{
    const bool value = event.value;
    auto write = [value](Settings &s) { s.applicationSettings.alwaysOnTop = value; };
    auto show = [value](ApplicationSettingsState &state) { state.alwaysOnTop = value; };
    const bool stored
        = co_await updateSetting(QStringLiteral("_applicationSettingsUpdateAlwaysOnTopEvent"), emitter, write, show);
    // The window follows at once; without an initialised window manager it only logs.
    if (stored)
        m_windowManager.setAlwaysOnTop(value);
}

QCoro::Task<> ApplicationSettingsBloc::_applicationSettingsUpdateLangEvent(
    ApplicationSettingsUpdateLangEvent event, Emitter emitter)
{
    const QString lang = event.lang;
    auto write = [lang](Settings &s) { s.applicationSettings.lang = lang; };
    auto show = [lang](ApplicationSettingsState &state) { state.lang = lang; };
    co_await updateSetting(QStringLiteral("_applicationSettingsUpdateLangEvent"), emitter, write, show);
}

// Width and height travel in one event and are written in one update, so the tree never gets a new
// width with an old height.
QCoro::Task<> ApplicationSettingsBloc::_applicationSettingsUpdateAppSizeEvent(
    ApplicationSettingsUpdateAppSizeEvent event, Emitter emitter)
{
    const double width = event.width;
    const double height = event.height;
    auto write = [width, height](Settings &s) {
        s.applicationSettings.appWidth = width;
        s.applicationSettings.appHeight = height;
    };
    auto show = [width, height](ApplicationSettingsState &state) {
        state.appWidth = width;
        state.appHeight = height;
    };
    co_await updateSetting(QStringLiteral("_applicationSettingsUpdateAppSizeEvent"), emitter, write, show);
}

} // namespace telvana
