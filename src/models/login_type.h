#pragma once

#include <QString>
#include <optional>

namespace telvana
{

// How the person signed in; stored by name.
enum class LoginType { googleOauth, appleOauth, credentials };

inline QString loginTypeName(LoginType type)
{
    switch (type) {
    case LoginType::googleOauth:
        return QStringLiteral("googleOauth");
    case LoginType::appleOauth:
        return QStringLiteral("appleOauth");
    case LoginType::credentials:
        break;
    }
    return QStringLiteral("credentials");
}

// Nothing for a name that is none of the three.
inline std::optional<LoginType> loginTypeFromName(const QString &name)
{
    for (LoginType type : { LoginType::googleOauth, LoginType::appleOauth, LoginType::credentials }) {
        if (loginTypeName(type) == name)
            return type;
    }
    return std::nullopt;
}

} // namespace telvana
