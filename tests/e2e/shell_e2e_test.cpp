// The shell end to end: the real application as the demo employee (SIP
// account anna_1001) with telvana-sip far ends through Kamailio. Every page
// pushed over the main page is left as a new user would try: its back arrow,
// Escape, Alt+Left and the mouse's back button. A call that arrives while
// another page is in front shows its bar over that page and, answered there,
// opens the call screen with its controls. With a conversation up and a
// second call ringing, the decline hotkey refuses the ringing call and leaves
// the conversation.

#include "e2e_helpers.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
// Dmitri Orlov in the simulator's staff list: extension 1005.
const QString kCaller = QStringLiteral("1005");
// Boris Ivanov: extension 1003.
const QString kSecondCaller = QStringLiteral("1003");
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");
const QString kFailed = QStringLiteral(" FAILED");

// Presses the mouse's back button (X button 8) over the application's window.
bool pressMouseBackOnDisplay(const QString &display, qint64 pid)
{
    QProcess xdotool;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    xdotool.setProcessEnvironment(env);
    xdotool.start(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid),
            QStringLiteral("mousemove"), QStringLiteral("--window"), QStringLiteral("%1"), QStringLiteral("60"),
            QStringLiteral("300"), QStringLiteral("click"), QStringLiteral("8") });
    if (!xdotool.waitForFinished(10000)) {
        xdotool.kill();
        xdotool.waitForFinished(2000);
        return false;
    }
    return xdotool.exitStatus() == QProcess::NormalExit && xdotool.exitCode() == 0;
}

class ShellEndToEnd : public SignedInEndToEnd<ShellEndToEnd>
{
public:
    static E2eOptions sessionOptions()
    {
        E2eOptions options;
        options.farEndUsers = { kCaller, kSecondCaller };
        options.microphoneHz = kMicrophoneHz;
        return options;
    }

protected:
    void beforeApp() override { ASSERT_TRUE(notifications.start()) << notifications.failure().toStdString(); }

    QString currentRoute()
    {
        const int from = int(app->lines().size());
        app->send(QStringLiteral("route"));
        return app->expect(QStringLiteral("route "), 5000, from).value_or(QString());
    }

    bool routeBecomes(const QString &route)
    {
        return eventually([&] { return currentRoute() == route; });
    }

    void openSettings()
    {
        ASSERT_TRUE(app->click(QStringLiteral("userAvatar"))) << app->transcript();
        ASSERT_TRUE(app->waitShown(QStringLiteral("drawerSettings"))) << app->screen();
        ASSERT_TRUE(app->click(QStringLiteral("drawerSettings"))) << app->transcript();
        ASSERT_TRUE(app->waitRoute(QStringLiteral("/settings"))) << app->transcript();
        // The arrow a new user looks for first.
        ASSERT_TRUE(app->waitShown(QStringLiteral("pageBack"))) << app->screen();
    }

    std::unique_ptr<E2eFarEnd> callIn(const QString &from, const QStringList &after)
    {
        return session->farEnd(from, 800, {},
            QStringList { QStringLiteral("await-registered"), QStringLiteral("call=anna_1001") } + after);
    }

    FakeNotificationServer notifications;
};

TEST_F(ShellEndToEnd, EveryPagePushedOverTheMainPageIsLeftByItsArrowEscapeAltLeftAndTheMouse)
{
    // The settings frame: its back arrow, then each key.
    openSettings();
    ASSERT_TRUE(app->click(QStringLiteral("pageBack"))) << app->screen();
    ASSERT_TRUE(routeBecomes(QStringLiteral("/core"))) << app->transcript();

    openSettings();
    ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
    ASSERT_TRUE(routeBecomes(QStringLiteral("/core"))) << app->transcript();

    openSettings();
    ASSERT_TRUE(app->key(QStringLiteral("Alt+Left"))) << app->transcript();
    ASSERT_TRUE(routeBecomes(QStringLiteral("/core"))) << app->transcript();

    openSettings();
    ASSERT_TRUE(pressMouseBackOnDisplay(session->display(), app->process().processId())) << "xdotool failed";
    ASSERT_TRUE(routeBecomes(QStringLiteral("/core"))) << app->transcript();

    // An employee's page from the contact book, left by Escape.
    ASSERT_TRUE(app->click(QStringLiteral("navTab4"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("\"Boris Ivanov\""), 20000)) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("\"Boris Ivanov\""))) << app->screen();
    ASSERT_TRUE(eventually([&] { return currentRoute() != QStringLiteral("/core"); })) << app->transcript();
    EXPECT_TRUE(app->waitShown(QStringLiteral("pageBack"))) << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
    ASSERT_TRUE(routeBecomes(QStringLiteral("/core"))) << app->transcript();
}

TEST_F(ShellEndToEnd, ACallArrivingOverAnotherPageShowsItsBarThereAndIsAnsweredWithItsControls)
{
    openSettings();
    auto far
        = callIn(kCaller, { QStringLiteral("await=CONFIRMED"), QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    // The bars lie across the top of the settings page.
    ASSERT_TRUE(app->waitShown(QStringLiteral("pageCallBars/ringingCallBar"), 20000))
        << far->output().toStdString() << app->screen();
    EXPECT_EQ(currentRoute(), QStringLiteral("/settings"));
    ASSERT_TRUE(app->click(QStringLiteral("pageCallBars/ringingAccept"))) << app->screen();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"), 20000)) << app->transcript();
    ASSERT_TRUE(far->waitForLine(kConfirmed, 20000)) << far->output().toStdString() << app->transcript();
    EXPECT_TRUE(far->waitForTone(kMicrophoneHz)) << far->output().toStdString();
    // The call screen's controls work: the hang-up key ends the call.
    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->screen();
    EXPECT_TRUE(far->waitForLine(kEnded, 20000)) << far->output().toStdString();
}

TEST_F(ShellEndToEnd, TheDeclineHotkeyRefusesTheRingingCallAndKeepsTheConversation)
{
    // The hotkeys switched on in the settings.
    openSettings();
    ASSERT_TRUE(app->click(QStringLiteral("HotkeysSettingsView"))) << app->transcript();
    for (const QString &title : { QStringLiteral("Answer call"), QStringLiteral("Decline / End call") }) {
        ASSERT_TRUE(app->waitShown(title)) << app->screen();
        ASSERT_TRUE(app->click(title)) << app->transcript();
    }
    for (int i = 0; i < 3 && currentRoute() != QStringLiteral("/core"); ++i) {
        ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
        waitUntil([] { return false; }, 500);
    }
    ASSERT_EQ(currentRoute(), QStringLiteral("/core")) << app->transcript();

    auto first
        = callIn(kCaller, { QStringLiteral("await=CONFIRMED"), QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(app->waitShown(QStringLiteral("ringingCallBar"), 20000))
        << first->output().toStdString() << app->screen();
    ASSERT_TRUE(pressKeysOnDisplay(session->display(), QStringLiteral("ctrl+shift+a"))) << "xdotool failed";
    ASSERT_TRUE(first->waitForLine(kConfirmed, 20000)) << first->output().toStdString() << app->transcript();

    // A second call rings while the first is up: the decline key refuses it.
    auto second = callIn(kSecondCaller, { QStringLiteral("await=FAILED"), QStringLiteral("quit") });
    ASSERT_TRUE(second->waitForLine(QStringLiteral("step await=FAILED"), 20000)) << second->output().toStdString();
    ASSERT_TRUE(eventually([&] {
        const auto shown = app->text(QStringLiteral("ringingCallBar"));
        return shown && shown->contains(kSecondCaller);
    })) << second->output().toStdString()
        << app->screen();
    ASSERT_TRUE(pressKeysOnDisplay(session->display(), QStringLiteral("ctrl+shift+d"))) << "xdotool failed";
    EXPECT_TRUE(second->waitForLine(kFailed, 20000)) << second->output().toStdString() << app->transcript();
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(first->find(kEnded), -1) << first->output().toStdString();

    // Then the decline key ends the conversation.
    ASSERT_TRUE(pressKeysOnDisplay(session->display(), QStringLiteral("ctrl+shift+d"))) << "xdotool failed";
    EXPECT_TRUE(first->waitForLine(kEnded, 20000)) << first->output().toStdString() << app->transcript();
}

} // namespace
