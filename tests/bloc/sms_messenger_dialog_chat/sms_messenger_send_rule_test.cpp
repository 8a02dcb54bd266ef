// Which way a typed SMS goes: start a dialog, send into it, or ask for the sender.
#include "bloc/sms_messenger_dialog_chat/sms_messenger_send_rule.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

// A sender with the "telnyx" integration unless another is named. The start event carries the
// integration on as its transport.
SMSMessengerNumber sender(const char *n, const char *integration = "telnyx")
{
    return SMSMessengerNumber { QString::fromLatin1(n), QString::fromLatin1(integration) };
}

// The dialog number counts only with hasDialog; without a dialog that argument is ignored. With a
// dialog, std::nullopt stands for a dialog that has no number.
SMSMessengerDialogChatLoadedState stateWith(
    QList<SMSMessengerNumber> numbers, std::optional<QString> smsNumber, bool hasDialog)
{
    SMSMessengerDialogChatLoadedState state;
    state.numbers = std::move(numbers);
    if (hasDialog) {
        MessengerDialogChat dialog;
        dialog.dialogId = QStringLiteral("sms-7");
        dialog.smsNumber = smsNumber;
        state.dialog = dialog;
        state.dialogId = dialog.dialogId;
    }
    return state;
}

} // namespace

TEST(SmsSendRule, EachSituationTakesItsOwnWay)
{
    // The order has to match the alternatives of SMSSendDecision, because the value is compared
    // with the variant's index: 0 starts a dialog, 1 sends into one, 2 asks for the sender.
    enum Way { start, send, choose };
    struct Case {
        const char *name;
        SMSMessengerDialogChatLoadedState state;
        Way way;
    };
    // A dialog is used only while its own number is among the senders. The row with 380449990000
    // asks even though one sender remains, so a conversation never moves to another number
    // unnoticed.
    const QList<Case> cases = {
        { "no dialog, one sender", stateWith({ sender("380441110000") }, std::nullopt, false), start },
        { "no dialog, two senders", stateWith({ sender("380441110000"), sender("380442220000") }, std::nullopt, false),
            choose },
        { "no dialog, no sender", stateWith({}, std::nullopt, false), choose },
        { "dialog from a listed sender",
            stateWith({ sender("380441110000"), sender("380442220000") }, QStringLiteral("380442220000"), true), send },
        { "dialog whose number is no longer listed",
            stateWith({ sender("380441110000") }, QStringLiteral("380449990000"), true), choose },
        { "dialog without a number", stateWith({ sender("380441110000") }, std::nullopt, true), choose },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const SMSSendDecision decision
            = decideSmsSend(c.state, QStringLiteral("+38 (050) 123-45-67"), QStringLiteral("Hi"));
        ASSERT_EQ(decision.index(), static_cast<size_t>(c.way));
        // Only the block that fits the decision runs. One row starts a dialog, so its sole sender,
        // 380441110000, can be written out here.
        if (const auto *startEvent = std::get_if<SMSMessengerInitiateDialogEvent>(&decision)) {
            EXPECT_EQ(startEvent->from, "380441110000");
            EXPECT_EQ(startEvent->to, "380501234567");
            EXPECT_EQ(startEvent->transport, "telnyx");
            EXPECT_EQ(startEvent->text, "Hi");
        }
        if (const auto *sendEvent = std::get_if<SMSMessengerDialogChatSendMessageEvent>(&decision))
            EXPECT_EQ(sendEvent->dialogId, "sms-7");
        if (const auto *ask = std::get_if<SMSChooseSenderNumber>(&decision))
            EXPECT_EQ(ask->numbers, c.state.numbers); // the sheet offers every sender
    }
}

// A sender can be a name. Reducing "MyShop" to its digits, as is done with the client's number,
// would leave nothing, so `from` passes through as it is.
TEST(SmsSendRule, AChosenTurbosmsSenderStartsWithItsNameUnchanged)
{
    const auto event
        = initiateFromSender(sender("MyShop", "turbosms"), QStringLiteral("+380501234567"), QStringLiteral("Hi"));
    EXPECT_EQ(event.from, "MyShop");
    EXPECT_EQ(event.to, "380501234567");
    EXPECT_EQ(event.transport, "turbosms");
}
