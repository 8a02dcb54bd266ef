// Incoming calls on the desktop end to end: the real application signed in as
// the demo employee (SIP account anna_1001), a telvana-sip far end calling in
// through Kamailio, and the test playing the desktop's notification service
// on the session bus. The call's notification carries Accept and Decline; a
// click on them reaches the call, and the notification is withdrawn once the
// call no longer rings. The window comes up for a call.

#include "e2e_helpers.h"

#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
// Dmitri Orlov in the simulator's staff list: extension 1005.
const QString kCaller = QStringLiteral("1005");
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");
// An unanswered call ends as failed at the far end ("call 1 OUTGOING FAILED remote 486 Busy Here").
const QString kFailed = QStringLiteral(" FAILED");

class CallNotificationsEndToEnd : public SignedInEndToEnd<CallNotificationsEndToEnd>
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

    // The far end calls anna_1001, then runs `after` (e.g. waits for the
    // answer and the hang-up).
    std::unique_ptr<E2eFarEnd> callIn(const QStringList &after)
    {
        return session->farEnd(kCaller, 800, {},
            QStringList { QStringLiteral("await-registered"), QStringLiteral("call=anna_1001") } + after);
    }

    // The incoming call's notification.
    std::optional<FakeNotificationServer::Toast> waitForCallToast(const E2eFarEnd &far, int from = 0)
    {
        auto toast = notifications.waitForToast(
            [](const auto &t) { return t.hasAction(QStringLiteral("accept")); }, 20000, from);
        EXPECT_TRUE(toast) << far.output().toStdString() << app->transcript();
        return toast;
    }

    FakeNotificationServer notifications;
};

TEST_F(CallNotificationsEndToEnd, AcceptOnTheNotificationAnswersTheCallAndWithdrawsIt)
{
    auto far = callIn({ QStringLiteral("await=CONFIRMED"), QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    const auto toast = waitForCallToast(*far);
    ASSERT_TRUE(toast);
    EXPECT_EQ(toast->summary, QStringLiteral("Dear Manager"));
    EXPECT_EQ(toast->body, QStringLiteral("You have an incoming call from ") + kCaller);
    EXPECT_TRUE(toast->hasAction(QStringLiteral("decline")));
    // Critical: it stays until the call is taken or gone.
    EXPECT_EQ(toast->hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_EQ(toast->timeoutMs, 0);
    // The window rings as well, and nothing is answered yet.
    ASSERT_TRUE(app->waitShown(QStringLiteral("ringingCallBar"))) << app->screen();
    EXPECT_EQ(far->find(kConfirmed), -1);
    EXPECT_FALSE(notifications.wasClosed(toast->id));

    notifications.invokeAction(toast->id, QStringLiteral("accept"));
    ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString() << app->transcript();
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString() << app->transcript();
    EXPECT_TRUE(notifications.waitClosed(toast->id)) << app->transcript();
    EXPECT_TRUE(app->waitGone(QStringLiteral("ringingCallBar"))) << app->screen();
    EXPECT_TRUE(app->waitShown(QStringLiteral("activeCallBar"))) << app->screen();

    // Hung up from the window; no second notification for the same call.
    ASSERT_TRUE(app->click(QStringLiteral("activeEnd"))) << app->screen();
    EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
    EXPECT_TRUE(app->waitGone(QStringLiteral("activeCallBar"))) << app->screen();
    EXPECT_EQ(notifications.toasts().size(), 1);
}

TEST_F(CallNotificationsEndToEnd, DeclineOnTheNotificationRefusesTheCall)
{
    auto far = callIn({ QStringLiteral("await=FAILED"), QStringLiteral("quit") });
    const auto toast = waitForCallToast(*far);
    ASSERT_TRUE(toast);
    ASSERT_TRUE(app->waitShown(QStringLiteral("ringingCallBar"))) << app->screen();

    notifications.invokeAction(toast->id, QStringLiteral("decline"));
    ASSERT_TRUE(far->waitForLine(kFailed, 20000)) << far->output().toStdString() << app->transcript();
    EXPECT_NE(far->find(QStringLiteral("FAILED remote 486")), -1) << far->output().toStdString();
    EXPECT_EQ(far->find(kConfirmed), -1) << far->output().toStdString();
    EXPECT_TRUE(notifications.waitClosed(toast->id)) << app->transcript();
    EXPECT_TRUE(app->waitGone(QStringLiteral("ringingCallBar"))) << app->screen();
}

TEST_F(CallNotificationsEndToEnd, ACallerWhoGivesUpWithdrawsTheNotification)
{
    // Rings for a few seconds, then the caller hangs up unanswered.
    auto far = callIn({ QStringLiteral("wait=5000"), QStringLiteral("hangup"), QStringLiteral("await=FAILED"),
        QStringLiteral("quit") });
    const auto toast = waitForCallToast(*far);
    ASSERT_TRUE(toast);
    EXPECT_FALSE(notifications.wasClosed(toast->id));

    ASSERT_TRUE(far->waitForLine(QStringLiteral("FAILED local 487"), 20000)) << far->output().toStdString();
    EXPECT_TRUE(notifications.waitClosed(toast->id)) << app->transcript();
    EXPECT_TRUE(app->waitGone(QStringLiteral("ringingCallBar"))) << app->screen();
    EXPECT_EQ(far->find(kConfirmed), -1);
}

TEST_F(CallNotificationsEndToEnd, AnIncomingCallBringsBackTheMinimisedWindow)
{
    const int from = int(app->lines().size());
    app->send(QStringLiteral("minimize"));
    ASSERT_TRUE(app->expect(QStringLiteral("minimized"), 5000, from)) << app->transcript();
    ASSERT_EQ(windowState(*app), QStringLiteral("visible minimized"));

    auto far = callIn({ QStringLiteral("await=FAILED"), QStringLiteral("quit") });
    ASSERT_TRUE(waitForCallToast(*far));
    QString state;
    EXPECT_TRUE(eventually([&] { return (state = windowState(*app)) == QStringLiteral("visible normal"); }, 10000))
        << state.toStdString();

    ASSERT_TRUE(app->click(QStringLiteral("ringingDecline"))) << app->screen();
    EXPECT_TRUE(far->waitForLine(kFailed, 20000)) << far->output().toStdString();
}

// A notification service that never answers does not hold the call back:
// the ringing bar shows at once, and a call that rings only a few seconds is
// seen and can be answered meanwhile.
TEST_F(CallNotificationsEndToEnd, AHungNotificationServiceDoesNotDelayTheRingingCall)
{
    notifications.hang();
    auto far = callIn({ QStringLiteral("wait=5000"), QStringLiteral("hangup"), QStringLiteral("await=FAILED"),
        QStringLiteral("quit") });
    ASSERT_TRUE(far->waitForLine(QStringLiteral("PROGRESS remote 180"), 20000)) << far->output().toStdString();
    // Well inside the five seconds the call rings (the service's 25 s would be far past them).
    EXPECT_TRUE(app->waitShown(QStringLiteral("ringingCallBar"), 3000)) << app->screen();
    EXPECT_TRUE(notifications.waitForToast([](const auto &t) { return t.hasAction(QStringLiteral("accept")); }, 5000));
    ASSERT_TRUE(far->waitForLine(QStringLiteral("FAILED local 487"), 20000)) << far->output().toStdString();
    EXPECT_TRUE(app->waitGone(QStringLiteral("ringingCallBar"))) << app->screen();
}

} // namespace
