/*
 * Names the states a window can be in and turns each into its lower-case word.
 */
#pragma once

#include <QString>

namespace telvana
{

// The window's life-cycle states as the state objects see them.
enum class AppLifecycleState { detached, resumed, inactive, hidden, paused };

inline QString appLifecycleStateName(AppLifecycleState state)
{
    switch (state) {
    case AppLifecycleState::detached:
        return QStringLiteral("detached");
    case AppLifecycleState::resumed:
        return QStringLiteral("resumed");
    case AppLifecycleState::inactive:
        return QStringLiteral("inactive");
    case AppLifecycleState::hidden:
        return QStringLiteral("hidden");
    case AppLifecycleState::paused:
        return QStringLiteral("paused");
    }
    // Reached only by a value outside the enumeration; with no default case, compilers can warn
    // when a new state is left out.
    return QString();
}

} // namespace telvana
