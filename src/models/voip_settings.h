#pragma once

#include "models/json_read.h"
#include "models/turn_mode.h"

#include <QString>

namespace telvana
{

// SIP and media options.
struct VoIPSettings {
    bool declineInbound = true;
    QString userSTUNServer; // empty: none of the user's
    bool useTurn = false;
    TurnMode turnMode = TurnMode::all;

    bool operator==(const VoIPSettings &) const = default;

    static VoIPSettings defaultState() { return {}; }
    // "declineInbound" and "userSTUNServer" required; "turnMode" text, "relay"
    // gives relay and any other text all; a non-text turn mode fails.
    static VoIPSettings fromJson(const Json &j);
    Json toJson() const;
};

} // namespace telvana
