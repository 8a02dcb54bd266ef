// The contact book state object against the simulator: load, paging, filters,
// search (a late answer to an older search), presence pushed by the server and
// the cache's deferred update while the list is searched.
#include "contact_book_fixture.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Compares the whole name, and looks only at the clients this state holds, so a client on a page
// not yet loaded counts as absent.
bool holdsClient(const ContactBookLoadedState &state, const QString &name)
{
    for (const Client &c : state.contactBook.clientsData.clients)
        if (c.fullName == name)
            return true;
    return false;
}

} // namespace

TEST(ContactBookBloc, LoadsPagesAndFiltersFromTheCache)
{
    ContactBookFixture f;
    f.bloc->add(ContactBookLoadEvent {});
    ASSERT_TRUE(f.waitLoaded());
    // Copied by value, because the comparisons below still need the first page after the bloc has
    // moved on to other states.
    const ContactBookLoadedState first = *f.loaded();
    EXPECT_TRUE(first.onlyOnline);
    EXPECT_TRUE(first.onlyDepartments.isEmpty());
    EXPECT_TRUE(first.search.isEmpty());
    EXPECT_EQ(first.currentMainTabIndex, 0);
    EXPECT_EQ(first.extensionNumber, QStringLiteral("214"));
    EXPECT_GE(first.contactBook.employees.size(), 30);
    EXPECT_EQ(first.contactBook.departments.size(), 2);
    EXPECT_EQ(first.contactBook.clientsData.clients.size(), 50);
    EXPECT_EQ(first.contactBook.clientsData.nextPage, 2);
    // A baseline rather than a fixed number: the checks below only ask that the count has not
    // grown since this point.
    const int staffAsked = f.requests("getProjectStaffList");

    // The next page is appended; staff and departments come from the book.
    f.bloc->add(ContactBookLoadEvent {
        false, 2, first.contactBook.clientsData, first.contactBook.departments, first.contactBook.employees });
    // The state is already loaded from page 1, so a plain waitLoaded would return at once; waiting
    // for page 2 makes sure the appended answer is in. 50 clients were passed in and 50 more
    // arrive, hence 100.
    ASSERT_TRUE(f.waitLoaded([](const auto &s) { return s.contactBook.clientsData.currentPage == 2; }));
    EXPECT_EQ(f.loaded()->contactBook.clientsData.clients.size(), 100);
    // The earlier clients must keep their order and stay in front of the new ones.
    EXPECT_EQ(f.loaded()->contactBook.clientsData.clients.mid(0, 50), first.contactBook.clientsData.clients);
    EXPECT_EQ(f.requests("getProjectStaffList"), staffAsked);

    // Toggling a filter answers from the young cache: no loading state, no request.
    f.states.clear();
    f.bloc->add(ContactBookOnlineFilterEvent { false });
    f.bloc->add(ContactBookAddDepartmentFilterEvent { QStringLiteral("none") });
    f.bloc->add(ContactBookAddDepartmentFilterEvent { QStringLiteral("301") });
    // A department already in the filter is not added twice, and removing 302, which was never
    // added, changes nothing. The five events therefore leave none and 301, in the order they were
    // added.
    f.bloc->add(ContactBookAddDepartmentFilterEvent { QStringLiteral("none") });
    f.bloc->add(ContactBookRemoveDepartmentFilterEvent { QStringLiteral("302") });
    // The list stood at page 2, so reaching page 1 shows that a filter change starts the paging
    // again.
    ASSERT_TRUE(f.waitLoaded([](const auto &s) { return s.contactBook.clientsData.currentPage == 1; }));
    // Goes through the recorded states, not just the last one, so that even a brief loading state
    // between two filter events would fail the test.
    for (const ContactBookState &s : f.states)
        EXPECT_TRUE(std::holds_alternative<ContactBookLoadedState>(s));
    EXPECT_FALSE(f.loaded()->onlyOnline);
    EXPECT_EQ(f.loaded()->onlyDepartments, (QStringList { QStringLiteral("none"), QStringLiteral("301") }));
    EXPECT_EQ(f.requests("getProjectStaffList"), staffAsked);
}

TEST(ContactBookBloc, FailureShowsTheErrorAndConnectivityReloads)
{
    ContactBookFixture f;
    // The failure is limited to one call, so that the reload at the end of the test can succeed
    // with the same server.
    f.server.script({ { "method", "getProjectStaffList" }, { "times", 1 },
        { "error", { { "code", -32000 }, { "message", "Staff unavailable" } } } });
    f.bloc->add(ContactBookLoadEvent {});
    ASSERT_TRUE(spinUntil([&] { return std::holds_alternative<ContactBookErrorState>(f.bloc->state()); }));
    EXPECT_EQ(std::get<ContactBookErrorState>(f.bloc->state()).message, QStringLiteral("Staff unavailable"));

    // Filter events in the error state change nothing.
    f.bloc->add(ContactBookOnlineFilterEvent { false });
    f.bloc->add(ContactBookMainTabChangedEvent { 2 });
    EXPECT_TRUE(std::holds_alternative<ContactBookErrorState>(f.bloc->state()));

    f.states.clear();
    // The test adds no load event here; the reload has to come from the bloc itself, listening for
    // the connection.
    f.internet.notify(&InternetConnectionListener::onInternetOnline);
    ASSERT_TRUE(f.waitLoaded());
    // Loading and then loaded makes at least two states. It is an assert because first() below
    // needs a list that is not empty.
    ASSERT_GE(f.states.size(), 2);
    EXPECT_TRUE(std::holds_alternative<ContactBookLoadingState>(f.states.first()));
}

TEST(ContactBookBloc, ALateAnswerToAnOlderSearchNeverReplacesTheNewerOne)
{
    ContactBookFixture f;
    f.bloc->add(ContactBookLoadEvent {});
    ASSERT_TRUE(f.waitLoaded());

    // The first search's clients page answers late, after the second search.
    Json stale = Json::parse(R"({"@id":"/contacts","@type":"hydra:Collection","hydra:totalItems":1,"hydra:member":[
        {"@id":"/contacts/1","@type":"Contact","id":1,"projectId":5021,"fullName":"Stale Answer",
         "contactDirections":[],"organizations":[],"isImportedFromPhone":false}]})");
    // Holds back only the next clients answer, by 700 ms. The 1200 ms wait further down is longer
    // than that, so the late answer has had time to arrive before the final checks.
    f.server.script({ { "verb", "GET" }, { "path", "/minicrm/contacts" }, { "times", 1 }, { "delayMs", 700 },
        { "status", 200 }, { "body", stale } });
    f.bloc->add(ContactBookClientsSearchEvent { QStringLiteral("Oli") });
    // Checked without waiting: the search text is in the state as soon as the event is added,
    // ahead of the clients it finds.
    EXPECT_EQ(f.loaded()->search, QStringLiteral("Oli"));
    // The load made the first clients request and this search makes the second. Waiting for it
    // ensures that the delayed answer is used up by the older search; otherwise the newer one
    // could receive it.
    ASSERT_TRUE(spinUntil([&] { return f.requests("/minicrm/contacts") >= 2; }));
    f.bloc->add(ContactBookClientsSearchEvent { QStringLiteral("Marcus Lee") });
    ASSERT_TRUE(f.waitLoaded([](const auto &s) { return holdsClient(s, QStringLiteral("Marcus Lee")); }));

    // Let the late answer arrive and be dropped.
    spinUntil([] { return false; }, 1200);
    EXPECT_EQ(f.loaded()->search, QStringLiteral("Marcus Lee"));
    EXPECT_FALSE(holdsClient(*f.loaded(), QStringLiteral("Stale Answer")));
    // The last state alone would not show a stale list that appeared briefly and was then
    // replaced, so each recorded state is searched. States other than loaded have no clients and
    // are skipped.
    for (const ContactBookState &s : f.states) {
        if (const auto *l = loadedContactBook(s))
            EXPECT_FALSE(holdsClient(*l, QStringLiteral("Stale Answer")));
    }
    // The search text goes into the address encoded.
    bool encoded = false;
    for (const Json &r : f.server.sim.receivedRequests())
        encoded = encoded || r["target"].get<std::string>().find("search=Marcus%20Lee") != std::string::npos;
    EXPECT_TRUE(encoded);
}

TEST(ContactBookBloc, PresencePushedByTheServerChangesAColleaguesDot)
{
    ContactBookFixture f;
    f.bloc->add(ContactBookLoadEvent {});
    ASSERT_TRUE(f.waitLoaded());
    // Establishes the starting point: without it, the wait for offline below could succeed with no
    // change having happened.
    ASSERT_EQ(employeeByExtension(*f.loaded(), QStringLiteral("1003"))->status, EmployeeStatus::online);

    f.pushPresence(QStringLiteral("1003"), false);
    f.advance(6);
    f.bloc->add(ContactBookOnlineFilterEvent { false }); // a load through the stale cache
    // Waits for the status itself, since the book is already loaded before the refreshed staff
    // come in.
    ASSERT_TRUE(f.waitLoaded([](const auto &s) {
        return employeeByExtension(s, QStringLiteral("1003"))->status == EmployeeStatus::offline;
    }));
    EXPECT_FALSE(f.loaded()->onlyOnline);
    // The online filter now leaves the colleague out.
    const QList<Employee> online = f.loaded()->contactBook.getEmployees({}, true);
    EXPECT_TRUE(
        std::none_of(online.begin(), online.end(), [](const Employee &e) { return e.extensionNumber == "1003"; }));
}

TEST(ContactBookBloc, ADeferredUpdateWaitsWhileTheListIsSearchedOrPaged)
{
    ContactBookFixture f;
    f.bloc->add(ContactBookLoadEvent {});
    ASSERT_TRUE(f.waitLoaded());

    // A background refresh starts, and a search lands before it returns.
    f.pushPresence(QStringLiteral("1003"), false);
    // Six seconds on the fixture's clock exceed the five the cache stays young, so the next load
    // also asks the server.
    f.advance(6);
    const int staffAsked = f.requests("getProjectStaffList");
    // The refresh answers after the search has been shown.
    f.server.script({ { "method", "getDepartments" }, { "times", 1 }, { "delayMs", 400 } });
    // The order matters: the filter event starts the refresh, and the search is added before the
    // event loop runs again, so it is in the state before the slowed answer can return.
    f.bloc->add(ContactBookOnlineFilterEvent { false });
    f.bloc->add(ContactBookClientsSearchEvent { QStringLiteral("Olivia") });
    // The refresh (one staff request) and the search (another) both return.
    ASSERT_TRUE(f.waitLoaded([](const auto &s) { return holdsClient(s, QStringLiteral("Olivia Brooks")); }));
    // The refreshed book reached the cache (and was handed to the state object at that moment).
    ASSERT_TRUE(spinUntil([&] {
        // Read from the repository and not from the bloc, whose searched list is expected to
        // refuse the update. The result can be empty, so it is tested before use.
        const auto cached = f.repository->cachedContactBook();
        return cached
            && cached->getEmployeeByExtensionNumber(QStringLiteral("1003"))->status == EmployeeStatus::offline;
    }));
    EXPECT_GE(f.requests("getProjectStaffList"), staffAsked + 2);
    EXPECT_EQ(f.loaded()->search, QStringLiteral("Olivia"));
    // Had the update been accepted, the unsearched clients would be back in this list.
    for (const Client &c : f.loaded()->contactBook.clientsData.clients)
        EXPECT_EQ(c.fullName, QStringLiteral("Olivia Brooks"));

    // Clearing the search reloads through the cache, which kept the refreshed book.
    f.bloc->add(ContactBookClientsSearchEvent { QString() });
    // All three must hold in one state: no search, a full page of 50 again, and 1003 offline,
    // which tells the refreshed book from the one loaded at the start.
    ASSERT_TRUE(f.waitLoaded([](const auto &s) {
        return s.search.isEmpty() && s.contactBook.clientsData.clients.size() == 50
            && employeeByExtension(s, QStringLiteral("1003"))->status == EmployeeStatus::offline;
    }));
}

TEST(ContactBookBloc, DeferredUpdateRule)
{
    // Each refused row breaks just one condition, so a failing row names the condition that was
    // lost. An update is taken only with an empty search and page 1.
    struct Case {
        const char *name;
        QString search;
        qint64 page;
        bool accepted;
    } cases[] = {
        { "unsearched first page", {}, 1, true },
        { "searched", QStringLiteral("abc"), 1, false },
        { "paged", {}, 2, false },
    };
    for (const Case &c : cases) {
        // The rule is checked on a state built by hand, without a bloc or server, so no timing is
        // involved.
        ContactBookLoadedState state;
        state.search = c.search;
        state.contactBook.clientsData.currentPage = c.page;
        EXPECT_EQ(ContactBookBloc::acceptsDeferredUpdate(state), c.accepted) << c.name;
    }
}

TEST(ContactBookBloc, ReloadWithLoadingAndRemovalEndWithTheDefaults)
{
    ContactBookFixture f;
    f.bloc->add(ContactBookLoadEvent {});
    ASSERT_TRUE(f.waitLoaded());
    // Moves the online filter, departments and tab away from their defaults; otherwise the checks
    // below would pass even if nothing were reset.
    f.bloc->add(ContactBookOnlineFilterEvent { false });
    f.bloc->add(ContactBookAddDepartmentFilterEvent { QStringLiteral("301") });
    f.bloc->add(ContactBookMainTabChangedEvent { 2 });
    ASSERT_TRUE(f.waitLoaded([](const auto &s) { return s.currentMainTabIndex == 2 && !s.onlyDepartments.isEmpty(); }));

    struct Case {
        const char *name;
        ContactBookEvent event;
    } cases[] = {
        { "reload after creating a client", ContactBookLoadEvent { true } },
        { "removal of a client", ContactBookMiniCrmRemoveContactEvent { 9101 } },
    };
    for (const Case &c : cases) {
        // Repeated for each case, because the reload in the previous one has set the online filter
        // back to true.
        f.bloc->add(ContactBookOnlineFilterEvent { false });
        ASSERT_TRUE(f.waitLoaded([](const auto &s) { return !s.onlyOnline; }));
        f.states.clear();
        f.bloc->add(c.event);
        // The state from before the event is loaded too, so loaded() alone would be satisfied too
        // early. Two recorded states mean that loading and what followed it have both been seen.
        ASSERT_TRUE(spinUntil([&] { return f.states.size() >= 2 && f.loaded(); })) << c.name;
        EXPECT_TRUE(std::holds_alternative<ContactBookLoadingState>(f.states.first())) << c.name;
        EXPECT_TRUE(f.loaded()->onlyOnline) << c.name;
        EXPECT_TRUE(f.loaded()->onlyDepartments.isEmpty()) << c.name;
        EXPECT_TRUE(f.loaded()->search.isEmpty()) << c.name;
        EXPECT_EQ(f.loaded()->currentMainTabIndex, 0) << c.name;
    }
    // The reload alone does not prove a removal, so the requests are searched for the DELETE
    // carrying the id from the event.
    bool deleted = false;
    for (const Json &r : f.server.sim.receivedRequests())
        deleted = deleted || (r["method"] == "DELETE" && r["target"] == "/minicrm/contacts/9101");
    EXPECT_TRUE(deleted);
}

TEST(ContactBookBloc, TheMainPageShownDropsALeftoverSearch)
{
    ContactBookFixture f;
    f.bloc->add(ContactBookLoadEvent {});
    ASSERT_TRUE(f.waitLoaded());
    const int unsearched = int(f.loaded()->contactBook.clientsData.clients.size());

    // Without a search the main page changes nothing.
    const qsizetype statesBefore = f.states.size();
    f.bloc->add(ContactBookMainPageShownEvent {});
    // The condition never holds, so this simply runs the event loop for 200 ms, giving an unwanted
    // reload the chance to show up before the states are counted.
    spinUntil([] { return false; }, 200);
    EXPECT_EQ(f.states.size(), statesBefore);

    // A sheet searched; the main page shown again lists every client.
    f.bloc->add(ContactBookClientsSearchEvent { QStringLiteral("Olivia") });
    ASSERT_TRUE(f.waitLoaded([](const auto &s) { return s.search == QStringLiteral("Olivia"); }));
    // The search text can be in the state before its answer, so the clients found are awaited
    // separately.
    ASSERT_TRUE(f.waitLoaded([](const auto &s) { return holdsClient(s, QStringLiteral("Olivia Brooks")); }));
    f.bloc->add(ContactBookMainPageShownEvent {});
    // Compares with the count taken before the search, since an empty search text alone does not
    // show that the full list has returned.
    ASSERT_TRUE(f.waitLoaded([unsearched](const auto &s) {
        return s.search.isEmpty() && s.contactBook.clientsData.clients.size() == unsearched;
    }));
}
