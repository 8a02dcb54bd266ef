/*
 * Events sent to the hotkeys bloc: one requests the stored flags, the other two carry a switch's
 * new value.
 */
#pragma once

#include <variant>

namespace telvana
{

struct SettingsHotkeysLoad {
};
struct SettingsHotkeysToggleAcceptCallEvent {
    bool value = false;
};
struct SettingsHotkeysToggleDeclineEndCallEvent {
    bool value = false;
};

using HotkeysSettingsEvent
    = std::variant<SettingsHotkeysLoad, SettingsHotkeysToggleAcceptCallEvent, SettingsHotkeysToggleDeclineEndCallEvent>;

} // namespace telvana
