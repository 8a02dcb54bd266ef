#pragma once

#include "app/permissions_manager.h"

namespace telvana
{

// The desktop has no permissions to ask for: every operation logs a warning.
class UnsupportedPermissionsManager final : public PermissionsManager
{
public:
    QCoro::Task<AppPermissions> check() override;
    QCoro::Task<std::optional<AppPermissions>> request() override;
    QCoro::Task<> requestForDebug() override;

protected:
    QCoro::Task<bool> initialization() override;
};

} // namespace telvana
