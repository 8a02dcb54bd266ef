/*
 * Converts the build description to and from JSON, failing on input that is not an object.
 */
#include "models/app_info.h"

namespace telvana
{

AppInfo AppInfo::fromJson(const Json &json)
{
    json::requireObject(json, "AppInfo");
    // The values fill the members by position, so this order must follow the declaration; all are
    // texts, and a swap would still compile.
    return AppInfo {
        json::reqString(json, "name"),
        json::reqString(json, "version"),
        json::reqString(json, "branch"),
        json::reqString(json, "commit"),
        json::reqString(json, "platform"),
    };
}

Json AppInfo::toJson() const
{
    Json json = Json::object();
    json["name"] = name.toStdString();
    json["version"] = version.toStdString();
    json["branch"] = branch.toStdString();
    json["commit"] = commit.toStdString();
    json["platform"] = platform.toStdString();
    return json;
}

} // namespace telvana
