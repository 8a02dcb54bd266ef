// The visitor history card's state object against the simulator's demo
// visitor and its events WebSocket: the settings' period and sessions limit in
// the request, the panels each settings combination shows, and live refetches.
#include "bloc/contact_book/contact_book_fixture.h"
#include "bloc/inside_info_qor/inside_info_qor_bloc.h"
#include "bloc/inside_info_qor/inside_info_qor_panels.h"
#include "data_providers/events/desktop_events_data_provider.h"
#include "data_providers/settings_data_provider.h"
#include "repositories/events_repository.h"
#include "repositories/inside_info_repository.h"
#include "repositories/settings_repository.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// The last part, 1765962011, is the same moment in seconds that the fixture's `now` holds in
// milliseconds.
const QString visitor = QStringLiteral("GA1.2.1187364512.1765962011");

// Wires the bloc to real repositories and providers that talk to an in-process simulator; only
// lifecycle, internet and clock are fakes. The bloc comes after the objects it uses among the
// members, so it is destroyed before them.
struct QORFixture {
    explicit QORFixture(VistrelSettings vistrel = {})
    {
        // User and settings are stored before any repository or bloc is built, so the first
        // request already sees the settings a test passed in.
        users->setUser(testUser());
        Settings settings = Settings::defaultState();
        settings.vistrelSettings = vistrel;
        settingsData->setSettings(settings);
        const ApiEndpoints endpoints
            = ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.sim.httpPort())));
        insideInfo = std::make_unique<InsideInfoRepository>(
            StoredUserAccess { [this] { return users->getUser(); }, [this](const User &u) { users->setUser(u); } },
            InsideInfoRepository::settingsOf(settingsData),
            std::make_shared<InsideInfoAPIDataProvider>(ServiceSimulator::client(), endpoints),
            std::make_shared<MiniCrmAPIDataProvider>(ServiceSimulator::client(), endpoints));
        const QString ws = QStringLiteral("ws://127.0.0.1:%1").arg(server.sim.wsPort());
        // The lambda holds its own shared pointer to the users, so it stays valid without reaching
        // through the fixture.
        events = std::make_unique<EventsRepository>([u = users]() { return u->getUser(); },
            std::make_unique<DesktopEventsDataProvider>(EventsChannelAddresses { ws + QStringLiteral("/notify/"),
                ws + QStringLiteral("/chat/"), QStringLiteral("127.0.0.1:%1").arg(server.sim.wsPort()) }));
        waitOrThrow(events->connect());
        // The notification channel has to be open before a test pushes to it. `pushLive` reports
        // how many listeners it reached, and the tests expect exactly one.
        spinUntil([this] { return server.sim.openChannels().count(QStringLiteral("/notify/5021")) == 1; });
        // The clock lambda reads the member `now` at each call, so a test moves the bloc's time by
        // changing that field.
        bloc = createBloc<InsideInfoQORBloc>(
            *insideInfo, settingsRepository, *events, lifecycle, internet, [this] { return now; });
        bloc->subscribe(&context, [this](const InsideInfoQORState &s) { states.append(s); });
    }
    // The bloc is closed and awaited while the events repository it refers to still works; only
    // then is that repository destroyed.
    ~QORFixture()
    {
        waitOrThrow(bloc->close());
        events->destroy();
    }
    const InsideInfoQORLoadedState *loaded() const { return std::get_if<InsideInfoQORLoadedState>(&bloc->state()); }
    // Counts the analytics requests in the simulator's whole log. Tests compare two readings taken
    // before and after an action, not absolute numbers. A log entry without a path counts as zero.
    int fetches() const
    {
        int n = 0;
        for (const Json &r : server.sim.receivedRequests())
            n += r.value("path", std::string()) == "/analytics" ? 1 : 0;
        return n;
    }
    // Returns the parameters of the latest request, whether its body was logged as JSON text or as
    // a parsed object. Call it before anything else sends a request.
    Json lastParams() const
    {
        const Json &body = server.lastRequest()["body"];
        const Json sent = body.is_string() ? Json::parse(body.get<std::string>()) : body;
        return sent["params"];
    }
    // Pushes an event about `clientId` through the simulator and returns the number of channels it
    // was delivered to, or 0 when the answer has no such number. A result of 1 lets a test tell an
    // ignored event from a lost one.
    int pushLive(const QString &clientId)
    {
        const Json answer = server.control("POST", QStringLiteral("push"),
            { { "channel", "/notify/5021" },
                { "message",
                    { { "eventid", "live" },
                        { "text", { { "data", { { "clientId", clientId.toStdString() } } } } } } } });
        return answer.value("delivered", 0);
    }

    InProcessSimulator server;
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::shared_ptr<UserDataProvider> users = std::make_shared<UserDataProvider>(storage);
    std::shared_ptr<SettingsDataProvider> settingsData = std::make_shared<SettingsDataProvider>(storage);
    SettingsRepository settingsRepository { settingsData, users };
    std::unique_ptr<InsideInfoRepository> insideInfo;
    std::unique_ptr<EventsRepository> events;
    FakeLifecycle lifecycle;
    FakeInternet internet;
    QObject context;
    qint64 now = 1765962011000;
    std::unique_ptr<InsideInfoQORBloc> bloc;
    QList<InsideInfoQORState> states;
};

} // namespace

TEST(InsideInfoQORBloc, EachSettingsCombinationShowsExactlyTheChosenPanels)
{
    using P = InsideInfoQORPanel;
    // The order matters: the lists are compared element by element, so a panel in the wrong place
    // fails like a missing one.
    const QList<P> general { P::userInfo, P::callsInfo, P::currentPage, P::sessionInfo };
    // Each bit of the mask switches one setting, which covers all eight combinations. Mask 5 is 1
    // + 4: the four general panels, then all sessions, without the top pages. Mask 0 expects an
    // empty list although data was loaded.
    for (int mask = 0; mask < 8; ++mask) {
        VistrelSettings vistrel;
        vistrel.periodInDays = QStringLiteral("14");
        vistrel.sessionsLimit = QStringLiteral("20");
        vistrel.enabledGeneralInfo = mask & 1;
        vistrel.enabledTopPagesForPeriod = mask & 2;
        vistrel.enabledAllSessionsForPeriod = mask & 4;
        SCOPED_TRACE(mask);
        QORFixture f(vistrel);
        f.bloc->add(InsideInfoQORRequestEvent { visitor });
        ASSERT_TRUE(spinUntil([&] { return f.loaded() != nullptr; }));
        EXPECT_TRUE(std::holds_alternative<InsideInfoQORLoadingState>(f.states.value(0)));
        // Both limits travel as the strings kept in the settings; a JSON number 14 would not equal
        // "14".
        EXPECT_EQ(f.lastParams()["periodInDays"], "14");
        EXPECT_EQ(f.lastParams()["allSessionsLimit"], "20");
        EXPECT_EQ(f.lastParams()["clientId"], visitor.toStdString());
        EXPECT_GE(f.loaded()->insideInfo.allSessions.size(), 2);
        EXPECT_FALSE(f.loaded()->insideInfo.source.isEmpty());
        EXPECT_EQ(f.loaded()->vistrelSettings, vistrel);

        QList<P> expected;
        if (vistrel.enabledGeneralInfo)
            expected << general;
        if (vistrel.enabledTopPagesForPeriod)
            expected << P::topVisitedPages;
        if (vistrel.enabledAllSessionsForPeriod)
            expected << P::allSessions;
        EXPECT_EQ(insideInfoQORPanels(*f.loaded()), expected);
    }
}

TEST(InsideInfoQORBloc, EmptyHistoryShowsOnlyThePlaceholderWhateverTheSettings)
{
    QORFixture f;
    f.bloc->add(InsideInfoQORRequestEvent { QStringLiteral("unknown-visitor") });
    // The initial state is not the loading one either, so the wait also asks for at least one
    // emitted state. It ends on an error too, which the next assertion then reports instead of a
    // timeout.
    ASSERT_TRUE(spinUntil(
        [&] { return !f.states.isEmpty() && !std::holds_alternative<InsideInfoQORLoadingState>(f.bloc->state()); }));
    ASSERT_NE(f.loaded(), nullptr);
    EXPECT_EQ(insideInfoQORPanels(*f.loaded()), QList<InsideInfoQORPanel> { InsideInfoQORPanel::noData });
}

TEST(InsideInfoQORBloc, LiveEventRefetchesOnlyForTheShownVisitorWithoutLoading)
{
    QORFixture f;
    f.bloc->add(InsideInfoQORRequestEvent { visitor });
    ASSERT_TRUE(spinUntil([&] { return f.loaded() != nullptr; }));
    const int fetched = f.fetches();
    const qsizetype statesBefore = f.states.size();

    // Delivered to the open channel, but for another visitor, so the bloc has to drop it by its
    // client id.
    EXPECT_EQ(f.pushLive(QStringLiteral("GA1.2.other")), 1);
    // The condition never holds, so this runs the event loop for the full 300 and gives an
    // unwanted refetch time to reach the simulator.
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(f.fetches(), fetched);

    EXPECT_EQ(f.pushLive(visitor), 1);
    ASSERT_TRUE(spinUntil([&] { return f.loaded() && f.loaded()->isLive; }));
    EXPECT_EQ(f.loaded()->receivedAt, f.now);
    // Checks each state emitted since the first load, not just the last: a loading state in
    // between would make the card flicker on a live event.
    for (qsizetype i = statesBefore; i < f.states.size(); ++i)
        EXPECT_FALSE(std::holds_alternative<InsideInfoQORLoadingState>(f.states[i]));

    // The same data again is still a new state: its time differs.
    f.now += 1000;
    // Content and `isLive` are the same as after the previous push, so the wait goes by the number
    // of states instead.
    const qsizetype liveStates = f.states.size();
    EXPECT_EQ(f.pushLive(visitor), 1);
    ASSERT_TRUE(spinUntil([&] { return f.states.size() > liveStates; }));
    EXPECT_EQ(f.loaded()->receivedAt, f.now);
}

TEST(InsideInfoQORBloc, ErrorIsFinalForLiveEvents)
{
    QORFixture f;
    // Makes the simulator answer this one method with a JSON-RPC error, which takes the bloc to
    // its error state.
    f.server.script(
        { { "method", "getQorVistrelData" }, { "error", { { "code", -32000 }, { "message", "analytics down" } } } });
    f.bloc->add(InsideInfoQORRequestEvent { visitor });
    ASSERT_TRUE(spinUntil([&] { return std::holds_alternative<InsideInfoQORErrorState>(f.bloc->state()); }));
    const int fetched = f.fetches();
    // This event names the requested visitor and is delivered, so only the error state can explain
    // why the fetch count stays put.
    EXPECT_EQ(f.pushLive(visitor), 1);
    spinUntil([] { return false; }, 300);
    EXPECT_EQ(f.fetches(), fetched);
}
