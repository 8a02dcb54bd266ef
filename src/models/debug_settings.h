#pragma once

#include "models/json_read.h"

#include <QString>

namespace telvana
{

struct DebugSettings {
    // A SIP registrar that replaces the account's while a debug level is set; empty: no override.
    QString registrationServer;

    bool operator==(const DebugSettings &) const = default;

    static DebugSettings defaultState() { return {}; }
    static DebugSettings fromJson(const Json &j); // "registrationServer" required
    Json toJson() const;
};

} // namespace telvana
