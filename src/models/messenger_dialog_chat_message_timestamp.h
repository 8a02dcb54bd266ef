#pragma once

#include "models/json_read.h"

#include <QDateTime>

namespace telvana
{

// The time of a message as the server states it, kept as given.
struct MessengerDialogChatMessageTimestamp {
    QString date;
    qint64 timezoneType = 0;
    QString timezone;

    static MessengerDialogChatMessageTimestamp fromJson(const Json &j);
    Json toJson() const;

    // The stamp of a message made on this device at `now`, written as the
    // service writes its own: the UTC wall-clock time, zone "UTC".
    static MessengerDialogChatMessageTimestamp local(const QDateTime &now);

    // The instant a stamp's text names. A text without a zone is the
    // service's UTC wall-clock time; an invalid time for unreadable text.
    static QDateTime instant(const QString &date);

    bool operator==(const MessengerDialogChatMessageTimestamp &) const = default;
};

} // namespace telvana
