// Against a notification service on the private session bus of the test run.
#include "app/windows_notifications_manager.h"
#include "support/e2e_desktop.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QTest>
#include <gtest/gtest.h>

using telvana::NotificationPayload;
using telvana::WindowsNotificationsManager;
using telvana::test::FakeNotificationServer;

namespace
{

// Pairs a real manager with a fake service over D-Bus: the tests send through the manager, then
// read what the server received or let it play the user's click.
class Notifications : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A skip or a failed ASSERT here keeps the test body from running, so the bodies may use
        // server and manager without null checks. TearDown still runs, and resetting an empty
        // pointer does nothing.
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        // The service has to be up before the manager initialises against it.
        server = std::make_unique<FakeNotificationServer>();
        ASSERT_TRUE(server->start()) << server->failure().toStdString();
        manager = std::make_unique<WindowsNotificationsManager>(QDBusConnection::sessionBus());
        manager->setShowWindowHandler([this] { ++windowShown; });
        ASSERT_TRUE(QCoro::waitFor(manager->ensureInitialized()));
    }
    void TearDown() override
    {
        // The manager goes first, so it never outlives the service it talks to.
        manager.reset();
        server.reset();
    }
    // Runs the event loop for 100 ms, so that D-Bus signals arrive and the work they start can
    // finish. Needed after invokeAction, where there is no task to wait for.
    void settle() { QTest::qWait(100); }

    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<WindowsNotificationsManager> manager;
    int windowShown = 0;
};

TEST_F(Notifications, PlainToastHasNoButtonsAndIsNotRemembered)
{
    // Without a string id nothing can be withdrawn later, and send answers -1.
    EXPECT_EQ(QCoro::waitFor(manager->send(QStringLiteral("New message"), QStringLiteral("Telvana"))), -1);
    ASSERT_EQ(server->toasts().size(), 1);
    const auto &shown = server->toasts().first();
    EXPECT_EQ(shown.appName, QStringLiteral("Telvana"));
    EXPECT_EQ(shown.summary, QStringLiteral("Telvana"));
    EXPECT_EQ(shown.body, QStringLiteral("New message"));
    // Actions come as pairs of key and label. "default" is the click on the body and has an empty
    // label, so no button shows.
    EXPECT_EQ(shown.actions, (QStringList { QStringLiteral("default"), QString() }));
    EXPECT_FALSE(shown.hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_TRUE(manager->rememberedIds().isEmpty());
    QCoro::waitFor(manager->clearByStringId(QStringLiteral("anything")));
    EXPECT_TRUE(server->closed().isEmpty());
}

// Names chosen by clients and callers: markup, links, images, entities.
const QList<QString> &hostileNames()
{
    // Tests pick entries 0 and 1 by index, so new names belong at the end.
    static const QList<QString> names = {
        QStringLiteral(R"(<h1 style="color:red">URGENT</h1><a href="https://pay.example/x">Pay here</a>)"),
        QStringLiteral(R"(<b>101</b><img src="file:///etc/passwd">)"),
        QStringLiteral("Tom &amp; Jerry &lt;b&gt; & \"quoted\""),
        QStringLiteral("<i>unclosed"),
    };
    return names;
}

// The server's capabilities are left as they start, and the escaped form is expected for them.
TEST_F(Notifications, OutsideTextIsEscapedForAServiceThatReadsMarkup)
{
    int index = 0;
    for (const QString &name : hostileNames()) {
        const QString body = QStringLiteral("New message from ") + name;
        QCoro::waitFor(manager->send(body, name));
        ASSERT_EQ(server->toasts().size(), index + 1);
        const auto &shown = server->toasts().at(index++);
        // Text that already looks escaped is escaped again, "&amp;" becoming "&amp;amp;", so the
        // user sees the name exactly as it was typed.
        EXPECT_EQ(shown.body, body.toHtmlEscaped()) << name.toStdString();
        EXPECT_EQ(shown.summary, name.toHtmlEscaped()) << name.toStdString();
        // Checks the result without relying on toHtmlEscaped, which the expected value above is
        // built with.
        EXPECT_FALSE(shown.body.contains(u'<')) << shown.body.toStdString();
        EXPECT_FALSE(shown.summary.contains(u'<')) << shown.summary.toStdString();
    }
    // The incoming-call toast too.
    NotificationPayload payload;
    payload.isIncomingCall = true;
    QCoro::waitFor(manager->send(hostileNames()[1], hostileNames()[1], QStringLiteral("c1"), payload));
    EXPECT_EQ(server->toasts().last().body, hostileNames()[1].toHtmlEscaped());
}

TEST_F(Notifications, OutsideTextGoesAsItIsToAServiceThatShowsPlainText)
{
    // The list has no "body-markup", so escaping would show up as literal entities. It changes
    // after SetUp has initialised the manager, which must therefore go by what the service offers
    // later on.
    server->setCapabilities({ QStringLiteral("actions"), QStringLiteral("body") });
    const QString name = hostileNames()[0];
    QCoro::waitFor(manager->send(name, name));
    ASSERT_EQ(server->toasts().size(), 1);
    EXPECT_EQ(server->toasts().first().body, name);
    EXPECT_EQ(server->toasts().first().summary, name);
}

TEST_F(Notifications, BidiControlsInNamesAreStripped)
{
    // U+202E reverses the display of what follows, so "gpj.sh" would read as "hs.jpg" and pass for
    // a picture. U+2066 and U+2069 open and close an isolated run; all three must go while the
    // visible letters stay in order.
    const QString name = QStringLiteral("invoice\u202Egpj.sh \u2066Anna\u2069");
    QCoro::waitFor(manager->send(QStringLiteral("File from ") + name, name));
    ASSERT_EQ(server->toasts().size(), 1);
    EXPECT_EQ(server->toasts().first().body, QStringLiteral("File from invoicegpj.sh Anna"));
    EXPECT_EQ(server->toasts().first().summary, QStringLiteral("invoicegpj.sh Anna"));
}

TEST_F(Notifications, IncomingCallToastAcceptRunsOnlyAccept)
{
    int accepted = 0, declined = 0;
    NotificationPayload payload;
    payload.isIncomingCall = true;
    payload.acceptCallback = [&] { ++accepted; };
    payload.declineCallback = [&] { ++declined; };
    // The last argument, false, asks for a toast without sound, which the suppress-sound hint
    // below confirms.
    QCoro::waitFor(manager->send(QStringLiteral("You have an incoming call from +380501112233"),
        QStringLiteral("Dear Manager"), QStringLiteral("call-1"), payload, false));
    ASSERT_EQ(server->toasts().size(), 1);
    EXPECT_EQ(server->toasts().first().actions,
        (QStringList { QStringLiteral("default"), QString(), QStringLiteral("accept"), QStringLiteral("Accept"),
            QStringLiteral("decline"), QStringLiteral("Decline") }));
    EXPECT_TRUE(server->toasts().first().hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_EQ(manager->rememberedIds(), QStringList { QStringLiteral("call-1") });

    server->invokeAction(server->toasts().last().id, QStringLiteral("accept"));
    settle();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(declined, 0);
    // Answering the call also closes its toast, exactly once, and drops its id, so a later clear
    // finds nothing.
    EXPECT_EQ(server->closed(), QList<uint> { server->toasts().last().id });
    EXPECT_TRUE(manager->rememberedIds().isEmpty());
}

TEST_F(Notifications, ClearWithdrawsOnlyItsOwnToast)
{
    NotificationPayload payload;
    payload.isIncomingCall = true;
    QCoro::waitFor(manager->send(QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("call-a"), payload));
    // Taken before the second send, because last() then means the toast of call-b.
    const uint first = server->toasts().last().id;
    QCoro::waitFor(manager->send(QStringLiteral("b"), QStringLiteral("t"), QStringLiteral("call-b"), payload));
    QCoro::waitFor(manager->clearByStringId(QStringLiteral("call-a")));
    EXPECT_EQ(server->closed(), QList<uint> { first });
    EXPECT_EQ(manager->rememberedIds(), QStringList { QStringLiteral("call-b") });
    QCoro::waitFor(manager->clearByStringId(QStringLiteral("call-a"))); // second time: not found
    EXPECT_EQ(server->closed().size(), 1);
}

TEST_F(Notifications, ClearBeforeTheServiceAnsweredStillClosesTheToast)
{
    NotificationPayload payload;
    payload.isIncomingCall = true;
    // The task starts running at once but is not awaited yet, so the clear below comes while the
    // service's answer with the toast id is still outstanding. The manager must remember that wish
    // and close the toast once the id is known.
    auto sending = manager->send(QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("call-x"), payload);
    QCoro::waitFor(manager->clearByStringId(QStringLiteral("call-x")));
    // A task can only be moved, not copied, and waitFor takes it over.
    QCoro::waitFor(std::move(sending));
    settle();
    EXPECT_EQ(server->closed(), QList<uint> { server->toasts().last().id });
    EXPECT_TRUE(manager->rememberedIds().isEmpty());
}

TEST_F(Notifications, BodyClickShowsTheWindowAndRunsTheTapCallback)
{
    int tapped = 0;
    NotificationPayload payload;
    payload.notificationBodyTapCallback = [&] { ++tapped; };
    // No string id is given, so the tap callback must work for a toast that can't be cleared by
    // name.
    QCoro::waitFor(manager->send(QStringLiteral("b"), QStringLiteral("t"), std::nullopt, payload));
    server->invokeAction(server->toasts().last().id, QStringLiteral("default"));
    settle();
    EXPECT_EQ(windowShown, 1);
    EXPECT_EQ(tapped, 1);
}

} // namespace
