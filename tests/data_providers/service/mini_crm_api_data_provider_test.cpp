// The mini-CRM provider against the simulator: addresses and their encoding,
// the headers of each request, the Hydra paging and the caller lookup.
#include "data_providers/mini_crm_api_data_provider.h"
#include "data_providers/service/service_simulator.h"

#include <gtest/gtest.h>

using namespace telvana;
using test::ServiceSimulator;
using test::testUser;
using test::waitOrThrow;

namespace
{

// Builds an answer with the given number of copies of one golden contact. The total is fixed at
// 120 whatever the number of members, and a null view leaves "hydra:view" out altogether. Any
// other view must be valid JSON, or the parse throws.
Json clientsPage(int members, const char *view)
{
    Json member = ServiceSimulator::golden("minicrm_contact");
    Json page = Json::object();
    page["hydra:member"] = Json::array();
    for (int i = 0; i < members; ++i)
        page["hydra:member"].push_back(member);
    page["hydra:totalItems"] = 120;
    if (view)
        page["hydra:view"] = Json::parse(view);
    return page;
}

} // namespace

TEST(MiniCrmAPIDataProvider, ClientListPageNumbersCountOnlyOnAFullPage)
{
    struct Case {
        int members;
        const char *view;
        qint64 requested, current, next;
    };
    // A full page has 50 members. Then the current page is read from "@id" and the next one from
    // "hydra:next", giving 2 and 3. With 49 members the view is ignored and both numbers are the
    // requested page, 4. A full page without "hydra:next" repeats its current page, 2, and one
    // without a view repeats the requested page, 5.
    const Case cases[] = {
        { 50, R"({"@id":"/contacts?page=2","hydra:next":"/contacts?page=3"})", 2, 2, 3 },
        { 49, R"({"@id":"/contacts?page=2","hydra:next":"/contacts?page=3"})", 4, 4, 4 },
        { 50, R"({"@id":"/contacts?page=2"})", 2, 2, 2 },
        { 50, nullptr, 5, 5, 5 },
    };
    ServiceSimulator server;
    MiniCrmAPIDataProvider provider(ServiceSimulator::client(), server.endpoints());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.members);
        server.script({ { "verb", "GET" }, { "path", "/minicrm/contacts" }, { "times", 1 }, { "status", 200 },
            { "body", clientsPage(c.members, c.view) } });
        const ClientsData data = waitOrThrow(provider.getClientsList(c.requested, QString(), testUser()));
        EXPECT_EQ(data.clients.size(), c.members);
        // The total is the server's figure, not the number of clients on this page.
        EXPECT_EQ(data.total, 120);
        EXPECT_EQ(data.currentPage, c.current);
        EXPECT_EQ(data.nextPage, c.next);
    }
}

TEST(MiniCrmAPIDataProvider, RequestsCarryTheTokenAndProjectAndEncodeTheirValues)
{
    ServiceSimulator server;
    MiniCrmAPIDataProvider provider(ServiceSimulator::client(), server.endpoints());
    const User user = testUser();

    const ClientsData data = waitOrThrow(provider.getClientsList(1, QStringLiteral("Оксана +380 67&x=1"), user));
    // Each UTF-8 byte of the Cyrillic text is escaped, the space becomes %20 and the plus %2B. A
    // bare plus could be read as a space in a query, and a bare & would start another parameter.
    EXPECT_EQ(server.last()["target"],
        "/minicrm/contacts?itemsPerPage=50&page=1&search=%D0%9E%D0%BA%D1%81%D0%B0%D0%BD%D0%B0%20%2B380%2067%26x%3D1");
    EXPECT_EQ(server.lastHeader("authorization"), "Bearer bearer-1");
    EXPECT_EQ(server.lastHeader("x-project-id"), "5021");
    // The simulator's decoded query shows the other half: the search text comes back exactly as it
    // was typed.
    EXPECT_EQ(server.last()["query"].get<std::string>().find("search=Оксана +380 67&x=1") != std::string::npos, true);
    (void)data;

    const Client client = waitOrThrow(provider.getClientById(QStringLiteral("3342"), user));
    EXPECT_EQ(
        client.fullName.toStdString(), ServiceSimulator::golden("minicrm_contact")["fullName"].get<std::string>());
    EXPECT_EQ(server.last()["target"], "/minicrm/contacts/3342");

    // A save sends the JSON-LD content type, and it stays on the client for the token request.
    const Client saved = waitOrThrow(provider.saveClient(user, {}, std::nullopt, QStringLiteral("Ivan Franko")));
    EXPECT_EQ(saved.fullName, QStringLiteral("Ivan Franko"));
    EXPECT_EQ(server.last()["method"], "POST");
    // Without an id the body has no id field, while the empty list of directions is still sent as
    // an empty array. The project id comes from the user.
    EXPECT_EQ(server.last()["body"], R"({"fullName":"Ivan Franko","contactDirections":[],"projectId":5021})");
    EXPECT_EQ(server.lastHeader("content-type"), "application/ld+json");
    // The optional id chooses the request: with one the contact is updated by PUT at its own
    // address, without one a new contact is created by POST.
    waitOrThrow(provider.saveClient(user, {}, QStringLiteral("3342"), QStringLiteral("Ivan")));
    EXPECT_EQ(server.last()["method"], "PUT");
    EXPECT_EQ(server.last()["target"], "/minicrm/contacts/3342");

    // This call must stay after the saves, because the content type checked below is the one they
    // leave on the client.
    const MiniCrmAccess access = waitOrThrow(provider.getAccess(QStringLiteral("77"), QStringLiteral("api-token-1")));
    EXPECT_EQ(access.token, QStringLiteral("minicrm-demo-token-77"));
    EXPECT_EQ(server.last()["body"], R"({"id":"77","apitoken":"api-token-1"})");
    EXPECT_EQ(server.lastHeader("content-type"), "application/ld+json");

    waitOrThrow(provider.removeClientContact(user, QStringLiteral("3342")));
    EXPECT_EQ(server.last()["method"], "DELETE");
}

TEST(MiniCrmAPIDataProvider, IdsThatWouldChangeTheAddressAreRefusedBeforeAnyRequest)
{
    ServiceSimulator server;
    MiniCrmAPIDataProvider provider(ServiceSimulator::client(), server.endpoints());
    // Each of these would alter the address if pasted into the path: the dots climb out of it, a
    // slash adds a segment, ? starts a query and # a fragment. The empty id would leave the
    // address of the whole list, which matters most for a removal.
    for (const char *id : { "../login", "12/ack", "12?page=1", "12#x", "..", "" }) {
        SCOPED_TRACE(id);
        // Counting afresh for each id shows that none of the three operations sent anything before
        // it failed.
        const qsizetype before = server.count();
        EXPECT_EQ(test::failureKind(provider.getClientById(QString::fromUtf8(id), testUser())), "UnexpectedError");
        EXPECT_EQ(
            test::failureKind(provider.removeClientContact(testUser(), QString::fromUtf8(id))), "UnexpectedError");
        // An empty id is not the same as no id. It is refused here, whereas std::nullopt would
        // create a new contact.
        EXPECT_EQ(test::failureKind(provider.saveClient(testUser(), {}, QString::fromUtf8(id), QStringLiteral("x"))),
            "UnexpectedError");
        EXPECT_EQ(server.count(), before);
    }
}

TEST(MiniCrmAPIDataProvider, TokenLastsAnHourFromItsArrival)
{
    ServiceSimulator server;
    // The provider takes the time from this fixed clock, so the hour can be checked to the second:
    // 10:30:05 becomes 11:30:05. The text carries no time zone.
    const QDateTime now(QDate(2026, 12, 17), QTime(10, 30, 5));
    MiniCrmAPIDataProvider provider(ServiceSimulator::client(), server.endpoints(), [now] { return now; });
    EXPECT_EQ(waitOrThrow(provider.getAccess(QStringLiteral("77"), QStringLiteral("t"))).expired,
        QStringLiteral("2026-12-17 11:30:05"));
    // A refusal with a message is the server's own error.
    server.script({ { "path", "/minicrm/login" }, { "times", 1 }, { "status", 200 },
        { "body", { { "message", "Invalid api token" } } } });
    try {
        // The status is 200, so the refusal shows only in the body, which has a message where a
        // token is expected.
        waitOrThrow(provider.getAccess(QStringLiteral("77"), QStringLiteral("t")));
        FAIL();
    } catch (const ErrorResponse &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid api token"));
    }
}

TEST(MiniCrmAPIDataProvider, CallerLookupSearchesTheCleanedNumberOrReadsTheContact)
{
    ServiceSimulator server;
    MiniCrmAPIDataProvider provider(ServiceSimulator::client(), server.endpoints());
    // The number is cut down to its digits before the search, so "+38 (067) 200-00-00" is looked
    // up as 380672000000. A single item is requested, since the result describes one caller.
    const CRMCallData found = waitOrThrow(
        provider.getCallerDataFromMiniCRM(testUser(), QStringLiteral("+38 (067) 200-00-00"), std::nullopt));
    EXPECT_EQ(server.last()["target"], "/minicrm/contacts?search=380672000000&itemsPerPage=1&page=1");
    EXPECT_TRUE(found.id.has_value());

    // When a contact id is given, the number is not searched at all and the contact is read
    // directly by its id.
    const CRMCallData byId
        = waitOrThrow(provider.getCallerDataFromMiniCRM(testUser(), QStringLiteral("380"), QStringLiteral("3342")));
    EXPECT_EQ(server.last()["target"], "/minicrm/contacts/3342");
    EXPECT_EQ(byId, CRMCallData::fromJson(ServiceSimulator::golden("minicrm_contact")));

    // A name is searched as typed (encoded); no match gives empty data, not a failure.
    const CRMCallData none
        = waitOrThrow(provider.getCallerDataFromMiniCRM(testUser(), QStringLiteral("Nobody Here"), std::nullopt));
    EXPECT_EQ(server.last()["target"], "/minicrm/contacts?search=Nobody%20Here&itemsPerPage=1&page=1");
    // The expected value is whatever an empty object reads as, so the check stays right if the
    // defaults of CRMCallData change.
    EXPECT_EQ(none, CRMCallData::fromJson(Json::object()));

    server.script({ { "path", "/minicrm/contacts" }, { "times", 1 }, { "status", 401 },
        { "body", { { "message", "Expired JWT Token" } } } });
    // An expired token must stay a failure. Returned as empty data, it would look the same as a
    // caller nobody knows.
    EXPECT_EQ(test::failureKind(provider.getCallerDataFromMiniCRM(testUser(), QStringLiteral("380"), std::nullopt)),
        "UnauthorizedRequest");
}
