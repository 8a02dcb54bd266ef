/*
 * Reads and writes the call-list query; both values stay texts in JSON, so a limit is written as
 * "25", not as the number 25.
 */
#include "models/call_history_settings.h"

namespace telvana
{

CallHistorySettings CallHistorySettings::fromJson(const Json &j)
{
    CallHistorySettings s;
    s.periodInDays = json::reqString(j, "periodInDays");
    s.callsLimit = json::reqString(j, "callsLimit");
    return s;
}

Json CallHistorySettings::toJson() const
{
    Json j = Json::object();
    j["periodInDays"] = json::str(periodInDays);
    j["callsLimit"] = json::str(callsLimit);
    return j;
}

} // namespace telvana
