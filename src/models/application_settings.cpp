#include "models/application_settings.h"

namespace telvana
{

ApplicationSettings ApplicationSettings::fromJson(const Json &j)
{
    ApplicationSettings s;
    s.alwaysOnTop = json::reqBool(j, "alwaysOnTop");
    s.lang = json::reqString(j, "lang");
    // A whole number (400) is read as well as 400.0: a server that drops the
    // fraction must not cost the user the whole tree.
    s.appWidth = json::optDouble(j, "appWidth", 400.0);
    s.appHeight = json::optDouble(j, "appHeight", 710.0);
    return s;
}

Json ApplicationSettings::toJson() const
{
    Json j = Json::object();
    j["alwaysOnTop"] = alwaysOnTop;
    j["lang"] = json::str(lang);
    j["appWidth"] = appWidth;
    j["appHeight"] = appHeight;
    return j;
}

} // namespace telvana
