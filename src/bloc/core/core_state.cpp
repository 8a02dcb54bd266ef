/*
 * Turns severity values into text and back through one private switch, so both directions share
 * the same names.
 */
#include "bloc/core/core_state.h"

namespace telvana
{

namespace
{

const char *severityName(NewVersionSeverity severity)
{
    switch (severity) {
    case NewVersionSeverity::none:
        return "none";
    case NewVersionSeverity::minor:
        return "minor";
    case NewVersionSeverity::major:
        return "major";
    case NewVersionSeverity::critical:
        return "critical";
    case NewVersionSeverity::block:
        return "block";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return "none";
}

} // namespace

QString newVersionSeverityText(NewVersionSeverity severity)
{
    return QStringLiteral("NewVersionSeverity.") + QString::fromLatin1(severityName(severity));
}

// The match is exact: "minor" is found, "Minor" and "NewVersionSeverity.minor" are not. A new
// enumerator must join this list too.
std::optional<NewVersionSeverity> newVersionSeverityFromName(const QString &name)
{
    for (NewVersionSeverity value : { NewVersionSeverity::none, NewVersionSeverity::minor, NewVersionSeverity::major,
             NewVersionSeverity::critical, NewVersionSeverity::block }) {
        if (name == QLatin1String(severityName(value)))
            return value;
    }
    return std::nullopt;
}

} // namespace telvana
