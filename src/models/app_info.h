#pragma once

#include "models/json_read.h"

#include <QString>

namespace telvana
{

// The description of the installed build, stored under "app_info" and
// compared at start to notice a new version; also the application context
// of crash reports.
struct AppInfo {
    QString name;
    QString version;
    QString branch;
    QString commit;
    QString platform;

    bool operator==(const AppInfo &) const = default;

    // All five keys are required texts.
    static AppInfo fromJson(const Json &json);
    // "name", "version", "branch", "commit", "platform", in this order.
    Json toJson() const;
};

} // namespace telvana
