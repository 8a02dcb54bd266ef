// The messenger's desktop side end to end: the real application signed in as
// the demo employee, with the test playing the desktop on the session bus (the
// notification service and a dock listening for the launcher badge). A client
// dialog that arrives at the service raises the messenger tab's badge and the
// launcher badge and shows a desktop notification; taking, opening and
// closing dialogs move both badges with the service's own state.

#include "e2e_helpers.h"

#include <gtest/gtest.h>

using namespace telvana::test;

namespace
{

// The demo queue, oldest first, as the simulator starts it.
const QStringList kWaitingDialogs { QStringLiteral("dlg-queue-1"), QStringLiteral("dlg-queue-2"),
    QStringLiteral("dlg-queue-3") };
const QString kNewClient = QStringLiteral("Evening client");

class MessengerDesktopEndToEnd : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { session = new E2eSession(); }
    static void TearDownTestSuite()
    {
        delete session;
        session = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(session->ready()) << session->failure().toStdString();
        ASSERT_TRUE(control.post(QStringLiteral("dialogs/reset"))) << "the simulator did not answer";
        ASSERT_TRUE(notifications.start()) << notifications.failure().toStdString();
        ASSERT_TRUE(dock.start()) << "no session bus";
        app = session->startApp();
        ASSERT_TRUE(app->signIn()) << app->transcript();
    }

    void TearDown() override
    {
        if (app && app->running()) {
            app->send(QStringLiteral("quit"));
            EXPECT_TRUE(app->waitExit(15000)) << "the application did not end";
        }
        app.reset();
    }

    // The badge as the service's state gives it: the waiting dialogs and the
    // employee's open dialogs whose last message came from the client.
    int serverBadge()
    {
        const auto state = control.post(QStringLiteral("dialogs/state"));
        if (!state)
            return -1;
        int count = int((*state)["queue"].size());
        for (const auto &dialog : (*state)["opened"])
            if (dialog.value("direction", 1) != 0)
                ++count;
        return count;
    }

    QStringList serverOpenDialogs()
    {
        QStringList ids;
        if (const auto state = control.post(QStringLiteral("dialogs/state")))
            for (const auto &dialog : (*state)["opened"])
                ids << QString::fromStdString(dialog.value("id", std::string()));
        return ids;
    }

    // Both badges show `count`: the tab's number and the dock's.
    void expectBadges(int count)
    {
        const QString shown = QString::number(count);
        EXPECT_EQ(app->waitText(QStringLiteral("navBadge0"), shown), shown) << app->screen();
        EXPECT_TRUE(dock.waitForShown(count))
            << "the dock shows " << (dock.shownCount() ? std::to_string(*dock.shownCount()) : "no number");
    }

    static E2eSession *session;
    SimulatorControl control;
    FakeNotificationServer notifications;
    LauncherEntryListener dock;
    std::unique_ptr<E2eApp> app;
};

E2eSession *MessengerDesktopEndToEnd::session = nullptr;

TEST_F(MessengerDesktopEndToEnd, ANewDialogRaisesBothBadgesAndNotifiesAndTheyFollowTakingAndClosingIt)
{
    // The start-up recount: the demo queue and the open dialogs awaiting an answer.
    const int atStart = serverBadge();
    ASSERT_GT(atStart, 0);
    expectBadges(atStart);
    for (const auto &update : dock.updates())
        EXPECT_EQ(update.appUri, QStringLiteral("application://telvana.desktop"));

    // A client writes in.
    const int toastsBefore = int(notifications.toasts().size());
    const auto arrived = control.post(QStringLiteral("dialogs/arrive"),
        { { "integrationName", "viber" }, { "userName", kNewClient.toStdString() },
            { "lastMessage", "Are you open tomorrow?" } });
    ASSERT_TRUE(arrived && arrived->contains("dialogId")) << "the simulator did not answer";
    const QString newDialog = QString::fromStdString((*arrived)["dialogId"].get<std::string>());
    ASSERT_EQ(serverBadge(), atStart + 1);
    expectBadges(atStart + 1);
    const auto toast = notifications.waitForToast(
        [](const auto &t) { return t.body == QStringLiteral("You have a new dialog in queue"); }, 15000, toastsBefore);
    ASSERT_TRUE(toast) << app->transcript();
    EXPECT_EQ(toast->summary, QStringLiteral("Dear Manager"));
    EXPECT_FALSE(toast->hasAction(QStringLiteral("accept")));
    // One notification for one new dialog.
    EXPECT_EQ(notifications.toasts().size(), toastsBefore + 1);

    // Tab 0: taking hands out the waiting dialogs oldest first, so the new
    // one comes after the demo queue. A taken dialog still awaits the
    // employee's answer: the badge stays, and never drops meanwhile.
    const int updatesBeforeTaking = int(dock.updates().size());
    ASSERT_TRUE(app->click(QStringLiteral("navTab0"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("MessengerView"))) << app->screen();
    for (const QString &id : kWaitingDialogs + QStringList { newDialog }) {
        // The button waits for the list's load and the previous take.
        ASSERT_TRUE(eventually([&] { return app->click(QStringLiteral("takeDialog"), 2000); })) << app->screen();
        ASSERT_TRUE(app->waitShown(QStringLiteral("messengerTile:") + id)) << id.toStdString() << app->screen();
    }
    EXPECT_TRUE(serverOpenDialogs().contains(newDialog));
    EXPECT_EQ(serverBadge(), atStart + 1);
    expectBadges(atStart + 1);
    for (int i = updatesBeforeTaking; i < dock.updates().size(); ++i)
        EXPECT_EQ(dock.updates().at(i).count, std::optional<qint64>(atStart + 1)) << "update " << i;

    // The new dialog opens in its chat.
    const QString tile = QStringLiteral("messengerTile:") + newDialog;
    const auto row = app->text(tile);
    ASSERT_TRUE(row) << app->transcript();
    EXPECT_TRUE(row->contains(kNewClient)) << row->toStdString();
    ASSERT_TRUE(app->click(tile)) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("MessengerDialogView:") + newDialog)) << app->transcript();
    EXPECT_EQ(app->waitText(QStringLiteral("dialogTitleName"), kNewClient), kNewClient) << app->screen();

    // Closed by the employee: it leaves the list and both badges count one less.
    ASSERT_TRUE(app->click(QStringLiteral("dialogCloseButton"))) << app->screen();
    ASSERT_TRUE(app->waitShown(QStringLiteral("closeDialogConfirmation"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("closeDialogConfirmation/yes"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/core"))) << app->transcript();
    EXPECT_TRUE(app->waitGone(tile)) << app->screen();
    EXPECT_TRUE(eventually([&] { return !serverOpenDialogs().contains(newDialog); }));
    EXPECT_EQ(serverBadge(), atStart);
    expectBadges(atStart);
    // Taking and closing notify nobody.
    EXPECT_EQ(notifications.toasts().size(), toastsBefore + 1);
}

TEST_F(MessengerDesktopEndToEnd, SigningOutTakesTheLauncherBadgeAway)
{
    const int atStart = serverBadge();
    ASSERT_GT(atStart, 0);
    expectBadges(atStart);

    ASSERT_TRUE(app->click(QStringLiteral("userAvatar"))) << app->transcript();
    ASSERT_TRUE(app->waitShown(QStringLiteral("drawerLogout"))) << app->screen();
    ASSERT_TRUE(app->click(QStringLiteral("drawerLogout"))) << app->transcript();
    ASSERT_TRUE(app->waitRoute(QStringLiteral("/login"), 20000)) << app->transcript();
    EXPECT_TRUE(dock.waitForShown(std::nullopt))
        << "the dock still shows " << (dock.shownCount() ? std::to_string(*dock.shownCount()) : "");
}

} // namespace
