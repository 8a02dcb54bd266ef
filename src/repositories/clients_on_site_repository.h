/*
 * Puts a short-lived cache in front of a provider request that needs the stored user's id. Callers
 * choose between the cached and the direct coroutine; dispose() concerns the cache alone.
 */
#pragma once

#include "data_providers/clients_on_site_data_provider.h"
#include "data_providers/user_data_provider.h"
#include "models/client_on_site.h"
#include "services/cache/callback_cache.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <memory>

namespace telvana
{

// The visitors on the project's site, through a 5-second cache.
class ClientsOnSiteRepository
{
public:
    using List = QList<ClientOnSite>;

    // Passing another clock puts the cache on that time source instead of the system's.
    ClientsOnSiteRepository(std::shared_ptr<UserDataProvider> user, std::shared_ptr<ClientsOnSiteDataProvider> provider,
        CacheClock clock = systemCacheClock());
    ~ClientsOnSiteRepository();

    QCoro::Task<List> getCachedClientsOnSite(std::function<void(const List &)> onDeferredDone = {});
    // Throws without a stored user.
    QCoro::Task<List> getClientsOnSiteList();
    QCoro::Task<> dispose();

private:
    std::shared_ptr<UserDataProvider> m_user;
    std::shared_ptr<ClientsOnSiteDataProvider> m_provider;
    CallbackCache<List> m_cache;
};

} // namespace telvana
