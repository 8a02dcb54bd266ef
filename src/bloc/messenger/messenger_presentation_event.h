#pragma once

#include "models/messenger_pop_action.h"

#include <QString>
#include <variant>

namespace telvana
{

// Which snack bar a notice asks for.
enum class MessengerNoticeType { alert, info };

// A snack bar of that kind; the message is translated.
struct MessengerPresentationNotification {
    QString message;
    MessengerNoticeType type = MessengerNoticeType::alert;
    bool operator==(const MessengerPresentationNotification &) const = default;
};

// The server closed the dialog on screen for want of an answer; its chat is closed.
struct MessengerDialogAutoClosed {
    QString message;
    QString dialogId;
    bool operator==(const MessengerDialogAutoClosed &) const = default;
};

using MessengerPresentationEvent = std::variant<MessengerPresentationNotification, MessengerDialogAutoClosed>;

// What a dialog screen hands back to the list when it closes itself: a close,
// or a hand-over to the colleague's messenger id with the accompanying text.
struct MessengerPopResult {
    MessengerPopAction action = MessengerPopAction::CloseDialog;
    QString toManagerId;
    QString message;
};

} // namespace telvana
