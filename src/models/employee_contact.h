#pragma once

#include "models/json_read.h"

namespace telvana
{

enum class EmployeeContactType { sip, outerSip, phone, unknown };

QString employeeContactTypeName(EmployeeContactType type);

// One direction of a colleague: a SIP name, an outer SIP name or a phone number.
struct EmployeeContact {
    EmployeeContactType type = EmployeeContactType::unknown;
    QString direction;

    // "type" must be one of the four names exactly ("outerSip" with its capital S).
    static EmployeeContact fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const EmployeeContact &) const = default;
};

} // namespace telvana
