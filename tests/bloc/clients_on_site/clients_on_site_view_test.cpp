// The clients-on-site tab over its state object, the real repository and the
// in-process simulator: rows follow visitors coming and going, durations count
// on a hand-moved clock, a visitor without digits gets the placeholder avatar
// and no call, a row's call reaches the telephony, the row menu opens the
// insight page, and the empty and error pages.
#include "bloc/clients_on_site/clients_on_site_bloc.h"
#include "bloc/clients_on_site/clients_on_site_view.h"
#include "bloc/contact_book/call_actions.h"
#include "bloc/contact_book/components/row_buttons/contact_row_buttons_widget.h"
#include "bloc/contact_book/contact_book_fixture.h"
#include "data_providers/clients_on_site_data_provider.h"
#include "repositories/clients_on_site_repository.h"
#include "services/helpers/transformer_helper.h"
#include "support/manual_clock.h"
#include "ui/buttons/custom_button.h"
#include "ui/elements/menu_tile.h"
#include "ui/painting/svg_picture.h"
#include "ui/widgets/empty_page.h"
#include "ui/widgets/error_page.h"
#include "ui/widgets/expandable_list.h"
#include "ui/widgets/expandable_tile.h"

#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// seconds is the value the row starts counting from. An empty name or phone is allowed: the tests
// use both for visitors who left one out.
Json visitorJson(const char *name, const char *phone, const char *clientId, int seconds)
{
    return Json { { "fio", name }, { "userfield", phone }, { "pages", "3" },
        { "current_page", "https://shop.example/product/alpine-down" }, { "calldate", "1765962011" },
        { "client_id", clientId }, { "session_duration", seconds } };
}

// The calls placed from the rows.
class RecordingCalls : public CallActions
{
public:
    // Read by a row's button before it dials; a test raises live to CallActions::maxActiveCalls to
    // block calling.
    int liveCallCount() const override { return live; }
    bool activeCallInProgress() const override { return false; }
    void callTheNumber(const QString &number, const QString &clientId) override
    {
        calls << qMakePair(number, clientId);
    }
    void blindTransfer(const QString &) override { }

    int live = 0;
    QList<QPair<QString, QString>> calls;
};

// The repository is ready after construction, but the view and its state object are made in
// open(), so a test can script the server's first answer beforehand. One ManualClock feeds the
// cache and the view, so advancing it ages the list and lengthens the durations together.
struct TabFixture {
    TabFixture()
    {
        users->setUser(testUser());
        const ApiEndpoints endpoints
            = ApiEndpoints::withOrigin(QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server.sim.httpPort())));
        repository = std::make_unique<ClientsOnSiteRepository>(
            users, std::make_shared<ClientsOnSiteDataProvider>(ServiceSimulator::client(), endpoints), clock.cache());
        userRepository = std::make_unique<UserRepository>(users, nullptr, nullptr);
    }
    // The view goes first, while the repositories, listeners and recorders it was given still
    // exist, and the event loop then runs a little before those are destroyed.
    ~TabFixture()
    {
        view.reset();
        spinUntil([] { return false; }, 50); // the tab's state object finishes closing
    }

    // The view takes over the state object, and the reference returned is good until the fixture
    // is destroyed or open() is called again.
    ClientsOnSiteView &open()
    {
        ClientsOnSiteLinks links;
        links.calls = &calls;
        links.now = clock.local();
        links.menu.vistrel = [this](const QString &googleClientId, const QString &phone) {
            insightOpened << qMakePair(googleClientId, phone);
        };
        view = std::make_unique<ClientsOnSiteView>(
            createBloc<ClientsOnSiteBloc>(*repository, *userRepository, lifecycle, internet), links);
        view->resize(400, 710);
        view->show();
        return *view;
    }
    void visitorsAre(const Json &list)
    {
        Json byId = Json::object();
        for (const Json &v : list)
            byId[v["client_id"].get<std::string>()] = v;
        server.script({ { "method", "getRealtimeUsers" }, { "result", byId } });
    }
    // Empty while there is no list widget, so a wait can call it while the page is still loading.
    QStringList titles() const
    {
        QStringList shown;
        if (!view->list())
            return shown;
        for (int i = 0; i < view->list()->list()->builtCount(); ++i)
            shown << view->list()->list()->row(i)->findChild<QLabel *>(QStringLiteral("title"))->text();
        return shown;
    }
    QWidget *row(int i) const { return view->list()->list()->row(i); }
    int fetches() const
    {
        int n = 0;
        for (const Json &r : server.sim.receivedRequests())
            n += r.value("rpcMethod", std::string()) == "getRealtimeUsers" ? 1 : 0;
        return n;
    }

    InProcessSimulator server;
    ManualClock clock;
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::shared_ptr<UserDataProvider> users = std::make_shared<UserDataProvider>(storage);
    std::unique_ptr<ClientsOnSiteRepository> repository;
    std::unique_ptr<UserRepository> userRepository;
    FakeLifecycle lifecycle;
    FakeInternet internet;
    RecordingCalls calls;
    QList<QPair<QString, QString>> insightOpened;
    std::unique_ptr<ClientsOnSiteView> view;
};

} // namespace

// The simulator's own visitors are used. Each round ages the cache by 6 seconds, reports the
// connection back, and adds the titles then shown to seen.
TEST(ClientsOnSiteView, RowsFollowVisitorsComingAndGoing)
{
    TabFixture f;
    ClientsOnSiteView &view = f.open();
    ASSERT_TRUE(spinUntil([&] { return view.shown() == ClientsOnSiteShown::list; }));
    const QStringList first = f.titles();
    EXPECT_EQ(first,
        (QStringList { QStringLiteral("Olena Shevchenko"),
            TransformerHelper::prettyDirectionTransformer(QStringLiteral("380671234567")) }));

    // The connection coming back loads again; past the cache's five seconds
    // the fresh list replaces the cached one: visitors came and left.
    QStringList seen = first;
    bool placeholderSeen = false;
    for (int i = 0; i < 3; ++i) {
        f.clock.advanceSeconds(6);
        const int before = f.fetches();
        f.internet.notify(&InternetConnectionListener::onInternetOnline);
        // The cached list already counts as shown, so the page alone proves nothing; the request
        // count must grow too.
        ASSERT_TRUE(spinUntil([&] { return f.fetches() > before && view.shown() == ClientsOnSiteShown::list; }));
        // The request may be in before its answer is drawn. This waits until the titles differ
        // from the last ones gathered, which mid() takes from the end of seen; after 1000 ms it
        // goes on with whatever is shown.
        spinUntil([&] { return f.titles() != seen.mid(seen.size() - f.titles().size()); }, 1000);
        seen << f.titles();
        for (int r = 0; r < view.list()->list()->builtCount(); ++r) {
            const ClientOnSite &client = view.list()->clients()[r];
            if (!client.userfield.contains(u'@'))
                continue;
            // No digit in the phone: the placeholder avatar.
            EXPECT_EQ(f.row(r)->findChild<SvgPicture *>(QStringLiteral("avatar"))->assetPath(),
                QStringLiteral("assets/images/user/user_3.svg"));
            placeholderSeen = true;
        }
    }
    seen.removeDuplicates();
    EXPECT_GE(seen.size(), 4);
    EXPECT_NE(f.titles(), first);
    // Without this flag the test would pass even if no visitor with an e-mail address ever came
    // and no avatar was checked.
    EXPECT_TRUE(placeholderSeen);
}

// tick() is called by hand, so the shown seconds follow from the clock and no real time has to
// pass.
TEST(ClientsOnSiteView, DurationsCountOnTheClock)
{
    TabFixture f;
    f.visitorsAre(Json::array({ visitorJson("Olena Shevchenko", "+380 50 111 22 35", "GA1.a", 65),
        visitorJson("Ivan Petrenko", "380671234568", "GA1.c", 5) }));
    ClientsOnSiteView &view = f.open();
    ASSERT_TRUE(spinUntil([&] { return view.shown() == ClientsOnSiteShown::list; }));
    struct Step {
        double advance;
        qint64 first;
        qint64 second;
    };
    // The advances add up: 0, 1, 5 and 65 seconds after the list came. The first visitor starts at
    // 65, so 65 + 65 = 130; the second starts at 5, so 5 + 65 = 70.
    const Step steps[] = { { 0, 65, 5 }, { 1, 66, 6 }, { 4, 70, 10 }, { 60, 130, 70 } };
    for (const Step &s : steps) {
        f.clock.advanceSeconds(s.advance);
        view.tick();
        EXPECT_EQ(view.list()->durationText(0), TransformerHelper::prettyDurationTransformer(s.first)) << s.advance;
        EXPECT_EQ(view.list()->durationText(1), TransformerHelper::prettyDurationTransformer(s.second)) << s.advance;
    }
    // A fresh list counts from the durations it brings.
    f.visitorsAre(Json::array({ visitorJson("Olena Shevchenko", "+380 50 111 22 35", "GA1.a", 200) }));
    // The list is now 71 seconds old, past the cache, so the notice below brings a fetch.
    f.clock.advanceSeconds(6);
    f.internet.notify(&InternetConnectionListener::onInternetOnline);
    // The cached list has two clients, so waiting for one makes sure the fresh list is up.
    ASSERT_TRUE(spinUntil([&] { return view.list() && view.list()->clients().size() == 1; }));
    // Exactly 200: the 71 seconds counted on the old list are not carried over, and 3 more seconds
    // give 203.
    EXPECT_EQ(view.list()->durationText(0), TransformerHelper::prettyDurationTransformer(200));
    f.clock.advanceSeconds(3);
    view.tick();
    EXPECT_EQ(view.list()->durationText(0), TransformerHelper::prettyDurationTransformer(203));
    EXPECT_EQ(view.list()->list()->builtCount(), 1);
}

TEST(ClientsOnSiteView, RowCallsAndRowMenu)
{
    TabFixture f;
    f.visitorsAre(Json::array({ visitorJson("Olena Shevchenko", "+380 50 111 22 35", "GA1.a", 65),
        visitorJson("", "380671234568", "GA1.c", 5), visitorJson("Anonymous", "", "GA1.d", 5) }));
    ClientsOnSiteView &view = f.open();
    ASSERT_TRUE(spinUntil([&] { return view.shown() == ClientsOnSiteShown::list; }));
    // A visitor who left no number has nothing to call.
    EXPECT_FALSE(f.row(2)->findChild<TileCallButton *>(QStringLiteral("call"))->isEnabled());
    EXPECT_TRUE(f.row(0)->findChild<TileCallButton *>(QStringLiteral("call"))->isEnabled());
    f.row(0)->findChild<TileCallButton *>(QStringLiteral("call"))->click();
    ASSERT_EQ(f.calls.calls.size(), 1);
    // The number is dialled as bare digits and the visitor id goes along as the client id.
    EXPECT_EQ(f.calls.calls[0], qMakePair(QStringLiteral("380501112235"), QStringLiteral("GA1.a")));
    // Five live calls: the row places none.
    f.calls.live = CallActions::maxActiveCalls;
    // This visitor has a number, so the limit on live calls is what stops the call; the count
    // stays at 1.
    f.row(1)->findChild<TileCallButton *>(QStringLiteral("call"))->click();
    EXPECT_EQ(f.calls.calls.size(), 1);

    // One row open at a time; its menu opens the insight page for the visitor.
    auto *tile0 = qobject_cast<SliverExpandableTile *>(f.row(0));
    auto *tile1 = qobject_cast<SliverExpandableTile *>(f.row(1));
    ASSERT_TRUE(tile0 && tile1);
    // Opens the second row first, so that opening the first one must close it.
    QTest::mouseClick(tile1->header(), Qt::LeftButton);
    EXPECT_TRUE(tile1->isExpanded());
    QTest::mouseClick(tile0->header(), Qt::LeftButton);
    EXPECT_TRUE(tile0->isExpanded());
    EXPECT_FALSE(tile1->isExpanded());
    auto *menu = qobject_cast<MenuTile *>(tile0->body());
    ASSERT_NE(menu, nullptr);
    menu->trigger(MenuTileItem::Kind::vistrel);
    ASSERT_EQ(f.insightOpened.size(), 1);
    // The order is turned around here: visitor id first, then phone, while a placed call records
    // the number first.
    EXPECT_EQ(f.insightOpened[0], qMakePair(QStringLiteral("GA1.a"), QStringLiteral("380501112235")));
    QTest::mouseClick(tile0->header(), Qt::LeftButton);
    EXPECT_FALSE(view.list()->list()->openIndex().has_value());
}

TEST(ClientsOnSiteView, EmptyAndErrorPages)
{
    TabFixture f;
    f.server.script({ { "method", "getRealtimeUsers" },
        { "error", { { "code", -32000 }, { "message", "analytics down" } } }, { "times", 1 } });
    // Opening the tab loads at once, so the failing answer has to be scripted before this.
    ClientsOnSiteView &view = f.open();
    ASSERT_TRUE(spinUntil([&] { return view.shown() == ClientsOnSiteShown::error; }));
    EXPECT_TRUE(view.errorPage()->isVisible());
    // "Reload" loads again; no visitors now.
    f.visitorsAre(Json::array());
    // The script for the empty list is in place before the click, because the click starts the
    // load. An empty answer leads to the empty page and not to an error.
    view.errorPage()->reloadButton()->click();
    ASSERT_TRUE(spinUntil([&] { return view.shown() == ClientsOnSiteShown::empty; }));
    auto *empty = view.findChild<EmptyPage *>();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->shownText(), QStringLiteral("Everyone is resting."));
}
