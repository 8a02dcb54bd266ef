#pragma once

#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_event.h"
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_state.h"

#include <optional>
#include <variant>

namespace telvana
{

// The screen has to let the employee choose the sender number first.
struct SMSChooseSenderNumber {
    QList<SMSMessengerNumber> numbers;
    QString text;
};

using SMSSendDecision
    = std::variant<SMSMessengerInitiateDialogEvent, SMSMessengerDialogChatSendMessageEvent, SMSChooseSenderNumber>;

// What sending `text` from the chat does: with no dialog and one sender the
// dialog starts from it; with a dialog whose number is among the senders the
// text goes into the dialog; otherwise the sender is asked for. `phone` is the
// chat's number as the opener gave it; it is cleaned to digits here.
SMSSendDecision decideSmsSend(
    const SMSMessengerDialogChatLoadedState &state, const QString &phone, const QString &text);

// The start of a dialog from the sender chosen in the sheet.
SMSMessengerInitiateDialogEvent initiateFromSender(
    const SMSMessengerNumber &sender, const QString &phone, const QString &text);

} // namespace telvana
