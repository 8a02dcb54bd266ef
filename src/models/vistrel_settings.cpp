/*
 * Saves the options of the caller-insight panel as JSON and restores them. The period and the
 * session limit stay text in both directions, while the three switches are JSON booleans. A
 * successful read replaces all five fields, so no default remains.
 */
#include "models/vistrel_settings.h"

namespace telvana
{

VistrelSettings VistrelSettings::fromJson(const Json &j)
{
    VistrelSettings s;
    s.periodInDays = json::reqString(j, "periodInDays");
    s.sessionsLimit = json::reqString(j, "sessionsLimit");
    s.enabledGeneralInfo = json::reqBool(j, "enabledGeneralInfo");
    s.enabledTopPagesForPeriod = json::reqBool(j, "enabledTopPagesForPeriod");
    s.enabledAllSessionsForPeriod = json::reqBool(j, "enabledAllSessionsForPeriod");
    return s;
}

Json VistrelSettings::toJson() const
{
    Json j = Json::object();
    j["periodInDays"] = json::str(periodInDays);
    j["sessionsLimit"] = json::str(sessionsLimit);
    j["enabledGeneralInfo"] = enabledGeneralInfo;
    j["enabledTopPagesForPeriod"] = enabledTopPagesForPeriod;
    j["enabledAllSessionsForPeriod"] = enabledAllSessionsForPeriod;
    return j;
}

} // namespace telvana
