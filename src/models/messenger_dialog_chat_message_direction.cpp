/*
 * Maps the JSON direction value to the enum and back; whatever does not read as "0" falls to the
 * client's side.
 */
#include "models/messenger_dialog_chat_message_direction.h"

#include "models/json_read_text.h"

namespace telvana
{

MessengerDialogChatMessageDirection messengerDirectionFromJson(const Json &j, const char *key)
{
    json::requireObject(j);
    auto it = j.find(key);
    // Objects and arrays have no scalar text, so they are sorted out before scalarTextForm is
    // called below.
    if (it == j.end() || it->is_null() || it->is_object() || it->is_array())
        return MessengerDialogChatMessageDirection::fromClient;
    return json::scalarTextForm(*it) == u"0" ? MessengerDialogChatMessageDirection::fromManager
                                             : MessengerDialogChatMessageDirection::fromClient;
}

Json messengerDirectionToJson(MessengerDialogChatMessageDirection direction)
{
    return direction == MessengerDialogChatMessageDirection::fromManager ? 0 : 1;
}

} // namespace telvana
