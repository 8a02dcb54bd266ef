/*
 * Fetches the list of site clients for the stored user, either straight from the provider or
 * through a cache whose fetch is that same direct call. On the cached path, a missing user
 * therefore shows up only when the fetch runs.
 */
#include "repositories/clients_on_site_repository.h"

#include <stdexcept>

namespace telvana
{

ClientsOnSiteRepository::ClientsOnSiteRepository(
    std::shared_ptr<UserDataProvider> user, std::shared_ptr<ClientsOnSiteDataProvider> provider, CacheClock clock)
    : m_user(std::move(user))
    , m_provider(std::move(provider))
    , m_cache(5, std::move(clock))
{
}

ClientsOnSiteRepository::~ClientsOnSiteRepository() = default;

QCoro::Task<ClientsOnSiteRepository::List> ClientsOnSiteRepository::getCachedClientsOnSite(
    std::function<void(const List &)> onDeferredDone)
{
    // The fetch captures this, so the repository must outlive a fetch the cache has started.
    co_return co_await m_cache.get([this]() { return getClientsOnSiteList(); }, std::move(onDeferredDone));
}

QCoro::Task<ClientsOnSiteRepository::List> ClientsOnSiteRepository::getClientsOnSiteList()
{
    const std::optional<User> user = m_user->getUser();
    if (!user)
        throw std::runtime_error("ClientsOnSiteRepository:getClientsOnSiteList: no stored user");
    co_return co_await m_provider->getClientOnSiteList(user->id);
}

QCoro::Task<> ClientsOnSiteRepository::dispose()
{
    co_await m_cache.dispose();
}

} // namespace telvana
