/*
 * Turns contact book events into loading, loaded or error states. The filter handlers, and the
 * search handler when a book is loaded, first emit the new value as part of the loaded state and
 * then add a load event; loadedFrom merges the fetched book with that state, so the emit has to
 * come first. A book refreshed by the cache comes back as an event of its own and is taken only
 * while the unsearched first page is shown.
 */
#include "bloc/contact_book/contact_book_bloc.h"

#include "api/api_exceptions.h"
#include "app/app_logs.h"
#include "repositories/contact_book_repository.h"
#include "repositories/telephony_data_store_repository.h"
#include "repositories/user_repository.h"

#include <QPointer>
#include <stdexcept>

namespace telvana
{

ContactBookBloc::ContactBookBloc(std::shared_ptr<UserRepository> users,
    std::shared_ptr<ContactBookRepository> contactBook, std::shared_ptr<TelephonyDataStoreRepository> telephonyData,
    LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet)
    : AbstractInternetBloc(ContactBookLoadingState {}, lifecycle, internet)
    , m_users(std::move(users))
    , m_contactBook(std::move(contactBook))
    , m_telephonyData(std::move(telephonyData))
{
    // A newer load takes the place of the running one, so the handler checks emitter.isDone()
    // after its await before it emits.
    on<ContactBookLoadEvent>(&ContactBookBloc::_onContactBookLoadEvent, EventMode::restartable);
    on<ContactBookDeferredUpdateEvent>(&ContactBookBloc::_onContactBookDeferredUpdateEvent);
    on<ContactBookOnlineFilterEvent>(&ContactBookBloc::_onContactBookOnlineFilterEvent);
    on<ContactBookAddDepartmentFilterEvent>(&ContactBookBloc::_onContactBookAddDepartmentFilterEvent);
    on<ContactBookRemoveDepartmentFilterEvent>(&ContactBookBloc::_onContactBookRemoveDepartmentFilterEvent);
    on<ContactBookClientsSearchEvent>(&ContactBookBloc::_onContactBookClientsSearchEvent, EventMode::restartable);
    on<ContactBookMiniCrmRemoveContactEvent>(&ContactBookBloc::_onContactBookMiniCrmRemoveContactEvent);
    on<ContactBookMainTabChangedEvent>(&ContactBookBloc::_onContactBookMainTabChangedEvent);
    on<ContactBookMainPageShownEvent>(&ContactBookBloc::_onContactBookMainPageShownEvent);
}

ContactBookBloc::~ContactBookBloc() = default;

bool ContactBookBloc::acceptsDeferredUpdate(const ContactBookLoadedState &state)
{
    // Pages 0 and 1 pass, page 2 does not: the refreshed book replaces the whole list and would
    // drop the pages appended since.
    return state.search.isEmpty() && state.contactBook.clientsData.currentPage <= 1;
}

User ContactBookBloc::requireUser() const
{
    // Throws instead of returning an empty user; the callers run inside the work given to
    // attempt(), together with errorState for the failure.
    const std::optional<User> user = m_users->getUser();
    if (!user)
        throw std::runtime_error("No signed-in user");
    return *user;
}

ContactBookLoadedState ContactBookBloc::loadedFrom(const User &user, ContactBook book) const
{
    ContactBookLoadedState next;
    // Read at the time of the call, after the fetch, so a filter or tab changed while waiting is
    // kept. In a loading or error state the defaults hold: only online, no departments, empty
    // search, both tabs 0.
    if (const ContactBookLoadedState *current = loadedContactBook(state())) {
        next.onlyOnline = current->onlyOnline;
        next.onlyDepartments = current->onlyDepartments;
        next.search = current->search;
        next.currentMainTabIndex = current->currentMainTabIndex;
        next.currentClientsSubTabIndex = current->currentClientsSubTabIndex;
    }
    next.extensionNumber = user.extensionNumber;
    next.host = user.host;
    next.crmIntegrationExists = user.crmIntegrationExists;
    next.contactBook = std::move(book);
    next.user = user;
    return next;
}

std::function<void(const ContactBook &)> ContactBookBloc::deferredDone()
{
    // The callback may run after this object is gone or closed, hence the guarded pointer. The
    // book goes in as an event because the load that asked for it may be over by then.
    QPointer<ContactBookBloc> self(this);
    return [self](const ContactBook &book) {
        if (self && !self->isClosed())
            self->add(ContactBookDeferredUpdateEvent { book });
    };
}

void ContactBookBloc::errorState(ContactBookState &next, const QString &text)
{
    next = ContactBookErrorState { text };
}

QCoro::Task<> ContactBookBloc::_onContactBookLoadEvent(ContactBookLoadEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onContactBookLoadEvent"));
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        // A reload over a loaded state keeps the list on screen unless showLoading is set.
        if (!loadedContactBook(state()) || event.showLoading)
            emitter(ContactBookLoadingState {});
        // Taken after the emit above: once loading is shown there is no loaded state, so the
        // search is empty. The text is copied because the state may be replaced during the await.
        const ContactBookLoadedState *previous = loadedContactBook(state());
        const QString search = previous ? previous->search : QString();
        const User user = requireUser();
        ContactBook book;
        // A search for "ann", or a further page with currentClientsData, is fetched directly; with
        // neither, the cache may answer and refresh later. The stored departments and employees
        // are used only on the direct branch.
        if (event.currentClientsData || !search.isEmpty()) {
            book = co_await m_contactBook->getContactBookData(
                search, event.page, event.currentClientsData, event.departmentsFromStore, event.employeesFromStore);
        } else {
            auto onDeferred = deferredDone();
            book = co_await m_contactBook->getCachedContactBookData(search, event.page, std::nullopt, onDeferred);
        }
        if (emitter.isDone())
            co_return;
        emitter(loadedFrom(user, std::move(book)));
    };
    co_await attempt(QStringLiteral("_onContactBookLoadEvent"), emitter, std::move(work), errorState);
}

QCoro::Task<> ContactBookBloc::_onContactBookDeferredUpdateEvent(ContactBookDeferredUpdateEvent event, Emitter emitter)
{
    // The state may have changed since the refresh began, so it is checked on arrival. Only
    // contactBook is swapped; filters, search and tabs stay.
    const ContactBookLoadedState *loaded = loadedContactBook(state());
    if (!loaded)
        co_return;
    log.d(this, QStringLiteral("_onContactBookDeferredUpdateEvent"));
    if (!acceptsDeferredUpdate(*loaded)) {
        log.d(this,
            QStringLiteral("_onContactBookDeferredUpdateEvent: the shown list is searched or paged; "
                           "the refreshed book waits for the next reload"));
        co_return;
    }
    ContactBookLoadedState next = *loaded;
    next.contactBook = std::move(event.contactBook);
    emitter(std::move(next));
}

QCoro::Task<> ContactBookBloc::_onContactBookOnlineFilterEvent(ContactBookOnlineFilterEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onContactBookOnlineFilterEvent"));
    const ContactBookLoadedState *loaded = loadedContactBook(state());
    if (!loaded)
        co_return;
    ContactBookLoadedState next = *loaded;
    next.onlyOnline = event.onlyOnline;
    // The filter must be in the state before the load runs, since loadedFrom copies it from there.
    // The default load does not show loading, which would reset it.
    emitter(std::move(next));
    add(ContactBookLoadEvent {});
}

QCoro::Task<> ContactBookBloc::_onContactBookAddDepartmentFilterEvent(
    ContactBookAddDepartmentFilterEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onContactBookAddDepartmentFilterEvent"));
    const ContactBookLoadedState *loaded = loadedContactBook(state());
    if (!loaded)
        co_return;
    ContactBookLoadedState next = *loaded;
    // A department chosen twice is stored once, but the reload runs either way.
    if (!next.onlyDepartments.contains(event.departmentId))
        next.onlyDepartments.append(event.departmentId);
    emitter(std::move(next));
    add(ContactBookLoadEvent {});
}

QCoro::Task<> ContactBookBloc::_onContactBookRemoveDepartmentFilterEvent(
    ContactBookRemoveDepartmentFilterEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onContactBookRemoveDepartmentFilterEvent"));
    const ContactBookLoadedState *loaded = loadedContactBook(state());
    if (!loaded)
        co_return;
    ContactBookLoadedState next = *loaded;
    next.onlyDepartments.removeAll(event.departmentId);
    emitter(std::move(next));
    add(ContactBookLoadEvent {});
}

QCoro::Task<> ContactBookBloc::_onContactBookClientsSearchEvent(ContactBookClientsSearchEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onContactBookClientsSearchEvent"));
    // With a loaded state the text is only stored here and the load event fetches with it; an
    // empty text takes that load to the cached path.
    if (const ContactBookLoadedState *loaded = loadedContactBook(state())) {
        ContactBookLoadedState next = *loaded;
        next.search = event.search;
        emitter(std::move(next));
        add(ContactBookLoadEvent {});
        co_return;
    }
    // Without a loaded state there is nowhere to keep the text for a load event to find, so the
    // fetch is done here and the text is set on its result.
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        const User user = requireUser();
        ContactBook book = co_await m_contactBook->getContactBookData(event.search, 1);
        if (emitter.isDone())
            co_return;
        ContactBookLoadedState next = loadedFrom(user, std::move(book));
        next.search = event.search;
        next.currentMainTabIndex = 0;
        next.currentClientsSubTabIndex = 0;
        emitter(std::move(next));
    };
    co_await attempt(QStringLiteral("_onContactBookClientsSearchEvent"), emitter, std::move(work), errorState);
}

QCoro::Task<> ContactBookBloc::_onContactBookMainPageShownEvent(ContactBookMainPageShownEvent, Emitter)
{
    // A search shows only where it was typed: the main page starts without one.
    // (A reload that shows loading has already dropped it.)
    const ContactBookLoadedState *loaded = loadedContactBook(state());
    if (!loaded || loaded->search.isEmpty())
        co_return;
    log.d(this, QStringLiteral("_onContactBookMainPageShownEvent: a leftover search is dropped"));
    // Goes through the search handler, which clears the stored text and reloads the unsearched
    // book.
    add(ContactBookClientsSearchEvent { QString() });
}

QCoro::Task<> ContactBookBloc::_onContactBookMiniCrmRemoveContactEvent(
    ContactBookMiniCrmRemoveContactEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onContactBookMiniCrmRemoveContactEvent"));
    std::function<QCoro::Task<>()> work = [this, event, emitter]() -> QCoro::Task<> {
        // Leaving the loaded state also makes loadedFrom below start from default filters and an
        // empty search, unless another event has loaded the book meanwhile.
        emitter(ContactBookLoadingState {});
        // Must succeed first: if it throws, the telephony data is left alone and no book is
        // fetched.
        co_await m_contactBook->removeClientContact(QString::number(event.id));
        // The call bars and the history stop naming the deleted client.
        if (m_forgetClient)
            m_forgetClient(event.id);
        else if (m_telephonyData)
            m_telephonyData->removeContact(event.id);
        const User user = requireUser();
        // Fetched directly, because the cached book may still hold the deleted client.
        ContactBook book = co_await m_contactBook->getContactBookData();
        if (emitter.isDone())
            co_return;
        ContactBookLoadedState next = loadedFrom(user, std::move(book));
        next.currentMainTabIndex = 0;
        next.currentClientsSubTabIndex = 0;
        emitter(std::move(next));
    };
    co_await attempt(QStringLiteral("_onContactBookMiniCrmRemoveContactEvent"), emitter, std::move(work), errorState);
}

QCoro::Task<> ContactBookBloc::_onContactBookMainTabChangedEvent(ContactBookMainTabChangedEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onContactBookMainTabChangedEvent: tabIndex=%1").arg(event.tabIndex));
    const ContactBookLoadedState *loaded = loadedContactBook(state());
    if (!loaded)
        co_return;
    ContactBookLoadedState next = *loaded;
    // No reload is needed; loadedFrom carries the index into later books.
    next.currentMainTabIndex = event.tabIndex;
    emitter(std::move(next));
}

void ContactBookBloc::onInternetOnline()
{
    AbstractInternetBloc::onInternetOnline();
    // A shown list stays up during this reload, while an error state gives way to loading.
    add(ContactBookLoadEvent {});
}

} // namespace telvana
