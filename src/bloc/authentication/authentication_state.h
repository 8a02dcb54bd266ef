#pragma once

#include "repositories/authentication_status.h"

namespace telvana
{

// Whether an employee is signed in; one value per status.
struct AuthenticationState {
    AuthenticationStatus status = AuthenticationStatus::unknown;

    bool operator==(const AuthenticationState &) const = default;
};

// "AuthenticationStatus." followed by the status's name, as log lines write it.
inline QString authenticationStatusText(AuthenticationStatus status)
{
    return QStringLiteral("AuthenticationStatus.") + authenticationStatusName(status);
}

} // namespace telvana
