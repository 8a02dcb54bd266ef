#pragma once

#include "bloc/settings/settings_application/application_settings_event.h"
#include "bloc/settings/settings_application/application_settings_state.h"
#include "bloc/settings/settings_core_link.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace telvana
{

class ApplicationSettingsBloc;
class SettingsCheckboxWidget;
class SettingsDropdownWidget;
class SettingsPage;
class SettingsRepository;

// The body of the application settings page: the always-on-top checkbox and
// the language list, drawn from the state it is given.
class ApplicationSettingsViewWidget : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const ApplicationSettingsEvent &)>;

    // `applyAppSettings` runs after a language was chosen and sent.
    ApplicationSettingsViewWidget(EventSink send, std::function<void()> applyAppSettings, QWidget *parent = nullptr);

    void render(const ApplicationSettingsState &state);

    SettingsCheckboxWidget *alwaysOnTopCheckbox() const { return m_alwaysOnTop; }
    SettingsDropdownWidget *languageList() const { return m_language; }

private:
    EventSink m_send;
    std::function<void()> m_applyAppSettings;
    SettingsCheckboxWidget *m_alwaysOnTop = nullptr;
    SettingsDropdownWidget *m_language = nullptr;
};

// The application settings page ("ApplicationSettingsView") on the settings
// page frame, with a state object of its own for as long as it is shown.
class ApplicationSettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "ApplicationSettingsView";

    ApplicationSettingsView(SettingsRepository &repository, SettingsCoreLink link, std::function<void()> onReturn,
        QWidget *parent = nullptr);
    ~ApplicationSettingsView() override;

    ApplicationSettingsBloc *bloc() const { return m_bloc.get(); }
    ApplicationSettingsViewWidget *content() const { return m_content; }
    SettingsPage *page() const { return m_page; }

private:
    std::unique_ptr<ApplicationSettingsBloc> m_bloc;
    ApplicationSettingsViewWidget *m_content = nullptr;
    SettingsPage *m_page = nullptr;
};

} // namespace telvana
