#pragma once

#include "models/json_read.h"

namespace telvana
{

// Who wrote a message: an employee (or a local shell) or the client.
enum class MessengerDialogChatMessageDirection { fromManager, fromClient };

// The text form of "direction" compared with "0": the text "0" or the number 0 is an
// employee's message; anything else, a missing key included, the client's.
MessengerDialogChatMessageDirection messengerDirectionFromJson(const Json &j, const char *key = "direction");

// The service's number for a direction: 0 from the employee, 1 from the client.
Json messengerDirectionToJson(MessengerDialogChatMessageDirection direction);

} // namespace telvana
