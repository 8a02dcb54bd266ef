/*
 * Holds the states the SMS chat can be in as alternatives of one variant, so that one of them is
 * current at a time. The view picks its body by the alternative: a spinner, a notice, the chat or
 * the error page. The loaded state carries what the chat, its app bar and its actions menu need.
 */
#pragma once

#include "bloc/abstract_state.h"
#include "models/chat_message.h"
#include "models/chat_user.h"
#include "models/client.h"
#include "models/messenger_dialog_chat.h"
#include "models/sms_messenger_number.h"
#include "models/translatable_error.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

struct SMSMessengerDialogChatLoadingState : AbstractState {
    bool operator==(const SMSMessengerDialogChatLoadingState &) const { return true; }
};

struct SMSMessengerIsEnabledState : AbstractState {
    // False makes the view show the notice that no number can send SMS; true is drawn like
    // loading.
    bool isEnabled = false;
    bool operator==(const SMSMessengerIsEnabledState &) const = default;
};

struct SMSMessengerDialogChatLoadedState : AbstractState {
    QString dialogId;
    // Absent or empty makes the view fall back to the id it was given itself.
    std::optional<QString> googleClientId;
    QList<SMSMessengerNumber> numbers;
    ChatUserPtr currentUser;
    ChatUserPtr clientUser;
    // Absent while there is no conversation to show; the message list is then empty.
    std::optional<MessengerDialogChat> dialog;
    std::optional<Client> client;
    bool crmIntegrationExists = false;
    qint64 projectId = 0;
    bool isLoadingMore = false;

    // Equal over the users' contents, the dialog id, the paging flag and the dialog.
    bool operator==(const SMSMessengerDialogChatLoadedState &other) const;

    SMSMessengerDialogChatLoadedState copyWith(
        bool loadingMore, std::optional<MessengerDialogChat> newDialog = std::nullopt) const;

    // The dialog's messages as the chat view shows them, in the dialog's order.
    QList<ChatMessage> getVelchatList() const;
};

struct SMSMessengerDialogChatErrorState : AbstractState {
    TranslatableError error;
    bool operator==(const SMSMessengerDialogChatErrorState &) const = default;
};

struct SMSMessengerNoVrokIdState : AbstractState {
    qint64 projectId = 0;
    bool operator==(const SMSMessengerNoVrokIdState &) const = default;
};

using SMSMessengerDialogChatState = std::variant<SMSMessengerDialogChatLoadingState, SMSMessengerIsEnabledState,
    SMSMessengerDialogChatLoadedState, SMSMessengerDialogChatErrorState, SMSMessengerNoVrokIdState>;

} // namespace telvana
