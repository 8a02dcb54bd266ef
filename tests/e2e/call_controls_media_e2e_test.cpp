// Call screen controls end to end, the media side: during a connected call
// to a telvana-sip far end through Kamailio, the call screen's mute, hold and
// dial-pad keys act on the call as the far end sees it: the tone it hears
// stops and comes back, it is put on hold and taken off it, and it receives
// the digits, pressed on the screen or typed on the keyboard.

#include "call_controls_fixture.h"

#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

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
    ASSERT_TRUE(app->click(QStringLiteral("callAction_Unmute"))) << app->screen() << far->output().toStdString();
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

TEST_F(CallControlsEndToEnd, DigitsTypedOnTheKeyboardGoToTheFarEnd)
{
    connectCall();
    ASSERT_FALSE(HasFatalFailure());

    // On the call screen itself: the keyboard reaches the screen.
    for (const QChar digit : QStringLiteral("7*")) {
        const int from = int(far->lines().size());
        const int answered = int(app->lines().size());
        app->send(QStringLiteral("keys ") + digit);
        ASSERT_TRUE(app->expect(QStringLiteral("typed"), 5000, answered)) << app->transcript();
        EXPECT_TRUE(far->waitForLine(QStringLiteral("media dtmf ") + digit, 10000, from))
            << far->output().toStdString() << app->transcript();
    }

    // In the dial-pad sheet's number field.
    ASSERT_TRUE(app->click(QStringLiteral("callDialer"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("dialerSheet"))) << app->screen();
    for (const QChar digit : QStringLiteral("3#")) {
        const int from = int(far->lines().size());
        ASSERT_TRUE(app->type(QStringLiteral("dialerSheet"), QString(digit))) << app->transcript();
        EXPECT_TRUE(far->waitForLine(QStringLiteral("media dtmf ") + digit, 10000, from))
            << far->output().toStdString();
    }
    ASSERT_TRUE(app->click(QStringLiteral("dialerSheet/dialerClose"))) << app->transcript();
    ASSERT_TRUE(app->waitGone(QStringLiteral("dialerSheet"))) << app->screen();
    hangUp();
}

} // namespace
