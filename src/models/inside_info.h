#pragma once

#include "models/page_view.h"
#include "models/session.h"

namespace telvana
{

// A client's visits to the project's web site: the visitor insight.
struct InsideInfo {
    QString device;
    QString browser;
    QString city;
    QString countryIso;
    QString source; // UTM marks
    QString medium;
    QString campaign;
    QString content;
    QString term;
    QString operatingSystem;
    QString referral;
    QString geostation;
    qint64 countOfPagesViews = 0;
    qint64 totalCalls = 0;
    qint64 sessionsForPeriod = 0;
    qint64 forPeriodCalls = 0;
    qint64 daysFromLastSession = 0;
    qint64 daysFromFirstSession = 0;
    QList<PageView> topPageviews;
    QList<Session> allSessions;

    // `projectId` and `clientId` build the visits' call links. An empty object reads as
    // the empty insight.
    static InsideInfo fromJson(const Json &j, const QString &projectId, const QString &clientId);
    Json toJson() const;

    bool isEmptyData() const { return *this == InsideInfo {}; }

    bool operator==(const InsideInfo &) const = default;
};

} // namespace telvana
