// Reachability probes against loopback listeners, and the connectivity-notice rules.
#include "app/app_internet_connection_checker.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <gtest/gtest.h>

using telvana::AppInternetConnectionChecker;
using telvana::InternetConnectionListener;
using Status = AppInternetConnectionChecker::Status;
using namespace std::chrono_literals;

namespace
{

// A port with nobody listening: bind a server, note its port, close it.
quint16 closedPort(const QHostAddress &address)
{
    // Port 0 lets the system choose a free port. It must be read before close(), since a server
    // that is not listening reports port 0.
    QTcpServer server;
    server.listen(address, 0);
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

// Collects the notices of several listeners in one list, as "name:event", so their order across
// listeners can be checked. The callbacks capture this, so the object must stay in place for as
// long as a listener can be called.
struct Calls {
    QStringList seen;
    std::shared_ptr<InternetConnectionListener> listener(const QString &name)
    {
        auto l = std::make_shared<InternetConnectionListener>();
        l->onInternetOnline = [this, name] { seen << name + QStringLiteral(":online"); };
        l->onInternetOffline = [this, name] { seen << name + QStringLiteral(":offline"); };
        l->onIPAddressChanged = [this, name] { seen << name + QStringLiteral(":ip"); };
        l->onNetworkChanged = [this, name] { seen << name + QStringLiteral(":network"); };
        return l;
    }
};

// Sets everything up before ensureInitialized() is called, which is left to the test. The 100 ms
// interval lets a short wait cover several checks, and system notices are off so that network
// changes of the machine cannot disturb the result.
std::unique_ptr<AppInternetConnectionChecker> checker(std::vector<AppInternetConnectionChecker::Probe> probes)
{
    auto c = std::make_unique<AppInternetConnectionChecker>();
    c->setProbes(std::move(probes));
    c->setTimings(100ms, 2000ms);
    c->setFollowSystemNotices(false);
    return c;
}

TEST(Connectivity, ProbeListParsesAddressesAndPorts)
{
    const auto probes
        = AppInternetConnectionChecker::parseProbes(QStringLiteral("127.0.0.1:18080, [::1]:53,bogus,10.0.0.1:0,[::1]"));
    // Two of five entries remain: the space before [::1]:53 is tolerated, while the entry without
    // a valid address, the one with port 0 and the one without a port are dropped.
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0].address, QHostAddress(QStringLiteral("127.0.0.1")));
    EXPECT_EQ(probes[0].port, 18080);
    EXPECT_EQ(probes[1].address, QHostAddress(QStringLiteral("::1")));
    EXPECT_EQ(probes[1].port, 53);
}

TEST(Connectivity, OneReachableProbeIsEnoughAndOnlyChangesAreReported)
{
    QTcpServer v6;
    if (!v6.listen(QHostAddress::LocalHostIPv6, 0))
        GTEST_SKIP() << "no IPv6 loopback";
    const QHostAddress v4(QHostAddress::LocalHost);
    // Only the IPv6 probes answer.
    auto c
        = checker({ { v4, closedPort(v4) }, { QHostAddress::LocalHostIPv6, v6.serverPort() }, { v4, closedPort(v4) } });
    // The spy has to exist before the checks start, or the first report could be missed.
    QSignalSpy reported(c.get(), &AppInternetConnectionChecker::statusReported);
    ASSERT_TRUE(c->ensureInitialized());
    ASSERT_TRUE(reported.wait(3000));
    EXPECT_EQ(c->lastReportedStatus(), Status::connected);
    EXPECT_TRUE(QCoro::waitFor(c->isOnline()));

    // More checks run every 100 ms with the same result: nothing more is reported.
    QTest::qWait(400);
    // 400 ms leave time for about four more checks, yet the count stays at the first report.
    EXPECT_EQ(reported.size(), 1);
}

TEST(Connectivity, LosingEveryProbeReportsOfflineOnceThenOnlineAgain)
{
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // Noted while the server listens, because the same port is needed to bring it back later.
    const quint16 port = server.serverPort();
    auto c = checker({ { QHostAddress::LocalHost, port } });
    Calls calls;
    auto listener = calls.listener(QStringLiteral("a"));
    QSignalSpy reported(c.get(), &AppInternetConnectionChecker::statusReported);
    c->ensureInitialized();
    ASSERT_TRUE(reported.wait(3000));
    // Registered after the first status: it hears only later changes.
    c->addListener(listener);
    EXPECT_TRUE(calls.seen.isEmpty());

    // Takes away the only probe target, so the next check has to turn the status to offline.
    server.close();
    ASSERT_TRUE(reported.wait(3000));
    // Waits for about three more checks to show that offline is not repeated.
    QTest::qWait(300);
    EXPECT_EQ(calls.seen, QStringList { QStringLiteral("a:offline") });

    // Must be the old port, since the checker still probes that one.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, port));
    ASSERT_TRUE(reported.wait(3000));
    EXPECT_EQ(calls.seen, (QStringList { QStringLiteral("a:offline"), QStringLiteral("a:online") }));

    c->removeListener(listener);
    server.close();
    // The signal still reports the change, but the removed listener no longer hears it, so its two
    // entries stay the only ones.
    ASSERT_TRUE(reported.wait(3000));
    EXPECT_EQ(calls.seen.size(), 2);
}

TEST(Connectivity, IsOnlineIsFalseBeforeInitialisation)
{
    // With no probes and no ensureInitialized() the answer is false instead of a wait for a first
    // status.
    auto c = checker({});
    EXPECT_FALSE(QCoro::waitFor(c->isOnline()));
}

TEST(Connectivity, NetworkNoticesCallIpChangeOnlyWhenTheAddressDiffers)
{
    auto c = checker({});
    // Each successful fetch uses up one answer, so the three entries serve exactly the first three
    // notices; the fourth throws before it takes one.
    QStringList answers { QStringLiteral("203.0.113.5"), QStringLiteral("203.0.113.5"),
        QStringLiteral("198.51.100.7") };
    bool fail = false;
    // Captures local variables by reference, so they must outlive the checker's use of it. As this
    // is a coroutine, the exception reaches the checker when it awaits the task, not at the call.
    c->setClientIpFetcher([&]() -> QCoro::Task<std::optional<QString>> {
        if (fail)
            throw std::runtime_error("service unreachable");
        co_return answers.takeFirst();
    });
    Calls calls;
    auto a = calls.listener(QStringLiteral("a"));
    auto b = calls.listener(QStringLiteral("b"));
    c->addListener(a);
    c->addListener(b);

    QCoro::waitFor(c->onNetworkChange(QStringLiteral("wifi"))); // first notice: no previous IP
    EXPECT_EQ(calls.seen, (QStringList { QStringLiteral("a:network"), QStringLiteral("b:network") }));
    calls.seen.clear();
    QCoro::waitFor(c->onNetworkChange(QStringLiteral("ethernet"))); // same IP
    EXPECT_EQ(calls.seen, (QStringList { QStringLiteral("a:network"), QStringLiteral("b:network") }));
    calls.seen.clear();
    QCoro::waitFor(c->onNetworkChange(QStringLiteral("wifi"))); // new IP
    // Listeners are served in the order they were added, each one completely before the next, with
    // the address notice ahead of the network notice.
    EXPECT_EQ(calls.seen,
        (QStringList { QStringLiteral("a:ip"), QStringLiteral("a:network"), QStringLiteral("b:ip"),
            QStringLiteral("b:network") }));
    calls.seen.clear();
    fail = true; // the service cannot be reached: no IP change, networks still told
    QCoro::waitFor(c->onNetworkChange(QStringLiteral("wifi")));
    EXPECT_EQ(calls.seen, (QStringList { QStringLiteral("a:network"), QStringLiteral("b:network") }));
    // A failed fetch leaves the last known address in place instead of clearing it.
    EXPECT_EQ(c->currentClientIp(), std::optional<QString>(QStringLiteral("198.51.100.7")));
}

} // namespace
