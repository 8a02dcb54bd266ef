/*
 * Reads and writes one department; both keys are required, so a missing name fails instead of
 * leaving the empty default.
 */
#include "models/account_department.h"

namespace telvana
{

AccountDepartment AccountDepartment::fromJson(const Json &j)
{
    AccountDepartment d;
    d.id = json::reqInt(j, "id");
    d.name = json::reqString(j, "name");
    return d;
}

Json AccountDepartment::toJson() const
{
    Json j = Json::object();
    j["id"] = id;
    j["name"] = json::str(name);
    return j;
}

} // namespace telvana
