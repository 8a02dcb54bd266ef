/*
 * Checks when a state object joins and leaves its lifecycle, connectivity and server event
 * sources, and which notifications it reacts to. Each fake source keeps its listeners and writes
 * its name to a shared journal on registration, which makes counts and order visible. A
 * notification reaches an overridden callback, which adds a Heard event, and the handler appends
 * its text to the state. Registration belongs to init(), which createBloc() runs after
 * construction.
 */
#include "bloc/abstract_events_bloc.h"
#include "fake_listener_registries.h"

#include <QCoroTask>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// What a watching state object has heard.
struct HeardState {
    QStringList heard;
    bool operator==(const HeardState &) const = default;
};
struct Heard {
    QString what;
};

// An events-level state object that overrides one callback of each source and
// turns what it hears into an event of its own, as the features do.
class WatchingBloc : public AbstractEventsBloc<Heard, HeardState>
{
public:
    // own is an optional extra source; null means none. It is kept as a plain pointer, so it must
    // stay valid until listeners have been added.
    WatchingBloc(FakeLifecycle &lifecycle, FakeInternet &internet, FakeEvents &events, FakeEvents *own = nullptr)
        : AbstractEventsBloc(HeardState {}, lifecycle, internet, events)
        , m_own(own)
    {
        on<Heard>(&WatchingBloc::onHeard);
    }

protected:
    // Calling the base first puts the three common sources ahead of the extra one. This runs from
    // init(), since a virtual call made in a base constructor would not reach this override.
    void addListeners() override
    {
        AbstractEventsBloc::addListeners();
        if (m_own)
            m_own->addListener(std::make_shared<const EventsListener>());
    }
    void onResumedLifecycle() override { add(Heard { "resumed" }); }
    void onInternetOnline() override { add(Heard { "online" }); }
    // The client id becomes part of the text, so "42" is recorded as "live:42".
    void onLiveEvent(const QString &clientId) override { add(Heard { "live:" + clientId }); }

private:
    QCoro::Task<> onHeard(Heard event, Emitter emitter)
    {
        auto next = state();
        next.heard.append(event.what);
        emitter(next);
        co_return;
    }

    FakeEvents *m_own;
};

struct ListenersFixture : ::testing::Test {
    // The three fakes hold a pointer to the journal, so it is declared before them and destroyed
    // after them.
    QStringList journal;
    FakeLifecycle lifecycle { &journal, "lifecycle" };
    FakeInternet internet { &journal, "internet" };
    FakeEvents events { &journal, "events" };

    // Sends ten notifications, of which WatchingBloc overrides the callbacks for three.
    void sendEverything()
    {
        lifecycle.notify(&AppLifecycleListener::onResumed);
        lifecycle.notify(&AppLifecycleListener::onPaused);
        internet.notify(&InternetConnectionListener::onInternetOnline);
        internet.notify(&InternetConnectionListener::onNetworkChanged);
        events.notify(&EventsListener::onLiveEvent, QString("42"));
        events.notify(&EventsListener::onNewDialogEvent);
        events.notify(&EventsListener::onDialogClosedEvent, QString("d1"), true);
        events.notify(
            &EventsListener::onTransferCall, QString("1"), QString("2"), QString("3"), std::optional<QString>());
        events.notify(&EventsListener::onCrmData, QString("100"), Json::object());
        events.notify(&EventsListener::onPowerDialerHasNewNumbers, QString("sip1"));
    }
};

} // namespace

TEST_F(ListenersFixture, LiveObjectHearsLifecycleConnectivityAndServerEvents)
{
    auto bloc = createBloc<WatchingBloc>(lifecycle, internet, events);
    EXPECT_EQ(lifecycle.listeners.size(), 1u);
    EXPECT_EQ(internet.listeners.size(), 1u);
    EXPECT_EQ(events.listeners.size(), 1u);

    sendEverything();
    // Only the overridden callbacks do something; the others are quiet.
    EXPECT_EQ(bloc->state().heard, (QStringList { "resumed", "online", "live:42" }));
    QCoro::waitFor(bloc->close());
}

TEST_F(ListenersFixture, ClosedObjectHearsNothing)
{
    auto bloc = createBloc<WatchingBloc>(lifecycle, internet, events);
    QCoro::waitFor(bloc->close());
    EXPECT_TRUE(lifecycle.listeners.empty());
    EXPECT_TRUE(internet.listeners.empty());
    EXPECT_TRUE(events.listeners.empty());

    // The sources still send after the close, but with no listener left the state stays as it was.
    sendEverything();
    EXPECT_TRUE(bloc->state().heard.isEmpty());
}

TEST_F(ListenersFixture, ClosingOneObjectLeavesTheOthersListening)
{
    auto first = createBloc<WatchingBloc>(lifecycle, internet, events);
    auto second = createBloc<WatchingBloc>(lifecycle, internet, events);
    // Both objects are registered with the same sources, so closing one must remove its own
    // listeners and not empty the lists.
    QCoro::waitFor(first->close());
    internet.notify(&InternetConnectionListener::onInternetOnline);
    EXPECT_TRUE(first->state().heard.isEmpty());
    EXPECT_EQ(second->state().heard, (QStringList { "online" }));
    QCoro::waitFor(second->close());
}

TEST_F(ListenersFixture, BaseListenersAreRegisteredBeforeTheSubclassOwn)
{
    // Declared before the state object, so the extra source outlives it.
    FakeEvents own { &journal, "own" };
    auto bloc = createBloc<WatchingBloc>(lifecycle, internet, events, &own);
    EXPECT_EQ(journal, (QStringList { "lifecycle", "internet", "events", "own" }));
    QCoro::waitFor(bloc->close());
}

TEST_F(ListenersFixture, NothingIsRegisteredBeforeTheSecondPhase)
{
    // Built directly to separate the two phases: the constructor alone must leave the journal
    // empty.
    WatchingBloc bloc(lifecycle, internet, events);
    EXPECT_TRUE(journal.isEmpty());
    bloc.init();
    // A second registration would put six names in the journal instead of three.
    bloc.init(); // only once
    EXPECT_EQ(journal, (QStringList { "lifecycle", "internet", "events" }));
    QCoro::waitFor(bloc.close());
}

TEST_F(ListenersFixture, DestroyingAnUnclosedObjectStillUnregistersIt)
{
    {
        // The object dies at the end of this block without close(), so destruction itself has to
        // remove the listeners, or the sources would go on notifying an object that is gone.
        auto bloc = createBloc<WatchingBloc>(lifecycle, internet, events);
    }
    EXPECT_TRUE(lifecycle.listeners.empty());
    EXPECT_TRUE(internet.listeners.empty());
    EXPECT_TRUE(events.listeners.empty());
}
