#pragma once

#include "models/json_read.h"

#include <QDateTime>

namespace telvana
{

// One event of a visit: a page view or a call.
struct SessionData {
    QString callee;
    QString caller;
    qint64 date = 0; // seconds since 1970-01-01 UTC
    qint64 duration = -1;
    QString status;
    QString title;
    qint64 time = -1;
    QString type; // "pageview" marks a page view
    QString path;
    QString link; // the call's card in the reports application; empty without a call id
    std::optional<QString> callId; // as the server sent it; not part of equality

    static SessionData fromJson(const Json &j, const QString &projectId, const QString &clientId);
    Json toJson() const;

    // The link to a call's card: the reports address, "call_log/", the project, then the
    // call id as uniqueId and as linkedId, and the client id.
    // The approximate age of the event at `now`, as a translated phrase.
    QString whenSessionStarted(const QDateTime &now = QDateTime::currentDateTime()) const;

    static QString callLink(const QString &callId, const QString &projectId, const QString &clientId);

    bool operator==(const SessionData &other) const
    {
        return callee == other.callee && caller == other.caller && date == other.date && duration == other.duration
            && status == other.status && type == other.type && path == other.path;
    }
};

} // namespace telvana
