// The two channels against the in-process simulator's events WebSocket.

#include "data_providers/events/desktop_events_data_provider.h"
#include "events_recorder.h"
#include "repositories/events_repository.h"
#include "support/await.h"
#include "tools/simulator/in_process_simulator.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace telvana;
using telvana::test::allEventKinds;
using telvana::test::recordingListener;

namespace
{

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
template <typename F> bool runUntil(F done, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    // The condition is tested before any events are processed, so one that already holds returns
    // at once. Each pass is limited to about 20 ms so that the deadline is looked at regularly.
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Evaluated once more, so a condition that came true during the last pass still counts after
    // the deadline has expired.
    return done();
}

// Keeps the event loop turning for the whole time. Tests use it to show that something does not
// happen, which a plain sleep could not, as sockets and timers would stand still.
void runFor(int ms)
{
    runUntil([] { return false; }, ms);
}

class EventsChannels : public ::testing::Test
{
protected:
    // The simulator's port is put in at run time. Both paths end in a slash because the id is
    // appended to them: "/notify/" and 4021 give the "/notify/4021" that the tests look for.
    EventsChannelAddresses addresses() const
    {
        const QString base = QStringLiteral("ws://127.0.0.1:%1").arg(sim.sim.wsPort());
        return { base + QStringLiteral("/notify/"), base + QStringLiteral("/chat/"),
            QStringLiteral("127.0.0.1:%1").arg(sim.sim.wsPort()) };
    }

    // Retries that are slow enough that only the immediate first one can
    // happen within a test, unless a test asks for its own.
    static EventsReconnectPolicy slowRetries()
    {
        // With both limits at 60 s, a second retry falls far outside the 5 s that runUntil() waits
        // by default.
        EventsReconnectPolicy policy;
        policy.initialDelay = std::chrono::milliseconds(60000);
        policy.maxDelay = std::chrono::milliseconds(60000);
        return policy;
    }

    // The project id selects the notifications address and vrokId the messenger one; with nullopt
    // no messenger channel is created.
    static User user(qint64 project, std::optional<QString> vrokId)
    {
        User u;
        u.id = project;
        u.vrokId = std::move(vrokId);
        return u;
    }

    // Counts open connections on a path, so comparing with 1 also catches a duplicate connection,
    // not just a missing one.
    int open(const QString &path) const { return static_cast<int>(sim.sim.openChannels().count(path)); }

    int push(const QString &channel, const Json &message)
    {
        return sim.sim.pushEvent(channel, QByteArray::fromStdString(message.dump()));
    }

    // Created anew for each test, so a refusal switched on in one cannot reach the next. It also
    // outlives the repositories, which are locals of the test bodies.
    telvana::test::InProcessSimulator sim;
};

} // namespace

TEST_F(EventsChannels, EveryKindOnEitherChannelReachesBothListeners)
{
    auto provider = std::make_unique<DesktopEventsDataProvider>(addresses(), slowRetries());
    // Taken before the provider is moved into the repository, which owns it from then on; the
    // pointer is valid only while the repository lives.
    auto *raw = provider.get();
    std::optional<User> stored = user(4021, QStringLiteral("vrok-77"));
    EventsRepository repository([&] { return stored; }, std::move(provider));
    QStringList failing, healthy;
    // The failing listener is registered first, so an error that escaped it would keep the event
    // from the healthy one.
    repository.addListener(recordingListener(failing, true));
    repository.addListener(recordingListener(healthy));
    telvana::test::waitOrThrow(repository.connect());
    // Both channels must be open before the first push, or a message would find no connection to
    // go to.
    ASSERT_TRUE(runUntil(
        [&] { return open(QStringLiteral("/notify/4021")) == 1 && open(QStringLiteral("/chat/vrok-77")) == 1; }));
    EXPECT_TRUE(raw->notificationsChannel()->isConnected());

    QStringList expected;
    int i = 0;
    for (const auto &c : allEventKinds()) {
        // Alternates by index: kinds 0, 2, 4 go to the notifications channel and 1, 3, 5 to the
        // messenger channel.
        const QString channel = (i++ % 2) ? QStringLiteral("/chat/vrok-77") : QStringLiteral("/notify/4021");
        EXPECT_EQ(push(channel, c.message), 1);
        expected << c.heard;
    }
    // Waiting for the healthy list is enough: listeners are called in the order they were added,
    // so the failing one has heard each message before it.
    ASSERT_TRUE(runUntil([&] { return healthy.size() >= expected.size(); }));
    // The two channels deliver independently: compare without their interleaving.
    expected.sort();
    healthy.sort();
    failing.sort();
    EXPECT_EQ(healthy.join('\n').toStdString(), expected.join('\n').toStdString());
    EXPECT_EQ(failing.join('\n').toStdString(), expected.join('\n').toStdString());
    repository.destroy();
}

TEST_F(EventsChannels, UserWithoutMessengerIdGetsOnlyTheNotificationsChannel)
{
    auto provider = std::make_unique<DesktopEventsDataProvider>(addresses(), slowRetries());
    auto *raw = provider.get();
    std::optional<User> stored = user(7, std::nullopt);
    EventsRepository repository([&] { return stored; }, std::move(provider));
    telvana::test::waitOrThrow(repository.connect());
    telvana::test::waitOrThrow(repository.connect()); // twice: still one connection
    ASSERT_TRUE(runUntil([&] { return open(QStringLiteral("/notify/7")) == 1; }));
    // Leaves time for a wrongly opened second connection or messenger channel to appear. The
    // comparison with the whole list below would show either one.
    runFor(200);
    EXPECT_EQ(sim.sim.openChannels(), QStringList { QStringLiteral("/notify/7") });
    EXPECT_EQ(raw->messengerChannel(), nullptr);
    EXPECT_EQ(raw->notificationsChannel()->attempts(), 1);
}

TEST_F(EventsChannels, ConnectWithoutStoredUserFails)
{
    EventsRepository repository(
        [] { return std::optional<User>(); }, std::make_unique<DesktopEventsDataProvider>(addresses(), slowRetries()));
    EXPECT_THROW(telvana::test::waitOrThrow(repository.connect()), std::runtime_error);
}

TEST_F(EventsChannels, DroppedConnectionReopensAtOnce)
{
    auto provider = std::make_unique<DesktopEventsDataProvider>(addresses(), slowRetries());
    auto *raw = provider.get();
    std::optional<User> stored = user(4021, QStringLiteral("vrok-77"));
    EventsRepository repository([&] { return stored; }, std::move(provider));
    telvana::test::waitOrThrow(repository.connect());
    ASSERT_TRUE(runUntil([&] { return sim.sim.openChannels().size() == 2; }));

    // A closing handshake (end of stream) on one, a hang-up (error) on the other.
    EXPECT_EQ(sim.sim.dropChannels(QStringLiteral("/notify/4021"), false), 1);
    EXPECT_EQ(sim.sim.dropChannels(QStringLiteral("/chat/vrok-77"), true), 1);
    // With a minute's back-off, only the immediate first retry can be seen.
    ASSERT_TRUE(runUntil(
        [&] { return raw->notificationsChannel()->attempts() == 2 && raw->messengerChannel()->attempts() == 2; }));
    ASSERT_TRUE(runUntil(
        [&] { return open(QStringLiteral("/notify/4021")) == 1 && open(QStringLiteral("/chat/vrok-77")) == 1; }));
    QStringList heard;
    repository.addListener(recordingListener(heard));
    push(QStringLiteral("/notify/4021"), Json { { "eventid", "new_dialog_vrok" } });
    EXPECT_TRUE(runUntil([&] { return heard.size() == 1; }));
}

TEST_F(EventsChannels, RefusingServerIsRetriedWithGrowingDelaysThenReached)
{
    EventsReconnectPolicy policy;
    policy.initialDelay = std::chrono::milliseconds(40);
    policy.maxDelay = std::chrono::milliseconds(160);
    // A value close to 1 takes each delay from the top of its jitter range, which makes the timing
    // below predictable.
    policy.random = [] { return 0.999; };
    auto provider = std::make_unique<DesktopEventsDataProvider>(addresses(), policy);
    auto *raw = provider.get();
    std::optional<User> stored = user(5, std::nullopt);
    EventsRepository repository([&] { return stored; }, std::move(provider));
    telvana::test::waitOrThrow(repository.connect());
    ASSERT_TRUE(runUntil([&] { return open(QStringLiteral("/notify/5")) == 1; }));

    // Refusal has to be on before the drop, otherwise the immediate first retry would get through
    // and no delays would build up.
    ASSERT_TRUE(sim.sim.setRefusingEvents(true));
    sim.sim.dropChannels({}, true);
    QElapsedTimer clock;
    clock.start();
    runFor(1000);
    // Delays of 0, ~40, ~80, ~160, 160, ... ms: a handful of attempts, not a spin.
    const int attempts = raw->notificationsChannel()->attempts();
    // Retries fall at about 0, 40, 120, 280, 440, 600, 760 and 920 ms, so roughly 8 within the
    // second plus the original connection. The wide bounds leave room for slow machines and timer
    // drift.
    EXPECT_GE(attempts, 1 + 4);
    EXPECT_LE(attempts, 1 + 12);
    EXPECT_GE(raw->notificationsChannel()->failuresInRow(), 4);

    ASSERT_TRUE(sim.sim.setRefusingEvents(false));
    EXPECT_TRUE(runUntil([&] { return open(QStringLiteral("/notify/5")) == 1; }, 3000));
}

TEST_F(EventsChannels, DisposedChannelNeverReconnects)
{
    auto provider = std::make_unique<DesktopEventsDataProvider>(addresses(), slowRetries());
    auto *raw = provider.get();
    std::optional<User> stored = user(4021, std::nullopt);
    EventsRepository repository([&] { return stored; }, std::move(provider));
    telvana::test::waitOrThrow(repository.connect());
    ASSERT_TRUE(runUntil([&] { return open(QStringLiteral("/notify/4021")) == 1; }));

    // dispose() closes the connection on purpose, and that close must not count as a drop. Since
    // the first retry would be immediate, 300 ms is enough to see one.
    repository.dispose();
    ASSERT_TRUE(runUntil([&] { return sim.sim.openChannels().isEmpty(); }));
    sim.sim.dropChannels({}, true);
    runFor(300);
    EXPECT_EQ(raw->notificationsChannel()->attempts(), 1);
    EXPECT_TRUE(sim.sim.openChannels().isEmpty());

    // A later connect opens the same address with the kept id.
    telvana::test::waitOrThrow(repository.connect());
    EXPECT_TRUE(runUntil([&] { return open(QStringLiteral("/notify/4021")) == 1; }));
}

TEST_F(EventsChannels, DisposeDuringBackOffStopsTheRetries)
{
    // Delays of at most 40 ms would allow some ten retries in the 400 ms watched after dispose(),
    // so an unchanged count means that the pending timer was stopped.
    EventsReconnectPolicy policy;
    policy.initialDelay = std::chrono::milliseconds(20);
    policy.maxDelay = std::chrono::milliseconds(40);
    auto provider = std::make_unique<DesktopEventsDataProvider>(addresses(), policy);
    auto *raw = provider.get();
    std::optional<User> stored = user(6, std::nullopt);
    EventsRepository repository([&] { return stored; }, std::move(provider));
    ASSERT_TRUE(sim.sim.setRefusingEvents(true));
    // Completes without throwing although the server refuses; the failed attempt is handled by the
    // retries, not reported to the caller.
    telvana::test::waitOrThrow(repository.connect());
    ASSERT_TRUE(runUntil([&] { return raw->notificationsChannel()->attempts() >= 3; }));
    repository.dispose();
    const int attempts = raw->notificationsChannel()->attempts();
    runFor(400);
    EXPECT_EQ(raw->notificationsChannel()->attempts(), attempts);
    ASSERT_TRUE(sim.sim.setRefusingEvents(false));
}

TEST_F(EventsChannels, DestroyForgetsListenersAndIdsUntilTheNextSignIn)
{
    auto provider = std::make_unique<DesktopEventsDataProvider>(addresses(), slowRetries());
    auto *raw = provider.get();
    std::optional<User> stored = user(4021, QStringLiteral("vrok-77"));
    EventsRepository repository([&] { return stored; }, std::move(provider));
    QStringList heard;
    repository.addListener(recordingListener(heard));
    telvana::test::waitOrThrow(repository.connect());
    ASSERT_TRUE(runUntil([&] { return sim.sim.openChannels().size() == 2; }));

    // Goes further than dispose(): the listeners and the channel's id are dropped too, so
    // connecting again needs a new setup first.
    repository.destroy();
    ASSERT_TRUE(runUntil([&] { return sim.sim.openChannels().isEmpty(); }));
    EXPECT_TRUE(raw->listeners().empty());
    EXPECT_FALSE(raw->notificationsChannel()->id().has_value());
    // Without a new setup the channel refuses to connect; the provider logs it.
    telvana::test::waitOrThrow(raw->connect());
    EXPECT_THROW(telvana::test::waitOrThrow(raw->notificationsChannel()->connect()), std::runtime_error);

    // The repository's lambda captures this variable by reference, so the next connect() finds the
    // new user and sets up both channels with the new ids.
    stored = user(9001, QStringLiteral("vrok-9"));
    telvana::test::waitOrThrow(repository.connect());
    EXPECT_TRUE(runUntil(
        [&] { return open(QStringLiteral("/notify/9001")) == 1 && open(QStringLiteral("/chat/vrok-9")) == 1; }));
    EXPECT_TRUE(heard.isEmpty());
}

TEST_F(EventsChannels, AddressThatCannotBeParsedIsNotRetried)
{
    EventsChannelAddresses bad { QStringLiteral("not a url ::"), QStringLiteral("ws://127.0.0.1:1/chat/"),
        QStringLiteral("x") };
    DesktopEventsDataProvider provider(bad, slowRetries());
    // No repository is involved here, so the test itself supplies the id that connect() needs. The
    // user has no messenger id, which leaves the bad notifications address as the only one tried.
    provider.setup(user(1, std::nullopt));
    telvana::test::waitOrThrow(provider.connect());
    EXPECT_FALSE(provider.notificationsChannel()->isConnected());
    EXPECT_TRUE(provider.notificationsChannel()->isDisposed());
    // Zero attempts together with the disposed state show that the channel gave up before opening
    // a socket, rather than failing and waiting for a retry.
    EXPECT_EQ(provider.notificationsChannel()->attempts(), 0);
}
