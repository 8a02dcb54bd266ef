#pragma once

#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

// An operation on the log file runs.
struct SettingsDebugLoadingState {
    bool operator==(const SettingsDebugLoadingState &) const = default;
};
// Idle; a message, when present, is shown once.
struct SettingsDebugLoadedState {
    std::optional<QString> message;
    bool operator==(const SettingsDebugLoadedState &) const = default;
};
// The last operation failed; the message is shown once in red.
struct SettingsDebugErrorState {
    QString message;
    bool operator==(const SettingsDebugErrorState &) const = default;
};

using SettingsDebugState = std::variant<SettingsDebugLoadedState, SettingsDebugLoadingState, SettingsDebugErrorState>;

struct SettingsDebugShowLogsEvent {
};
struct SettingsDebugEraseLogsEvent {
};
struct SettingsDebugShareLogsEvent {
};

using SettingsDebugEvent
    = std::variant<SettingsDebugShowLogsEvent, SettingsDebugEraseLogsEvent, SettingsDebugShareLogsEvent>;

} // namespace telvana
