/*
 * Reads and writes one page of a dialog's history, and merges a finished upload into it. The merge
 * leaves this page untouched: it builds a new message list and returns it in a copy of the page,
 * together with the message that changed, if one did.
 */
#include "models/messenger_dialog_chat.h"

namespace telvana
{

using namespace json;

// The dialog id comes from the caller because it is not read from the page's JSON; toJson does not
// write it either.
MessengerDialogChat MessengerDialogChat::fromJson(const Json &j, const QString &dialogId)
{
    requireObject(j, "history page");
    MessengerDialogChat chat;
    chat.dialogId = dialogId;
    chat.messages = readUserMessages(j, "messages");
    chat.client = reqString(j, "client");
    chat.fio = reqString(j, "fio");
    chat.phone = reqString(j, "phone");
    chat.smsNumber = optStringOrNone(j, "smsNumber");
    chat.needIntroduce = reqBool(j, "needIntroduce");
    chat.isLastMessages = reqBool(j, "isLastMessages");
    return chat;
}

Json MessengerDialogChat::toJson() const
{
    Json j = Json::object();
    Json list = Json::array();
    for (const auto &m : messages)
        list.push_back(m.toJson());
    j["messages"] = std::move(list);
    j["client"] = str(client);
    j["fio"] = str(fio);
    j["phone"] = str(phone);
    j["smsNumber"] = orNull(smsNumber);
    j["needIntroduce"] = needIntroduce;
    j["isLastMessages"] = isLastMessages;
    return j;
}

DialogUpdateResult MessengerDialogChat::updateMessageMediaIfNeeded(const MessengerDialogMedia &media) const
{
    DialogUpdateResult result;
    QList<MessengerDialogChatMessage> next;
    next.reserve(messages.size());
    for (const auto &message : messages) {
        // Copied as is, so an absent media list stays absent and does not become an empty one.
        if (!message.media) {
            next.append(message);
            continue;
        }
        bool replaced = false;
        QList<MessengerDialogMedia> items;
        items.reserve(message.media->size());
        for (const auto &item : *message.media) {
            // An item already at success is kept, so a repeated event for the same id replaces
            // nothing and leaves updatedMessage empty.
            if (item.id == media.id && item.status != mediaStatusNumber(MediaStatus::success)) {
                items.append(media);
                replaced = true;
            } else {
                items.append(item);
            }
        }
        auto updated = message;
        updated.media = std::move(items);
        // If several messages hold the item, all are updated in the new list, but updatedMessage
        // ends up as the last of them.
        if (replaced)
            result.updatedMessage = updated;
        next.append(std::move(updated));
    }
    result.chat = *this;
    result.chat.messages = std::move(next);
    return result;
}

} // namespace telvana
