/*
 * Maps an organisation to and from JSON, including the "@type" and "@id" keys, which are kept as
 * given. Every key is required on reading, so a partly filled organisation is not returned.
 */
#include "models/organization.h"

namespace telvana
{

using namespace json;

Organization Organization::fromJson(const Json &j)
{
    requireObject(j, "organization");
    Organization o;
    o.atType = reqString(j, "@type");
    o.atId = reqString(j, "@id");
    o.id = reqInt(j, "id");
    o.projectId = reqInt(j, "projectId");
    o.name = reqString(j, "name");
    o.deleted = reqBool(j, "deleted");
    return o;
}

Json Organization::toJson() const
{
    Json j = Json::object();
    j["@type"] = str(atType);
    j["@id"] = str(atId);
    j["id"] = id;
    j["projectId"] = projectId;
    j["name"] = str(name);
    j["deleted"] = deleted;
    return j;
}

} // namespace telvana
