#pragma once

#include "bloc/abstract_internet_bloc.h"
#include "bloc/clients_on_site/clients_on_site_event.h"
#include "bloc/clients_on_site/clients_on_site_state.h"

#include <memory>

namespace telvana
{

class ClientsOnSiteRepository;
class UserRepository;

// The visitors on the customer's site: loaded through the repository's cache,
// replaced by the cache's background refresh while shown, loaded again when the
// connection comes back. Build it with createBloc().
class ClientsOnSiteBloc : public AbstractInternetBloc<ClientsOnSiteEvent, ClientsOnSiteState>
{
    using Base = AbstractInternetBloc<ClientsOnSiteEvent, ClientsOnSiteState>;

public:
    ClientsOnSiteBloc(ClientsOnSiteRepository &clientsOnSiteRepository, UserRepository &userRepository,
        LifecycleListenerRegistry &lifecycle, InternetListenerRegistry &internet, QObject *parent = nullptr);
    ~ClientsOnSiteBloc() override;

protected:
    void onInternetOnline() override;

private:
    QCoro::Task<> _onClientsOnSiteLoadEvent(ClientsOnSiteLoadEvent event, Emitter emitter);
    QCoro::Task<> _onClientsOnSiteDeferredUpdateEvent(ClientsOnSiteDeferredUpdateEvent event, Emitter emitter);

    ClientsOnSiteRepository &m_clientsOnSite;
    UserRepository &m_user;
    // The cache's callback may come after this object is gone.
    std::shared_ptr<ClientsOnSiteBloc *> m_self = std::make_shared<ClientsOnSiteBloc *>(this);
};

} // namespace telvana
