// Caller insight end to end: a caller the project's CRM knows (the
// simulator's demo data for 380501112233: a person with a lead, a deal and an
// organisation) calls the demo employee through Kamailio; the call screen
// opens once the call is taken and shows the CRM card of the caller.

#include "e2e_helpers.h"

#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
const QString kCrmCaller = QStringLiteral("380501112233");
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");

class CallerInsightEndToEnd : public SignedInEndToEnd<CallerInsightEndToEnd>
{
public:
    static E2eOptions sessionOptions()
    {
        E2eOptions options;
        options.farEndUsers = { kCrmCaller };
        options.microphoneHz = kMicrophoneHz;
        return options;
    }

protected:
    // Waits until the selector's text holds `part`; the last text seen.
    QString waitTextHolding(const QString &selector, const QString &part, int ms = 15000)
    {
        QString last;
        waitUntil(
            [&] {
                last = app->text(selector).value_or(QString());
                if (last.contains(part))
                    return true;
                waitUntil([] { return false; }, 200);
                return false;
            },
            ms);
        return last;
    }
};

TEST_F(CallerInsightEndToEnd, TakenCallFromACrmCallerShowsItsCrmCardOnTheCallScreen)
{
    auto far = session->farEnd(kCrmCaller, 800, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=anna_1001"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });

    ASSERT_TRUE(app->waitShown(QStringLiteral("ringingCallBar"), 20000))
        << far->output().toStdString() << app->transcript();
    EXPECT_EQ(far->find(kConfirmed), -1); // still ringing
    ASSERT_TRUE(app->click(QStringLiteral("ringingAccept"))) << app->transcript();

    // The call screen opens by itself with the caller's CRM card.
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
    ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString();
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString() << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("callCrmCard"))) << app->screen();
    const QString title = waitTextHolding(QStringLiteral("callCrmCard/title"), QStringLiteral("Olena"));
    EXPECT_TRUE(title.contains(QStringLiteral("Olena")) && title.contains(QStringLiteral("Shevchenko")))
        << title.toStdString() << app->screen();
    EXPECT_EQ(waitTextHolding(QStringLiteral("callCrmCard/organizations"), QStringLiteral("Green Valley Farms")),
        QStringLiteral("Green Valley Farms"))
        << app->screen();
    // The lead and the deal are links into the CRM; no contact link is offered.
    ASSERT_TRUE(app->waitShown(QStringLiteral("callCrmCard/lead"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("callCrmCard/deal"))) << app->screen();
    EXPECT_TRUE(app->waitGone(QStringLiteral("callCrmCard/contact"), 1000)) << app->screen();
    const int before = int(app->lines().size());
    ASSERT_TRUE(app->click(QStringLiteral("callCrmCard/deal"))) << app->transcript();
    EXPECT_EQ(app->expect(QStringLiteral("opened "), 5000, before), QStringLiteral("https://crm.example/deals/7301"))
        << app->transcript();

    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->transcript();
    EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
    EXPECT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
}

} // namespace
