/*
 * Runs the client editor's state: events go in through the handlers registered in the constructor,
 * and states come out through their emitter. A load or a save first emits Loading and then ends in
 * Loaded, Saved or Error, while adding, removing and the save flag derive a new Loaded from the
 * current one and are dropped in other states. Two members join the handlers: m_firstLoad keeps
 * the opener's arguments for a reload, and m_unsaved carries the client from a failed save to the
 * next reload. Nothing is fetched until a load or reload event is added.
 */
#include "bloc/contact_page_client_action/contact_page_client_action_bloc.h"

#include "app/app_logs.h"
#include "repositories/mini_crm_repository.h"

#include <stdexcept>

namespace telvana
{

ContactPageClientActionBloc::ContactPageClientActionBloc(std::optional<qint64> clientId,
    EventsListenerRegistry &eventsRepository, MiniCrmRepository &repository, LifecycleListenerRegistry &lifecycle,
    InternetListenerRegistry &internet)
    : Base(ContactPageClientActionLoadingState {}, lifecycle, internet, eventsRepository)
    , m_clientId(clientId)
    , m_repository(repository)
{
    on<ContactPageClientActionLoadEvent>(&ContactPageClientActionBloc::_onContactPageClientActionLoadEvent);
    on<ContactPageClientActionSaveEvent>(&ContactPageClientActionBloc::_onContactPageClientActionSaveEvent);
    on<ContactPageClientActionRemoveDirectionEvent>(
        &ContactPageClientActionBloc::_onContactPageClientActionRemoveDirectionEvent);
    on<ContactPageClientActionAddNewDirectionEvent>(
        &ContactPageClientActionBloc::_onContactPageClientActionAddNewDirectionEvent);
    on<ContactPageClientActionDisabledSaveBtnEvent>(
        &ContactPageClientActionBloc::_onContactPageClientActionDisabledSaveBtnEvent);
    on<ContactPageClientActionReloadEvent>(&ContactPageClientActionBloc::_onContactPageClientActionReloadEvent);
    log.d(this, QStringLiteral("constructor"));
}

ContactPageClientActionBloc::~ContactPageClientActionBloc() = default;

QCoro::Task<> ContactPageClientActionBloc::_onContactPageClientActionLoadEvent(
    ContactPageClientActionLoadEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral(" _onContactPageClientActionLoadedEvent"));
    // A reload sends its own load event through here with saving disabled, so the first one must
    // not be overwritten.
    if (!m_firstLoad)
        m_firstLoad = event;
    // A load replaces the client, so a draft kept from an earlier failed save no longer applies.
    m_unsaved.reset();
    emitter(ContactPageClientActionLoadingState {});
    // The captures are copies, and a coroutine lambda reads them from its closure, so the closure
    // has to live until the work has finished, past the co_await.
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        Client client;
        if (event.client) {
            client = *event.client;
        } else {
            // Thrown inside the work, so a missing id ends in the error state like a failed fetch.
            if (!m_clientId)
                throw std::runtime_error("No client to load");
            MiniCrmRepository *repository = event.repository ? event.repository : &m_repository;
            client = co_await repository->getClientById(QString::number(*m_clientId));
        }
        // Counted before the append: with 4 stored phones the new one makes 5 and the flag stays
        // false, with 5 stored it makes 6 and the flag is true.
        const bool phoneLimitReached = client.contactDirections.phones.size() >= maxClientDirectionsPerKind;
        if (event.contact)
            client = Client::addNewContact(client, *event.contact, event.contact->type);
        emitter(ContactPageClientActionLoadedState {
            event.crmIntegrationExists, event.isDisabledSaveBtn, phoneLimitReached, std::move(client) });
    };
    co_await attempt(QStringLiteral("_onContactPageClientActionLoadEvent"), emitter, std::move(work), errorState);
}

QCoro::Task<> ContactPageClientActionBloc::_onContactPageClientActionSaveEvent(
    ContactPageClientActionSaveEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onContactPageClientActionSaveEvent"));
    // Copied before Loading is emitted, because that replaces the state the copy is taken from.
    std::optional<ContactPageClientActionLoadedState> editing;
    if (const auto *loaded = std::get_if<ContactPageClientActionLoadedState>(&state()))
        editing = *loaded;
    emitter(ContactPageClientActionLoadingState {});
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        std::optional<QString> id;
        if (event.clientId)
            id = QString::number(*event.clientId);
        Client saved = co_await m_repository.saveClient(event.directions, id, event.fullName);
        emitter(ContactPageClientActionSavedState { std::move(saved) });
    };
    // The error page's reload brings back the client as it was being edited.
    auto failed = [this, editing](ContactPageClientActionState &next, const QString &text) {
        // Empty when the save came outside Loaded; the next reload then repeats the first load.
        m_unsaved = editing;
        errorState(next, text);
    };
    co_await attempt(QStringLiteral("_onContactPageClientActionSaveEvent"), emitter, std::move(work), failed);
}

QCoro::Task<> ContactPageClientActionBloc::_onContactPageClientActionRemoveDirectionEvent(
    ContactPageClientActionRemoveDirectionEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onContactPageClientActionRemoveDirectionEvent"));
    const auto *loaded = std::get_if<ContactPageClientActionLoadedState>(&state());
    if (!loaded)
        co_return;
    // The edit is made on a copy; loaded points into the current state and must not be read once
    // the emit has replaced it.
    Client client = loaded->client;
    client.contactDirections = ClientContacts::removeDirection(client.contactDirections, event.type, event.id);
    emitter(loaded->copyWith(std::move(client)));
}

QCoro::Task<> ContactPageClientActionBloc::_onContactPageClientActionAddNewDirectionEvent(
    ContactPageClientActionAddNewDirectionEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral(" _onContactPageClientActionAddNewDirectionEvent"));
    const auto *loaded = std::get_if<ContactPageClientActionLoadedState>(&state());
    if (!loaded)
        co_return;
    Client client = loaded->client;
    switch (event.contact.type) {
    case ClientContactType::phone:
        client.contactDirections.phones.append(event.contact);
        break;
    case ClientContactType::email:
        client.contactDirections.emails.append(event.contact);
        break;
    // Unknown types join the messengers, the list where the page looks for them too.
    default:
        client.contactDirections.messengers.append(event.contact);
        break;
    }
    emitter(loaded->copyWith(std::move(client)));
}

QCoro::Task<> ContactPageClientActionBloc::_onContactPageClientActionDisabledSaveBtnEvent(
    ContactPageClientActionDisabledSaveBtnEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral(" _onContactPageClientActionDisabledSaveBtnEvent"));
    const auto *loaded = std::get_if<ContactPageClientActionLoadedState>(&state());
    if (!loaded)
        co_return;
    emitter(loaded->copyWith(loaded->client, event.isDisabled));
}

QCoro::Task<> ContactPageClientActionBloc::_onContactPageClientActionReloadEvent(
    ContactPageClientActionReloadEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onContactPageClientActionReloadEvent"));
    if (m_unsaved) {
        // After a failed save the edited client comes back, not the stored one.
        ContactPageClientActionLoadedState restored = *m_unsaved;
        // Cleared so that the draft comes back once; a later reload repeats the first load
        // instead.
        m_unsaved.reset();
        emitter(ContactPageClientActionLoadingState {});
        emitter(std::move(restored));
        co_return;
    }
    ContactPageClientActionLoadEvent again;
    // A reload can come before any load, for instance when the connection returns; the bloc's own
    // repository then serves and m_clientId names the client.
    if (m_firstLoad)
        again = *m_firstLoad;
    else
        again.repository = &m_repository;
    again.isDisabledSaveBtn = true;
    add(std::move(again));
}

// Uses the same event as the error page's reload, so a draft kept after a failed save is restored
// here as well.
void ContactPageClientActionBloc::onInternetOnline()
{
    Base::onInternetOnline();
    add(ContactPageClientActionReloadEvent {});
}

QCoro::Task<> ContactPageClientActionBloc::close()
{
    log.d(this, QStringLiteral("close"));
    co_await Base::close();
}

} // namespace telvana
