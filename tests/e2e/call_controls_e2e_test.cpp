// Call screen controls end to end: during a connected call to a telvana-sip
// far end through Kamailio, the call screen's hold key puts the far end on
// hold and takes it off again.

#include "call_controls_fixture.h"

#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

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
