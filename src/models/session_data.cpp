/*
 * Reads an event of a visit, derives the report link from its call id, and tells its age in words.
 * The link is not written to JSON: it is rebuilt on reading from the project and client ids the
 * caller passes in.
 */
#include "models/session_data.h"

#include "env_values.h"
#include "services/helpers/transformer_helper.h"
#define TELVANA_HAS_TEXT_HELPERS 1

#include <cmath>

namespace telvana
{

using namespace json;

QString SessionData::callLink(const QString &callId, const QString &projectId, const QString &clientId)
{
    QString base = QString::fromUtf8(env_values::reports);
    // The configured address may come without its closing slash; the path must not fuse
    // with its last segment.
    if (!base.isEmpty() && !base.endsWith(u'/'))
        base += u'/';
    // Project 7, call a1 and client 9 append
    // "call_log/7/client-card?uniqueId=a1&linkedId=a1&clientId=9" to the base.
    return base + QStringLiteral("call_log/") + projectId + QStringLiteral("/client-card?uniqueId=") + callId
        + QStringLiteral("&linkedId=") + callId + QStringLiteral("&clientId=") + clientId;
}

SessionData SessionData::fromJson(const Json &j, const QString &projectId, const QString &clientId)
{
    requireObject(j, "session event");
    SessionData s;
    s.callee = optString(j, "callee");
    s.caller = optString(j, "caller");
    s.date = reqInt(j, "date");
    // -1 marks a duration that was not sent, which keeps it apart from a real 0; "time" works the
    // same way. toJson() writes the -1 out.
    s.duration = optInt(j, "duration", -1);
    s.status = optString(j, "status");
    s.title = optString(j, "title");
    s.time = optInt(j, "time", -1);
    s.type = reqString(j, "type");
    s.path = optString(j, "path");
    s.callId = optStringOrNone(j, "callId");
    if (s.callId)
        s.link = callLink(*s.callId, projectId, clientId);
    return s;
}

Json SessionData::toJson() const
{
    Json j = Json::object();
    j["callee"] = str(callee);
    j["caller"] = str(caller);
    j["date"] = date;
    j["duration"] = duration;
    j["status"] = str(status);
    j["title"] = str(title);
    j["time"] = time;
    j["type"] = str(type);
    j["path"] = str(path);
    // The key is left out when there was no call id, so reading the output again gives no link
    // either.
    if (callId)
        j["callId"] = str(*callId);
    return j;
}

#ifdef TELVANA_HAS_TEXT_HELPERS
QString SessionData::whenSessionStarted(const QDateTime &now) const
{
    // Milliseconds become fractional seconds before rounding: now at 1090500 ms and date 1000 give
    // 90.5, passed on as 91. A date later than now gives a negative age.
    const double age = static_cast<double>(now.toMSecsSinceEpoch()) / 1000.0 - static_cast<double>(date);
    return TransformerHelper::durationToApproximatelyWordTransformer(static_cast<qint64>(std::round(age)));
}
#endif

} // namespace telvana
