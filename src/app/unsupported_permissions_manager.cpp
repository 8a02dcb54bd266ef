#include "app/unsupported_permissions_manager.h"

#include "app/app_logs.h"

namespace telvana {

QCoro::Task<bool> UnsupportedPermissionsManager::initialization()
{
    co_return true;
}

QCoro::Task<AppPermissions> UnsupportedPermissionsManager::check()
{
    log.w(this, QStringLiteral("check"));
    co_return AppPermissions{};
}

QCoro::Task<> UnsupportedPermissionsManager::request()
{
    log.w(this, QStringLiteral("request"));
    co_return;
}

QCoro::Task<> UnsupportedPermissionsManager::requestForDebug()
{
    log.w(this, QStringLiteral("requestForDebug"));
    co_return;
}

} // namespace telvana
