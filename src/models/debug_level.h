#pragma once

#include <QString>
#include <optional>

namespace telvana
{

// The account's debug level; the service names each by a whole number.
enum class DebugLevel { none = 0, admin = 1, user = 2 };

inline int debugLevelValue(DebugLevel level)
{
    return static_cast<int>(level);
}

// Nothing, or a number that names no level, gives none.
inline DebugLevel debugLevelFromInt(std::optional<qint64> value)
{
    if (!value)
        return DebugLevel::none;
    switch (*value) {
    case 1:
        return DebugLevel::admin;
    case 2:
        return DebugLevel::user;
    default:
        return DebugLevel::none;
    }
}

inline QString debugLevelName(DebugLevel level)
{
    switch (level) {
    case DebugLevel::admin:
        return QStringLiteral("admin");
    case DebugLevel::user:
        return QStringLiteral("user");
    case DebugLevel::none:
        break;
    }
    return QStringLiteral("none");
}

} // namespace telvana
