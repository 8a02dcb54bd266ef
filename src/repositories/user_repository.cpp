#include "repositories/user_repository.h"

#include "app/app_logs.h"
#include "data_providers/vyd_api_data_provider.h"

#include <stdexcept>

namespace telvana
{

UserRepository::UserRepository(std::shared_ptr<UserDataProvider> user, VydSipStatusSend sendVydSipStatus,
    CustomStatusesFetch fetchCustomStatuses, CacheClock clock)
    : m_user(std::move(user))
    , m_sendVydSipStatus(std::move(sendVydSipStatus))
    , m_fetchCustomStatuses(std::move(fetchCustomStatuses))
    , m_customStatuses(customStatusesLifetimeSeconds, std::move(clock))
{
}

QCoro::Task<QList<CustomStatus>> UserRepository::getCustomStatusesCached(
    std::function<void(const QList<CustomStatus> &)> onDeferredDone)
{
    co_return co_await m_customStatuses.get([this]() { return getCustomStatuses(); }, std::move(onDeferredDone));
}

QCoro::Task<QList<CustomStatus>> UserRepository::getCustomStatuses()
{
    const std::optional<User> user = m_user->getUser();
    if (!user)
        throw std::runtime_error("getCustomStatuses: no stored user");
    co_return co_await m_fetchCustomStatuses(user->id);
}

QCoro::Task<bool> UserRepository::sendVydSipStatus(std::optional<qint64> customStatusId)
{
    try {
        const std::optional<User> user = m_user->getUser();
        if (!user)
            throw std::runtime_error("no stored user");
        const bool online = user->appStatus == OnlineStatus();
        co_return co_await m_sendVydSipStatus(QString::number(user->id), user->qorSip, online, customStatusId);
    } catch (const std::exception &error) {
        log.e(this, QStringLiteral("sendVydSipStatus"), error);
    } catch (...) {
        log.e(this, QStringLiteral("sendVydSipStatus"), "unknown failure");
    }
    co_return false;
}

UserRepository::VydSipStatusSend UserRepository::sendingThrough(std::shared_ptr<VYDAPIDataProvider> provider)
{
    return [provider](QString projectId, QString qorSip, bool isOnline, std::optional<qint64> customStatusId) {
        return provider->setVydSipStatus(std::move(projectId), std::move(qorSip), isOnline, customStatusId);
    };
}

QCoro::Task<> UserRepository::dispose()
{
    co_await m_customStatuses.dispose();
}

} // namespace telvana
