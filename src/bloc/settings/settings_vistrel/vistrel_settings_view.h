/*
 * Declares a settings page in two parts: a body that draws a state and reports choices through a
 * callback, and an outer widget that owns the bloc and connects the two. The body depends only on
 * the event and state types, so it can be used without a bloc. The outer widget must keep its bloc
 * alive for as long as the body may send events.
 */
#pragma once

#include "bloc/settings/settings_core_link.h"
#include "bloc/settings/settings_vistrel/vistrel_settings_event.h"
#include "bloc/settings/settings_vistrel/vistrel_settings_state.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace telvana
{

class SettingsCheckboxWidget;
class SettingsDropdownWidget;
class SettingsPage;
class SettingsRepository;
class VistrelSettingsBloc;

// The body of the visitor insight settings page: the period and sessions
// lists side by side, then the three block switches.
class VistrelSettingsViewWidget : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const VistrelSettingsEvent &)>;

    explicit VistrelSettingsViewWidget(EventSink send, QWidget *parent = nullptr);

    void render(const VistrelSettingsState &state);

    SettingsDropdownWidget *periodList() const { return m_period; }
    SettingsDropdownWidget *sessionsList() const { return m_sessions; }
    SettingsCheckboxWidget *generalInfo() const { return m_generalInfo; }
    SettingsCheckboxWidget *allSessions() const { return m_allSessions; }
    SettingsCheckboxWidget *topPages() const { return m_topPages; }

private:
    EventSink m_send;
    SettingsDropdownWidget *m_period = nullptr;
    SettingsDropdownWidget *m_sessions = nullptr;
    SettingsCheckboxWidget *m_generalInfo = nullptr;
    SettingsCheckboxWidget *m_allSessions = nullptr;
    SettingsCheckboxWidget *m_topPages = nullptr;
};

// The visitor insight settings page ("VistrelSettingsView").
class VistrelSettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "VistrelSettingsView";

    VistrelSettingsView(SettingsRepository &repository, std::function<void()> onReturn, QWidget *parent = nullptr);
    // Defined in the source file, where VistrelSettingsBloc is a complete type; unique_ptr cannot
    // delete a type that is only forward declared.
    ~VistrelSettingsView() override;

    // The page keeps ownership, so callers must not delete the bloc or hold the pointer after the
    // page is gone.
    VistrelSettingsBloc *bloc() const { return m_bloc.get(); }
    VistrelSettingsViewWidget *content() const { return m_content; }
    SettingsPage *page() const { return m_page; }

private:
    std::unique_ptr<VistrelSettingsBloc> m_bloc;
    VistrelSettingsViewWidget *m_content = nullptr;
    SettingsPage *m_page = nullptr;
};

} // namespace telvana
