#pragma once

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "bloc/abstract_events_bloc.h"
#include "bloc/contact_page_client_action/contact_page_client_action_event.h"
#include "bloc/contact_page_client_action/contact_page_client_action_state.h"

#include <memory>
#include <optional>

namespace telvana
{

class MiniCrmRepository;

// The client editor: loads one mini-CRM client (or takes the template of a new
// one), keeps the directions being edited and the Save button's flag, and saves.
// Build it with createBloc().
class ContactPageClientActionBloc
    : public AbstractEventsBloc<ContactPageClientActionEvent, ContactPageClientActionState>
{
    using Base = AbstractEventsBloc<ContactPageClientActionEvent, ContactPageClientActionState>;

public:
    ContactPageClientActionBloc(std::optional<qint64> clientId, EventsListenerRegistry &eventsRepository,
        MiniCrmRepository &repository, LifecycleListenerRegistry &lifecycle = appLifecycle(),
        InternetListenerRegistry &internet = appInternetChecker());
    ~ContactPageClientActionBloc() override;

    std::optional<qint64> clientId() const { return m_clientId; }

    QCoro::Task<> close() override;

protected:
    void onInternetOnline() override;

private:
    QCoro::Task<> _onContactPageClientActionLoadEvent(ContactPageClientActionLoadEvent event, Emitter emitter);
    QCoro::Task<> _onContactPageClientActionSaveEvent(ContactPageClientActionSaveEvent event, Emitter emitter);
    QCoro::Task<> _onContactPageClientActionRemoveDirectionEvent(
        ContactPageClientActionRemoveDirectionEvent event, Emitter emitter);
    QCoro::Task<> _onContactPageClientActionAddNewDirectionEvent(
        ContactPageClientActionAddNewDirectionEvent event, Emitter emitter);
    QCoro::Task<> _onContactPageClientActionDisabledSaveBtnEvent(
        ContactPageClientActionDisabledSaveBtnEvent event, Emitter emitter);
    QCoro::Task<> _onContactPageClientActionReloadEvent(ContactPageClientActionReloadEvent event, Emitter emitter);
    // The failure state of a load or save: the error page with the text the user may read.
    static void errorState(ContactPageClientActionState &next, const QString &text)
    {
        next = ContactPageClientActionErrorState { text };
    }

    std::optional<qint64> m_clientId;
    MiniCrmRepository &m_repository; // outlives the editor (the registry's)
    // The first load's arguments, which every reload repeats.
    std::optional<ContactPageClientActionLoadEvent> m_firstLoad;
    // The client as it was being edited when a save failed.
    std::optional<ContactPageClientActionLoadedState> m_unsaved;
};

} // namespace telvana
