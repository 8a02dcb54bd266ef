#pragma once

#include "models/json_read.h"
#include "models/messenger_dialog_chat_message_direction.h"
#include "models/messenger_dialog_chat_message_timestamp.h"
#include "models/messenger_dialog_media.h"
#include "models/messenger_message_error.h"

#include <QList>

namespace telvana
{

// One message of a dialog.
struct MessengerDialogChatMessage {
    QString id;
    QString text;
    bool system = false;
    bool autoClosed = false;
    MessengerDialogChatMessageTimestamp timestamp;
    MessengerDialogChatMessageDirection direction = MessengerDialogChatMessageDirection::fromClient;
    std::optional<QList<MessengerDialogMedia>> media;
    std::optional<MessengerMessageError> error;
    QString dialogSessionId; // not part of equality

    static MessengerDialogChatMessage fromJson(const Json &j);
    Json toJson() const;

    // The shell of a message the employee is about to send, stamped at `now`.
    static MessengerDialogChatMessage templateMessage(const QDateTime &now = QDateTime::currentDateTime());

    // Equality: an absent media list counts as empty and an absent error as the empty
    // text; the dialog session id takes no part.
    bool operator==(const MessengerDialogChatMessage &other) const;
};

// Reads a list of messages and drops the system ones, keeping the order.
QList<MessengerDialogChatMessage> readUserMessages(const Json &j, const char *key);

} // namespace telvana
