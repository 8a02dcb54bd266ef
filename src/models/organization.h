#pragma once

#include "models/json_read.h"

namespace telvana
{

// An organisation a client belongs to.
struct Organization {
    QString atType;
    QString atId;
    qint64 id = 0;
    qint64 projectId = 0;
    QString name;
    bool deleted = false;

    static Organization fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const Organization &) const = default;
};

} // namespace telvana
