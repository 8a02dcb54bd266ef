#pragma once

#include "models/json_read.h"
#include "models/messenger_dialog_chat_message_direction.h"
#include "models/messenger_integrations.h"

#include <QDateTime>

namespace telvana
{

// One open dialog of the employee, as the messenger lists it.
struct MessengerDialog {
    QString id;
    QString externalChatId;
    QString userName;
    QString integrationName; // the channel name
    QString googleClientId;
    QString fio; // the client's full name, may be empty
    QString phone;
    QString lastMessage;
    std::optional<QString> lastMessageMediaType;
    MessengerDialogChatMessageDirection direction = MessengerDialogChatMessageDirection::fromClient;
    std::optional<QString> transferredByFio; // the colleague who handed the dialog over
    std::optional<QDateTime> lastMessageTime; // local time

    static MessengerDialog fromJson(const Json &j);
    Json toJson() const;

    MessengerIntegrations integration() const { return messengerIntegrationFromString(integrationName); }
    bool isChat() const { return integrationName == u"chat"; }
    bool isSmsMessengerDialog() const;
    // The title of the dialog: the display form of the number for SMS, the client's
    // name when known, "Orvanta Chat" for an anonymous web chat, else the user name.
    QString dialogName() const;

    bool operator==(const MessengerDialog &) const = default;
};

} // namespace telvana
