#pragma once

#include "models/employee_contacts.h"

namespace telvana
{

enum class EmployeeStatus { online, offline };

// One colleague of the contact book.
struct Employee {
    QString staffId;
    EmployeeStatus status = EmployeeStatus::offline;
    QString fio;
    QString email;
    std::optional<QString> vrokId; // the colleague's messenger id
    QString extensionNumber;
    EmployeeContacts directions;
    QList<QString> departments; // department ids
    bool isCurrentUser = false;

    // `myStaffId` is the signed-in employee's staff id.
    static Employee fromJson(const Json &j, qint64 myStaffId);
    Json toJson() const;

    QString initials() const; // of fio
    bool hasMainContacts() const { return !directions.main.isEmpty(); }
    bool hasAdditionalContacts() const { return !directions.additional.isEmpty(); }

    bool operator==(const Employee &) const = default;
};

} // namespace telvana
