/*
 * Defines the statuses that the authentication repository reports to its listener, and gives their
 * names as text.
 */
#pragma once

#include <QString>

namespace telvana
{

// The signed-in state as the rest of the application sees it.
enum class AuthenticationStatus {
    unknown,
    progress,
    authenticated,
    unauthenticated,
    // Reported by logout() when its conflictLogout flag is set.
    conflictUnauthenticated,
    projectNoActive
};

inline QString authenticationStatusName(AuthenticationStatus status)
{
    switch (status) {
    case AuthenticationStatus::unknown:
        return QStringLiteral("unknown");
    case AuthenticationStatus::progress:
        return QStringLiteral("progress");
    case AuthenticationStatus::authenticated:
        return QStringLiteral("authenticated");
    case AuthenticationStatus::unauthenticated:
        return QStringLiteral("unauthenticated");
    case AuthenticationStatus::conflictUnauthenticated:
        return QStringLiteral("conflictUnauthenticated");
    case AuthenticationStatus::projectNoActive:
        return QStringLiteral("projectNoActive");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new status lacks a case.
    return QStringLiteral("unknown");
}

} // namespace telvana
