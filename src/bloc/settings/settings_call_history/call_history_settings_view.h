/*
 * Declares the call history page in two layers: a body that draws a state and reports choices
 * through a function, and an outer page that owns the state object and joins it to the body. The
 * control and state object classes are only forward declared, so including this header does not
 * pull them in.
 */
#pragma once

#include "bloc/settings/settings_call_history/call_history_settings_event.h"
#include "bloc/settings/settings_call_history/call_history_settings_state.h"

#include <QWidget>
#include <functional>
#include <memory>

namespace telvana
{

class CallHistorySettingsBloc;
class SettingsDropdownWidget;
class SettingsPage;
class SettingsRepository;

// The body of the call history settings page: the period list over the calls-limit list.
class CallHistorySettingsViewWidget : public QWidget
{
    Q_OBJECT
public:
    using EventSink = std::function<void(const CallHistorySettingsEvent &)>;

    // `send` must hold a callable: a choice calls it unchecked, and an empty std::function throws.
    explicit CallHistorySettingsViewWidget(EventSink send, QWidget *parent = nullptr);

    void render(const CallHistorySettingsState &state);

    SettingsDropdownWidget *periodList() const { return m_period; }
    SettingsDropdownWidget *limitList() const { return m_limit; }

private:
    EventSink m_send;
    // Plain pointers, because the lists belong to this widget through Qt's parent tree.
    SettingsDropdownWidget *m_period = nullptr;
    SettingsDropdownWidget *m_limit = nullptr;
};

// The call history settings page ("CallHistorySettingsView").
class CallHistorySettingsView : public QWidget
{
    Q_OBJECT
public:
    static constexpr const char *routeName = "CallHistorySettingsView";

    CallHistorySettingsView(SettingsRepository &repository, std::function<void()> onReturn, QWidget *parent = nullptr);
    // Defined in the source file, since destroying the unique_ptr needs the complete state object
    // type.
    ~CallHistorySettingsView() override;

    CallHistorySettingsBloc *bloc() const { return m_bloc.get(); }
    CallHistorySettingsViewWidget *content() const { return m_content; }
    SettingsPage *page() const { return m_page; }

private:
    std::unique_ptr<CallHistorySettingsBloc> m_bloc;
    CallHistorySettingsViewWidget *m_content = nullptr;
    SettingsPage *m_page = nullptr;
};

} // namespace telvana
