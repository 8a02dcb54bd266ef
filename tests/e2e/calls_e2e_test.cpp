// Calls end to end: the real application on its own X server, signed in as
// the demo employee (SIP account anna_1001) against the simulator and
// Kamailio, with telvana-sip far ends. The application's microphone is a
// 440 Hz sine; each far end sends its own tone and prints what it hears.

#include "e2e_helpers.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
// Boris Ivanov in the simulator's staff list: extension 1003, online.
const QString kColleague = QStringLiteral("1003");
// Dmitri Orlov: extension 1005, calls in.
const QString kCaller = QStringLiteral("1005");
// The far end's call-state lines ("call 1 incoming CONFIRMED ...").
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");

class CallsEndToEnd : public SignedInEndToEnd<CallsEndToEnd>
{
public:
    static E2eOptions sessionOptions()
    {
        E2eOptions options;
        options.farEndUsers = { kColleague, kCaller };
        options.microphoneHz = kMicrophoneHz;
        return options;
    }

protected:
    // A far end that answers after a second and stays until the call ends.
    std::unique_ptr<E2eFarEnd> answeringColleague(double toneHz)
    {
        auto far = session->farEnd(kColleague, toneHz, { QStringLiteral("--auto-answer"), QStringLiteral("1000") },
            { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
                QStringLiteral("await=ENDED"), QStringLiteral("quit") });
        EXPECT_TRUE(far->waitForLine(QStringLiteral("step await-incoming"))) << far->output().toStdString();
        return far;
    }

    // Types the number on the dial pad's keys and presses the call key.
    void dialFromTheKeys(const QString &number)
    {
        for (const QChar digit : number)
            ASSERT_TRUE(app->click(QStringLiteral("dialerKey_") + digit)) << app->transcript();
        EXPECT_EQ(app->text(QStringLiteral("dialerNumber")), number);
        ASSERT_TRUE(app->click(QStringLiteral("dialerCall"))) << app->transcript();
    }

    // The call screen shows the call in progress; its duration, read twice a little more
    // than a second apart, moves on.
    void expectDurationTicking()
    {
        EXPECT_EQ(app->waitText(QStringLiteral("callStatus"), QStringLiteral("Progress")), QStringLiteral("Progress"))
            << app->screen();
        const auto first = app->text(QStringLiteral("callDuration"));
        ASSERT_TRUE(first) << app->transcript();
        EXPECT_FALSE(first->isEmpty()) << app->screen();
        waitUntil([] { return false; }, 1300);
        const auto second = app->text(QStringLiteral("callDuration"));
        ASSERT_TRUE(second);
        static const QRegularExpression clock(QStringLiteral("^\\d{2} min \\d{2} sec$"));
        EXPECT_TRUE(clock.match(*second).hasMatch()) << second->toStdString();
        EXPECT_NE(*first, *second);
    }
};

TEST_F(CallsEndToEnd, DialPadCallReachesTheColleagueWhoHearsUsUntilTheHangUp)
{
    auto far = answeringColleague(600);
    dialFromTheKeys(kColleague);

    // The call screen opens by itself and follows the call.
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
    // The caller card names the colleague (or shows the number while no name is known).
    const auto name = app->text(QStringLiteral("callName"));
    ASSERT_TRUE(name) << app->transcript();
    EXPECT_TRUE(*name == kColleague || name->contains(QStringLiteral("Boris Ivanov"))) << name->toStdString();
    ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString();
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString();
    expectDurationTicking();

    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
    EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
    // The call screen closes once no call is left; the bars are empty.
    EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    EXPECT_TRUE(app->waitGone(QStringLiteral("activeCallBar"), 5000));
}

TEST_F(CallsEndToEnd, IncomingCallRingsAndIsAnsweredFromTheCallBar)
{
    auto far = session->farEnd(kCaller, 800, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=anna_1001"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });

    ASSERT_TRUE(app->waitShown(QStringLiteral("ringingCallBar"), 20000))
        << far->output().toStdString() << app->transcript();
    const auto ringing = app->text(QStringLiteral("ringingCallBar"));
    ASSERT_TRUE(ringing);
    EXPECT_TRUE(ringing->contains(QStringLiteral("Incoming call"))) << ringing->toStdString();
    // The caller is known from the staff list.
    EXPECT_TRUE(ringing->contains(QStringLiteral("Dmitri Orlov"))) << ringing->toStdString();
    EXPECT_EQ(far->find(kConfirmed), -1); // still ringing

    ASSERT_TRUE(app->click(QStringLiteral("ringingAccept"))) << app->transcript();
    ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString();
    expectDurationTicking();

    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
    EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
    EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    EXPECT_TRUE(app->waitGone(QStringLiteral("ringingCallBar"), 5000));
}

TEST_F(CallsEndToEnd, ContactBookSearchFindsTheColleagueAndCallsFromTheRow)
{
    auto far = answeringColleague(600);
    ASSERT_TRUE(app->click(QStringLiteral("navTab4"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("contactBookTabBar"))) << app->screen();
    ASSERT_TRUE(app->tab(QStringLiteral("contactBookTabBar"), QStringLiteral("Employees"))) << app->screen();
    // The list loads by itself, online colleagues first shown.
    ASSERT_TRUE(app->waitShown(QStringLiteral("employee:1005"))) << app->screen();

    // The search narrows the list to the colleague.
    ASSERT_TRUE(app->type(QStringLiteral("ContactBookView"), QStringLiteral("Boris"))) << app->transcript();
    ASSERT_TRUE(app->waitGone(QStringLiteral("employee:1005"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("employee:") + kColleague)) << app->transcript();
    const auto row = app->text(QStringLiteral("employee:") + kColleague);
    ASSERT_TRUE(row);
    EXPECT_TRUE(row->contains(QStringLiteral("Boris Ivanov"))) << row->toStdString();

    ASSERT_TRUE(app->click(QStringLiteral("employee:") + kColleague + QStringLiteral("/call"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
    ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString();
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString();

    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
    EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
    EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
}

TEST_F(CallsEndToEnd, ClosingTheWindowDuringACallAsksThenEndsTheCallAndQuits)
{
    auto far = answeringColleague(600);
    dialFromTheKeys(kColleague);
    ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString();
    ASSERT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString();

    // "No" keeps the call and the window.
    app->send(QStringLiteral("close"));
    ASSERT_TRUE(app->waitShown(QStringLiteral("closeAppDialog"))) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("closeAppNo"))) << app->transcript();
    ASSERT_TRUE(app->waitGone(QStringLiteral("closeAppDialog"))) << app->transcript();
    const int heard = far->lines().size();
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz, 3, 15000, heard)) << far->output().toStdString();
    EXPECT_EQ(far->find(kEnded), -1);
    EXPECT_TRUE(app->running());

    // "Yes" ends the call at the far end, then the application.
    app->send(QStringLiteral("close"));
    ASSERT_TRUE(app->waitShown(QStringLiteral("closeAppDialog"))) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("closeAppYes"))) << app->transcript();
    EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
    ASSERT_TRUE(app->waitExit(20000)) << app->transcript();
    EXPECT_EQ(app->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->process().exitCode(), 0);
}

// The application ending while a call is still live (the session logging out)
// tears the main page down under a call engine that still reports the call.
TEST_F(CallsEndToEnd, QuittingDuringACallEndsTheApplicationCleanly)
{
    auto far = answeringColleague(600);
    dialFromTheKeys(kColleague);
    ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString();
    ASSERT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString();

    app->send(QStringLiteral("quit"));
    ASSERT_TRUE(app->waitExit(20000)) << app->transcript();
    EXPECT_EQ(app->process().exitStatus(), QProcess::NormalExit) << app->transcript();
    EXPECT_EQ(app->process().exitCode(), 0);
}

} // namespace
