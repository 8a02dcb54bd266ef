#pragma once

#include "bloc/failure_text.h"

#include <QString>
#include <exception>

namespace telvana::messenger_dialog_chat_detail
{

// The text of a caught failure, for logs and alerts.
inline QString failureText(std::exception_ptr failure)
{
    return failureMessageText(failure);
}

} // namespace telvana::messenger_dialog_chat_detail
