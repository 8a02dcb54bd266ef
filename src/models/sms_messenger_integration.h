#pragma once

#include "models/json_read.h"

namespace telvana
{

// An active SMS integration of the project.
struct SMSMessengerIntegration {
    QString integrationName;
    QString botName;

    static SMSMessengerIntegration fromJson(const Json &j);
    Json toJson() const;

    // True when `name` equals, exactly, the name of one of the SMS providers.
    static bool checkIntegrationIsSMSService(const QString &name);

    bool operator==(const SMSMessengerIntegration &) const = default;
};

} // namespace telvana
