// Call screen controls end to end: during a connected call to a telvana-sip
// far end through Kamailio, the call screen's hold key puts the far end on
// hold and takes it off again.

#include "support/e2e_session.h"

#include <gtest/gtest.h>

using namespace telvana::test;

namespace {

constexpr double kMicrophoneHz = 440;
// Boris Ivanov in the simulator's staff list: extension 1003.
const QString kColleague = QStringLiteral("1003");
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");

class CallControlsEndToEnd : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        E2eOptions options;
        options.farEndUsers = {kColleague};
        options.microphoneHz = kMicrophoneHz;
        session = new E2eSession(options);
    }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(session->ready()) << session->failure().toStdString();
        app = session->startApp();
        ASSERT_TRUE(app->signIn()) << app->transcript();
        ASSERT_TRUE(app->waitShown(QStringLiteral("DialerView"))) << app->transcript();
        ASSERT_TRUE(waitForRegisteredLine()) << app->transcript();
    }

    void TearDown() override
    {
        if (far)
            far->stop();
        if (app && app->running()) {
            app->send(QStringLiteral("quit"));
            EXPECT_TRUE(app->waitExit(15000)) << "the application did not end";
        }
        app.reset();
        far.reset();
    }

    bool waitForRegisteredLine(int ms = 30000)
    {
        return waitUntil(
            [this] {
                app->send(QStringLiteral("line"));
                const auto line = app->expect(QStringLiteral("line "), 2000, int(app->lines().size()));
                if (line && *line == QStringLiteral("up registered"))
                    return true;
                waitUntil([] { return false; }, 200);
                return false;
            },
            ms);
    }

    // Calls the colleague from the dial pad; the far end answers and hears us.
    void connectCall()
    {
        far = session->farEnd(kColleague, 600, {QStringLiteral("--auto-answer"), QStringLiteral("1000")},
                              {QStringLiteral("await-registered"), QStringLiteral("await-incoming"),
                               QStringLiteral("await=CONFIRMED"), QStringLiteral("await=ENDED"),
                               QStringLiteral("quit")});
        ASSERT_TRUE(far->waitForLine(QStringLiteral("step await-incoming"))) << far->output().toStdString();
        for (const QChar digit : kColleague)
            ASSERT_TRUE(app->click(QStringLiteral("dialerKey_") + digit)) << app->transcript();
        ASSERT_TRUE(app->click(QStringLiteral("dialerCall"))) << app->transcript();
        ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
        ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString();
        ASSERT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString();
        ASSERT_EQ(app->waitText(QStringLiteral("callStatus"), QStringLiteral("Progress")), QStringLiteral("Progress"))
            << app->screen();
    }

    void hangUp()
    {
        ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
        EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
        EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    }

    static E2eSession *session;
    std::unique_ptr<E2eApp> app;
    std::unique_ptr<E2eFarEnd> far;
};

E2eSession *CallControlsEndToEnd::session = nullptr;

TEST_F(CallControlsEndToEnd, HoldAndResumeReachTheFarEnd)
{
    connectCall();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(app->click(QStringLiteral("callAction_Pause"))) << app->transcript();
    ASSERT_TRUE(far->waitForLine(QStringLiteral(" HOLD remote"), 15000)) << far->output().toStdString();
    ASSERT_TRUE(app->waitShown(QStringLiteral("callAction_Play"))) << app->screen();
    EXPECT_EQ(far->find(QStringLiteral("UNHOLD")), -1) << far->output().toStdString();

    const int resumedAt = int(far->lines().size());
    ASSERT_TRUE(app->click(QStringLiteral("callAction_Play"))) << app->transcript();
    ASSERT_TRUE(far->waitForLine(QStringLiteral(" UNHOLD remote"), 15000, resumedAt)) << far->output().toStdString();
    ASSERT_TRUE(app->waitShown(QStringLiteral("callAction_Pause"))) << app->screen();
    // The call carries our voice again.
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz, 3, 15000, int(far->lines().size()))) << far->output().toStdString();

    hangUp();
}

} // namespace
