#pragma once

#include "app/app_permissions.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

struct PermissionCenterSettingsLoadingState {
    bool operator==(const PermissionCenterSettingsLoadingState &) const = default;
};

struct PermissionCenterSettingsLoadedState {
    AppPermissions permissions;

    bool operator==(const PermissionCenterSettingsLoadedState &) const = default;

    // Without a new record the old one stays.
    PermissionCenterSettingsLoadedState copyWith(std::optional<AppPermissions> next) const
    {
        return { next.value_or(permissions) };
    }
};

struct PermissionCenterSettingsErrorState {
    QString message;
    bool operator==(const PermissionCenterSettingsErrorState &) const = default;
};

using PermissionCenterSettingsState = std::variant<PermissionCenterSettingsLoadingState,
    PermissionCenterSettingsLoadedState, PermissionCenterSettingsErrorState>;

// One row of the permission centre.
struct PermissionCenterRow {
    const char *title;
    const char *subtitle;
    bool granted;

    bool operator==(const PermissionCenterRow &) const = default;
};

// The three rows in order (microphone, notifications, contacts) and whether
// each permission is granted.
QList<PermissionCenterRow> permissionCenterRows(const AppPermissions &permissions);

} // namespace telvana
