// Answering an incoming call end to end, by each way a person has: the
// ringing bar's green button, the call screen's answer key, the desktop
// notification's Accept and the answer hotkey. Whatever the way, the caller
// hears our microphone and we hear the caller (its tone measured on the
// session's speaker).

#include "e2e_helpers.h"
#include "support/e2e_speaker.h"

#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
constexpr double kCallerHz = 800;
// Dmitri Orlov in the simulator's staff list: extension 1005.
const QString kCaller = QStringLiteral("1005");
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");

class CallAnswerEndToEnd : public SignedInEndToEnd<CallAnswerEndToEnd>
{
public:
    static E2eOptions sessionOptions()
    {
        E2eOptions options;
        options.farEndUsers = { kCaller };
        options.microphoneHz = kMicrophoneHz;
        return options;
    }

protected:
    void beforeApp() override { ASSERT_TRUE(notifications.start()) << notifications.failure().toStdString(); }

    void TearDown() override
    {
        if (far)
            far->stop();
        SignedInEndToEnd::TearDown();
        far.reset();
    }

    // The caller rings; the ringing bar and the notification show it.
    std::optional<FakeNotificationServer::Toast> ring()
    {
        far = session->farEnd(kCaller, kCallerHz, {},
            { QStringLiteral("await-registered"), QStringLiteral("call=anna_1001"), QStringLiteral("await=CONFIRMED"),
                QStringLiteral("await=ENDED"), QStringLiteral("quit") });
        EXPECT_TRUE(app->waitShown(QStringLiteral("ringingCallBar"), 20000))
            << far->output().toStdString() << app->transcript();
        auto toast
            = notifications.waitForToast([](const auto &t) { return t.hasAction(QStringLiteral("accept")); }, 20000);
        EXPECT_TRUE(toast) << app->transcript();
        EXPECT_EQ(far->find(kConfirmed), -1);
        return toast;
    }

    // The call is answered: the caller hears us and we hear the caller.
    void expectAudioBothWays()
    {
        ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString() << app->transcript();
        auto speaker = session->speaker();
        ASSERT_TRUE(speaker->running()) << speaker->failure().toStdString();
        EXPECT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString();
        EXPECT_TRUE(speaker->waitForTone(kCallerHz, 10, 15000))
            << "loudest " << speaker->loudestDb(kCallerHz) << " dB of " << speaker->blocks() << " blocks\n"
            << app->transcript();
    }

    // From the call screen when it is open, else from the main page's bar.
    void hangUp()
    {
        EXPECT_TRUE(eventually(
            [&] {
                return app->click(QStringLiteral("callAction_Hangupcall"), 1000)
                    || app->click(QStringLiteral("activeEnd"), 1000);
            },
            10000))
            << app->screen();
        EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
    }

    FakeNotificationServer notifications;
    std::unique_ptr<E2eFarEnd> far;
};

TEST_F(CallAnswerEndToEnd, TheRingingBarsGreenButton)
{
    ASSERT_TRUE(ring());
    ASSERT_TRUE(app->click(QStringLiteral("ringingAccept"))) << app->transcript();
    expectAudioBothWays();
    hangUp();
}

TEST_F(CallAnswerEndToEnd, TheCallScreensAnswerKey)
{
    ASSERT_TRUE(ring());
    // A tap on the ringing bar opens the call screen of the ringing call.
    ASSERT_TRUE(app->click(QStringLiteral("ringingCallBar"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("callAction_Pickupcall"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("callAction_Pickupcall"))) << app->transcript();
    expectAudioBothWays();
    hangUp();
}

TEST_F(CallAnswerEndToEnd, TheNotificationsAccept)
{
    const auto toast = ring();
    ASSERT_TRUE(toast);
    notifications.invokeAction(toast->id, QStringLiteral("accept"));
    expectAudioBothWays();
    hangUp();
}

TEST_F(CallAnswerEndToEnd, TheAnswerHotkey)
{
    // The hotkeys are off until switched on in the settings.
    ASSERT_TRUE(app->click(QStringLiteral("userAvatar"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("drawerSettings"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("drawerSettings"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("HotkeysSettingsView"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("HotkeysSettingsView"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("Answer call"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("Answer call"))) << app->transcript();
    for (int i = 0; i < 3 && !app->waitShown(QStringLiteral("DialerView"), 500); ++i)
        ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->screen();

    ASSERT_TRUE(ring());
    ASSERT_TRUE(pressKeysOnDisplay(session->display(), QStringLiteral("ctrl+shift+a"))) << "xdotool failed";
    expectAudioBothWays();
    hangUp();
}

} // namespace
