/*
 * Converts the visitor insight to and from JSON. Reading treats its keys as optional: a missing or
 * null one leaves empty text, zero or an empty list, while a value of the wrong type throws.
 * Writing emits these keys even when they hold defaults, and pages and visits go through their own
 * records' converters.
 */
#include "models/inside_info.h"

namespace telvana
{

using namespace json;

InsideInfo InsideInfo::fromJson(const Json &j, const QString &projectId, const QString &clientId)
{
    // The opt readers also refuse a non-object, but would call it a "record"; checking first makes
    // the error say "insight".
    requireObject(j, "insight");
    InsideInfo i;
    i.device = optString(j, "device");
    i.browser = optString(j, "browser");
    i.city = optString(j, "city");
    i.countryIso = optString(j, "countryIso");
    i.source = optString(j, "source");
    i.medium = optString(j, "medium");
    i.campaign = optString(j, "campaign");
    i.content = optString(j, "content");
    i.term = optString(j, "term");
    i.operatingSystem = optString(j, "operatingSystem");
    i.referral = optString(j, "referral");
    i.geostation = optString(j, "geostation");
    i.countOfPagesViews = optInt(j, "countOfPagesViews");
    i.totalCalls = optInt(j, "totalCalls");
    i.sessionsForPeriod = optInt(j, "sessionsForPeriod");
    i.forPeriodCalls = optInt(j, "forPeriodCalls");
    i.daysFromLastSession = optInt(j, "daysFromLastSession");
    i.daysFromFirstSession = optInt(j, "daysFromFirstSession");
    i.topPageviews = optList<PageView>(j, "topPageviews", PageView::fromJson);
    // The ids are not read from this object, so the lambda hands the caller's ids to each session.
    // Capturing by reference works because optList finishes all calls before it returns. A bad key
    // in the third visit is reported under "allSessions[2]".
    i.allSessions
        = optList<Session>(j, "allSessions", [&](const Json &s) { return Session::fromJson(s, projectId, clientId); });
    return i;
}

// The ids given to fromJson are not written at this level, so whoever reads the result back must
// supply them again.
Json InsideInfo::toJson() const
{
    Json j = Json::object();
    j["device"] = str(device);
    j["browser"] = str(browser);
    j["city"] = str(city);
    j["countryIso"] = str(countryIso);
    j["source"] = str(source);
    j["medium"] = str(medium);
    j["campaign"] = str(campaign);
    j["content"] = str(content);
    j["term"] = str(term);
    j["operatingSystem"] = str(operatingSystem);
    j["referral"] = str(referral);
    j["geostation"] = str(geostation);
    j["countOfPagesViews"] = countOfPagesViews;
    j["totalCalls"] = totalCalls;
    j["sessionsForPeriod"] = sessionsForPeriod;
    j["forPeriodCalls"] = forPeriodCalls;
    j["daysFromLastSession"] = daysFromLastSession;
    j["daysFromFirstSession"] = daysFromFirstSession;
    Json pages = Json::array();
    for (const auto &p : topPageviews)
        pages.push_back(p.toJson());
    j["topPageviews"] = std::move(pages);
    Json sessions = Json::array();
    for (const auto &s : allSessions)
        sessions.push_back(s.toJson());
    j["allSessions"] = std::move(sessions);
    return j;
}

} // namespace telvana
