#pragma once

// The call-screen control suites' fixture: the app signed in, a call to a
// telvana-sip colleague placed from the dial pad, connected and heard, and
// what the far end reports of it.

#include "e2e_helpers.h"

#include <QRegularExpression>
#include <cmath>
#include <memory>

namespace telvana::test
{

constexpr double kMicrophoneHz = 440;
// Boris Ivanov in the simulator's staff list: extension 1003.
const QString kColleague = QStringLiteral("1003");
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");

class CallControlsEndToEnd : public SignedInEndToEnd<CallControlsEndToEnd>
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
    void TearDown() override
    {
        if (far)
            far->stop();
        SignedInEndToEnd::TearDown();
        far.reset();
    }

    // Calls the colleague from the dial pad; the far end answers and hears us.
    void connectCall()
    {
        far = session->farEnd(kColleague, 600, { QStringLiteral("--auto-answer"), QStringLiteral("1000") },
            { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
                QStringLiteral("await=ENDED"), QStringLiteral("quit") });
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

    void hangUp()
    {
        ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
        EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
        EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    }

    std::unique_ptr<E2eFarEnd> far;
};

} // namespace telvana::test
