#pragma once

#include "models/chat_media.h"
#include "models/chat_user.h"
#include "models/json_read.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

namespace telvana
{

// One message of the chat, as the chat list and the SMS chat hand it over.
// Keys of customProperties: "isAutoclosed" (bool, the row becomes the
// auto-closed notice) and "id" (the message id as text, for paging).
struct ChatMessage {
    QString text; // empty for a media-only message
    ChatUserPtr user;
    std::optional<QList<ChatMedia>> medias; // absent and empty both mean none
    Json customProperties; // an object, or null for none
    QDateTime createdAt; // the instant, in the zone the message came with

    bool hasMedia() const { return medias && !medias->isEmpty(); }
    bool isAutoclosed() const;
    // The id of the author ("" without one).
    QString userId() const { return user ? user->id : QString(); }
    // createdAt shown in the machine's local time: converted once from the
    // message's own zone (a local time stays as it is).
    QDateTime localCreatedAt() const
    {
        return createdAt.timeSpec() == Qt::LocalTime ? createdAt : createdAt.toLocalTime();
    }
    // The local calendar day of createdAt.
    QDate localDate() const
    {
        return createdAt.timeSpec() == Qt::LocalTime ? createdAt.date() : createdAt.toLocalTime().date();
    }

    // Authors compare by identity; media and properties element by element.
    bool operator==(const ChatMessage &other) const;
    Json toJson() const;
};

} // namespace telvana
