#pragma once

#include "models/messenger_dialog_chat_message.h"

namespace telvana
{

// The payload of a new-message event.
struct MessengerWSSDialogChat {
    QString dialogId;
    QList<MessengerDialogChatMessage> messages; // system messages dropped
    QString client;

    static MessengerWSSDialogChat fromJson(const Json &j);
    Json toJson() const;

    bool operator==(const MessengerWSSDialogChat &) const = default;
};

} // namespace telvana
