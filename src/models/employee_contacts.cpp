/*
 * Converts a colleague's main and additional directions between JSON and two lists, with
 * EmployeeContact handling each entry.
 */
#include "models/employee_contacts.h"

namespace telvana
{

using namespace json;

namespace
{

Json listToJson(const QList<EmployeeContact> &list)
{
    // Starting from an array value makes an empty list come out as [] and not as null.
    Json out = Json::array();
    for (const auto &c : list)
        out.push_back(c.toJson());
    return out;
}

} // namespace

EmployeeContacts EmployeeContacts::fromJson(const Json &j)
{
    requireObject(j, "directions");
    // Both lists have the same type and are filled by position, so "main" must stay first.
    return { reqList<EmployeeContact>(j, "main", EmployeeContact::fromJson),
        reqList<EmployeeContact>(j, "additional", EmployeeContact::fromJson) };
}

Json EmployeeContacts::toJson() const
{
    Json j = Json::object();
    j["main"] = listToJson(main);
    j["additional"] = listToJson(additional);
    return j;
}

} // namespace telvana
