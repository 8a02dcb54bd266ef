#pragma once

#include "app/app.h"
#include "app/app_permissions.h"

#include <optional>

namespace telvana
{

// The platform permissions: checked by the settings' permission centre and
// requested by it and by the debug screen.
class PermissionsManager : public App
{
public:
    virtual QCoro::Task<AppPermissions> check() = 0;
    // Asks for what is missing; answers the permissions afterwards, or
    // nothing when the platform asked for nothing.
    virtual QCoro::Task<std::optional<AppPermissions>> request() = 0;
    virtual QCoro::Task<> requestForDebug() = 0;
};

} // namespace telvana
