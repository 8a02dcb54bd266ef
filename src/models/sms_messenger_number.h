#pragma once

#include "models/json_read.h"

namespace telvana
{

// A sender number the employee may use for SMS.
struct SMSMessengerNumber {
    QString nAlias; // the sender number
    QString integration; // the integration that owns the number

    static SMSMessengerNumber fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const SMSMessengerNumber &) const = default;
};

} // namespace telvana
