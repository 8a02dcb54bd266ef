// The SMS chat screen on its own with a phone number: the sender sheet and the
// segment limit of the input.
#include "bloc/sms_messenger_dialog_chat/sms_messenger_dialog_chat_view.h"

#include "chat/chat_view.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace telvana;

namespace {

SMSMessengerDialogChatLoadedState withSenders(int count)
{
    SMSMessengerDialogChatLoadedState state;
    state.currentUser = std::make_shared<const ChatUser>(ChatUser{QStringLiteral("vr-1"), QStringLiteral("Manager")});
    state.clientUser = std::make_shared<const ChatUser>(ChatUser{QStringLiteral("id"), QString()});
    for (int i = 0; i < count; ++i)
        state.numbers.append({QStringLiteral("38044111000%1").arg(i), QStringLiteral("telnyx")});
    return state;
}

} // namespace

TEST(SMSMessengerDialogChatView, SeveralSendersAreAllOfferedAndTheChosenOneStartsTheDialog)
{
    QList<SMSMessengerDialogChatEvent> sent;
    SMSMessengerDialogChatView view(QStringLiteral("+38 (050) 123-45-67"),
                                    [&](SMSMessengerDialogChatEvent e) { sent.append(std::move(e)); });
    view.resize(400, 700);
    view.render(withSenders(3));
    view.sendText(QStringLiteral("Hello"));
    ASSERT_NE(view.senderSheet(), nullptr);
    EXPECT_TRUE(sent.isEmpty());
    ASSERT_EQ(view.senderSheet()->entryCount(), 3);
    view.senderSheet()->choose(2);
    ASSERT_EQ(sent.size(), 1);
    const auto &start = std::get<SMSMessengerInitiateDialogEvent>(sent[0]);
    EXPECT_EQ(start.from, "380441110002");
    EXPECT_EQ(start.to, "380501234567");
    EXPECT_EQ(start.text, "Hello");
}

TEST(SMSMessengerDialogChatView, ATextOfSevenSegmentsCannotBeSent)
{
    SMSMessengerDialogChatView view(QStringLiteral("+380501234567"), [](SMSMessengerDialogChatEvent) {});
    view.render(withSenders(1));
    ASSERT_NE(view.chatView(), nullptr);
    view.input()->setPlainText(QString(6 * 153, QLatin1Char('a')));
    QApplication::processEvents();
    EXPECT_FALSE(view.chatView()->isOverLimit());
    view.input()->setPlainText(QString(6 * 153 + 1, QLatin1Char('a')));
    QApplication::processEvents();
    EXPECT_TRUE(view.chatView()->isOverLimit());
}
