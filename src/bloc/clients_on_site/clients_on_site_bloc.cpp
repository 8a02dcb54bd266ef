/*
 * Keeps the visitor list's state in step with the repository's cache. A load shows the loading
 * state, waits for the cached list and emits it with the signed-in user; the cache may later hand
 * over a fresher list through a callback, which comes back as an event of its own. Both handlers
 * read the user anew when they emit.
 */
#include "bloc/clients_on_site/clients_on_site_bloc.h"

#include "repositories/clients_on_site_repository.h"
#include "repositories/user_repository.h"

#include <stdexcept>

namespace telvana
{

ClientsOnSiteBloc::ClientsOnSiteBloc(ClientsOnSiteRepository &clientsOnSiteRepository, UserRepository &userRepository,
    LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet, QObject *parent)
    : Base(ClientsOnSiteLoadingState {}, lifecycle, internet, parent)
    , m_clientsOnSite(clientsOnSiteRepository)
    , m_user(userRepository)
{
    on<ClientsOnSiteLoadEvent>(&ClientsOnSiteBloc::_onClientsOnSiteLoadEvent);
    on<ClientsOnSiteDeferredUpdateEvent>(&ClientsOnSiteBloc::_onClientsOnSiteDeferredUpdateEvent);
}

// Clears the shared cell, so that a callback that has already locked it finds null instead of a
// dangling pointer.
ClientsOnSiteBloc::~ClientsOnSiteBloc()
{
    *m_self = nullptr;
}

QCoro::Task<> ClientsOnSiteBloc::_onClientsOnSiteLoadEvent(ClientsOnSiteLoadEvent, Emitter emitter)
{
    log.d(this, QStringLiteral("_onClientsOnSiteLoadEvent"));
    emitter(ClientsOnSiteLoadingState {});
    std::function<QCoro::Task<>()> work = [this, emitter]() -> QCoro::Task<> {
        // Weak, so a callback kept by the cache does not prolong the cell's life.
        std::weak_ptr<ClientsOnSiteBloc *> self = m_self;
        // Built before the co_await: a lambda made inside the awaited expression is miscompiled.
        std::function<void(const QList<ClientOnSite> &)> onDeferredDone = [self](const QList<ClientOnSite> &fresh) {
            const auto alive = self.lock();
            if (alive && *alive && !(*alive)->isClosed())
                (*alive)->add(ClientsOnSiteDeferredUpdateEvent { fresh });
        };
        const QList<ClientOnSite> list = co_await m_clientsOnSite.getCachedClientsOnSite(std::move(onDeferredDone));
        // Read after the wait, so the state carries whoever is signed in when the list arrives.
        const std::optional<User> user = m_user.getUser();
        if (!user)
            throw std::runtime_error("No signed-in user");
        emitter(ClientsOnSiteLoadedState { list, *user });
    };
    auto failed = [](ClientsOnSiteState &next, const QString &text) { next = ClientsOnSiteErrorState { text }; };
    co_await attempt(QStringLiteral("_onClientsOnSiteLoadEvent"), emitter, std::move(work), failed);
}

QCoro::Task<> ClientsOnSiteBloc::_onClientsOnSiteDeferredUpdateEvent(
    ClientsOnSiteDeferredUpdateEvent event, Emitter emitter)
{
    log.d(this, QStringLiteral("_onClientsOnSiteDeferredUpdateEvent"));
    // A refresh only replaces a list on display. One that arrives during loading, after an error
    // or without a user is dropped.
    const auto *loaded = std::get_if<ClientsOnSiteLoadedState>(&state());
    const std::optional<User> user = m_user.getUser();
    if (loaded && user)
        emitter(ClientsOnSiteLoadedState { event.clientsOnSite, *user });
    co_return;
}

void ClientsOnSiteBloc::onInternetOnline()
{
    Base::onInternetOnline();
    add(ClientsOnSiteLoadEvent {});
}

} // namespace telvana
