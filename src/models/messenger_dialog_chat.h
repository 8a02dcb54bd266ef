#pragma once

#include "models/messenger_dialog_chat_message.h"

namespace telvana
{

struct DialogUpdateResult;

// One page of a dialog's history (25 messages a page), oldest page last.
struct MessengerDialogChat {
    QString dialogId;
    QList<MessengerDialogChatMessage> messages;
    QString client;
    QString fio;
    QString phone;
    std::optional<QString> smsNumber;
    bool needIntroduce = false;
    bool isLastMessages = false; // true when no older page exists

    static MessengerDialogChat fromJson(const Json &j, const QString &dialogId);
    Json toJson() const;

    QString clientName() const { return fio.isEmpty() ? client : fio; }

    // Puts a media item reported as uploaded into every message that holds it with a
    // status other than 1.
    DialogUpdateResult updateMessageMediaIfNeeded(const MessengerDialogMedia &media) const;

    bool operator==(const MessengerDialogChat &) const = default;
};

struct DialogUpdateResult {
    MessengerDialogChat chat;
    std::optional<MessengerDialogChatMessage> updatedMessage;
};

} // namespace telvana
