/*
 * Two empty events drive the permission page, one to load and one to request permissions; the type
 * alone carries the meaning.
 */
#pragma once

#include <variant>

namespace telvana
{

struct PermissionCenterSettingsLoadEvent {
};
struct PermissionCenterSettingsRequestPermissionsEvent {
};

using PermissionCenterSettingsEvent
    = std::variant<PermissionCenterSettingsLoadEvent, PermissionCenterSettingsRequestPermissionsEvent>;

} // namespace telvana
