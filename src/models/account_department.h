#pragma once

#include "models/json_read.h"

#include <QString>

namespace telvana
{

// One department of the employee, shown under the account at sign-in.
struct AccountDepartment {
    qint64 id = 0;
    QString name;

    bool operator==(const AccountDepartment &) const = default;

    static AccountDepartment fromJson(const Json &j);
    Json toJson() const; // "id", "name"
};

} // namespace telvana
