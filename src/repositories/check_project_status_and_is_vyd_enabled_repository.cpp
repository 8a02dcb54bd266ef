/*
 * Asks the provider for one bool, keyed by the stored user's qorSip and id. The user is read at
 * the time of the call, so a changed user counts from the next call on.
 */
#include "repositories/check_project_status_and_is_vyd_enabled_repository.h"

#include <stdexcept>

namespace telvana
{

CheckProjectStatusAndIsVydEnabledRepository::CheckProjectStatusAndIsVydEnabledRepository(
    std::unique_ptr<CheckProjectStatusAndIsVydEnabledProvider> provider, std::shared_ptr<UserDataProvider> user)
    : m_provider(std::move(provider))
    , m_user(std::move(user))
{
}

CheckProjectStatusAndIsVydEnabledRepository::~CheckProjectStatusAndIsVydEnabledRepository() = default;

QCoro::Task<bool> CheckProjectStatusAndIsVydEnabledRepository::getProjectStatusAndIsVydEnabled()
{
    const std::optional<User> user = m_user->getUser();
    if (!user)
        throw std::runtime_error(
            "CheckProjectStatusAndIsVydEnabledRepository:getProjectStatusAndIsVydEnabled: no stored user");
    // The id is a number in User and travels as decimal text: 42 becomes "42".
    co_return co_await m_provider->checkProjectStatusAndIsVydEnabled(user->qorSip, QString::number(user->id));
}

} // namespace telvana
