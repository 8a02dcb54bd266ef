#pragma once

#include "models/json_read.h"

namespace telvana
{

struct MediaSettings {
    bool allowCellular = true; // messenger media may be downloaded over a cellular connection

    bool operator==(const MediaSettings &) const = default;

    static MediaSettings defaultState() { return {}; }
    static MediaSettings fromJson(const Json &j); // missing or null gives true
    Json toJson() const;
};

} // namespace telvana
