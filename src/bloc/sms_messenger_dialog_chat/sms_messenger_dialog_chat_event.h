#pragma once

#include "models/messenger_dialog.h"
#include "models/messenger_dialog_chat.h"
#include "models/messenger_wss_dialog_chat.h"
#include "models/sms_messenger_integration.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

// Shows the chat: the newest page of the given dialog, else the open SMS
// dialog with the phone. Never pages.
struct SMSMessengerDialogChatLoadEvent {
    std::optional<QString> phone;
    std::optional<QString> dialogId;
    std::optional<QList<MessengerDialog>> openedDialogs;
};
struct SMSMessengerDialogChatLoadOpenedDialogEvent {
    std::optional<QString> phone;
    std::optional<QString> from;
    std::optional<QString> dialogId;
    std::optional<SMSMessengerIntegration> integration;
    std::optional<QList<MessengerDialog>> openedDialogs;
};
// Fetches the page older than the oldest shown message.
struct SMSMessengerDialogChatLoadMoreEvent {
};
struct SMSMessengerNoVrokIdEvent {
    qint64 projectId = 0;
};
struct SMSMessengerInitiateDialogEvent {
    QString from;
    QString to;
    QString text;
    QString transport;
};
struct SMSMessengerDialogChatSendMessageEvent {
    QString text;
    QString dialogId;
};
struct _SMSMessengerDialogChatOnDefferedDoneEvent {
    MessengerDialogChat dialog;
};
struct SMSMessengerChatMessageWSSEvent {
    QList<MessengerDialog> openedDialogs;
    MessengerWSSDialogChat message;
};
// The time limit for the echo of a sent message ran out.
struct _SMSMessengerSendTimeLimitEvent {
    quint64 sendNumber = 0;
};

using SMSMessengerDialogChatEvent = std::variant<SMSMessengerDialogChatLoadEvent,
    SMSMessengerDialogChatLoadOpenedDialogEvent, SMSMessengerDialogChatLoadMoreEvent, SMSMessengerNoVrokIdEvent,
    SMSMessengerInitiateDialogEvent, SMSMessengerDialogChatSendMessageEvent, _SMSMessengerDialogChatOnDefferedDoneEvent,
    SMSMessengerChatMessageWSSEvent, _SMSMessengerSendTimeLimitEvent>;

// A one-shot message for the screen, already translated: an alert, or an
// information when `isInfo` is set.
struct SMSMessengerDialogChatNotice {
    QString message;
    bool isInfo = false;
    bool operator==(const SMSMessengerDialogChatNotice &) const = default;
};

} // namespace telvana
