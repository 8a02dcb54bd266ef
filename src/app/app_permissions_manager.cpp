/*
 * Supplies one shared permissions manager, built as the desktop variant on first use; callers get
 * a reference and never own it.
 */
#include "app/app_permissions_manager.h"

#include "app/desktop_permissions_manager.h"

namespace telvana
{

std::unique_ptr<PermissionsManager> AppPermissionsManager::create()
{
    return std::make_unique<DesktopPermissionsManager>();
}

PermissionsManager &appPermissionsManager()
{
    static const std::unique_ptr<PermissionsManager> instance = AppPermissionsManager::create();
    return *instance;
}

} // namespace telvana
