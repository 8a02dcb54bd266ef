#pragma once

#include "models/json_read.h"

#include <QString>

namespace telvana
{

// The query of the employee's own call list; decimal texts.
struct CallHistorySettings {
    QString periodInDays = QStringLiteral("7"); // "1", "3", "7", "14", "28", "60"
    QString callsLimit = QStringLiteral("25"); // "25", "50", "100"

    bool operator==(const CallHistorySettings &) const = default;

    static CallHistorySettings defaultState() { return {}; }
    static CallHistorySettings fromJson(const Json &j); // both keys required
    Json toJson() const;
};

} // namespace telvana
