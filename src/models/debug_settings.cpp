/*
 * Reads and writes the debug settings as a JSON object with one text key, the same in both
 * directions.
 */
#include "models/debug_settings.h"

namespace telvana
{

DebugSettings DebugSettings::fromJson(const Json &j)
{
    return DebugSettings { json::reqString(j, "registrationServer") };
}

Json DebugSettings::toJson() const
{
    Json j = Json::object();
    j["registrationServer"] = json::str(registrationServer);
    return j;
}

} // namespace telvana
