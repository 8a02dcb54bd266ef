/*
 * Builds the call history page and runs it as a loop: a choice in a list becomes an event, the
 * state object stores it and emits a new state, and render selects the matching entries. The body
 * knows only the function it sends events to. The outer page owns the state object and connects
 * the two.
 */
#include "bloc/settings/settings_call_history/call_history_settings_view.h"

#include "bloc/settings/components/settings_controls_widget.h"
#include "bloc/settings/settings_call_history/call_history_settings_bloc.h"
#include "bloc/settings/settings_page.h"

#include <QVBoxLayout>

namespace telvana
{

CallHistorySettingsViewWidget::CallHistorySettingsViewWidget(EventSink send, QWidget *parent)
    : QWidget(parent)
    , m_send(std::move(send))
{
    setObjectName(QStringLiteral("CallHistorySettingsViewWidget"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    m_period = new SettingsDropdownWidget("Days period", callHistoryPeriodChoices(), false, [this](int index) {
        // An index of -1, Qt's usual mark for no selection, sends nothing; index 2 sends "7".
        if (index >= 0 && index < callHistoryPeriodChoices().size())
            m_send(CallHistorySettingsUpdatePeriodInDaysEvent { callHistoryPeriodChoices()[index] });
    });
    m_period->setObjectName(QStringLiteral("periodInDays"));
    m_limit = new SettingsDropdownWidget(
        "Maximum number of calls per period", callHistoryLimitChoices(), false, [this](int index) {
            if (index >= 0 && index < callHistoryLimitChoices().size())
                m_send(CallHistorySettingsUpdateCallsLimitEvent { callHistoryLimitChoices()[index] });
        });
    m_limit->setObjectName(QStringLiteral("callsLimit"));
    layout->addWidget(m_period);
    layout->addWidget(m_limit);
    // Starts with the default state, 7 days and 25 calls, until the owner renders another.
    render(CallHistorySettingsState {});
}

void CallHistorySettingsViewWidget::render(const CallHistorySettingsState &state)
{
    // A value stored by another installation that this list does not offer selects nothing.
    m_period->setCurrentIndex(callHistoryPeriodChoices().indexOf(state.periodInDays));
    m_limit->setCurrentIndex(callHistoryLimitChoices().indexOf(state.callsLimit));
}

CallHistorySettingsView::CallHistorySettingsView(
    SettingsRepository &repository, std::function<void()> onReturn, QWidget *parent)
    : QWidget(parent)
    , m_bloc(createBloc<CallHistorySettingsBloc>(repository))
{
    setObjectName(QString::fromLatin1(routeName));
    CallHistorySettingsBloc *bloc = m_bloc.get();
    // The function keeps a raw pointer to the state object, so it must not be called after the
    // destructor has given that object up.
    m_content = new CallHistorySettingsViewWidget([bloc](const CallHistorySettingsEvent &event) { bloc->add(event); });
    // Draws the stored values over the defaults without waiting for a first emitted state.
    m_content->render(bloc->state());
    m_page = new SettingsPage(QStringLiteral("Call history settings"), { m_content }, std::move(onReturn), this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_page);
    bloc->subscribe(this, [this](const CallHistorySettingsState &state) { m_content->render(state); });
}

CallHistorySettingsView::~CallHistorySettingsView()
{
    // Runs while the body still exists: Qt deletes child widgets in the base destructor, after
    // this one.
    closeAndDestroy(std::move(m_bloc));
}

} // namespace telvana
