/*
 * Defines a closed set of one-shot messages as value structs in a single std::variant, so a
 * receiver picks its reaction by the alternative held. Two messages are equal when they hold the
 * same alternative with equal fields; the structs without fields always match their own kind.
 */
#pragma once

#include "models/app_status.h"

#include <QString>
#include <variant>

namespace telvana
{

// One-shot messages of the core state object; the main page shows each as a snack bar.
struct CorePresentationHotkeyAction {
    QString message; // translated
    bool operator==(const CorePresentationHotkeyAction &) const = default;
};
struct CorePresentationCustomStatusError {
    bool operator==(const CorePresentationCustomStatusError &) const = default;
};
struct CorePresentationSelectAudioDeviceError {
    bool operator==(const CorePresentationSelectAudioDeviceError &) const = default;
};
struct CorePresentationSaveSettingsToCloud {
    // False until the sender sets it, so a default-built message reports an unsaved result.
    bool isSaved = false;
    bool operator==(const CorePresentationSaveSettingsToCloud &) const = default;
};
struct CorePresentationStatusChanged {
    AppStatus status;
    bool operator==(const CorePresentationStatusChanged &) const = default;
};

using CorePresentationEvent = std::variant<CorePresentationHotkeyAction, CorePresentationCustomStatusError,
    CorePresentationSelectAudioDeviceError, CorePresentationSaveSettingsToCloud, CorePresentationStatusChanged>;

} // namespace telvana
