// The contact book: its combined fetch and its five-second cache.
#include "repositories/contact_book_repository.h"
#include "repositories/service/repository_support.h"

#include <gtest/gtest.h>

using namespace telvana;
using namespace telvana::test;

namespace
{

// Members are built in declaration order and destroyed in reverse. The repository takes its
// access, endpoints and clocks from the members above it, so it has to stay last.
struct Fixture {
    Fixture() { store.user = testUser(); }
    ServiceSimulator server;
    UserStore store;
    ManualClock clock;
    ContactBookRepository repository { store.access(),
        std::make_shared<MiniCrmAPIDataProvider>(ServiceSimulator::client(), server.endpoints()),
        std::make_shared<EmployeesAPIDataProvider>(ServiceSimulator::client(), server.endpoints()),
        std::make_shared<DepartmentsDataProvider>(ServiceSimulator::client(), server.endpoints()), clock.local(),
        clock.cache() };
};

} // namespace

TEST(ContactBookRepository, FetchesStaffDepartmentsAndClientsTogether)
{
    Fixture f;
    const ContactBook book = waitOrThrow(f.repository.getContactBookData(QStringLiteral("Ok"), 1));
    EXPECT_EQ(countOf(f.server, "getDepartments"), 1);
    EXPECT_EQ(countOf(f.server, "getProjectStaffList"), 1);
    EXPECT_EQ(countOf(f.server, "/minicrm/contacts"), 1);
    EXPECT_EQ(book.departments.size(), 3);
    ASSERT_EQ(book.employees.size(), 8);
    EXPECT_EQ(book.employees[0].staffId, QStringLiteral("1209"));
    EXPECT_EQ(book.employees[1].staffId, QStringLiteral("1200"));
    // The staff and department calls carry the same project and SIP login; the client request goes
    // to another path and is left out of this check.
    for (const Json &r : f.server.requests()) {
        if (r["path"] != "/minicrm/contacts") {
            EXPECT_EQ(
                Json::parse(r["body"].get<std::string>())["params"].dump(), R"({"projectId":5021,"sip":"sip301_orv"})");
            EXPECT_EQ(r["headers"]["auth-key"], "kong-secret");
        }
    }

    // A further page is appended to the clients already shown; given staff and departments are not asked for.
    ClientsData shown;
    // Starts from the clients of page 1 with a marker put in front, so a list that was replaced or
    // reordered would not begin with it.
    shown.clients = book.clientsData.clients;
    Client mine;
    mine.fullName = QStringLiteral("Shown first");
    shown.clients.prepend(mine);
    const ContactBook more
        = waitOrThrow(f.repository.getContactBookData(QString(), 2, shown, book.departments, book.employees));
    EXPECT_EQ(countOf(f.server, "getDepartments"), 1);
    EXPECT_EQ(countOf(f.server, "getProjectStaffList"), 1);
    EXPECT_EQ(f.server.last()["target"], "/minicrm/contacts?itemsPerPage=50&page=2");
    ASSERT_GT(more.clientsData.clients.size(), shown.clients.size());
    EXPECT_EQ(more.clientsData.clients.first().fullName, QStringLiteral("Shown first"));
    EXPECT_EQ(more.clientsData.currentPage, 2);
}

TEST(ContactBookRepository, TheFirstFailureFailsTheWholeBook)
{
    Fixture f;
    // Only the staff call is scripted to fail, yet the caller gets the staff error and no partial
    // book.
    f.server.script({ { "method", "getProjectStaffList" },
        { "error", { { "code", -32000 }, { "message", "Staff unavailable" } } } });
    try {
        waitOrThrow(f.repository.getContactBookData());
        FAIL();
    } catch (const ErrorResponse &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Staff unavailable"));
    }
    EXPECT_FALSE(f.repository.cachedContactBook().has_value());
}

TEST(ContactBookRepository, CachedReadsLiveFiveSeconds)
{
    Fixture f;
    EXPECT_FALSE(f.repository.cachedContactBook());
    const ContactBook first = waitOrThrow(f.repository.getCachedContactBookData());
    EXPECT_EQ(f.repository.cachedContactBook(), first);
    const int requests = int(f.server.count());

    // Exactly five seconds is still within the lifetime, so the stored book is returned and no
    // request is sent, even though another search text is passed.
    f.clock.now = f.clock.now.addSecs(5);
    std::optional<ContactBook> refreshed;
    EXPECT_EQ(waitOrThrow(f.repository.getCachedContactBookData(
                  QStringLiteral("x"), 1, std::nullopt, [&](const ContactBook &b) { refreshed = b; })),
        first);
    EXPECT_EQ(f.server.count(), requests); // still young

    // One millisecond more, 5.001 s in all, makes the book old. The read still returns the old
    // book; the new one arrives through the callback.
    f.clock.now = f.clock.now.addMSecs(1);
    // The empty department list, answered once, makes the refreshed book differ from the first
    // one.
    f.server.script({ { "method", "getDepartments" }, { "times", 1 }, { "result", Json::array() } });
    EXPECT_EQ(waitOrThrow(f.repository.getCachedContactBookData(
                  {}, 1, std::nullopt, [&](const ContactBook &b) { refreshed = b; })),
        first);
    ASSERT_TRUE(runUntil([&] { return refreshed.has_value(); }));
    EXPECT_TRUE(refreshed->departments.isEmpty());
    EXPECT_EQ(f.repository.cachedContactBook(), refreshed);

    waitOrThrow(f.repository.dispose());
    EXPECT_FALSE(f.repository.cachedContactBook());
    const qsizetype before = f.server.count();
    waitOrThrow(f.repository.getCachedContactBookData());
    // Dispose emptied the cache, so this read makes a full fetch: departments, staff and clients,
    // three requests.
    EXPECT_EQ(f.server.count(), before + 3);
}

TEST(ContactBookRepository, CachedBookFollowsTheFetchAfterAFailedRefresh)
{
    Fixture f;
    const ContactBook first = waitOrThrow(f.repository.getCachedContactBookData());
    ASSERT_FALSE(first.departments.isEmpty());

    // The background refresh of an old book fails: the cache is emptied.
    f.clock.now = f.clock.now.addSecs(6);
    // The error is answered a single time, so it hits the refresh and not the fetch that follows.
    f.server.script(
        { { "method", "getDepartments" }, { "times", 1 }, { "error", { { "code", -32000 }, { "message", "down" } } } });
    EXPECT_EQ(waitOrThrow(f.repository.getCachedContactBookData()), first);
    // The failure arrives in the background, after the old book was returned. Reading again before
    // the cache is empty could return the old book once more.
    ASSERT_TRUE(runUntil([&] { return !f.repository.cachedContactBook().has_value(); }));

    // The next read fetches again; what the cache holds is that new book.
    f.server.script({ { "method", "getDepartments" }, { "times", 1 }, { "result", Json::array() } });
    const ContactBook second = waitOrThrow(f.repository.getCachedContactBookData());
    EXPECT_TRUE(second.departments.isEmpty());
    // Equal to the book just returned, so the emptied cache was filled by this fetch.
    EXPECT_EQ(f.repository.cachedContactBook(), second);
}

TEST(ContactBookRepository, RemovesAClient)
{
    Fixture f;
    EXPECT_TRUE(waitOrThrow(f.repository.removeClientContact(QStringLiteral("3100"))));
    EXPECT_EQ(f.server.last()["method"], "DELETE");
    EXPECT_EQ(f.server.last()["target"], "/minicrm/contacts/3100");
    // An id that would climb out of the contacts path comes back as an error instead of a removal.
    EXPECT_EQ(failureKind(f.repository.removeClientContact(QStringLiteral("../3100"))), "UnexpectedError");
}
