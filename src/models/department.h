#pragma once

#include "models/json_read.h"

namespace telvana
{

// A department of the project; every key is a required text (numbers are refused).
struct Department {
    QString id;
    QString name;
    QString projectId;
    QString extensionNumber;

    static Department fromJson(const Json &j);
    Json toJson() const;

    QString initials() const; // of name

    bool operator==(const Department &) const = default;
};

} // namespace telvana
