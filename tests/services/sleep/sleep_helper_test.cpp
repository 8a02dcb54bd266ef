// Sleep and wake notices from a stand-in login manager on the test's private bus.
#include "services/helpers/desktop_sleep_helper.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTest>
#include <csignal>
#include <gtest/gtest.h>

using telvana::DesktopSleepHelper;

namespace
{

// Holds its own named connection to the session bus, so the helper, which listens on the default
// one, hears the signals from another bus client.
class FakeLogind
{
public:
    FakeLogind()
        : bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("fake-logind")))
    {
        owned = bus.registerService(QStringLiteral("org.freedesktop.login1"));
    }
    ~FakeLogind()
    {
        // The name is given up before the connection is closed, so the next test finds it free.
        bus.unregisterService(QStringLiteral("org.freedesktop.login1"));
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-logind"));
    }
    void emitSignal(const QString &name, bool value)
    {
        QDBusMessage signal = QDBusMessage::createSignal(
            QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"), name);
        signal << value;
        bus.send(signal);
    }
    QDBusConnection bus;
    bool owned = false;
};

TEST(SleepHelper, WakeAndShutdownNoticesReachTheirCallbacks)
{
    if (!QDBusConnection::sessionBus().isConnected())
        GTEST_SKIP() << "no session bus (run under dbus-run-session)";
    FakeLogind logind;
    // The request for the name is refused if another client already owns it, as a real login
    // manager would.
    ASSERT_TRUE(logind.owned);
    int woke = 0, terminated = 0;
    DesktopSleepHelper helper([&] { ++woke; }, [&] { ++terminated; }, QDBusConnection::sessionBus());
    ASSERT_TRUE(helper.isListeningToLogind());

    logind.emitSignal(QStringLiteral("PrepareForSleep"), true); // going to sleep: nothing
    // Silence cannot be polled for, so a fixed wait runs the event loop and gives a wrong call
    // time to show.
    QTest::qWait(100);
    EXPECT_EQ(woke, 0);
    logind.emitSignal(QStringLiteral("PrepareForSleep"), false);
    QTRY_COMPARE_WITH_TIMEOUT(woke, 1, 2000);
    logind.emitSignal(QStringLiteral("PrepareForShutdown"), true);
    QTRY_COMPARE_WITH_TIMEOUT(terminated, 1, 2000);
    EXPECT_EQ(woke, 1);
}

TEST(SleepHelper, TermSignalAsksToTerminate)
{
    int terminated = 0;
    // The helper must exist before the signal is raised: by default SIGTERM would end the whole
    // test process. A null wake callback is accepted here.
    DesktopSleepHelper helper(
        nullptr, [&] { ++terminated; }, QDBusConnection::sessionBus());
    ::raise(SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(terminated, 1, 2000);
}

TEST(SleepHelper, UnknownNoticesDoNothing)
{
    int woke = 0;
    DesktopSleepHelper helper([&] { ++woke; }, [] {}, QDBusConnection::sessionBus());
    // The notices are handed over directly, past the bus; of the three names just "woke_up" may
    // raise the count.
    helper.handleNotice(QStringLiteral("sleep"));
    helper.handleNotice(QStringLiteral("lid_closed"));
    helper.handleNotice(QStringLiteral("woke_up"));
    EXPECT_EQ(woke, 1);
}

} // namespace
