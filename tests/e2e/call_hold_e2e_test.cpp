// Hold end to end, as the parties hear it: a held party hears nothing of our
// microphone and we hear nothing of it until the call is resumed, with two
// calls switched back and forth; the call screen says who holds the call, and
// the far end's hold leaves our own hold key working. The far ends' tones are
// measured on the session's speaker, ours at the far ends.

#include "e2e_helpers.h"
#include "support/e2e_speaker.h"

#include <QRegularExpression>
#include <cmath>
#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
// Boris Ivanov: extension 1003, answers; Dmitri Orlov: extension 1005, calls in.
const QString kColleague = QStringLiteral("1003");
constexpr double kColleagueHz = 600;
const QString kCaller = QStringLiteral("1005");
constexpr double kCallerHz = 800;
// The level above which a held party counts as heard while another plays.
constexpr double kHeldLoudDb = -20.0;
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");

class CallHoldEndToEnd : public SignedInEndToEnd<CallHoldEndToEnd>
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
    void TearDown() override
    {
        for (auto *far : { &colleague, &caller })
            if (*far)
                (*far)->stop();
        SignedInEndToEnd::TearDown();
        colleague.reset();
        caller.reset();
    }

    // Calls the colleague from the dial pad; `steps` follow its answer.
    void callColleague(const QStringList &steps)
    {
        colleague
            = session->farEnd(kColleague, kColleagueHz, { QStringLiteral("--auto-answer"), QStringLiteral("1000") },
                QStringList { QStringLiteral("await-registered"), QStringLiteral("await-incoming"),
                    QStringLiteral("await=CONFIRMED") }
                    + steps);
        ASSERT_TRUE(colleague->waitForLine(QStringLiteral("step await-incoming"))) << colleague->output().toStdString();
        for (const QChar digit : kColleague)
            ASSERT_TRUE(app->click(QStringLiteral("dialerKey_") + digit)) << app->transcript();
        ASSERT_TRUE(app->click(QStringLiteral("dialerCall"))) << app->transcript();
        ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
        ASSERT_TRUE(colleague->waitForLine(kConfirmed, 20000)) << colleague->output().toStdString();
    }

    // `count` level reports in a row from line `from` on without the tone `hz`.
    static bool farEndHearsNo(E2eFarEnd &far, double hz, int from, int count = 4, int ms = 15000)
    {
        static const QRegularExpression level(QStringLiteral("^media level (-?[\\d.]+|-inf) dB (\\d+) Hz"));
        return waitUntil(
            [&] {
                int quiet = 0;
                for (int i = from; i < far.lines().size(); ++i) {
                    const auto m = level.match(far.lines()[i]);
                    if (!m.hasMatch())
                        continue;
                    const bool loud = m.captured(1) != QStringLiteral("-inf") && m.captured(1).toDouble() > -35.0
                        && std::abs(m.captured(2).toDouble() - hz) <= 25.0;
                    quiet = loud ? 0 : quiet + 1;
                    if (quiet >= count)
                        return true;
                }
                return false;
            },
            ms);
    }

    // Who hears whom: `talking` hears us and we hear it; `held` hears nothing of us.
    void expectTalkingTo(E2eFarEnd &talking, double talkingHz, E2eFarEnd *held, double heldHz)
    {
        SCOPED_TRACE(QStringLiteral("talking at %1 Hz, held at %2 Hz").arg(talkingHz).arg(heldHz).toStdString());
        const int speakerFrom = speaker->blocks();
        const int talkingFrom = int(talking.lines().size());
        EXPECT_TRUE(talking.waitForTone(kMicrophoneHz, 3, 15000, talkingFrom)) << talking.output().toStdString();
        EXPECT_TRUE(speaker->waitForTone(talkingHz, 10, 15000, speakerFrom))
            << "loudest " << speaker->loudestDb(talkingHz, speakerFrom) << " dB";
        if (held) {
            EXPECT_TRUE(farEndHearsNo(*held, kMicrophoneHz, int(held->lines().size()))) << held->output().toStdString();
            // While the talking party's tone plays at about -6 dB, the codec's
            // noise around it reaches -30 dB at the held party's frequency: a
            // held party still played would be as loud as the talking one.
            EXPECT_TRUE(speaker->waitForSilence(heldHz, 15, 15000, speakerFrom, kHeldLoudDb))
                << "the held party is still heard: " << speaker->loudestDb(heldHz, speakerFrom) << " dB";
        }
    }

    // Makes the other call active with a tap on its row under the bars.
    void switchCalls()
    {
        QString row;
        ASSERT_TRUE(eventually([&] {
            for (const QString &line : app->dump())
                if (line.startsWith(QStringLiteral("callRow_")))
                    row = line.section(u'|', 0, 0);
            return !row.isEmpty();
        })) << app->screen();
        ASSERT_TRUE(app->click(row)) << app->transcript();
    }

    std::unique_ptr<E2eFarEnd> colleague;
    std::unique_ptr<E2eFarEnd> caller;
    std::unique_ptr<E2eSpeaker> speaker;
};

TEST_F(CallHoldEndToEnd, HoldSilencesBothWaysAndTwoCallsSwitchBackAndForth)
{
    speaker = session->speaker();
    ASSERT_TRUE(speaker->running()) << speaker->failure().toStdString();
    callColleague({ QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_FALSE(HasFatalFailure());
    expectTalkingTo(*colleague, kColleagueHz, nullptr, 0);

    // Our hold: the screen says so, and neither side hears the other.
    int from = int(colleague->lines().size());
    ASSERT_TRUE(app->click(QStringLiteral("callAction_Pause"))) << app->transcript();
    ASSERT_TRUE(colleague->waitForLine(QStringLiteral(" HOLD remote"), 15000, from))
        << colleague->output().toStdString();
    ASSERT_TRUE(app->waitShown(QStringLiteral("callAction_Play"))) << app->screen();
    EXPECT_EQ(
        waitTextContaining(*app, QStringLiteral("callStatus"), QStringLiteral("On hold")), QStringLiteral("On hold"));
    EXPECT_TRUE(farEndHearsNo(*colleague, kMicrophoneHz, from)) << colleague->output().toStdString();
    int quietFrom = speaker->blocks();
    EXPECT_TRUE(speaker->waitForSilence(kColleagueHz, 15, 15000, quietFrom))
        << "the held colleague is still heard: " << speaker->loudestDb(kColleagueHz, quietFrom) << " dB";

    // A second call, placed from the dial pad, while the first stays held.
    caller = session->farEnd(kCaller, kCallerHz, { QStringLiteral("--auto-answer"), QStringLiteral("1000") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(caller->waitForLine(QStringLiteral("step await-incoming"))) << caller->output().toStdString();
    ASSERT_TRUE(app->click(QStringLiteral("callBack"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("DialerView"))) << app->screen();
    for (const QChar digit : kCaller)
        ASSERT_TRUE(app->click(QStringLiteral("dialerKey_") + digit)) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("dialerCall"))) << app->transcript();
    ASSERT_TRUE(caller->waitForLine(kConfirmed, 20000)) << caller->output().toStdString();
    expectTalkingTo(*caller, kCallerHz, colleague.get(), kColleagueHz);

    // Back to the colleague, then to the caller again.
    from = int(caller->lines().size());
    switchCalls();
    ASSERT_TRUE(caller->waitForLine(QStringLiteral(" HOLD remote"), 15000, from)) << caller->output().toStdString();
    expectTalkingTo(*colleague, kColleagueHz, caller.get(), kCallerHz);
    from = int(colleague->lines().size());
    switchCalls();
    ASSERT_TRUE(colleague->waitForLine(QStringLiteral(" HOLD remote"), 15000, from))
        << colleague->output().toStdString();
    expectTalkingTo(*caller, kCallerHz, colleague.get(), kColleagueHz);

    // Both calls end.
    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
    EXPECT_TRUE(caller->waitForLine(kEnded)) << caller->output().toStdString();
    ASSERT_TRUE(app->waitShown(QStringLiteral("callAction_Hangupcall"))) << app->screen();
    ASSERT_TRUE(eventually([&] {
        return app->click(QStringLiteral("callAction_Hangupcall"), 2000) && colleague->waitForLine(kEnded, 3000);
    })) << colleague->output().toStdString()
        << app->screen();
}

TEST_F(CallHoldEndToEnd, TheFarEndsHoldIsShownAndOurHoldKeyStillHolds)
{
    callColleague(
        { QStringLiteral("wait=2000"), QStringLiteral("hold"), QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_FALSE(HasFatalFailure());
    // The colleague holds us: the screen says so and the key stays "Pause".
    EXPECT_EQ(waitTextContaining(*app, QStringLiteral("callStatus"), QStringLiteral("Held by the other party")),
        QStringLiteral("Held by the other party"))
        << colleague->output().toStdString();
    EXPECT_TRUE(app->waitShown(QStringLiteral("callAction_Pause"))) << app->screen();
    EXPECT_FALSE(app->waitShown(QStringLiteral("callAction_Play"), 1000)) << app->screen();

    // Our own hold still goes out and is shown as ours.
    const int from = int(colleague->lines().size());
    ASSERT_TRUE(app->click(QStringLiteral("callAction_Pause"))) << app->transcript();
    EXPECT_TRUE(colleague->waitForLine(QStringLiteral(" HOLD remote"), 15000, from))
        << colleague->output().toStdString();
    EXPECT_TRUE(app->waitShown(QStringLiteral("callAction_Play"))) << app->screen();
    EXPECT_EQ(
        waitTextContaining(*app, QStringLiteral("callStatus"), QStringLiteral("On hold")), QStringLiteral("On hold"));

    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
    EXPECT_TRUE(colleague->waitForLine(kEnded)) << colleague->output().toStdString();
}

} // namespace
