#pragma once

#include "models/json_read.h"

#include <QString>

namespace telvana
{

// Which parts of the caller-insight panel are shown and how much history it asks for.
// Choice values are decimal texts ("7"), never numbers.
struct VistrelSettings {
    QString periodInDays = QStringLiteral("7"); // "1", "3", "7", "14", "28", "60"
    QString sessionsLimit = QStringLiteral("10"); // "5", "10", "20", "25"
    bool enabledGeneralInfo = true;
    bool enabledTopPagesForPeriod = true;
    bool enabledAllSessionsForPeriod = true;

    bool operator==(const VistrelSettings &) const = default;

    static VistrelSettings defaultState() { return {}; }
    static VistrelSettings fromJson(const Json &j); // every key required
    Json toJson() const;
};

} // namespace telvana
