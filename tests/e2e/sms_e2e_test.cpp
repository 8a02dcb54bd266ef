// SMS end to end: the real application on its own X server, signed in as the
// demo employee against the simulator, whose demo project has two SMS sender
// numbers. A number typed on the dial pad opens its SMS chat; the first text
// asks for the sender; the client's answer arrives live.

#include "e2e_helpers.h"

#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

// A client number no SMS dialog of the simulator knows yet.
const QString kClientNumber = QStringLiteral("380931234567");
// The simulator's second demo sender (the first is "+14155550100").
const QString kSender = QStringLiteral("+41445550123");

class SmsEndToEnd : public SignedInEndToEnd<SmsEndToEnd>
{
public:
    static E2eOptions sessionOptions() { return {}; }

protected:
    void beforeApp() override
    {
        ASSERT_TRUE(control.post(QStringLiteral("sms/reset"))) << "the simulator did not answer";
    }

    // The sends the simulator stored ({"dialogId", "text", "from"} each).
    SimulatorControl::Json sent()
    {
        const auto state = control.post(QStringLiteral("sms/state"));
        return state && state->contains("sent") ? (*state)["sent"] : SimulatorControl::Json::array();
    }

    SimulatorControl control;
};

TEST_F(SmsEndToEnd, DialPadNumberStartsAnSmsFromTheChosenSenderAndTheAnswerArrives)
{
    // An SMS needs the full number: the plus typed (the pad gives it only on a
    // long press of 0), the digits from the keys.
    ASSERT_TRUE(app->type(QStringLiteral("dialerNumber"), QStringLiteral("+"))) << app->transcript();
    for (const QChar digit : kClientNumber)
        ASSERT_TRUE(app->click(QStringLiteral("dialerKey_") + digit)) << app->transcript();
    EXPECT_EQ(app->text(QStringLiteral("dialerNumber")), QStringLiteral("+") + kClientNumber);
    ASSERT_TRUE(app->click(QStringLiteral("dialerSms"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("SMSMessengerDialogChatView"))) << app->transcript();
    const QString chat = QStringLiteral("SMSMessengerDialogChatView");

    // The first text of a new conversation asks which number sends it.
    const QString text = QStringLiteral("Your order is ready for pickup");
    ASSERT_TRUE(app->waitShown(QStringLiteral("chatSend"))) << app->screen();
    ASSERT_TRUE(app->type(chat, text)) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("chatSend"))) << app->transcript();
    const QString choice = QStringLiteral("smsSender:") + kSender;
    ASSERT_TRUE(app->waitShown(QStringLiteral("smsSenderSheet"))) << app->screen();
    EXPECT_TRUE(sent().empty()) << "sent before a sender was chosen";
    ASSERT_TRUE(app->click(choice)) << app->screen();
    ASSERT_TRUE(app->waitGone(QStringLiteral("smsSenderSheet"))) << app->screen();

    SimulatorControl::Json sends;
    ASSERT_TRUE(eventually([&] {
        sends = sent();
        return !sends.empty();
    })) << app->transcript();
    ASSERT_EQ(sends.size(), 1u) << sends.dump();
    EXPECT_EQ(sends[0].value("text", std::string()), text.toStdString());
    EXPECT_EQ(sends[0].value("from", std::string()), kSender.toStdString());
    EXPECT_EQ(sends[0].value("dialogId", std::string()), "sms-" + kClientNumber.toStdString());
    // The conversation now shows the text and its sender.
    const QString shown = waitTextContaining(*app, chat, text);
    EXPECT_TRUE(shown.contains(text)) << shown.toStdString();
    ASSERT_TRUE(app->waitShown(QStringLiteral("smsNumberButton"))) << app->screen();

    // The client answers: the SMS appears in the open conversation.
    const QString answer = QStringLiteral("Thank you, I will come tomorrow");
    ASSERT_TRUE(control.post(QStringLiteral("sms/incoming"),
        { { "phone", kClientNumber.toStdString() }, { "text", answer.toStdString() },
            { "smsNumber", kSender.toStdString() } }));
    const QString withAnswer = waitTextContaining(*app, chat, answer);
    EXPECT_TRUE(withAnswer.contains(answer)) << withAnswer.toStdString() << app->screen();
    EXPECT_EQ(withAnswer.count(text), 1) << withAnswer.toStdString();
}

} // namespace
