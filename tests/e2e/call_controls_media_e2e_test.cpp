// Call screen controls end to end, the media side (not yet reliable: see
// the CMake list): during a connected call to a telvana-sip
// far end through Kamailio, the call screen's mute, hold and dial-pad keys
// act on the call as the far end sees it: the tone it hears stops and comes
// back, it is put on hold and taken off it, and it receives the digits.

#include "support/e2e_session.h"

#include <QRegularExpression>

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

    // Waits for `count` media reports in a row from `from` on that do not
    // carry the tone `hz` (the far end hears silence).
    bool waitForSilence(double hz, int from, int count = 3, int ms = 15000)
    {
        static const QRegularExpression level(QStringLiteral("^media level (-?[\\d.]+|-inf) dB (\\d+) Hz"));
        return waitUntil(
            [&] {
                int quiet = 0;
                for (int i = from; i < far->lines().size(); ++i) {
                    const auto m = level.match(far->lines()[i]);
                    if (!m.hasMatch())
                        continue;
                    const bool loud = m.captured(1) != QStringLiteral("-inf") && m.captured(1).toDouble() > -35.0 &&
                                      std::abs(m.captured(2).toDouble() - hz) <= 25.0;
                    quiet = loud ? 0 : quiet + 1;
                    if (quiet >= count)
                        return true;
                }
                return false;
            },
            ms);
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

TEST_F(CallControlsEndToEnd, MuteSilencesOurToneUntilUnmute)
{
    connectCall();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(app->click(QStringLiteral("callAction_Mute"))) << app->transcript();
    // The key turns into "Unmute"; the far end no longer hears the microphone.
    ASSERT_TRUE(app->waitShown(QStringLiteral("callAction_Unmute"))) << app->screen();
    EXPECT_TRUE(waitForSilence(kMicrophoneHz, int(far->lines().size()), 2)) << far->output().toStdString();
    EXPECT_EQ(far->find(kEnded), -1);

    const int unmutedAt = int(far->lines().size());
    ASSERT_TRUE(app->click(QStringLiteral("callAction_Unmute"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("callAction_Mute"))) << app->screen();
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz, 3, 15000, unmutedAt)) << far->output().toStdString();

    hangUp();
}

TEST_F(CallControlsEndToEnd, DialPadSheetSendsItsDigitsToTheFarEnd)
{
    connectCall();
    ASSERT_FALSE(HasFatalFailure());

    ASSERT_TRUE(app->click(QStringLiteral("callDialer"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("dialerSheet"))) << app->screen();
    const QString digits = QStringLiteral("5#1");
    for (const QChar digit : digits) {
        const int from = int(far->lines().size());
        ASSERT_TRUE(app->click(QStringLiteral("dialerSheet/dialerKey_") + digit)) << app->transcript();
        EXPECT_TRUE(far->waitForLine(QStringLiteral("media dtmf ") + digit, 10000, from))
            << far->output().toStdString();
    }

    ASSERT_TRUE(app->click(QStringLiteral("dialerSheet/dialerClose"))) << app->transcript();
    ASSERT_TRUE(app->waitGone(QStringLiteral("dialerSheet"))) << app->screen();
    hangUp();
}

} // namespace
