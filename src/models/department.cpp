/*
 * Reads a department from its JSON object, writes it back under the same four keys, and derives
 * its initials from the name.
 */
#include "models/department.h"

#include "services/helpers/str_helper.h"
#define TELVANA_HAS_TEXT_HELPERS 1

namespace telvana
{

using namespace json;

Department Department::fromJson(const Json &j)
{
    requireObject(j, "department");
    // The braces fill the fields by position. All four are texts, so a swapped pair would still
    // compile; keep this order equal to the struct's.
    return { reqString(j, "id"), reqString(j, "name"), reqString(j, "project_id"), reqString(j, "extension_number") };
}

Json Department::toJson() const
{
    Json j = Json::object();
    j["id"] = str(id);
    j["name"] = str(name);
    j["project_id"] = str(projectId);
    j["extension_number"] = str(extensionNumber);
    return j;
}

#ifdef TELVANA_HAS_TEXT_HELPERS
QString Department::initials() const
{
    return StrHelper::getInitials(name);
}
#endif

} // namespace telvana
