#pragma once

#include <QString>

namespace telvana {

// Whether an employee is signed in. The order is part of the type.
enum class AuthenticationStatus { unknown, progress, authenticated, unauthenticated, conflictUnauthenticated, projectNoActive };

// "AuthenticationStatus." followed by the status's name, as the log writes it.
inline QString authenticationStatusText(AuthenticationStatus status)
{
    switch (status) {
    case AuthenticationStatus::unknown: return QStringLiteral("AuthenticationStatus.unknown");
    case AuthenticationStatus::progress: return QStringLiteral("AuthenticationStatus.progress");
    case AuthenticationStatus::authenticated: return QStringLiteral("AuthenticationStatus.authenticated");
    case AuthenticationStatus::unauthenticated: return QStringLiteral("AuthenticationStatus.unauthenticated");
    case AuthenticationStatus::conflictUnauthenticated:
        return QStringLiteral("AuthenticationStatus.conflictUnauthenticated");
    case AuthenticationStatus::projectNoActive: return QStringLiteral("AuthenticationStatus.projectNoActive");
    }
    return QStringLiteral("AuthenticationStatus.unknown");
}

} // namespace telvana
