#pragma once

#include "bloc/abstract_state.h"
#include "models/attachments_type.h"
#include "models/chat_message.h"
#include "models/chat_user.h"
#include "models/client.h"
#include "models/crm_entity.h"
#include "models/dialog_template_response.h"
#include "models/messenger_dialog_chat.h"
#include "services/helpers/platform_file.h"

#include <QList>
#include <QString>
#include <optional>
#include <variant>

namespace telvana
{

struct MessengerDialogLoadingState : AbstractState {
    bool operator==(const MessengerDialogLoadingState &) const { return true; }
};

// The message takes no part in equality: a second failure right after the
// first is not shown again.
struct MessengerDialogErrorState : AbstractState {
    QString message;
    bool operator==(const MessengerDialogErrorState &) const { return true; }
};

// One open dialog: its messages as the service sends them (newest first) and
// as the chat draws them, the chosen attachments, the client's card or CRM
// links and the reply templates. The manager (`user`) is one shared object
// for the life of the state object, so it compares by identity.
struct MessengerDialogLoadedState : AbstractState {
    ChatUserPtr user;
    std::optional<Client> clientMiniCrm;
    MessengerDialogChat dialog;
    bool isSuccessCreateEntityInCrm = false;
    bool isSuccessRequestContactDetails = false;
    QList<ChatMessage> chatMessages;
    QList<PlatformFile> files;
    std::optional<AttachmentsType> attachmentsType;
    bool isFileSizeExceeded = false;
    std::optional<QList<CRMEntity>> crmEntity;
    bool isLoadingTemplates = false;
    DialogTemplateResponse templates;
    bool isUsingTemplates = false;

    bool operator==(const MessengerDialogLoadedState &) const = default;
};

using MessengerDialogState
    = std::variant<MessengerDialogLoadingState, MessengerDialogErrorState, MessengerDialogLoadedState>;

} // namespace telvana
