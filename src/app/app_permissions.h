#pragma once

namespace telvana
{

// The platform permissions a softphone asks for on mobile platforms; on the
// desktop every flag is false (nothing to grant).
struct AppPermissions {
    bool notification = false;
    bool microphone = false;
    bool camera = false;
    bool phone = false;
    bool systemAlertWindow = false;

    bool operator==(const AppPermissions &) const = default;
};

} // namespace telvana
