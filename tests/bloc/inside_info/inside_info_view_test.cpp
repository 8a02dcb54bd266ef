// The caller insight page and its visitor history card over the real
// repositories, the in-process simulator and its events WebSocket: each
// insight-settings combination draws exactly its panels, the page for a demo
// number shows the CRM card above the history, a page without a number or
// without a visitor id asks the server only for what it shows, a "live" push
// turns the current page green, and leaving the page ends the live updates.
#include "bloc/base/fake_listener_registries.h"
#include "bloc/contact_book/contact_book_fixture.h"
#include "bloc/inside_info/inside_info_view.h"
#include "bloc/inside_info_crm/inside_info_crm_bloc.h"
#include "bloc/inside_info_crm/inside_info_crm_view.h"
#include "bloc/inside_info_qor/inside_info_qor_bloc.h"
#include "bloc/inside_info_qor/inside_info_qor_view.h"
#include "data_providers/events/desktop_events_data_provider.h"
#include "data_providers/settings_data_provider.h"
#include "repositories/events_repository.h"
#include "repositories/inside_info_repository.h"
#include "repositories/settings_repository.h"
#include "shell/caller_insight_route.h"
#include "ui/buttons/custom_button.h"
#include "ui/navigator/navigator.h"
#include "ui/widgets/simple_page.h"

#include <QLabel>
#include <QPointer>
#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Both the page arguments and the pushed "live" message carry this id; the card has to match the
// two to turn the current page green.
const QString kVisitor = QStringLiteral("GA1.2.1187364512.1765962011");

// Neither copied nor moved: the unique_ptr members and the destructor rule that out, so the
// lambdas that capture `this` stay valid for as long as the fixture lives.
struct InsightFixture {
    // Stores the user and the insight settings before any page exists, then brings up the events
    // channel, so a test can open a page and push to it straight away.
    explicit InsightFixture(VistrelSettings vistrel = {})
    {
        User user = testUser();
        user.crmIntegrationExists = true;
        users->setUser(user);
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
        userRepository = std::make_unique<UserRepository>(users, nullptr, nullptr);
        const QString ws = QStringLiteral("ws://127.0.0.1:%1").arg(server.sim.wsPort());
        // This lambda keeps its own shared_ptr to the user store, while the ones handed to the
        // insight repository reach it through `this`.
        events = std::make_unique<EventsRepository>([u = users]() { return u->getUser(); },
            std::make_unique<DesktopEventsDataProvider>(EventsChannelAddresses { ws + QStringLiteral("/notify/"),
                ws + QStringLiteral("/chat/"), QStringLiteral("127.0.0.1:%1").arg(server.sim.wsPort()) }));
        waitOrThrow(events->connect());
        // connect() completing on the client side is followed by a wait for the simulator to list
        // the channel, because pushLive posts to that same path. The result is not checked here;
        // the tests that push check the delivered count instead.
        spinUntil([this] { return server.sim.openChannels().count(QStringLiteral("/notify/5021")) == 1; });
    }
    ~InsightFixture()
    {
        // The pages go first, while the repositories they were built from still exist; the events
        // repository is destroyed only after the event loop has run for a while.
        navigator.reset();
        idle(50); // the pages' state objects finish closing
        events->destroy();
    }

    // Hands out the fixture's own objects, so a page must not outlive the fixture. The clock
    // lambda reads `now` at each call, and as the value is fixed the card's times do not depend on
    // when the test runs.
    InsideInfoDeps deps()
    {
        return InsideInfoDeps { *insideInfo, settingsRepository, telephonyData, *userRepository, *events, lifecycle,
            internet, [this] { return now; } };
    }
    // Opens the page as every screen does, on a navigator of its own.
    InsideInfoView *open(InsideInfoArgs args)
    {
        navigator = std::make_unique<Navigator>();
        navigator->resize(600, 2000);
        // Needed for shownPanels() and the button check: isVisible() is false for every widget
        // inside a window that has not been shown.
        navigator->show();
        // A plain page underneath gives pop() somewhere to go back to when a test leaves the
        // insight page.
        navigator->push(new QWidget, QStringLiteral("/core"));
        openCallerInsightPage(navigator.get(), deps(), std::move(args));
        // Null when the current page is of another type.
        return qobject_cast<InsideInfoView *>(navigator->currentPage());
    }
    // Searches the current page on every call, so the result follows the navigator. It is null
    // when that page has no history card, as after the insight page is popped.
    InsideInfoQORView *card() const { return navigator->currentPage()->findChild<InsideInfoQORView *>(); }
    int requests(const char *method) const
    {
        // Counts over the whole log of this fixture's own simulator, so the numbers start at zero
        // in each fixture. A request without an "rpcMethod" field reads as an empty string and is
        // not counted.
        int n = 0;
        for (const Json &r : server.sim.receivedRequests())
            n += r.value("rpcMethod", std::string()) == method ? 1 : 0;
        return n;
    }
    int pushLive(const QString &clientId)
    {
        const Json answer = server.control("POST", QStringLiteral("push"),
            { { "channel", "/notify/5021" },
                { "message",
                    { { "eventid", "live" },
                        { "text", { { "data", { { "clientId", clientId.toStdString() } } } } } } } });
        // The number of deliveries the simulator reports, or 0 if its answer has no such field; a
        // test expects 1 to know that the push really went out.
        return answer.value("delivered", 0);
    }
    // The panels the card draws, in order.
    QStringList shownPanels() const
    {
        static const QStringList known { QStringLiteral("noData"), QStringLiteral("userInfo"),
            QStringLiteral("callsInfo"), QStringLiteral("currentPage"), QStringLiteral("sessionInfo"),
            QStringLiteral("topVisitedPages"), QStringLiteral("allSessions") };
        QStringList names;
        InsideInfoQORView *view = card();
        // Only a widget exactly two levels below the card counts as a panel. Labels deeper inside
        // may carry a panel's name, as the "callsInfo" labels do, and without the grandparent
        // check a name could be listed twice.
        for (QWidget *w : view->findChildren<QWidget *>())
            if (known.contains(w->objectName()) && w->parentWidget()->parentWidget() == view && w->isVisible())
                names << w->objectName();
        return names;
    }
    void idle(int ms = 300)
    {
        // The condition is never true, so the event loop runs for the full time. Tests use it
        // before checking that something did not happen.
        spinUntil([] { return false; }, ms);
    }

    // Declaration order matters: the stores below are initialised from `storage`, and the settings
    // repository from both stores. Destruction runs in reverse, so the simulator outlives
    // everything that talks to it.
    InProcessSimulator server;
    std::shared_ptr<MemoryStorage> storage = std::make_shared<MemoryStorage>();
    std::shared_ptr<UserDataProvider> users = std::make_shared<UserDataProvider>(storage);
    std::shared_ptr<SettingsDataProvider> settingsData = std::make_shared<SettingsDataProvider>(storage);
    SettingsRepository settingsRepository { settingsData, users };
    std::unique_ptr<InsideInfoRepository> insideInfo;
    std::unique_ptr<UserRepository> userRepository;
    std::unique_ptr<EventsRepository> events;
    TelephonyDataStoreRepository telephonyData;
    FakeLifecycle lifecycle;
    FakeInternet internet;
    qint64 now = 1765962011000;
    std::unique_ptr<Navigator> navigator;
};

} // namespace

TEST(InsideInfoView, VisitorHistoryShowsExactlyTheChosenPanels)
{
    const QStringList general { QStringLiteral("userInfo"), QStringLiteral("callsInfo"), QStringLiteral("currentPage"),
        QStringLiteral("sessionInfo") };
    // Each bit of the mask is one setting, so 0 to 7 covers all combinations. Mask 5 (binary 101)
    // turns on general info and all sessions, which expects userInfo, callsInfo, currentPage,
    // sessionInfo and allSessions; mask 0 expects an empty list, without even the "noData" panel.
    for (int mask = 0; mask < 8; ++mask) {
        SCOPED_TRACE(mask);
        VistrelSettings vistrel;
        vistrel.periodInDays = QStringLiteral("30");
        vistrel.enabledGeneralInfo = mask & 1;
        vistrel.enabledTopPagesForPeriod = mask & 2;
        vistrel.enabledAllSessionsForPeriod = mask & 4;
        // A new fixture per mask, because the settings are stored in its constructor, before the
        // page is opened.
        InsightFixture f(vistrel);
        f.open(InsideInfoArgs { kVisitor });
        ASSERT_TRUE(spinUntil([&] { return f.card()->shown() == InsideInfoQORShown::loaded; }));
        QStringList expected;
        if (vistrel.enabledGeneralInfo)
            expected << general;
        if (vistrel.enabledTopPagesForPeriod)
            expected << QStringLiteral("topVisitedPages");
        if (vistrel.enabledAllSessionsForPeriod)
            expected << QStringLiteral("allSessions");
        // Compares whole lists, so an extra panel or a different order fails as well as a missing
        // one.
        EXPECT_EQ(f.shownPanels(), expected);
        if (vistrel.enabledGeneralInfo) {
            // Several labels can share this name, so one with the right ending is enough. The 30
            // comes from periodInDays above.
            bool callsLine = false;
            for (auto *l : f.card()->findChildren<QLabel *>(QStringLiteral("callsInfo")))
                callsLine |= l->text().endsWith(QStringLiteral("for 30 days"));
            EXPECT_TRUE(callsLine);
        }
        if (vistrel.enabledAllSessionsForPeriod)
            EXPECT_GE(f.card()->findChildren<QWidget *>(QStringLiteral("session")).size(), 2);
    }
}

TEST(InsideInfoView, PageForADemoNumberShowsTheCrmCardAboveTheHistory)
{
    VistrelSettings vistrel;
    vistrel.periodInDays = QStringLiteral("30");
    vistrel.enabledGeneralInfo = true;
    InsightFixture f(vistrel);
    InsideInfoView *page = f.open(InsideInfoArgs { kVisitor, QStringLiteral("380501112233") });
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(f.navigator->currentRouteName(), QStringLiteral("InsideInfoView"));
    EXPECT_EQ(page->findChild<SimplePage *>()->shownTitle(), QStringLiteral("Vistrel info"));
    auto *crm = page->findChild<InsideInfoCRMView *>();
    ASSERT_NE(crm, nullptr);
    ASSERT_TRUE(spinUntil([&] {
        // Looked up again on each pass and checked for null, since the title may not exist until
        // the look-up has answered.
        auto *title = crm->findChild<QLabel *>(QStringLiteral("title"));
        return title && title->isVisible() && title->text() == QStringLiteral("Olena Petrivna Shevchenko");
    }));
    QStringList buttons;
    for (auto *b : crm->findChildren<SecondaryButton *>())
        if (b->isVisible())
            buttons << b->objectName();
    // An exact list: this number has a lead and a deal but no contact link, so no other button may
    // be visible.
    EXPECT_EQ(buttons, (QStringList { QStringLiteral("lead"), QStringLiteral("deal") }));
    ASSERT_TRUE(spinUntil([&] { return f.card()->shown() == InsideInfoQORShown::loaded; }));
    // The CRM card sits above the visitor history.
    EXPECT_LT(crm->mapTo(page, QPoint()).y(), f.card()->mapTo(page, QPoint()).y());
    // Exactly one request of each kind: opening the page must not ask twice.
    EXPECT_EQ(f.requests("getCallerDataFromCRM"), 1);
    EXPECT_EQ(f.requests("getQorVistrelData"), 1);
}

TEST(InsideInfoView, PageAsksOnlyForWhatItShows)
{
    {
        // No number: the visitor history alone, no CRM look-up.
        InsightFixture f;
        InsideInfoView *page = f.open(InsideInfoArgs { kVisitor });
        ASSERT_TRUE(spinUntil([&] { return f.card()->shown() == InsideInfoQORShown::loaded; }));
        EXPECT_EQ(page->findChild<InsideInfoCRMView *>(), nullptr);
        EXPECT_EQ(page->crmBloc(), nullptr);
        // The history has loaded by now; the extra wait gives a late CRM request time to show up
        // before the zero is checked.
        f.idle(100);
        EXPECT_EQ(f.requests("getCallerDataFromCRM"), 0);
    }
    {
        // No visitor id: "No vistrel info" without asking the analytics.
        InsightFixture f;
        f.open(InsideInfoArgs { QString(), QStringLiteral("380671234567") });
        // Checked without running the event loop first, so the card has to show "noData" as soon
        // as the page opens.
        EXPECT_EQ(f.card()->shown(), InsideInfoQORShown::noData);
        ASSERT_TRUE(spinUntil([&] { return f.requests("getCallerDataFromCRM") == 1; }));
        f.idle(100);
        // The CRM request has already arrived, so the page did start its work, and the zero means
        // that the missing visitor id held back the analytics request.
        EXPECT_EQ(f.requests("getQorVistrelData"), 0);
        EXPECT_EQ(f.card()->shown(), InsideInfoQORShown::noData);
    }
}

TEST(InsideInfoView, LiveVisitorTurnsTheCurrentPageGreenUntilThePageCloses)
{
    VistrelSettings vistrel;
    vistrel.enabledGeneralInfo = true;
    InsightFixture f(vistrel);
    InsideInfoView *page = f.open(InsideInfoArgs { kVisitor });
    ASSERT_TRUE(spinUntil([&] { return f.card()->shown() == InsideInfoQORShown::loaded; }));
    EXPECT_EQ(f.card()->findChild<QLabel *>(QStringLiteral("nowPill")), nullptr);

    EXPECT_EQ(f.pushLive(kVisitor), 1);
    ASSERT_TRUE(spinUntil([&] { return f.card()->findChild<QLabel *>(QStringLiteral("nowPill")) != nullptr; }));
    EXPECT_EQ(f.card()->findChild<QLabel *>(QStringLiteral("nowPill"))->text(), QStringLiteral("NOW"));
    // One request for the first load and one more caused by the push.
    EXPECT_EQ(f.requests("getQorVistrelData"), 2);
    ASSERT_NE(page->qorBloc(), nullptr);

    // Leaving the page closes both cards' state objects: a later push fetches nothing.
    QPointer<InsideInfoView> gone(page);
    ASSERT_TRUE(f.navigator->pop());
    // Deferred deletes are not handled by every pass of a nested event loop; sending them
    // explicitly lets the popped page really go, which the QPointer then confirms.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(spinUntil([&] { return gone.isNull(); }));
    f.idle(100);
    // Still delivered, because the channel belongs to the fixture and not to the page. The request
    // count staying at 2 therefore shows that the page stopped listening, not that the push was
    // lost.
    EXPECT_EQ(f.pushLive(kVisitor), 1);
    f.idle();
    EXPECT_EQ(f.requests("getQorVistrelData"), 2);
}
