// The shell end to end: the real application as the demo employee (SIP
// account anna_1001) with telvana-sip far ends through Kamailio. Every page
// pushed over the main page is left as a new user would try: its back arrow,
// Escape, Alt+Left and the mouse's back button. A call that arrives while
// another page is in front shows its bar over that page and, answered there,
// opens the call screen with its controls. With a conversation up and a
// second call ringing, the hotkeys act on the ringing call and leave the
// conversation. The held call's "Transfer" joins the two far ends. The power
// dialer's start key opens the call screen with the campaign row's number,
// once. The "Not implement" notice of a CRM project leaves the call screen's
// hang-up key free to click.

#include "e2e_helpers.h"

#include <QPoint>
#include <QProcess>
#include <gtest/gtest.h>
#include <optional>

using namespace telvana::test;

namespace
{

constexpr double kMicrophoneHz = 440;
// Dmitri Orlov in the simulator's staff list: extension 1005.
const QString kCaller = QStringLiteral("1005");
// Boris Ivanov: extension 1003.
const QString kSecondCaller = QStringLiteral("1003");
// The simulator's first power-dialer campaign row ("+380 67 100 0501").
const QString kCampaignNumber = QStringLiteral("380671000501");
const QString kConfirmed = QStringLiteral(" CONFIRMED");
const QString kEnded = QStringLiteral(" ENDED");
const QString kFailed = QStringLiteral(" FAILED");

// Runs xdotool on the session's X server; its output, or nothing when it failed.
std::optional<QString> xdotool(const QString &display, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("xdotool"), arguments);
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(2000);
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Clicks mouse button `button` at (x, y) of the application's window, through the X server.
bool clickOnWindow(const QString &display, qint64 pid, int x, int y, int button)
{
    const auto windows = xdotool(display,
        { QStringLiteral("search"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid) });
    if (!windows || windows->isEmpty())
        return false;
    const QString window = windows->section(QLatin1Char('\n'), 0, 0);
    return xdotool(display,
        { QStringLiteral("mousemove"), QStringLiteral("--window"), window, QString::number(x), QString::number(y),
            QStringLiteral("click"), QString::number(button) })
        .has_value();
}

// Clicks the left mouse button at (x, y) of the screen, through the X server.
bool clickOnScreen(const QString &display, int x, int y)
{
    return xdotool(display,
        { QStringLiteral("mousemove"), QString::number(x), QString::number(y), QStringLiteral("click"),
            QStringLiteral("1") })
        .has_value();
}

// Presses the mouse's back button (X button 8) over the application's window.
bool pressMouseBackOnDisplay(const QString &display, qint64 pid)
{
    return clickOnWindow(display, pid, 60, 300, 8);
}

class ShellEndToEnd : public SignedInEndToEnd<ShellEndToEnd>
{
public:
    static E2eOptions sessionOptions()
    {
        E2eOptions options;
        options.farEndUsers = { kCaller, kSecondCaller, kCampaignNumber };
        options.microphoneHz = kMicrophoneHz;
        return options;
    }

protected:
    void beforeApp() override { ASSERT_TRUE(notifications.start()) << notifications.failure().toStdString(); }

    void TearDown() override
    {
        for (auto *far : { &first, &second })
            if (*far)
                (*far)->stop();
        SignedInEndToEnd::TearDown();
        first.reset();
        second.reset();
    }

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

    // Back on the main page with Escape, however many settings pages are open.
    void leaveSettings()
    {
        for (int i = 0; i < 4 && currentRoute() != QStringLiteral("/core"); ++i) {
            ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
            waitUntil([] { return false; }, 300);
        }
        ASSERT_EQ(currentRoute(), QStringLiteral("/core")) << app->transcript();
    }

    // Sets a box of a settings page (by its object name) with a click on its
    // title; the value is stored at once, and the settings follow the user
    // from one start to the next through the service.
    void setSetting(const QString &page, const QString &box, const QString &title, bool on)
    {
        ASSERT_TRUE(app->click(page)) << app->transcript();
        ASSERT_TRUE(app->waitShown(box)) << app->screen();
        // The stored value is drawn once the page has read it.
        waitUntil([] { return false; }, 500);
        if (app->checked(box) != on)
            ASSERT_TRUE(app->click(title)) << app->transcript();
        EXPECT_TRUE(eventually([&] { return app->checked(box) == on; }, 5000)) << app->screen();
        ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
        ASSERT_TRUE(routeBecomes(QStringLiteral("/settings"))) << app->transcript();
    }

    // Opens the client page of a demo client from the contact book's clients tab.
    void openClientPage(const QString &name)
    {
        ASSERT_TRUE(app->click(QStringLiteral("navTab4"))) << app->transcript();
        ASSERT_TRUE(app->waitShown(name, 20000)) << app->screen();
        ASSERT_TRUE(app->click(name)) << app->transcript();
        ASSERT_TRUE(app->waitShown(QStringLiteral("clientRow/contact_information"))) << app->screen();
        ASSERT_TRUE(app->click(QStringLiteral("clientRow/contact_information"))) << app->transcript();
        ASSERT_TRUE(app->waitRoute(QStringLiteral("ContactPageClientView"))) << app->transcript();
        ASSERT_TRUE(app->waitShown(QStringLiteral("pageBack"))) << app->screen();
    }

    // A far end that calls us and then runs `after`.
    std::unique_ptr<E2eFarEnd> callIn(const QString &from, double hz, const QStringList &after)
    {
        return session->farEnd(
            from, hz, {}, QStringList { QStringLiteral("await-registered"), QStringLiteral("call=anna_1001") } + after);
    }

    // Answers the ringing call from `from` with its bar's accept key.
    void answerFromTheBar(E2eFarEnd &far, const QString &bars = QString())
    {
        const QString bar
            = bars.isEmpty() ? QStringLiteral("ringingCallBar") : bars + QStringLiteral("/ringingCallBar");
        const QString accept
            = bars.isEmpty() ? QStringLiteral("ringingAccept") : bars + QStringLiteral("/ringingAccept");
        ASSERT_TRUE(app->waitShown(bar, 20000)) << far.output().toStdString() << app->screen();
        ASSERT_TRUE(app->click(accept)) << app->screen();
        ASSERT_TRUE(far.waitForLine(kConfirmed, 20000)) << far.output().toStdString() << app->transcript();
    }

    // The centre of a shown widget on the screen, as the driver reports it.
    std::optional<QPoint> centreOf(const QString &selector)
    {
        const int from = int(app->lines().size());
        app->send(QStringLiteral("where ") + selector);
        const auto where = app->expect(QStringLiteral("where "), 5000, from);
        if (!where)
            return std::nullopt;
        const QStringList parts = where->section(QLatin1Char(':'), -1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (parts.size() != 4)
            return std::nullopt;
        return QPoint(parts[0].toInt() + parts[2].toInt() / 2, parts[1].toInt() + parts[3].toInt() / 2);
    }

    FakeNotificationServer notifications;
    SimulatorControl control;
    std::unique_ptr<E2eFarEnd> first;
    std::unique_ptr<E2eFarEnd> second;
};

TEST_F(ShellEndToEnd, EveryPagePushedOverTheMainPageIsLeftByItsArrowEscapeAltLeftAndTheMouse)
{
    // The dial pad's number field has the keyboard: typed digits land in it at once.
    ASSERT_TRUE(app->waitShown(QStringLiteral("dialerNumber"))) << app->screen();
    const int typedFrom = int(app->lines().size());
    app->send(QStringLiteral("keys 42"));
    ASSERT_TRUE(app->expect(QStringLiteral("typed"), 5000, typedFrom)) << app->transcript();
    EXPECT_TRUE(waitTextContaining(*app, QStringLiteral("dialerNumber"), QStringLiteral("42")).contains(u"42"))
        << app->screen();

    // The drawer closes on Escape and on a click beside it.
    ASSERT_TRUE(app->click(QStringLiteral("userAvatar"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("drawerSettings"))) << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
    ASSERT_TRUE(app->waitGone(QStringLiteral("drawerSettings"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("userAvatar"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("drawerSettings"))) << app->screen();
    ASSERT_TRUE(clickOnWindow(session->display(), app->process().processId(), 380, 400, 1)) << "xdotool failed";
    ASSERT_TRUE(app->waitGone(QStringLiteral("drawerSettings"))) << app->screen();

    // The settings frame: its back arrow, then each key and the mouse.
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

    // About, the licences and one licence's text: each left a step at a time.
    openSettings();
    ASSERT_TRUE(app->click(QStringLiteral("AboutView"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("licenses"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("licenses"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("licenseCard"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("licenseCard"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("LicenceDetailPage/licenceText"))) << app->screen();
    EXPECT_TRUE(app->waitShown(QStringLiteral("LicenceDetailPage/pageBack"))) << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("Alt+Left"))) << app->transcript();
    ASSERT_TRUE(app->waitGone(QStringLiteral("LicenceDetailPage"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("licenseCard"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("LicensesView/pageBack"))) << app->screen();
    ASSERT_TRUE(app->waitGone(QStringLiteral("LicensesView"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("licenses"))) << app->screen();
    leaveSettings();
    ASSERT_FALSE(HasFatalFailure());

    // A client's page: its arrow, then the mouse from the page it opened.
    openClientPage(QStringLiteral("Olivia Brooks"));
    ASSERT_TRUE(app->click(QStringLiteral("ContactPageClientView/pageBack"))) << app->screen();
    ASSERT_TRUE(routeBecomes(QStringLiteral("/core"))) << app->transcript();
    openClientPage(QStringLiteral("Olivia Brooks"));
    ASSERT_TRUE(pressMouseBackOnDisplay(session->display(), app->process().processId())) << "xdotool failed";
    ASSERT_TRUE(routeBecomes(QStringLiteral("/core"))) << app->transcript();

    // An employee's page from the contact book's employees, left by Escape.
    ASSERT_TRUE(app->tab(QStringLiteral("contactBookTabBar"), QStringLiteral("Employees"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("employee:1003/avatar"), 20000)) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("employee:1003/avatar"))) << app->screen();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("ContactPageView"))) << app->transcript();
    EXPECT_TRUE(app->waitShown(QStringLiteral("ContactPageView/pageBack"))) << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
    ASSERT_TRUE(routeBecomes(QStringLiteral("/core"))) << app->transcript();

    // The caller insight page of a visitor on the site, left by Alt+Left.
    ASSERT_TRUE(app->click(QStringLiteral("navTab3"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ClientsOnSiteView"))) << app->screen();
    // The simulator's visitor with a visit history.
    ASSERT_TRUE(app->waitShown(QStringLiteral("Olena Shevchenko"), 20000)) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("Olena Shevchenko"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("ClientsOnSiteView/vistrel_info"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("ClientsOnSiteView/vistrel_info"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("InsideInfoView"))) << app->transcript();
    EXPECT_TRUE(app->waitShown(QStringLiteral("InsideInfoView/pageBack"))) << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("Alt+Left"))) << app->transcript();
    ASSERT_TRUE(routeBecomes(QStringLiteral("/core"))) << app->transcript();
}

TEST_F(ShellEndToEnd, ACallArrivingOverAnotherPageShowsItsBarThereAndIsAnsweredWithItsControls)
{
    // Over the settings.
    openSettings();
    first = callIn(
        kCaller, 800, { QStringLiteral("await=CONFIRMED"), QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    answerFromTheBar(*first, QStringLiteral("pageCallBars"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"), 20000)) << app->transcript();
    EXPECT_TRUE(first->waitForTone(kMicrophoneHz)) << first->output().toStdString();
    // The dial-pad sheet's SMS key opens the SMS chat with the typed full number.
    ASSERT_TRUE(app->click(QStringLiteral("callDialer"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("dialerSheet"))) << app->screen();
    ASSERT_TRUE(app->type(QStringLiteral("dialerSheet/dialerNumber"), QStringLiteral("+"))) << app->transcript();
    for (const QChar digit : QStringLiteral("380501112233"))
        ASSERT_TRUE(app->click(QStringLiteral("dialerSheet/dialerKey_") + digit)) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("dialerSheet/dialerSms"))) << app->screen();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("SMSMessengerDialogChatView"))) << app->screen() << app->transcript();
    EXPECT_TRUE(waitTextContaining(*app, QStringLiteral("smsChatPhone"), QStringLiteral("111")).contains(u"111"))
        << app->screen();
    ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"))) << app->transcript();
    // The call screen's controls work: the hang-up key ends the call.
    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->screen();
    EXPECT_TRUE(first->waitForLine(kEnded, 20000)) << first->output().toStdString();
    ASSERT_TRUE(app->waitGone(QStringLiteral("CallView"))) << app->screen();
    ASSERT_TRUE(routeBecomes(QStringLiteral("/settings"))) << app->transcript();
    leaveSettings();
    ASSERT_FALSE(HasFatalFailure());

    // Over a client's page.
    openClientPage(QStringLiteral("Marcus Lee"));
    ASSERT_FALSE(HasFatalFailure());
    second = callIn(kSecondCaller, 600,
        { QStringLiteral("await=CONFIRMED"), QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    answerFromTheBar(*second, QStringLiteral("pageCallBars"));
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"), 20000)) << app->transcript();
    EXPECT_TRUE(second->waitForTone(kMicrophoneHz)) << second->output().toStdString();
    ASSERT_TRUE(app->click(QStringLiteral("callAction_Hangupcall"))) << app->screen();
    EXPECT_TRUE(second->waitForLine(kEnded, 20000)) << second->output().toStdString();
    ASSERT_TRUE(routeBecomes(QStringLiteral("ContactPageClientView"))) << app->transcript();

    // The call history's row menu: "Message" opens the SMS chat with the row's number.
    ASSERT_TRUE(app->key(QStringLiteral("Escape"))) << app->transcript();
    ASSERT_TRUE(routeBecomes(QStringLiteral("/core"))) << app->transcript();
    ASSERT_TRUE(app->click(QStringLiteral("navTab1"))) << app->transcript();
    const QString topRow = QStringLiteral("myCallsList/callHistoryRow");
    ASSERT_TRUE(app->waitShown(topRow, 15000)) << app->screen();
    ASSERT_TRUE(app->click(topRow + QStringLiteral("/rowTitle"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(topRow + QStringLiteral("/send_message"))) << app->screen();
    ASSERT_TRUE(app->click(topRow + QStringLiteral("/send_message"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("SMSMessengerDialogChatView"))) << app->transcript();
    ASSERT_TRUE(app->key(QStringLiteral("Alt+Left"))) << app->transcript();
    ASSERT_TRUE(routeBecomes(QStringLiteral("/core"))) << app->transcript();
}

TEST_F(ShellEndToEnd, WithAConversationUpTheHotkeysActOnTheRingingCall)
{
    // The hotkeys switched on, and a second call let in during a conversation.
    openSettings();
    setSetting(
        QStringLiteral("HotkeysSettingsView"), QStringLiteral("answerCall"), QStringLiteral("Answer call"), true);
    ASSERT_FALSE(HasFatalFailure());
    setSetting(QStringLiteral("HotkeysSettingsView"), QStringLiteral("declineEndCall"),
        QStringLiteral("Decline / End call"), true);
    ASSERT_FALSE(HasFatalFailure());
    setSetting(QStringLiteral("VoIPSettingsView"), QStringLiteral("declineInbound"),
        QStringLiteral("Reject incoming calls while active conversation"), false);
    ASSERT_FALSE(HasFatalFailure());
    leaveSettings();
    ASSERT_FALSE(HasFatalFailure());

    // The first call is answered with the answer key.
    first = callIn(
        kCaller, 800, { QStringLiteral("await=CONFIRMED"), QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(app->waitShown(QStringLiteral("ringingCallBar"), 20000))
        << first->output().toStdString() << app->screen();
    ASSERT_TRUE(pressKeysOnDisplay(session->display(), QStringLiteral("ctrl+shift+a"))) << "xdotool failed";
    ASSERT_TRUE(first->waitForLine(kConfirmed, 20000)) << first->output().toStdString() << app->transcript();

    // A second call rings while the first is up: the decline key refuses it
    // and the conversation stays.
    second = callIn(kSecondCaller, 600, { QStringLiteral("await=FAILED"), QStringLiteral("quit") });
    ASSERT_TRUE(second->waitForLine(QStringLiteral("OUTGOING CONNECTING"), 20000)) << second->output().toStdString();
    ASSERT_TRUE(eventually([&] {
        const auto shown = app->text(QStringLiteral("ringingCallBar"));
        return shown && shown->contains(QStringLiteral("Boris Ivanov"));
    })) << second->output().toStdString()
        << app->screen() << app->transcript();
    ASSERT_TRUE(pressKeysOnDisplay(session->display(), QStringLiteral("ctrl+shift+d"))) << "xdotool failed";
    EXPECT_TRUE(second->waitForLine(kFailed, 20000)) << second->output().toStdString() << app->transcript();
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(first->find(kEnded), -1) << first->output().toStdString();
    EXPECT_TRUE(first->waitForTone(kMicrophoneHz, 3, 15000, int(first->lines().size())))
        << first->output().toStdString();

    // Then the decline key ends the conversation.
    ASSERT_TRUE(pressKeysOnDisplay(session->display(), QStringLiteral("ctrl+shift+d"))) << "xdotool failed";
    EXPECT_TRUE(first->waitForLine(kEnded, 20000)) << first->output().toStdString() << app->transcript();
}

TEST_F(ShellEndToEnd, TheHeldCallsTransferJoinsTheTwoFarEnds)
{
    // Let a second call in during a conversation.
    openSettings();
    setSetting(QStringLiteral("VoIPSettingsView"), QStringLiteral("declineInbound"),
        QStringLiteral("Reject incoming calls while active conversation"), false);
    ASSERT_FALSE(HasFatalFailure());
    leaveSettings();
    ASSERT_FALSE(HasFatalFailure());

    // The first caller is answered, then held when the second is answered.
    first = session->farEnd(kCaller, 800, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=anna_1001"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("wait=60000") });
    answerFromTheBar(*first);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"), 20000)) << app->transcript();
    second = session->farEnd(kSecondCaller, 600, {},
        { QStringLiteral("await-registered"), QStringLiteral("call=anna_1001"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("wait=60000") });
    answerFromTheBar(*second);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(first->waitForLine(QStringLiteral(" HOLD remote"), 15000)) << first->output().toStdString();

    // The held call's row offers "Transfer": the two far ends are joined.
    ASSERT_TRUE(app->waitShown(QStringLiteral("callRowTransfer"), 15000)) << app->screen();
    // Enabled once the answered call is no longer ringing.
    ASSERT_TRUE(eventually([&] { return app->click(QStringLiteral("callRowTransfer"), 2000); })) << app->screen();
    EXPECT_TRUE(eventually([&] {
        return first->find(QStringLiteral("REFER")) != -1 || second->find(QStringLiteral("REFER")) != -1;
    })) << first->output().toStdString()
        << second->output().toStdString();
    // Each far end now hears the other's tone, and the application has no call left.
    EXPECT_TRUE(first->waitForTone(600, 3, 20000, int(first->lines().size()))) << first->output().toStdString();
    EXPECT_TRUE(second->waitForTone(800, 3, 20000, int(second->lines().size()))) << second->output().toStdString();
    EXPECT_TRUE(app->waitGone(QStringLiteral("CallView"), 20000)) << app->screen();
}

TEST_F(ShellEndToEnd, ThePowerDialerOpensTheCallScreenWithTheRowsNumberOnce)
{
    first = session->farEnd(kCampaignNumber, 900, { QStringLiteral("--auto-answer"), QStringLiteral("1000") },
        { QStringLiteral("await-registered"), QStringLiteral("await-incoming"), QStringLiteral("await=CONFIRMED"),
            QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    ASSERT_TRUE(first->waitForLine(QStringLiteral("step await-incoming"))) << first->output().toStdString();

    // The service announces numbers for the employee's campaigns: the main
    // page's panel offers to start, and showing it opens nothing.
    const auto channels = control.get(QStringLiteral("/_control/channels"));
    ASSERT_TRUE(channels && channels->contains("channels")) << "the simulator did not answer";
    int delivered = 0;
    for (const auto &channel : (*channels)["channels"]) {
        const auto pushed = control.post(QStringLiteral("push"),
            { { "channel", channel },
                { "message", { { "eventid", "powerDialerHasNewNumbers" }, { "sipname", "anna_1001" } } } });
        delivered += pushed ? pushed->value("delivered", 0) : 0;
    }
    ASSERT_GT(delivered, 0) << channels->dump();
    ASSERT_TRUE(app->waitShown(QStringLiteral("powerDialerStart"))) << app->screen() << app->transcript();
    waitUntil([] { return false; }, 1000);
    EXPECT_EQ(currentRoute(), QStringLiteral("/core")) << app->transcript();

    // Started, it dials the campaign's row and opens the call screen with its number.
    ASSERT_TRUE(app->click(QStringLiteral("powerDialerStart"))) << app->screen();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"), 20000)) << app->transcript();
    ASSERT_TRUE(first->waitForLine(kConfirmed, 20000)) << first->output().toStdString();
    EXPECT_NE(first->find(QStringLiteral("incoming 1 from=anna_1001")), -1) << first->output().toStdString();
    QString number;
    for (const QChar c : app->text(QStringLiteral("CallView")).value_or(QString()))
        if (c.isDigit())
            number += c;
    EXPECT_TRUE(number.contains(kCampaignNumber.right(9))) << app->screen();

    // Back on the main page the call goes on and the call screen is not pushed again.
    ASSERT_TRUE(app->click(QStringLiteral("callBack"))) << app->screen();
    ASSERT_TRUE(routeBecomes(QStringLiteral("/core"))) << app->transcript();
    waitUntil([] { return false; }, 2000);
    EXPECT_EQ(currentRoute(), QStringLiteral("/core")) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("activeCallBar"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("activeEnd"))) << app->screen();
    EXPECT_TRUE(first->waitForLine(kEnded, 20000)) << first->output().toStdString();
}

TEST_F(ShellEndToEnd, TheCrmProjectsNoticeLeavesTheHangUpKeyFree)
{
    first = callIn(
        kCaller, 800, { QStringLiteral("await=CONFIRMED"), QStringLiteral("await=ENDED"), QStringLiteral("quit") });
    answerFromTheBar(*first);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(app->waitRoute(QStringLiteral("CallView"), 20000)) << app->transcript();

    // The demo project has an external CRM: the contact key only tells so.
    ASSERT_TRUE(app->waitShown(QStringLiteral("callCreateContact"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("callCreateContact"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("Not implement"))) << app->screen();

    // While the notice shows, a click of the mouse on the hang-up key ends the call.
    const auto key = centreOf(QStringLiteral("callAction_Hangupcall"));
    ASSERT_TRUE(key) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("Not implement"), 1000)) << app->screen();
    ASSERT_TRUE(clickOnScreen(session->display(), key->x(), key->y())) << "xdotool failed";
    EXPECT_TRUE(first->waitForLine(kEnded, 20000)) << first->output().toStdString() << app->screen();
    EXPECT_TRUE(app->waitGone(QStringLiteral("CallView"), 20000)) << app->screen();
}

} // namespace
