#pragma once

#include "models/json_read.h"

#include <QDateTime>

namespace telvana
{

// One visitor now on the project's web site.
struct ClientOnSite {
    QString name; // "fio", else "fullName"
    QString userfield; // the phone number as the site captured it
    QString pages;
    QString avatar = QStringLiteral("assets/images/user/user_3.svg");
    QString currentPage;
    QDateTime calldate; // local time
    QString clientId;
    qint64 sessionDuration = 0; // seconds
    std::optional<qint64> orvntContactId; // not part of equality

    // "calldate" is a text holding whole seconds since 1970-01-01 UTC.
    static ClientOnSite fromJson(const Json &j);
    Json toJson() const;

    // The name, or the number's display form when the name is empty.
    QString getClientTitle() const;
    QString getClearedPhoneNumber() const;
    QString getDuration() const;

    bool operator==(const ClientOnSite &other) const
    {
        return name == other.name && userfield == other.userfield && pages == other.pages && avatar == other.avatar
            && currentPage == other.currentPage && calldate == other.calldate && clientId == other.clientId
            && sessionDuration == other.sessionDuration;
    }
};

} // namespace telvana
