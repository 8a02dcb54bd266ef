// The visitors-on-site list against the simulator: visitors coming and going
// through the five-second cache, a visitor without digits in the phone, and
// loading again when the connection comes back.
#include "bloc/clients_on_site/clients_on_site_avatar.h"
#include "bloc/clients_on_site/clients_on_site_bloc.h"
#include "bloc/contact_book/contact_book_fixture.h"
#include "data_providers/clients_on_site_data_provider.h"
#include "repositories/clients_on_site_repository.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// pages and calldate go as strings of digits, session_duration as a number. client_id also becomes
// the key under which visitorsAre files the visitor.
Json visitorJson(const char *name, const char *phone, const char *clientId, int seconds)
{
    return Json { { "fio", name }, { "userfield", phone }, { "pages", "3" },
        { "current_page", "https://shop.example/product/alpine-down" }, { "calldate", "1765962011" },
        { "client_id", clientId }, { "session_duration", seconds } };
}

// Wires the state object to a repository that speaks to the in-process server and reads its time
// from nowMs, so a test ages the cache by adding to that field. Emitted states are recorded in
// order from construction on.
struct ClientsFixture {
    ClientsFixture()
    {
        users->setUser(testUser());
        const ApiEndpoints endpoints
            = ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.sim.httpPort())));
        repository = std::make_unique<ClientsOnSiteRepository>(users,
            std::make_shared<ClientsOnSiteDataProvider>(ServiceSimulator::client(), endpoints),
            [this] { return nowMs; });
        userRepository = std::make_unique<UserRepository>(users, nullptr, nullptr);
        bloc = createBloc<ClientsOnSiteBloc>(*repository, *userRepository, lifecycle, internet);
        bloc->subscribe(&context, [this](const ClientsOnSiteState &s) { states.append(s); });
    }
    ~ClientsFixture() { waitOrThrow(bloc->close()); }

    // The service answers the visitors as an object keyed by their visitor ids.
    void visitorsAre(const Json &list)
    {
        // Starts as an object and not null, so an empty list is answered as {}. Two visitors with
        // the same id would collapse into one, the later winning.
        Json byId = Json::object();
        for (const Json &v : list)
            byId[v["client_id"].get<std::string>()] = v;
        server.script({ { "method", "getRealtimeUsers" }, { "result", byId } });
    }
    const ClientsOnSiteLoadedState *loaded() const { return std::get_if<ClientsOnSiteLoadedState>(&bloc->state()); }
    // Empty while no list is loaded, so a wait for certain ids also rides out the loading and
    // error states.
    QStringList shownIds() const
    {
        QStringList ids;
        if (loaded())
            for (const ClientOnSite &c : loaded()->clientsOnSite)
                ids << c.clientId;
        return ids;
    }
    // Tells an answer from the cache from one by the server: a list that appears without this
    // number growing came from the cache.
    int fetches() const
    {
        int n = 0;
        for (const Json &r : server.sim.receivedRequests())
            n += r.value("rpcMethod", std::string()) == "getRealtimeUsers" ? 1 : 0;
        return n;
    }

    InProcessSimulator server;
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::shared_ptr<UserDataProvider> users = std::make_shared<UserDataProvider>(storage);
    std::unique_ptr<ClientsOnSiteRepository> repository;
    std::unique_ptr<UserRepository> userRepository;
    FakeLifecycle lifecycle;
    FakeInternet internet;
    QObject context;
    qint64 nowMs = 1765962011000;
    std::unique_ptr<ClientsOnSiteBloc> bloc;
    QList<ClientsOnSiteState> states;
};

} // namespace

// Three loads on the hand-moved clock: the first fetches, the second comes 2 seconds later and is
// answered from the cache, the third comes at 8 seconds and fetches again.
TEST(ClientsOnSiteBloc, VisitorsComeAndGoThroughTheCache)
{
    ClientsFixture f;
    f.visitorsAre(Json::array({ visitorJson("Olena Shevchenko", "+380 50 111 22 35", "GA1.a", 65),
        visitorJson("", "maria@example.com", "GA1.b", 10) }));
    f.bloc->add(ClientsOnSiteLoadEvent {});
    ASSERT_TRUE(spinUntil([&] { return f.loaded() != nullptr; }));
    EXPECT_EQ(f.shownIds(), (QStringList { QStringLiteral("GA1.a"), QStringLiteral("GA1.b") }));
    // The visitor whose phone has no digit gets the placeholder avatar.
    EXPECT_EQ(clientOnSiteAvatarPath(f.loaded()->clientsOnSite[1]), QStringLiteral("assets/images/user/user_3.svg"));
    EXPECT_EQ(clientOnSiteAvatarPath(f.loaded()->clientsOnSite[0]), QStringLiteral("assets/images/user/user_5.svg"));

    // Within five seconds the cached list answers without the server.
    f.visitorsAre(Json::array({ visitorJson("Olena Shevchenko", "+380 50 111 22 35", "GA1.a", 70),
        visitorJson("Ivan Petrenko", "380671234568", "GA1.c", 5) }));
    f.nowMs += 2000;
    f.bloc->add(ClientsOnSiteLoadEvent {});
    ASSERT_TRUE(spinUntil([&] { return f.loaded() != nullptr; }));
    // loaded() may still be the list from the first load, so the wait above can end at once; these
    // 200 ms give an unwanted request time to reach the server before the count.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(f.fetches(), 1);
    EXPECT_EQ(f.shownIds(), (QStringList { QStringLiteral("GA1.a"), QStringLiteral("GA1.b") }));

    // Later the cached list shows at once and the fresh one replaces it: one
    // visitor left, one came.
    f.nowMs += 6000;
    // 2000 + 6000 ms since the first fetch is past the 5000 ms of the cache. The cached ids appear
    // first, so the wait is for the new ids and not for just a loaded list.
    f.bloc->add(ClientsOnSiteLoadEvent {});
    ASSERT_TRUE(spinUntil([&] {
        return f.shownIds() == QStringList { QStringLiteral("GA1.a"), QStringLiteral("GA1.c") };
    }));
    EXPECT_EQ(f.fetches(), 2);
    EXPECT_EQ(clientOnSiteAvatarPath(f.loaded()->clientsOnSite[1]), QStringLiteral("assets/images/user/user_8.svg"));
}

// No second load event is sent: the online notice alone makes the state object load again after
// the failure. The good answer is scripted before the notice so that it is ready when the request
// comes.
TEST(ClientsOnSiteBloc, FailureThenConnectionBackLoadsAgain)
{
    ClientsFixture f;
    f.server.script({ { "method", "getRealtimeUsers" },
        { "error", { { "code", -32000 }, { "message", "analytics down" } } }, { "times", 1 } });
    f.bloc->add(ClientsOnSiteLoadEvent {});
    ASSERT_TRUE(spinUntil([&] { return std::holds_alternative<ClientsOnSiteErrorState>(f.bloc->state()); }));
    f.visitorsAre(Json::array({ visitorJson("Olena Shevchenko", "380501112233", "GA1.a", 65) }));
    f.internet.notify(&InternetConnectionListener::onInternetOnline);
    ASSERT_TRUE(spinUntil([&] { return f.loaded() != nullptr; }));
    EXPECT_EQ(f.shownIds(), QStringList { QStringLiteral("GA1.a") });
}

// Nothing is scripted here, so the simulator answers with its own visitors. Each round moves the
// clock 6 seconds, past the cache, to force a fetch.
TEST(ClientsOnSiteBloc, DemoVisitorsComeAndGo)
{
    ClientsFixture f;
    f.bloc->add(ClientsOnSiteLoadEvent {});
    ASSERT_TRUE(spinUntil([&] { return f.loaded() != nullptr; }));
    const QStringList first = f.shownIds();
    EXPECT_EQ(first.size(), 2);
    QStringList seen = first;
    for (int i = 0; i < 3; ++i) {
        f.nowMs += 6000;
        const qsizetype before = f.states.size();
        // before is taken ahead of the event, so states from earlier rounds do not count; stopping
        // at two would read the cached list.
        f.bloc->add(ClientsOnSiteLoadEvent {});
        // Loading, the cached list, then the fresh one (each moment's list differs).
        ASSERT_TRUE(spinUntil([&] { return f.states.size() >= before + 3 && f.loaded(); }));
        seen << f.shownIds();
    }
    seen.removeDuplicates();
    EXPECT_GE(seen.size(), 4); // some came after the first look
    EXPECT_NE(f.shownIds(), first); // and the first ones have left
    // The visitor who left an e-mail address has the placeholder avatar.
    bool placeholderSeen = false;
    // Searches the recorded history, since the visitor with an e-mail address may be gone from the
    // last list.
    for (const auto &s : f.states)
        if (const auto *l = std::get_if<ClientsOnSiteLoadedState>(&s))
            for (const ClientOnSite &c : l->clientsOnSite)
                placeholderSeen |= c.userfield.contains(u'@')
                    && clientOnSiteAvatarPath(c) == QStringLiteral("assets/images/user/user_3.svg");
    EXPECT_TRUE(placeholderSeen);
}
