// Call history end to end: the real application on its own X server, signed
// in as the demo employee (SIP account anna_1001) against the simulator and
// Kamailio. A call to a telvana-sip colleague is placed and ended; the
// telephony platform's record of it reaches the simulator as the registrar
// reports finished calls; the history tab lists it first and calls back.

#include "e2e_helpers.h"

#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
// Boris Ivanov in the simulator's staff list: extension 1003, online.
const QString kColleague = QStringLiteral("1003");
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");

class CallHistoryEndToEnd : public SignedInEndToEnd<CallHistoryEndToEnd>
{
public:
    static E2eOptions sessionOptions()
    {
        E2eOptions options;
        options.farEndUsers = { kColleague };
        options.microphoneHz = kMicrophoneHz;
        return options;
    }

protected:
    // A colleague that answers after a second and stays until the call ends.
    std::unique_ptr<E2eFarEnd> answeringColleague(double toneHz)
    {
        auto far = session->farEnd(kColleague, toneHz, { QStringLiteral("--auto-answer"), QStringLiteral("1000") },
            { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
                QStringLiteral("await=ENDED"), QStringLiteral("quit") });
        EXPECT_TRUE(far->waitForLine(QStringLiteral("step await-incoming"))) << far->output().toStdString();
        return far;
    }

    // The call is up at both ends, the colleague hears us; the hang-up ends it.
    void talkAndHangUp(E2eFarEnd &far)
    {
        ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
        ASSERT_TRUE(far.waitForLine(kConfirmed, 20000)) << far.output().toStdString();
        EXPECT_TRUE(far.waitForTone(kMicrophoneHz)) << far.output().toStdString();
        ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
        EXPECT_TRUE(far.waitForLine(kEnded)) << far.output().toStdString();
        EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    }

    SimulatorControl control;
};

TEST_F(CallHistoryEndToEnd, FinishedCallLeadsTheHistoryAndItsRowCallsBack)
{
    {
        auto far = answeringColleague(600);
        for (const QChar digit : kColleague)
            ASSERT_TRUE(app->click(QStringLiteral("dialerKey_") + digit)) << app->transcript();
        ASSERT_TRUE(app->click(QStringLiteral("dialerCall"))) << app->transcript();
        talkAndHangUp(*far);
        if (HasFatalFailure())
            return;
    }
    // The registrar reports the finished call (the test's Kamailio writes no call log).
    const auto recorded = control.post(QStringLiteral("callRecord"),
        { { "caller", "1001" }, { "dst", kColleague.toStdString() }, { "disposition", "ANSWERED" }, { "billsec", 7 },
            { "call_type", "out" } });
    ASSERT_TRUE(recorded) << "the simulator took no call record";

    // The history tab lists it first. The list read at the hang-up may be
    // older than the record and stays cached for a few seconds: coming back
    // to the tab reads it again, as a user would.
    const QString topRow = QStringLiteral("myCallsList/callHistoryRow");
    const QStringList ours { kColleague, QStringLiteral("Boris Ivanov") };
    QString row;
    const bool listed = eventually(
        [&] {
            if (!app->click(QStringLiteral("navTab1")) || !app->waitShown(topRow, 5000))
                return false;
            row = waitTextContaining(*app, topRow, ours, 2000);
            if (row.contains(ours[0]) || row.contains(ours[1]))
                return true;
            app->click(QStringLiteral("navTab2"));
            app->waitShown(QStringLiteral("DialerView"), 5000);
            return false;
        },
        30000);
    ASSERT_TRUE(listed) << row.toStdString() << app->screen();
    EXPECT_FALSE(row.contains(QStringLiteral("Olivia Brooks"))) << row.toStdString();

    // Its call key dials the colleague again.
    auto again = answeringColleague(700);
    ASSERT_TRUE(app->click(topRow + QStringLiteral("/rowCallButton"))) << app->screen();
    talkAndHangUp(*again);
}

} // namespace
