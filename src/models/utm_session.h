#pragma once

#include "models/json_read.h"

namespace telvana
{

// The UTM marks of one visit.
struct UTMSession {
    QString campaign;
    QString content;
    QString medium;
    QString referral;
    QString source;
    QString term;

    static UTMSession fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const UTMSession &) const = default;
};

} // namespace telvana
