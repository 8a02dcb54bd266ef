#pragma once

#include "app/app.h"
#include "app/app_permissions.h"

namespace telvana {

// The platform permissions: checked by the settings' permission centre and
// requested by it and by the debug screen.
class PermissionsManager : public App {
public:
    virtual QCoro::Task<AppPermissions> check() = 0;
    virtual QCoro::Task<> request() = 0;
    virtual QCoro::Task<> requestForDebug() = 0;
};

} // namespace telvana
