#pragma once

#include "models/clients_data.h"
#include "models/department.h"
#include "models/employee.h"

#include <QSet>

namespace telvana
{

// The project's directory as the signed-in employee sees it.
struct ContactBook {
    QList<Employee> employees; // the signed-in employee first
    QList<Department> departments;
    ClientsData clientsData;

    // Filters applied one after the other (each only when active), keeping the order:
    // search in name, extension number or e-mail; online only; department ids, where the
    // word "none" keeps the employees without a department.
    QList<Employee> getEmployees(
        const QString &search = {}, bool onlyOnline = false, const QSet<QString> &onlyDepartments = {}) const;
    QList<Department> getDepartment(const QString &search = {}) const;

    // The first employee with a sip or outerSip direction equal to `name` (main ones first).
    std::optional<Employee> getEmployeeBySipName(const QString &name) const;
    std::optional<Employee> getEmployeeByExtensionNumber(const QString &number) const;

    bool operator==(const ContactBook &) const = default;
};

} // namespace telvana
