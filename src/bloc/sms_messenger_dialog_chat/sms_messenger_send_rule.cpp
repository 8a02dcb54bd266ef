/*
 * Turns a typed text and the loaded chat state into one of three decisions; nothing is sent here.
 */
#include "bloc/sms_messenger_dialog_chat/sms_messenger_send_rule.h"

#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_bloc.h"

namespace telvana
{

SMSMessengerInitiateDialogEvent initiateFromSender(
    const SMSMessengerNumber &sender, const QString &phone, const QString &text)
{
    return SMSMessengerInitiateDialogEvent { sender.nAlias, SMSMessengerDialogChatBloc::cleanPhone(phone), text,
        sender.integration };
}

SMSSendDecision decideSmsSend(const SMSMessengerDialogChatLoadedState &state, const QString &phone, const QString &text)
{
    if (!state.dialog && state.numbers.size() == 1)
        return initiateFromSender(state.numbers.first(), phone, text);
    // A lone sender does not skip this match: with a dialog on number A and only B listed, the
    // result is the chooser.
    if (state.dialog && state.dialog->smsNumber) {
        for (const SMSMessengerNumber &number : state.numbers)
            if (number.nAlias == *state.dialog->smsNumber)
                return SMSMessengerDialogChatSendMessageEvent { text, state.dialog->dialogId };
    }
    // An empty sender list ends here too, so the chooser can get no numbers.
    return SMSChooseSenderNumber { state.numbers, text };
}

} // namespace telvana
