#pragma once

#include "app/app_internet_connection_checker.h"
#include "app/app_lifecycle.h"
#include "bloc/abstract_internet_bloc.h"
#include "bloc/contact_book/contact_book_event.h"
#include "bloc/contact_book/contact_book_state.h"

#include <exception>
#include <functional>
#include <memory>

namespace telvana
{

class ContactBookRepository;
class TelephonyDataStoreRepository;
class UserRepository;

// The project's contact book for the signed-in employee: staff with presence,
// departments and the mini-CRM clients loaded so far, with the filters and the
// one search text that every contact book view shares. Build it with createBloc().
class ContactBookBloc : public AbstractInternetBloc<ContactBookEvent, ContactBookState>
{
public:
    ContactBookBloc(std::shared_ptr<UserRepository> users, std::shared_ptr<ContactBookRepository> contactBook,
        std::shared_ptr<TelephonyDataStoreRepository> telephonyData,
        LifecycleListenerRegistry &lifecycle = appLifecycle(),
        InternetListenerRegistry &internet = appInternetChecker());
    ~ContactBookBloc() override;

    // Whether a refreshed book from the cache may replace the shown one: only
    // the unsearched first page of clients; otherwise the shown list stays and
    // the cache keeps the refreshed book for the next reload.
    static bool acceptsDeferredUpdate(const ContactBookLoadedState &state);

    // Who forgets a deleted client beside the book: the telephony, which
    // also clears the names of the calls the client named. Without it the
    // book removes the client's telephony data itself.
    void setForgetClient(std::function<void(qint64 contactId)> forget) { m_forgetClient = std::move(forget); }

protected:
    void onInternetOnline() override;

private:
    QCoro::Task<> _onContactBookLoadEvent(ContactBookLoadEvent event, Emitter emitter);
    QCoro::Task<> _onContactBookDeferredUpdateEvent(ContactBookDeferredUpdateEvent event, Emitter emitter);
    QCoro::Task<> _onContactBookOnlineFilterEvent(ContactBookOnlineFilterEvent event, Emitter emitter);
    QCoro::Task<> _onContactBookAddDepartmentFilterEvent(ContactBookAddDepartmentFilterEvent event, Emitter emitter);
    QCoro::Task<> _onContactBookRemoveDepartmentFilterEvent(
        ContactBookRemoveDepartmentFilterEvent event, Emitter emitter);
    QCoro::Task<> _onContactBookClientsSearchEvent(ContactBookClientsSearchEvent event, Emitter emitter);
    QCoro::Task<> _onContactBookMainPageShownEvent(ContactBookMainPageShownEvent event, Emitter emitter);
    QCoro::Task<> _onContactBookMiniCrmRemoveContactEvent(ContactBookMiniCrmRemoveContactEvent event, Emitter emitter);
    QCoro::Task<> _onContactBookMainTabChangedEvent(ContactBookMainTabChangedEvent event, Emitter emitter);

    User requireUser() const;
    // A loaded state of the fetched book, with the filters of the current
    // state when it is loaded, else the defaults.
    ContactBookLoadedState loadedFrom(const User &user, ContactBook book) const;
    std::function<void(const ContactBook &)> deferredDone();
    // The failure state of a load, search or removal: the error page with the text the user may read.
    static void errorState(ContactBookState &next, const QString &text);

    std::shared_ptr<UserRepository> m_users;
    std::shared_ptr<ContactBookRepository> m_contactBook;
    std::shared_ptr<TelephonyDataStoreRepository> m_telephonyData;
    std::function<void(qint64)> m_forgetClient;
};

} // namespace telvana
