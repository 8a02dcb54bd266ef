/*
 * Reads the stored user afresh on each call, passes its qorSip and decimal id to the provider, and
 * returns the provider's bool unchanged.
 */
#include "repositories/call_statistic_repository.h"

#include <stdexcept>

namespace telvana
{

CallStatisticRepository::CallStatisticRepository(
    std::unique_ptr<CallStatisticDataProvider> provider, std::shared_ptr<UserDataProvider> user)
    : m_provider(std::move(provider))
    , m_user(std::move(user))
{
}

CallStatisticRepository::~CallStatisticRepository() = default;

QCoro::Task<bool> CallStatisticRepository::setQORCallStatisticRedis()
{
    const std::optional<User> user = m_user->getUser();
    // No provider call has been made yet; the exception reaches the caller at co_await.
    if (!user)
        throw std::runtime_error("CallStatisticRepository:setQORCallStatisticRedis: no stored user");
    co_return co_await m_provider->setQORCallStatisticRedis(user->qorSip, QString::number(user->id));
}

} // namespace telvana
