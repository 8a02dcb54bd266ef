/*
 * Converts a colleague between JSON and its record, leaving the directions to EmployeeContacts.
 * Whether the colleague is the signed-in user is worked out from the caller's staff id, and toJson
 * does not write it.
 */
#include "models/employee.h"

#include "services/helpers/str_helper.h"
#define TELVANA_HAS_TEXT_HELPERS 1

namespace telvana
{

using namespace json;

Employee Employee::fromJson(const Json &j, qint64 myStaffId)
{
    requireObject(j, "employee");
    Employee e;
    e.staffId = reqString(j, "staffId");
    // In JSON the status is a boolean, true for online; toJson turns it back by the same rule.
    e.status = reqBool(j, "status") ? EmployeeStatus::online : EmployeeStatus::offline;
    e.fio = reqString(j, "fio");
    e.email = reqString(j, "email");
    e.vrokId = optStringOrNone(j, "vrokId");
    e.extensionNumber = reqString(j, "extensionNumber");
    e.directions = reqNested(j, "directions", EmployeeContacts::fromJson);
    e.departments = reqList<QString>(j, "departments", stringValue);
    // The number is compared as decimal text, so 42 matches "42" but not "042". staffId must
    // already be filled in at this point.
    e.isCurrentUser = QString::number(myStaffId) == e.staffId;
    return e;
}

Json Employee::toJson() const
{
    Json j = Json::object();
    j["staffId"] = str(staffId);
    j["status"] = status == EmployeeStatus::online;
    j["fio"] = str(fio);
    j["email"] = str(email);
    j["vrokId"] = orNull(vrokId);
    j["extensionNumber"] = str(extensionNumber);
    j["directions"] = directions.toJson();
    j["departments"] = stringList(departments);
    return j;
}

#ifdef TELVANA_HAS_TEXT_HELPERS
QString Employee::initials() const
{
    return StrHelper::getInitials(fio);
}
#endif

} // namespace telvana
