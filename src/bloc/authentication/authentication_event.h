#pragma once

#include "repositories/authentication_status.h"

#include <variant>

namespace telvana
{

// A status delivered by the repository's status stream.
struct AuthenticationStatusChanged {
    AuthenticationStatus status = AuthenticationStatus::unknown;
};
// The drawer's "Logout".
struct AuthenticationLogoutRequested {
};
// Sign the stored user in again (at start and when the internet comes back).
struct AuthenticationRefreshUser {
};

using AuthenticationEvent
    = std::variant<AuthenticationStatusChanged, AuthenticationLogoutRequested, AuthenticationRefreshUser>;

} // namespace telvana
