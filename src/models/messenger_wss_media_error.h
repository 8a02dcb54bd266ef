#pragma once

#include "models/json_read.h"

namespace telvana
{

// The payload of a failed media transfer.
struct MessengerWSSMediaError {
    QString id;
    QString dialogId;
    QString eventid;
    QString type;
    QString fileName;

    static MessengerWSSMediaError fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const MessengerWSSMediaError &) const = default;
};

} // namespace telvana
