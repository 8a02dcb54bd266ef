// Against a notification service on the private session bus of the test run.
#include "app/windows_notifications_manager.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using telvana::NotificationPayload;
using telvana::WindowsNotificationsManager;

namespace {

// A small notification server: records every Notify and CloseNotification.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        QString appName, summary, body;
        QStringList actions;
        QVariantMap hints;
    };
    explicit FakeNotificationServer(QDBusConnection bus) : m_bus(bus) {}

    QList<Shown> shown;
    QList<uint> closed;
    uint nextId = 41;

public Q_SLOTS:
    uint Notify(const QString &appName, uint, const QString &, const QString &summary, const QString &body,
                const QStringList &actions, const QVariantMap &hints, int)
    {
        shown.append({appName, summary, body, actions, hints});
        return ++nextId;
    }
    void CloseNotification(uint id) { closed.append(id); }
    QStringList GetCapabilities() { return {QStringLiteral("actions"), QStringLiteral("body")}; }

public:
    void invoke(uint id, const QString &action)
    {
        QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                         QStringLiteral("org.freedesktop.Notifications"),
                                                         QStringLiteral("ActionInvoked"));
        signal << id << action;
        m_bus.send(signal);
    }

private:
    QDBusConnection m_bus;
};

class Notifications : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!QDBusConnection::sessionBus().isConnected())
            GTEST_SKIP() << "no session bus (run under dbus-run-session)";
        serverBus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-notifications")));
        server = std::make_unique<FakeNotificationServer>(*serverBus);
        ASSERT_TRUE(serverBus->registerObject(QStringLiteral("/org/freedesktop/Notifications"), server.get(),
                                              QDBusConnection::ExportAllSlots));
        ASSERT_TRUE(serverBus->registerService(QStringLiteral("org.freedesktop.Notifications")));
        manager = std::make_unique<WindowsNotificationsManager>(QDBusConnection::sessionBus());
        manager->setShowWindowHandler([this] { ++windowShown; });
        ASSERT_TRUE(QCoro::waitFor(manager->ensureInitialized()));
    }
    void TearDown() override
    {
        manager.reset();
        if (serverBus) {
            serverBus->unregisterService(QStringLiteral("org.freedesktop.Notifications"));
            serverBus->unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
            QDBusConnection::disconnectFromBus(QStringLiteral("fake-notifications"));
        }
    }
    void settle() { QTest::qWait(100); }

    std::unique_ptr<QDBusConnection> serverBus;
    std::unique_ptr<FakeNotificationServer> server;
    std::unique_ptr<WindowsNotificationsManager> manager;
    int windowShown = 0;
};

TEST_F(Notifications, PlainToastHasNoButtonsAndIsNotRemembered)
{
    EXPECT_EQ(QCoro::waitFor(manager->send(QStringLiteral("New message"), QStringLiteral("Telvana"))), -1);
    ASSERT_EQ(server->shown.size(), 1);
    const auto &shown = server->shown.first();
    EXPECT_EQ(shown.appName, QStringLiteral("Telvana"));
    EXPECT_EQ(shown.summary, QStringLiteral("Telvana"));
    EXPECT_EQ(shown.body, QStringLiteral("New message"));
    EXPECT_EQ(shown.actions, (QStringList{QStringLiteral("default"), QString()}));
    EXPECT_FALSE(shown.hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_TRUE(manager->rememberedIds().isEmpty());
    QCoro::waitFor(manager->clearByStringId(QStringLiteral("anything")));
    EXPECT_TRUE(server->closed.isEmpty());
}

TEST_F(Notifications, IncomingCallToastAcceptRunsOnlyAccept)
{
    int accepted = 0, declined = 0;
    NotificationPayload payload;
    payload.isIncomingCall = true;
    payload.acceptCallback = [&] { ++accepted; };
    payload.declineCallback = [&] { ++declined; };
    QCoro::waitFor(manager->send(QStringLiteral("You have an incoming call from +380501112233"),
                                 QStringLiteral("Dear Manager"), QStringLiteral("call-1"), payload, false));
    ASSERT_EQ(server->shown.size(), 1);
    EXPECT_EQ(server->shown.first().actions,
              (QStringList{QStringLiteral("default"), QString(), QStringLiteral("accept"), QStringLiteral("Accept"),
                           QStringLiteral("decline"), QStringLiteral("Decline")}));
    EXPECT_TRUE(server->shown.first().hints.value(QStringLiteral("suppress-sound")).toBool());
    EXPECT_EQ(manager->rememberedIds(), QStringList{QStringLiteral("call-1")});

    server->invoke(server->nextId, QStringLiteral("accept"));
    settle();
    EXPECT_EQ(accepted, 1);
    EXPECT_EQ(declined, 0);
    EXPECT_EQ(server->closed, QList<uint>{server->nextId});
    EXPECT_TRUE(manager->rememberedIds().isEmpty());
}

TEST_F(Notifications, ClearWithdrawsOnlyItsOwnToast)
{
    NotificationPayload payload;
    payload.isIncomingCall = true;
    QCoro::waitFor(manager->send(QStringLiteral("a"), QStringLiteral("t"), QStringLiteral("call-a"), payload));
    const uint first = server->nextId;
    QCoro::waitFor(manager->send(QStringLiteral("b"), QStringLiteral("t"), QStringLiteral("call-b"), payload));
    QCoro::waitFor(manager->clearByStringId(QStringLiteral("call-a")));
    EXPECT_EQ(server->closed, QList<uint>{first});
    EXPECT_EQ(manager->rememberedIds(), QStringList{QStringLiteral("call-b")});
    QCoro::waitFor(manager->clearByStringId(QStringLiteral("call-a"))); // second time: not found
    EXPECT_EQ(server->closed.size(), 1);
}

TEST_F(Notifications, ClearBeforeTheServiceAnsweredStillClosesTheToast)
{
    NotificationPayload payload;
    payload.isIncomingCall = true;
    auto sending = manager->send(QStringLiteral("x"), QStringLiteral("t"), QStringLiteral("call-x"), payload);
    QCoro::waitFor(manager->clearByStringId(QStringLiteral("call-x")));
    QCoro::waitFor(std::move(sending));
    settle();
    EXPECT_EQ(server->closed, QList<uint>{server->nextId});
    EXPECT_TRUE(manager->rememberedIds().isEmpty());
}

TEST_F(Notifications, BodyClickShowsTheWindowAndRunsTheTapCallback)
{
    int tapped = 0;
    NotificationPayload payload;
    payload.notificationBodyTapCallback = [&] { ++tapped; };
    QCoro::waitFor(manager->send(QStringLiteral("b"), QStringLiteral("t"), std::nullopt, payload));
    server->invoke(server->nextId, QStringLiteral("default"));
    settle();
    EXPECT_EQ(windowShown, 1);
    EXPECT_EQ(tapped, 1);
}

} // namespace

#include "notifications_test.moc"
