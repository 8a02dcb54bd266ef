#pragma once

#include "models/session_data.h"
#include "models/summary_session.h"
#include "models/utm_session.h"

#include <QList>

namespace telvana
{

// One visit of the web site.
struct Session {
    QList<SessionData> sessionData;
    SummarySession summarySession;
    UTMSession utmSession;

    static Session fromJson(const Json &j, const QString &projectId, const QString &clientId);
    Json toJson() const;

    // The first page view of the visit, if any.
    std::optional<SessionData> getSessionDataByType() const;

    bool operator==(const Session &) const = default;
};

} // namespace telvana
