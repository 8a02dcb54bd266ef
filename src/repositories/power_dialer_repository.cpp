/*
 * Reads the stored user afresh for each call and hands it to the power dialer provider, so a
 * change of user applies from the next call on. Without a user neither method reaches the
 * provider: the read throws, while the status update logs a warning and returns false.
 */
#include "repositories/power_dialer_repository.h"

#include "app/app_logs.h"

#include <stdexcept>

namespace telvana
{

PowerDialerRepository::PowerDialerRepository(
    std::shared_ptr<UserDataProvider> user, std::unique_ptr<PowerDialerAPIDataProvider> provider)
    : m_user(std::move(user))
    , m_provider(std::move(provider))
{
}

PowerDialerRepository::~PowerDialerRepository() = default;

QCoro::Task<PowerDialer> PowerDialerRepository::getPowerDialerData()
{
    const std::optional<User> user = m_user->getUser();
    if (!user)
        throw std::runtime_error("PowerDialerRepository:getPowerDialerData: no stored user");
    // The user is a local copy in the coroutine frame, so it stays valid until the request has
    // finished.
    co_return co_await m_provider->getPowerDialerData(*user);
}

QCoro::Task<bool> PowerDialerRepository::updateCallCompletionStatus(
    qint64 campaignRowId, PowerDialerCallCompletionStatus status)
{
    const std::optional<User> user = m_user->getUser();
    if (!user) {
        log.w(this, QStringLiteral("updateCallCompletionStatus: user is null"));
        co_return false;
    }
    co_return co_await m_provider->postCallCompletionStatus(campaignRowId, status, *user);
}

} // namespace telvana
