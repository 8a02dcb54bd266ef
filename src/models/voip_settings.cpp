/*
 * Saves and restores the SIP and media options. The two TURN keys may be absent, which gives TURN
 * off and mode all, the same as the struct's defaults.
 */
#include "models/voip_settings.h"

namespace telvana
{

VoIPSettings VoIPSettings::fromJson(const Json &j)
{
    VoIPSettings s;
    s.declineInbound = json::reqBool(j, "declineInbound");
    s.userSTUNServer = json::reqString(j, "userSTUNServer");
    s.useTurn = json::optBool(j, "useTurn", false);
    s.turnMode = turnModeFromName(json::optString(j, "turnMode", QStringLiteral("all")));
    return s;
}

Json VoIPSettings::toJson() const
{
    Json j = Json::object();
    j["declineInbound"] = declineInbound;
    j["userSTUNServer"] = json::str(userSTUNServer);
    j["useTurn"] = useTurn;
    j["turnMode"] = json::str(turnModeName(turnMode));
    return j;
}

} // namespace telvana
