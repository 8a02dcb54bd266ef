#pragma once

#include <QString>

namespace telvana
{

// ICE transport policy of calls: every candidate, or TURN relay candidates only.
enum class TurnMode { all, relay };

// "all" or "relay".
inline QString turnModeName(TurnMode mode)
{
    return mode == TurnMode::relay ? QStringLiteral("relay") : QStringLiteral("all");
}

// "relay" gives relay; any other text (also "RELAY") gives all.
inline TurnMode turnModeFromName(const QString &name)
{
    return name == QLatin1String("relay") ? TurnMode::relay : TurnMode::all;
}

} // namespace telvana
