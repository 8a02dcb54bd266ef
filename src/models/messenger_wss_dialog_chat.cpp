/*
 * Reads and writes the payload of a new-message event, using the same message reader as the
 * history pages.
 */
#include "models/messenger_wss_dialog_chat.h"

namespace telvana
{

using namespace json;

MessengerWSSDialogChat MessengerWSSDialogChat::fromJson(const Json &j)
{
    requireObject(j, "new-message payload");
    MessengerWSSDialogChat p;
    p.dialogId = reqString(j, "dialog_id");
    // Despite its singular key, the value is a list; it ends up empty when it held only system
    // messages.
    p.messages = readUserMessages(j, "lastMessage");
    p.client = reqString(j, "client");
    return p;
}

Json MessengerWSSDialogChat::toJson() const
{
    Json j = Json::object();
    j["dialog_id"] = str(dialogId);
    Json list = Json::array();
    for (const auto &m : messages)
        list.push_back(m.toJson());
    j["lastMessage"] = std::move(list);
    j["client"] = str(client);
    return j;
}

} // namespace telvana
