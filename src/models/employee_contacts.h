#pragma once

#include "models/employee_contact.h"

#include <QList>

namespace telvana
{

// A colleague's directions: the main ones and the additional ones.
struct EmployeeContacts {
    QList<EmployeeContact> main;
    QList<EmployeeContact> additional;

    static EmployeeContacts fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const EmployeeContacts &) const = default;
};

} // namespace telvana
