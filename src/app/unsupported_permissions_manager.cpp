/*
 * Answers permission questions without asking the system. Initialization succeeds, check() gives a
 * default-constructed AppPermissions, and request() gives nullopt, which a caller must tell apart
 * from a set of answers.
 */
#include "app/unsupported_permissions_manager.h"

#include "app/app_logs.h"

namespace telvana
{

QCoro::Task<bool> UnsupportedPermissionsManager::initialization()
{
    co_return true;
}

QCoro::Task<AppPermissions> UnsupportedPermissionsManager::check()
{
    log.w(this, QStringLiteral("check"));
    co_return AppPermissions {};
}

QCoro::Task<std::optional<AppPermissions>> UnsupportedPermissionsManager::request()
{
    log.w(this, QStringLiteral("request"));
    co_return std::nullopt;
}

QCoro::Task<> UnsupportedPermissionsManager::requestForDebug()
{
    log.w(this, QStringLiteral("requestForDebug"));
    co_return;
}

} // namespace telvana
