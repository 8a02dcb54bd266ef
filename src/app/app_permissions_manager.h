#pragma once

#include "app/permissions_manager.h"

#include <memory>

namespace telvana
{

// Builds the permissions manager of the running platform.
class AppPermissionsManager
{
public:
    static std::unique_ptr<PermissionsManager> create();
};

// The process-wide permissions manager.
PermissionsManager &appPermissionsManager();

} // namespace telvana
