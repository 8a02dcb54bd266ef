/*
 * Checks when the dispatcher fetches new TURN credentials and what it does with the answer. A
 * backend in memory plays both the user storage and the server, and a fixed clock makes the time
 * left exact to the second. The tests run one refresh to its end and then read the backend's
 * counters, except the last, which looks at the periodic timer alone.
 */
#include "services/turn_credentials_dispatcher.h"

#include <gtest/gtest.h>

using namespace telvana;

namespace
{

constexpr qint64 kNow = 1'800'000'000;

class FakeBackend : public TurnCredentialsBackend
{
public:
    // The last field, the expiry time, starts empty, as for a user who never had credentials.
    std::optional<StoredUser> user = StoredUser { QStringLiteral("Olena"), QStringLiteral("olena@example.org"),
        QStringLiteral("secret"), QStringLiteral("credentials"), std::nullopt };
    int requests = 0;
    bool fail = false;
    Json stored;

    std::optional<StoredUser> readUser() override { return user; }
    QCoro::Task<Json> requestTurnCredentials(const QString &login, const QString &, const QString &) override
    {
        // Counted before the failure below, so a failed attempt still shows as a request.
        ++requests;
        EXPECT_EQ(login, QStringLiteral("olena@example.org"));
        if (fail)
            throw std::runtime_error("Internal Server Error");
        co_return Json { { "turnTtl", kNow + 86400 }, { "turnPassword", "p" },
            { "turnServers", { "turn:127.0.0.1:3478" } } };
    }
    bool storeTurnCredentials(const Json &answer) override
    {
        if (!user)
            return false;
        // Keeps the raw answer as well, so a test can tell whether anything was stored.
        stored = answer;
        user->turnTtl = answer.value("turnTtl", qint64(0));
        return true;
    }
};

struct Case {
    std::optional<qint64> secondsLeft;
    bool refreshes;
};

class RefreshRule : public ::testing::TestWithParam<Case>
{
};

TEST_P(RefreshRule, RefreshesOnlyWithinTheLastHour)
{
    auto backend = std::make_shared<FakeBackend>();
    if (GetParam().secondsLeft)
        backend->user->turnTtl = kNow + *GetParam().secondsLeft;
    TurnCredentialsDispatcher dispatcher(backend, [] { return kNow; });
    QCoro::waitFor(dispatcher.refreshNowIfNeeded());
    EXPECT_EQ(backend->requests, GetParam().refreshes ? 1 : 0);
}

// The border is strict: 3600 seconds left is still enough, 3599 is not. An expired time (-5) and a
// missing one both refresh.
INSTANTIATE_TEST_SUITE_P(Turn, RefreshRule,
    ::testing::Values(Case { 3600, false }, Case { 86400, false }, Case { 3599, true }, Case { -5, true },
        Case { std::nullopt, true }));

TEST(TurnRefresher, FailedRequestKeepsTheOldCredentials)
{
    auto backend = std::make_shared<FakeBackend>();
    backend->user->turnTtl = kNow + 10;
    backend->fail = true;
    TurnCredentialsDispatcher dispatcher(backend, [] { return kNow; });
    QCoro::waitFor(dispatcher.refreshNowIfNeeded());
    EXPECT_EQ(backend->requests, 1);
    // A null value means the store call was never reached.
    EXPECT_TRUE(backend->stored.is_null());
    EXPECT_EQ(backend->user->turnTtl, kNow + 10);
}

TEST(TurnRefresher, NoUserSkipsTheCheck)
{
    auto backend = std::make_shared<FakeBackend>();
    backend->user.reset();
    TurnCredentialsDispatcher dispatcher(backend, [] { return kNow; });
    QCoro::waitFor(dispatcher.refreshNowIfNeeded());
    EXPECT_EQ(backend->requests, 0);
}

TEST(TurnRefresher, StartTwiceKeepsOneTimerAndStopEndsIt)
{
    auto backend = std::make_shared<FakeBackend>();
    TurnCredentialsDispatcher dispatcher(backend, [] { return kNow; });
    dispatcher.start();
    dispatcher.start();
    EXPECT_EQ(dispatcher.findChildren<QTimer *>().size(), 1);
    // Ten minutes in milliseconds.
    EXPECT_EQ(dispatcher.findChildren<QTimer *>().first()->interval(), 600000);
    EXPECT_EQ(backend->requests, 0); // nothing runs at once
    dispatcher.stop();
    EXPECT_FALSE(dispatcher.isRunning());
    // No event loop runs in this test, so the timer has to be gone as soon as stop returns.
    EXPECT_TRUE(dispatcher.findChildren<QTimer *>().isEmpty());
}

} // namespace
