// Outgoing calls that fail, end to end: the call screen says why before it
// closes (the SIP reason phrase; "Busy" for a busy line), for a number nobody
// has and for a colleague whose phone refuses the call in each common way.

#include "e2e_helpers.h"

#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
// Boris Ivanov in the simulator's staff list: extension 1003.
const QString kColleague = QStringLiteral("1003");

class CallFailuresEndToEnd : public SignedInEndToEnd<CallFailuresEndToEnd>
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
    void dial(const QString &number)
    {
        for (const QChar digit : number)
            ASSERT_TRUE(app->click(QStringLiteral("dialerKey_") + digit)) << app->transcript();
        ASSERT_TRUE(app->click(QStringLiteral("dialerCall"))) << app->transcript();
        ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
    }

    // The call screen shows `expected` as the call's status, then closes.
    void expectStatusThenClose(const QString &expected)
    {
        EXPECT_EQ(waitTextContaining(*app, QStringLiteral("callStatus"), expected, 20000), expected)
            << app->transcript();
        EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"), 15000)) << app->transcript();
        // The dial pad is empty again for the next number.
        if (const auto number = app->text(QStringLiteral("dialerNumber")); number && !number->isEmpty())
            for (int i = 0; i < number->size(); ++i)
                app->click(QStringLiteral("dialerDelete"));
    }
};

TEST_F(CallFailuresEndToEnd, ANumberNobodyHasSaysNotFound)
{
    dial(QStringLiteral("1099"));
    expectStatusThenClose(QStringLiteral("Not Found"));
}

TEST_F(CallFailuresEndToEnd, EachRefusalOfTheFarEndIsExplained)
{
    const struct {
        int code;
        const char *shown;
    } cases[] = {
        { 480, "Temporarily Unavailable" },
        { 503, "Service Unavailable" },
        { 603, "Decline" },
        { 486, "Busy" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        auto far = session->farEnd(kColleague, 600, { QStringLiteral("--auto-reject"), QString::number(c.code) },
            { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("wait=1500"),
                QStringLiteral("quit") });
        ASSERT_TRUE(far->waitForLine(QStringLiteral("step await-incoming"))) << far->output().toStdString();
        dial(kColleague);
        ASSERT_TRUE(far->waitForLine(QStringLiteral("incoming 1"), 20000)) << far->output().toStdString();
        expectStatusThenClose(QString::fromLatin1(c.shown));
        far->stop();
    }
}

} // namespace
