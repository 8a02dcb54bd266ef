/*
 * Reads the summary of a visit from JSON and writes it back. Only the date and the geostation are
 * required; the other texts are optional on reading but are held as plain strings, so toJson
 * writes all seven keys in each case.
 */
#include "models/summary_session.h"

namespace telvana
{

using namespace json;

SummarySession SummarySession::fromJson(const Json &j)
{
    requireObject(j, "summarySession");
    SummarySession s;
    s.browser = optString(j, "browser");
    s.dateOfSession = reqInt(j, "dateOfSession");
    s.device = optString(j, "device");
    s.geostation = reqString(j, "geostation");
    s.operatingSystem = optString(j, "operatingSystem");
    s.city = optString(j, "city");
    s.countryIso = optString(j, "countryIso");
    return s;
}

Json SummarySession::toJson() const
{
    Json j = Json::object();
    j["browser"] = str(browser);
    j["dateOfSession"] = dateOfSession;
    j["device"] = str(device);
    j["geostation"] = str(geostation);
    j["operatingSystem"] = str(operatingSystem);
    j["city"] = str(city);
    j["countryIso"] = str(countryIso);
    return j;
}

} // namespace telvana
