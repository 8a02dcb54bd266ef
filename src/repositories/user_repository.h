#pragma once

#include "data_providers/user_data_provider.h"
#include "models/custom_status.h"
#include "models/user.h"
#include "services/cache/callback_cache.h"

#include <QCoroTask>
#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace telvana
{

class VYDAPIDataProvider;

// The stored signed-in user for every state object, its custom statuses
// through a short cache, and its presence for the auto-dialer.
class UserRepository
{
public:
    // The custom status provider's operation for a project.
    using CustomStatusesFetch = std::function<QCoro::Task<QList<CustomStatus>>(qint64 projectId)>;
    // The auto-dialer provider's operation: project id as text, SIP name,
    // whether the employee is online (the request carries its negation),
    // custom status id.
    using VydSipStatusSend = std::function<QCoro::Task<bool>(
        QString projectId, QString qorSip, bool isOnline, std::optional<qint64> customStatusId)>;

    // The operation over the auto-dialer provider, as the registry wires it.
    static VydSipStatusSend sendingThrough(std::shared_ptr<VYDAPIDataProvider> provider);

    static constexpr int customStatusesLifetimeSeconds = 5;

    UserRepository(std::shared_ptr<UserDataProvider> user, VydSipStatusSend sendVydSipStatus,
        CustomStatusesFetch fetchCustomStatuses, CacheClock clock = systemCacheClock());

    std::optional<User> getUser() const { return m_user->getUser(); }
    // Not awaited.
    void setUser(const User &user) const { m_user->setUser(user); }

    QCoro::Task<QList<CustomStatus>> getCustomStatusesCached(
        std::function<void(const QList<CustomStatus> &)> onDeferredDone = {});
    // Throws std::runtime_error when no user is stored.
    QCoro::Task<QList<CustomStatus>> getCustomStatuses();
    // False for any failure.
    QCoro::Task<bool> sendVydSipStatus(std::optional<qint64> customStatusId);
    QCoro::Task<> dispose();

private:
    std::shared_ptr<UserDataProvider> m_user;
    VydSipStatusSend m_sendVydSipStatus;
    CustomStatusesFetch m_fetchCustomStatuses;
    CallbackCache<QList<CustomStatus>> m_customStatuses;
};

} // namespace telvana
