// The signed-in application's desktop services end to end: the real
// application as the demo employee (SIP account anna_1001) with telvana-sip
// far ends through Kamailio. The presence chosen in the drawer reaches the
// service and decides whether calls ring; the system-wide call hotkeys,
// switched on in the settings, answer and end a call while the keys are
// pressed on the X server as a keyboard would. A dial link that a second start
// of the application hands over is called from the running window. The
// system's request to end the application (SIGTERM, as at shut-down) goes
// through the same confirmation as the window's close button.

#include "e2e_helpers.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
// Dmitri Orlov in the simulator's staff list: extension 1005.
const QString kCaller = QStringLiteral("1005");
// Boris Ivanov: extension 1003, answers.
const QString kColleague = QStringLiteral("1003");
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");
// An unanswered call ends as failed at the far end ("call 1 OUTGOING FAILED remote 486 Busy Here").
const QString kFailed = QStringLiteral(" FAILED");

class DesktopServicesEndToEnd : public SignedInEndToEnd<DesktopServicesEndToEnd>
{
public:
    static E2eOptions sessionOptions()
    {
        E2eOptions options;
        options.farEndUsers = { kCaller, kColleague };
        options.microphoneHz = kMicrophoneHz;
        return options;
    }

protected:
    void beforeApp() override
    {
        // Owned by the test, so that no toast reaches another test's server.
        ASSERT_TRUE(notifications.start()) << notifications.failure().toStdString();
    }

    // The presence reports the simulator received, oldest first.
    SimulatorControl::Json statusReports()
    {
        return control.rpcRequests(QStringLiteral("/qor"), QStringLiteral("catchVydSipStatus"));
    }

    // Opens the drawer and taps a presence row once it can be tapped (the
    // do-not-disturb rows wait for the project's custom statuses).
    void choosePresence(const QString &row)
    {
        ASSERT_TRUE(app->click(QStringLiteral("userAvatar"))) << app->transcript();
        ASSERT_TRUE(app->waitShown(row)) << app->screen();
        EXPECT_TRUE(eventually([&] { return app->click(row, 2000); })) << app->screen();
        EXPECT_TRUE(app->waitGone(QStringLiteral("coreDrawer"))) << app->screen();
    }

    std::unique_ptr<E2eFarEnd> callIn(const QStringList &after)
    {
        return session->farEnd(kCaller, 800, {},
            QStringList { QStringLiteral("await-registered"), QStringLiteral("call=anna_1001") } + after);
    }

    // Ticks a hotkey switch on the settings' hotkeys page and comes back to the main page.
    void switchHotkeysOn()
    {
        ASSERT_TRUE(app->click(QStringLiteral("userAvatar"))) << app->transcript();
        ASSERT_TRUE(app->waitShown(QStringLiteral("drawerSettings"))) << app->screen();
        ASSERT_TRUE(app->click(QStringLiteral("drawerSettings"))) << app->transcript();
        ASSERT_TRUE(app->waitShown(QStringLiteral("HotkeysSettingsView"))) << app->screen();
        ASSERT_TRUE(app->click(QStringLiteral("HotkeysSettingsView"))) << app->transcript();
        // A click on a switch's title ticks its box.
        for (const QString &title : { QStringLiteral("Answer call"), QStringLiteral("Decline / End call") }) {
            ASSERT_TRUE(app->waitShown(title)) << app->screen();
            ASSERT_TRUE(app->click(title)) << app->transcript();
        }
        // Back from the hotkeys page and from the settings menu.
        for (int i = 0; i < 3 && currentRoute() != QStringLiteral("/core"); ++i) {
            ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->screen();
            waitUntil([] { return false; }, 500);
        }
    }

    QString currentRoute()
    {
        const int from = int(app->lines().size());
        app->send(QStringLiteral("route"));
        return app->expect(QStringLiteral("route "), 5000, from).value_or(QString());
    }

    SimulatorControl control;
    FakeNotificationServer notifications;
};

TEST_F(DesktopServicesEndToEnd, DoNotDisturbReachesTheServiceAndRefusesCallsUntilBackOnline)
{
    const auto before = statusReports().size();
    choosePresence(QStringLiteral("drawerStatus3"));
    SimulatorControl::Json reports;
    ASSERT_TRUE(eventually([&] { return (reports = statusReports()).size() > before; })) << app->transcript();
    const auto &offline = reports.back()["params"];
    EXPECT_EQ(offline.value("vydOffline", false), true) << offline.dump();
    EXPECT_EQ(offline.value("sip", std::string()), "anna_1001") << offline.dump();
    EXPECT_TRUE(offline["customStatusId"].is_null()) << offline.dump();

    // A call now never rings: it is refused without a notification.
    {
        auto far = callIn({ QStringLiteral("await=FAILED"), QStringLiteral("quit") });
        ASSERT_TRUE(far->waitForLine(kFailed, 20000)) << far->output().toStdString() << app->transcript();
        EXPECT_EQ(far->find(kConfirmed), -1) << far->output().toStdString();
        EXPECT_TRUE(notifications.toasts().isEmpty());
    }

    // Back online: the service hears it, and calls ring again.
    const auto offlineReports = reports.size();
    choosePresence(QStringLiteral("drawerStatus0"));
    ASSERT_TRUE(eventually([&] { return (reports = statusReports()).size() > offlineReports; })) << app->transcript();
    EXPECT_EQ(reports.back()["params"].value("vydOffline", true), false) << reports.back().dump();
    auto far = callIn({ QStringLiteral("await=FAILED"), QStringLiteral("quit") });
    ASSERT_TRUE(app->waitShown(QStringLiteral("ringingCallBar"), 20000))
        << far->output().toStdString() << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("ringingDecline"))) << app->screen();
    EXPECT_TRUE(far->waitForLine(kFailed, 20000)) << far->output().toStdString();
}

TEST_F(DesktopServicesEndToEnd, TheCallHotkeysAnswerAndEndACallFromTheKeyboard)
{
    switchHotkeysOn();
    ASSERT_EQ(currentRoute(), QStringLiteral("/core")) << app->transcript();

    auto far = callIn({ QStringLiteral("await=CONFIRMED"), QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(app->waitShown(QStringLiteral("ringingCallBar"), 20000))
        << far->output().toStdString() << app->screen();
    ASSERT_TRUE(pressKeysOnDisplay(session->display(), QStringLiteral("ctrl+shift+a"))) << "xdotool failed";
    // The main page says what the key did (a snack bar of a few seconds).
    EXPECT_TRUE(app->waitShown(QStringLiteral("Call answered"), 5000)) << app->screen();
    ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString() << app->transcript();
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString();

    ASSERT_TRUE(pressKeysOnDisplay(session->display(), QStringLiteral("ctrl+shift+d"))) << "xdotool failed";
    EXPECT_TRUE(app->waitShown(QStringLiteral("Call ended"), 5000)) << app->screen();
    EXPECT_TRUE(far->waitForLine(kEnded, 20000)) << far->output().toStdString() << app->transcript();
    EXPECT_TRUE(app->waitGone(QStringLiteral("activeCallBar"))) << app->screen();
}

TEST_F(DesktopServicesEndToEnd, ADialLinkOpenedWhileRunningCallsFromTheRunningWindow)
{
    auto far = session->farEnd(kColleague, 600, { QStringLiteral("--auto-answer"), QStringLiteral("1000") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(far->waitForLine(QStringLiteral("step await-incoming"))) << far->output().toStdString();
    const int from = int(app->lines().size());
    app->send(QStringLiteral("minimize"));
    ASSERT_TRUE(app->expect(QStringLiteral("minimized"), 5000, from)) << app->transcript();

    // The desktop opens "tel:1003" with the application: the second start
    // hands the link to the running one and ends.
    QProcess second;
    second.setProcessEnvironment(app->process().processEnvironment());
    second.start(app->process().program(), { QStringLiteral("tel:") + kColleague });
    ASSERT_TRUE(second.waitForFinished(20000)) << "the second start did not end";
    EXPECT_EQ(second.exitCode(), 0) << second.readAllStandardError().toStdString();

    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"), 20000)) << app->transcript();
    ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString() << app->transcript();
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString();
    EXPECT_EQ(windowState(*app), QStringLiteral("visible normal"));

    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->screen();
    EXPECT_TRUE(far->waitForLine(kEnded)) << far->output().toStdString();
}

TEST_F(DesktopServicesEndToEnd, TheSystemsRequestToEndAsksFirstThenQuits)
{
    // "No" keeps the application.
    app->process().terminate();
    ASSERT_TRUE(app->waitShown(QStringLiteral("closeAppDialog"))) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("closeAppNo"))) << app->transcript();
    ASSERT_TRUE(app->waitGone(QStringLiteral("closeAppDialog"))) << app->screen();
    waitUntil([] { return false; }, 500);
    EXPECT_TRUE(app->running());

    // "Yes" ends it, cleanly.
    app->process().terminate();
    ASSERT_TRUE(app->waitShown(QStringLiteral("closeAppDialog"))) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("closeAppYes"))) << app->transcript();
    ASSERT_TRUE(app->waitExit(20000)) << app->transcript();
    EXPECT_EQ(app->process().exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app->process().exitCode(), 0);
}

} // namespace
