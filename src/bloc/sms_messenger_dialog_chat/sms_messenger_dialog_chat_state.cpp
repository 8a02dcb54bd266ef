/*
 * Compares, copies and converts the loaded chat state: equality lets the view skip a state it has
 * already drawn, and the message list feeds the chat.
 */
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_state.h"

namespace telvana
{

namespace
{

bool sameUser(const ChatUserPtr &a, const ChatUserPtr &b)
{
    // Two missing users are equal, and a missing one never equals a present one.
    if (!a || !b)
        return a == b;
    return a->id == b->id && a->firstName == b->firstName;
}

} // namespace

bool SMSMessengerDialogChatLoadedState::operator==(const SMSMessengerDialogChatLoadedState &other) const
{
    return sameUser(currentUser, other.currentUser) && dialogId == other.dialogId
        && sameUser(clientUser, other.clientUser) && isLoadingMore == other.isLoadingMore && dialog == other.dialog;
}

SMSMessengerDialogChatLoadedState SMSMessengerDialogChatLoadedState::copyWith(
    bool loadingMore, std::optional<MessengerDialogChat> newDialog) const
{
    SMSMessengerDialogChatLoadedState next = *this;
    next.isLoadingMore = loadingMore;
    // No new dialog means the old one stays, so this call cannot clear it.
    if (newDialog)
        next.dialog = std::move(newDialog);
    return next;
}

QList<ChatMessage> SMSMessengerDialogChatLoadedState::getVelchatList() const
{
    QList<ChatMessage> list;
    if (!dialog)
        return list;
    for (const MessengerDialogChatMessage &message : dialog->messages) {
        ChatMessage item;
        // Any direction other than fromManager is shown as the client's.
        item.user = message.direction == MessengerDialogChatMessageDirection::fromManager ? currentUser : clientUser;
        item.text = message.text;
        item.createdAt = MessengerDialogChatMessageTimestamp::instant(message.timestamp.date);
        list.append(std::move(item));
    }
    return list;
}

} // namespace telvana
