#pragma once

#include "models/json_read.h"

namespace telvana
{

// The two system-wide call hotkeys.
struct HotkeysSettings {
    bool isAcceptCallEnabled = false;
    bool isDeclineEndCallEnabled = false;

    bool operator==(const HotkeysSettings &) const = default;

    static HotkeysSettings defaultState() { return {}; }
    // Also reads older trees with separate "isDeclineCallEnabled" and
    // "isEndCallEnabled" keys; writes only the two current keys.
    static HotkeysSettings fromJson(const Json &j);
    Json toJson() const;
};

} // namespace telvana
