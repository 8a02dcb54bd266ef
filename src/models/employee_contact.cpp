/*
 * Converts one direction of a colleague between JSON and its record. employeeContactTypeName
 * serves both ways: it gives the text to write, and reading compares the incoming name with its
 * results.
 */
#include "models/employee_contact.h"

namespace telvana
{

using namespace json;

QString employeeContactTypeName(EmployeeContactType type)
{
    switch (type) {
    case EmployeeContactType::sip:
        return QStringLiteral("sip");
    case EmployeeContactType::outerSip:
        return QStringLiteral("outerSip");
    case EmployeeContactType::phone:
        return QStringLiteral("phone");
    case EmployeeContactType::unknown:
        break;
    }
    return QStringLiteral("unknown");
}

EmployeeContact EmployeeContact::fromJson(const Json &j)
{
    requireObject(j, "direction");
    const QString typeName = reqString(j, "type");
    EmployeeContact c;
    // The flag is needed because "unknown" is itself an accepted name. The default type alone
    // could not tell it from a name that matches nothing, such as "Phone" with a capital P.
    bool known = false;
    for (auto t : { EmployeeContactType::sip, EmployeeContactType::outerSip, EmployeeContactType::phone,
             EmployeeContactType::unknown }) {
        if (employeeContactTypeName(t) == typeName) {
            c.type = t;
            known = true;
        }
    }
    // At most 40 characters of the name go into the message, so a very long value cannot swell it.
    if (!known)
        throw FormatError("type", "unknown direction type \"" + typeName.left(40).toStdString() + "\"");
    c.direction = reqString(j, "direction");
    return c;
}

Json EmployeeContact::toJson() const
{
    Json j = Json::object();
    j["type"] = str(employeeContactTypeName(type));
    j["direction"] = str(direction);
    return j;
}

} // namespace telvana
