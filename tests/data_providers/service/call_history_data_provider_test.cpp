// The call list, the missed calls and the power-dialer rows against the simulator.
#include "data_providers/call_history_data_provider.h"
#include "data_providers/power_dialer_api_data_provider.h"
#include "data_providers/service/service_simulator.h"
#include "services/helpers/transformer_helper.h"

#include <gtest/gtest.h>

using namespace telvana;
using test::ServiceSimulator;
using test::testUser;
using test::waitOrThrow;

namespace
{
// Half past midnight sits just after a day boundary. In a zone one hour east of Greenwich it is
// still 23:30 on 16 December in UTC, so code that took the date in UTC would miss the dates
// expected below.
const QDateTime kNow(QDate(2026, 12, 17), QTime(0, 30, 0)); // local time
}

TEST(CallHistoryDataProvider, CallListAddressKeepsItsShapeAndEncodesValues)
{
    ServiceSimulator server;
    CallHistoryDataProvider provider(ServiceSimulator::client(), server.endpoints(), [] { return kNow; });
    // The arguments are the days back, the row limit, the extension and the key, all passed as
    // text. One day back from kNow gives from=2026-12-16.
    const auto calls = waitOrThrow(provider.getMyCallList("1", "50", "214", "kong&secret"));
    EXPECT_EQ(size_t(calls.size()), ServiceSimulator::golden("my_call").size());
    EXPECT_EQ(calls, json::readList<MyCall>(ServiceSimulator::golden("my_call"), MyCall::fromJson));
    // The whole target is compared as text, which pins the order of the parameters as well as the
    // encoding. The & in the key becomes %26 and the space in the order value %20, while the =
    // after employee_number and the commas between fields stay plain.
    EXPECT_EQ(server.last()["target"],
        "/api/calls/list?from=2026-12-16&filters=employee_number=214&auth-key=kong%26secret"
        "&fields=client_id,calldate,caller,dst,disposition,billsec,call_type,client_name,orvnt_contact_id"
        "&limit=50&order=calldate%20desc");

    // An extension number cannot add a query parameter of its own.
    waitOrThrow(provider.getMyCallList("7", "1", "214&limit=9999", "k"));
    // The & and = typed into the extension arrive as %26 and %3D, so they remain part of the
    // filter value and the real limit is still the one passed in. Seven days back from 17 December
    // is 10 December.
    EXPECT_NE(
        server.last()["target"].get<std::string>().find("from=2026-12-10&filters=employee_number=214%26limit%3D9999&"),
        std::string::npos);
}

TEST(CallHistoryDataProvider, CallListFailures)
{
    ServiceSimulator server;
    CallHistoryDataProvider provider(ServiceSimulator::client(), server.endpoints(), [] { return kNow; });
    // An empty array is a valid answer and gives an empty list, not a failure.
    server.script({ { "path", "/api/calls/list" }, { "times", 1 }, { "status", 200 }, { "body", Json::array() } });
    EXPECT_TRUE(waitOrThrow(provider.getMyCallList("1", "50", "214", "k")).isEmpty());

    // The status is 200 here, so the failure can only be seen in the body: an object with "error"
    // where a list is expected. Its message has to reach the caller unchanged.
    server.script({ { "path", "/api/calls/list" }, { "times", 1 }, { "status", 200 },
        { "body", { { "error", { { "message", "Invalid filter" } } } } } });
    try {
        waitOrThrow(provider.getMyCallList("1", "50", "214", "k"));
        // FAIL() records the failure and returns from the test, so a call that throws nothing
        // cannot pass by skipping the catch block.
        FAIL();
    } catch (const ErrorResponse &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid filter"));
    }
    // The count is taken before both bad calls and compared after them, which shows that days or a
    // limit that are not numbers are refused before a request goes out.
    const qsizetype before = server.count();
    EXPECT_EQ(test::failureKind(provider.getMyCallList("seven", "50", "214", "k")), "UnexpectedError");
    EXPECT_EQ(test::failureKind(provider.getMissedCallList("7", "many", 5021, 77, "k")), "UnexpectedError");
    EXPECT_EQ(server.count(), before);
    // The body is empty, so the kind of this failure has to come from the HTTP status.
    server.script({ { "path", "/api/calls/list" }, { "times", 1 }, { "status", 401 }, { "body", Json::object() } });
    EXPECT_EQ(test::failureKind(provider.getMyCallList("1", "50", "214", "k")), "UnauthorizedRequest");
}

TEST(CallHistoryDataProvider, MissedCallsAskForTheDayRangeAndLimit)
{
    ServiceSimulator server;
    CallHistoryDataProvider provider(ServiceSimulator::client(), server.endpoints(), [] { return kNow; });
    const auto calls = waitOrThrow(provider.getMissedCallList("1", "20", 5021, 77, "kong-secret"));
    EXPECT_EQ(calls, json::readList<MissedCall>(ServiceSimulator::golden("missed_call"), MissedCall::fromJson));
    // A range of one day starts at today's midnight, so "1" means today only. That differs from
    // getMyCallList, where "1" reaches back to the day before.
    const auto range = TransformerHelper::getDateFromTo(1, kNow);
    // Midnight is local time, so its seconds depend on the zone of the machine running the test.
    // They are computed here because a written constant would hold in one zone only.
    const qint64 midnight = QDateTime(QDate(2026, 12, 17), QTime(0, 0)).toSecsSinceEpoch();
    EXPECT_EQ(range[0], midnight);
    EXPECT_EQ(server.last()["path"], "/reports");
    EXPECT_EQ(server.last()["rpcMethod"], "getDataForMissedCallsForQOR");
    // The range ends at midnight + 86399, the last second of the same day, and the limit "20" is
    // sent as the pair [0,20]. The expected text is parsed and dumped again so that both sides
    // have the same spacing before they are compared.
    EXPECT_EQ(server.lastParams().dump(),
        Json::parse(
            QStringLiteral(
                R"({"projectId":5021,"userId":77,"date":[%1,%2],"orderBy":{"column":"calldate","direction":"DESC"},"limit":[0,20]})")
                .arg(midnight)
                .arg(midnight + 86399)
                .toStdString())
            .dump());
    // For this request the key travels in the apikey header, while the call list carries it as the
    // auth-key query parameter.
    EXPECT_EQ(server.lastHeader("apikey"), "kong-secret");
    // An error object in the RPC answer ends as the same ErrorResponse kind as an error in the
    // call list's body.
    server.script({ { "method", "getDataForMissedCallsForQOR" }, { "times", 1 },
        { "error", { { "code", -32000 }, { "message", "No access" } } } });
    EXPECT_EQ(test::failureKind(provider.getMissedCallList("1", "20", 5021, 77, "k")), "ErrorResponse");
}

TEST(CallHistoryDataProvider, DateFromCountsWholeDaysBack)
{
    // Empty endpoints are enough, because only the date calculation is used and no simulator is
    // running.
    CallHistoryDataProvider provider(ServiceSimulator::client(), ApiEndpoints {}, [] { return kNow; });
    // Zero days back is today itself, so the count does not include the current day.
    EXPECT_EQ(provider.getDateFrom(0), QStringLiteral("2026-12-17"));
    EXPECT_EQ(provider.getDateFrom(1), QStringLiteral("2026-12-16"));
    EXPECT_EQ(provider.getDateFrom(7), QStringLiteral("2026-12-10"));
}

TEST(PowerDialerAPIDataProvider, FetchesTheNextRowAndAcknowledges)
{
    ServiceSimulator server;
    PowerDialerAPIDataProvider provider(ServiceSimulator::client(), server.endpoints());
    // The staff number in the path and the values of both headers come from the user passed in;
    // the provider is built without them.
    const PowerDialer row = waitOrThrow(provider.getPowerDialerData(testUser()));
    EXPECT_EQ(row, (PowerDialer { 88123, QStringLiteral("380671234567"), false, QStringLiteral("Шевченко Марія") }));
    EXPECT_EQ(server.last()["method"], "GET");
    EXPECT_EQ(server.last()["target"], "/power-dialer/campaign-rows/staffs/1209");
    EXPECT_EQ(server.lastHeader("x-project-id"), "5021");
    EXPECT_EQ(server.lastHeader("auth-key"), "kong-secret");

    // The row id and the outcome are both part of the path, so the body stays an empty object.
    EXPECT_TRUE(
        waitOrThrow(provider.postCallCompletionStatus(88123, PowerDialerCallCompletionStatus::fail, testUser())));
    EXPECT_EQ(server.last()["method"], "POST");
    EXPECT_EQ(server.last()["target"], "/power-dialer/campaign-rows/88123/ack/fail");
    EXPECT_EQ(server.last()["body"], "{}");
    EXPECT_EQ(server.lastHeader("auth-key"), "kong-secret");

    // Only the boolean true counts as an acknowledgement. False, a missing field and the text
    // "true" all give false, without an exception.
    for (const Json &body : { Json { { "success", false } }, Json::object(), Json { { "success", "true" } } }) {
        server.script({ { "verb", "POST" }, { "times", 1 }, { "status", 200 }, { "body", body } });
        EXPECT_FALSE(waitOrThrow(provider.postCallCompletionStatus(1, PowerDialerCallCompletionStatus::ok, testUser())))
            << body.dump();
    }
    // A server fault throws instead of returning false, so a caller can tell a refused
    // acknowledgement from a request that failed.
    server.script({ { "verb", "POST" }, { "times", 1 }, { "status", 500 }, { "body", Json::object() } });
    EXPECT_EQ(test::failureKind(provider.postCallCompletionStatus(1, PowerDialerCallCompletionStatus::ok, testUser())),
        "InternalServerError");
}

TEST(PowerDialerAPIDataProvider, ReadsRowsStrictly)
{
    struct Case {
        const char *body;
        std::string outcome; // phone|fio|last, or the failure kind
    };
    // The phone number is reduced to its digits, so "+1 (555) 010-0101" becomes 15550100101. A
    // null phone or fio is read as empty text, giving "||0". A missing row, an id sent as text or
    // a last-number flag that is not a boolean fails the whole read.
    const Case cases[] = {
        { R"({"campaignRow":{"id":5,"phone_number":"+1 (555) 010-0101","fio":"Ann"},"isLastNumber":true})",
            "15550100101|Ann|1" },
        { R"({"campaignRow":{"id":5,"phone_number":null,"fio":null},"isLastNumber":false})", "||0" },
        { R"({"isLastNumber":false})", "UnableToProcess" },
        { R"({"campaignRow":{"id":"5"},"isLastNumber":false})", "UnableToProcess" },
        { R"({"campaignRow":{"id":5},"isLastNumber":"no"})", "UnableToProcess" },
    };
    ServiceSimulator server;
    PowerDialerAPIDataProvider provider(ServiceSimulator::client(), server.endpoints());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.body);
        server.script({ { "verb", "GET" }, { "times", 1 }, { "status", 200 }, { "body", Json::parse(c.body) } });
        // A row and a failure are both written to this one string, so a single comparison covers
        // either result and a row that should have been refused shows up in the message.
        std::string outcome;
        try {
            const PowerDialer row = waitOrThrow(provider.getPowerDialerData(testUser()));
            // QString::number turns the flag into 0 or 1, the last part of the expected text.
            outcome = (row.phoneNumber + u'|' + row.fio + u'|' + QString::number(row.isLastNumber)).toStdString();
        } catch (const ApiException &e) {
            outcome = e.kindName();
        }
        EXPECT_EQ(outcome, c.outcome);
    }
}
