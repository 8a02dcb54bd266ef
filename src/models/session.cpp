/*
 * Assembles a site visit from its events, summary and UTM part, all required, and writes them back
 * in the same shape. The project and client ids are passed down to the events and are not stored
 * in the visit itself.
 */
#include "models/session.h"

namespace telvana
{

using namespace json;

Session Session::fromJson(const Json &j, const QString &projectId, const QString &clientId)
{
    requireObject(j, "session");
    Session s;
    // The lambda carries both ids because the list reader passes just the element.
    s.sessionData = reqList<SessionData>(
        j, "sessionData", [&](const Json &e) { return SessionData::fromJson(e, projectId, clientId); });
    s.summarySession = reqNested(j, "summarySession", SummarySession::fromJson);
    s.utmSession = reqNested(j, "utmSession", UTMSession::fromJson);
    return s;
}

Json Session::toJson() const
{
    Json j = Json::object();
    Json list = Json::array();
    for (const auto &d : sessionData)
        list.push_back(d.toJson());
    j["sessionData"] = std::move(list);
    j["summarySession"] = summarySession.toJson();
    j["utmSession"] = utmSession.toJson();
    return j;
}

std::optional<SessionData> Session::getSessionDataByType() const
{
    for (const auto &d : sessionData)
        if (d.type == u"pageview")
            return d;
    return std::nullopt;
}

} // namespace telvana
