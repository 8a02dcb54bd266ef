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

    // The stamp of a message made on this device at local time `now`.
    static MessengerDialogChatMessageTimestamp local(const QDateTime &now);

    bool operator==(const MessengerDialogChatMessageTimestamp &) const = default;
};

} // namespace telvana
