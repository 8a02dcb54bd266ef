#pragma once

#include "models/json_read.h"

namespace telvana
{

// The mini-CRM access kept in the signed-in user.
struct MiniCrmAccess {
    QString token; // sent as "Authorization: Bearer <token>"
    QString expired; // local date-time "yyyy-MM-dd HH:mm:ss" after which it is renewed

    static MiniCrmAccess fromJson(const Json &j);
    Json toJson() const; // "expired" first, then "token"

    bool operator==(const MiniCrmAccess &) const = default;
};

} // namespace telvana
