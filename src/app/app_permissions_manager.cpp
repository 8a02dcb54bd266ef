#include "app/app_permissions_manager.h"

#include "app/unsupported_permissions_manager.h"

namespace telvana {

std::unique_ptr<PermissionsManager> AppPermissionsManager::create()
{
    return std::make_unique<UnsupportedPermissionsManager>();
}

PermissionsManager &appPermissionsManager()
{
    static const std::unique_ptr<PermissionsManager> instance = AppPermissionsManager::create();
    return *instance;
}

} // namespace telvana
