// The small back-end providers and the caller-insight provider against the
// simulator: the request each sends and how its answer is read.
#include "data_providers/call_statistic_data_provider.h"
#include "data_providers/check_project_status_and_is_vyd_enabled_provider.h"
#include "data_providers/client_ip_data_provider.h"
#include "data_providers/clients_on_site_data_provider.h"
#include "data_providers/cloud_settings_data_provider.h"
#include "data_providers/custom_status_data_provider.h"
#include "data_providers/departments_data_provider.h"
#include "data_providers/employees_api_data_provider.h"
#include "data_providers/inside_info_api_data_provider.h"
#include "data_providers/qor_version_api_data_provider.h"
#include "data_providers/service/service_simulator.h"
#include "data_providers/vyd_api_data_provider.h"

#include <gtest/gtest.h>

using namespace telvana;
using test::ServiceSimulator;
using test::waitOrThrow;

// Each table row makes one provider call, then the loop reads the simulator's last request and
// compares path, method and params. Params are compared as serialised text, so key order counts: a
// provider that builds the same keys in another order fails here.
TEST(ServiceApiProviders, SendTheirParamsInOrder)
{
    ServiceSimulator server;
    const auto endpoints = server.endpoints();
    // Every provider gets a client of its own but shares the one simulator, which is declared
    // first and so is destroyed after all of them.
    VYDAPIDataProvider vyd(ServiceSimulator::client(), endpoints);
    CustomStatusDataProvider statuses(ServiceSimulator::client(), endpoints);
    QORVersionAPIDataProvider version(ServiceSimulator::client(), endpoints);
    CallStatisticDataProvider statistic(ServiceSimulator::client(), endpoints);
    CheckProjectStatusAndIsVydEnabledProvider project(ServiceSimulator::client(), endpoints);
    CloudSettingsDataProvider cloud(ServiceSimulator::client(), endpoints);
    ClientsOnSiteDataProvider visitors(ServiceSimulator::client(), endpoints);
    EmployeesAPIDataProvider staff(ServiceSimulator::client(), endpoints);
    DepartmentsDataProvider departments(ServiceSimulator::client(), endpoints);

    // The callable returns nothing, so providers with different answer types fit one table; each
    // lambda checks its own answer. The strings are literals and outlive the table.
    struct Case {
        std::function<void()> call;
        const char *path, *method, *params;
    };
    // The lambdas capture by reference, so the providers and the server must stay declared above
    // the table. A new row has to make its request under test last, because only the last one is
    // examined.
    const Case cases[] = {
        { [&] {
             // The flag is inverted on the way out: true here is sent as "vydOffline":false, and
             // false in the next row as true.
             EXPECT_TRUE(waitOrThrow(vyd.setVydSipStatus(QStringLiteral("5021"), QStringLiteral("sip1"), true, 9)));
         },
            "/qor", "catchVydSipStatus", R"({"projectId":"5021","sip":"sip1","vydOffline":false,"customStatusId":9})" },
        { [&] {
             // An absent status id is sent as an explicit null; the key is not dropped.
             waitOrThrow(vyd.setVydSipStatus(QStringLiteral("5021"), QStringLiteral("sip1"), false, std::nullopt));
         },
            "/qor", "catchVydSipStatus",
            R"({"projectId":"5021","sip":"sip1","vydOffline":true,"customStatusId":null})" },
        { [&] { EXPECT_EQ(waitOrThrow(statuses.getCustomStatusesList(5021)).size(), 3); }, "/v3", "getCustomStatuses",
            R"({"projectId":5021})" },
        { [&] {
             // No answer is scripted in this test, and the version check then ends in "none".
             EXPECT_EQ(waitOrThrow(version.checkQORVersion("Telvana", "main", "1.2.0", "abc", "linux")),
                 QStringLiteral("none"));
         },
            "/qor", "checkVersion",
            R"({"appName":"Telvana","branchName":"main","version":"1.2.0","commitHash":"abc","platform":"linux"})" },
        { [&] {
             // The caller passes only the sip and the project; the provider adds "isQORApp":true
             // itself.
             EXPECT_TRUE(
                 waitOrThrow(statistic.setQORCallStatisticRedis(QStringLiteral("sip1"), QStringLiteral("5021"))));
         },
            "/qor", "setTavixCallStatisticsRedis", R"({"sip":"sip1","projectId":"5021","isQORApp":true})" },
        { [&] {
             // This method names its key "sipName", where the other rows with a sip use "sip".
             EXPECT_TRUE(waitOrThrow(
                 project.checkProjectStatusAndIsVydEnabled(QStringLiteral("sip1"), QStringLiteral("5021"))));
         },
            "/qor", "checkProjectStatusAndIsVydEnabled", R"({"sipName":"sip1","projectId":"5021"})" },
        { [&] {
             // The project id goes out as a JSON number here and as a string in the "/qor" rows.
             // The expected size comes from the fixture, cast to qsizetype to match Qt's signed
             // size.
             EXPECT_EQ(waitOrThrow(visitors.getClientOnSiteList(5021)).size(),
                 qsizetype(ServiceSimulator::golden("clients_on_site").size()));
         },
            "/integration", "getRealtimeUsers", R"({"projectId":5021})" },
        { [&] {
             // The key and the staff id 1209 are absent from the expected params: the key travels
             // in the auth-key header, and the staff id only affects the order of the returned
             // list.
             const auto list
                 = waitOrThrow(staff.getEmployeesList(5021, QStringLiteral("sip1"), QStringLiteral("kong"), 1209));
             // Guards list[0]. A failed ASSERT leaves only this lambda, so the loop still checks
             // the request afterwards.
             ASSERT_FALSE(list.isEmpty());
             EXPECT_EQ(list[0].staffId, QStringLiteral("1209"));
             EXPECT_EQ(server.lastHeader("auth-key"), "kong");
         },
            "/v3", "getProjectStaffList", R"({"projectId":5021,"sip":"sip1"})" },
        { [&] {
             EXPECT_EQ(waitOrThrow(departments.getDepartmentsList(5021, QStringLiteral("sip1"), QStringLiteral("kong")))
                           .size(),
                 qsizetype(ServiceSimulator::golden("contact_book_departments").size()));
             EXPECT_EQ(server.lastHeader("auth-key"), "kong");
         },
            "/v3", "getDepartments", R"({"projectId":5021,"sip":"sip1"})" },
    };
    for (const Case &c : cases) {
        // Puts the method name into failure messages, as the assertions below are the same lines
        // for every row.
        SCOPED_TRACE(c.method);
        c.call();
        EXPECT_EQ(server.last()["path"], c.path);
        EXPECT_EQ(server.last()["rpcMethod"], c.method);
        EXPECT_EQ(server.lastParams().dump(), c.params);
    }

    // Checked outside the table because the expected text is computed at run time from a default
    // Settings object. "lang" is sent as "en" although the call passes no language.
    Settings settings;
    EXPECT_TRUE(waitOrThrow(cloud.saveSettingsToCloud(QStringLiteral("anna"), settings)));
    EXPECT_EQ(server.lastParams()["settings"], settings.toBase64().toStdString());
    EXPECT_EQ(server.lastParams()["lang"], "en");
}

// The requests are ignored here; the answers vary. Unusual results are scripted one at a time, and
// each expectation shows what the provider makes of them: a value, an empty list, nullopt or an
// exception.
TEST(ServiceApiProviders, ReadTheirAnswers)
{
    ServiceSimulator server;
    const auto endpoints = server.endpoints();
    QORVersionAPIDataProvider version(ServiceSimulator::client(), endpoints);
    CallStatisticDataProvider statistic(ServiceSimulator::client(), endpoints);
    CheckProjectStatusAndIsVydEnabledProvider project(ServiceSimulator::client(), endpoints);
    ClientIpDataProvider ip(ServiceSimulator::client(), endpoints);
    ClientsOnSiteDataProvider visitors(ServiceSimulator::client(), endpoints);
    EmployeesAPIDataProvider staff(ServiceSimulator::client(), endpoints);
    DepartmentsDataProvider departments(ServiceSimulator::client(), endpoints);
    auto answer = [&](const char *method, const char *result) {
        server.script({ { "method", method }, { "times", 1 }, { "result", Json::parse(result) } });
    };

    answer("checkVersion", R"({"severity":"major"})");
    EXPECT_EQ(waitOrThrow(version.checkQORVersion("a", "b", "c", "d", "e")), QStringLiteral("major"));

    // Three ways of saying no, one of them not even a boolean. All must read as false; an
    // exception from waitOrThrow would fail the test.
    for (const char *result : { "false", "\"FAIL\"", "null" }) {
        answer("setTavixCallStatisticsRedis", result);
        EXPECT_FALSE(waitOrThrow(statistic.setQORCallStatisticRedis("s", "1"))) << result;
    }

    struct ProjectCase {
        const char *result;
        // Text rather than bool, so that "true", "false" and the name of an exception kind fit one
        // column.
        std::string outcome;
    };
    // The result is true only when newBilling, vydProductEnabled and isVydEnabled are true and the
    // status is "active"; rows two to five each break one of these. In the first row newBilling is
    // false, and the non-boolean "?" beside it must not turn the answer into an error. A
    // non-boolean newBilling, as in the last row, does.
    const ProjectCase projectCases[] = {
        { R"({"newBilling":false,"vydProductEnabled":"?","projectStatus":"active","isVydEnabled":true})", "false" },
        { R"({"newBilling":true,"vydProductEnabled":false,"projectStatus":"active","isVydEnabled":true})", "false" },
        { R"({"newBilling":true,"vydProductEnabled":true,"projectStatus":"archive","isVydEnabled":true})", "false" },
        { R"({"newBilling":true,"vydProductEnabled":true,"projectStatus":"new","isVydEnabled":true})", "false" },
        { R"({"newBilling":true,"vydProductEnabled":true,"projectStatus":"active","isVydEnabled":false})", "false" },
        { R"({"newBilling":true,"vydProductEnabled":true,"projectStatus":"active","isVydEnabled":true})", "true" },
        { R"({"newBilling":"yes"})", "UnableToProcess" },
    };
    for (const ProjectCase &c : projectCases) {
        SCOPED_TRACE(c.result);
        answer("checkProjectStatusAndIsVydEnabled", c.result);
        std::string outcome;
        // Only ApiException becomes an outcome; another exception type escapes and fails the test.
        try {
            outcome = waitOrThrow(project.checkProjectStatusAndIsVydEnabled("s", "1")) ? "true" : "false";
        } catch (const ApiException &e) {
            outcome = e.kindName();
        }
        EXPECT_EQ(outcome, c.outcome);
    }

    // Three readings in turn: the simulator's own answer, a scripted address, and null, which
    // becomes nullopt rather than an empty string.
    EXPECT_EQ(waitOrThrow(ip.getClientIp()), QStringLiteral("127.0.0.1"));
    answer("getClientIP", R"("10.0.0.7")");
    EXPECT_EQ(waitOrThrow(ip.getClientIp()), QStringLiteral("10.0.0.7"));
    answer("getClientIP", "null");
    EXPECT_EQ(waitOrThrow(ip.getClientIp()), std::nullopt);

    // An empty result may arrive as an array or as an object; both give an empty list.
    for (const char *empty : { "[]", "{}" }) {
        answer("getRealtimeUsers", empty);
        EXPECT_TRUE(waitOrThrow(visitors.getClientOnSiteList(1)).isEmpty());
    }
    // A null result also means an empty list for staff and departments, not a failure.
    answer("getProjectStaffList", "null");
    EXPECT_TRUE(waitOrThrow(staff.getEmployeesList(1, "s", "k", 1)).isEmpty());
    answer("getDepartments", "null");
    EXPECT_TRUE(waitOrThrow(departments.getDepartmentsList(1, "s", "k")).isEmpty());

    // The signed-in employee first, the others in the answer's order.
    const Json golden = ServiceSimulator::golden("contact_book_staff_list");
    // Collects the staff ids, which are the object's keys, in the order the fixture holds them.
    std::vector<std::string> order;
    for (const auto &[key, value] : golden.items())
        order.push_back(key);
    // The last employee is chosen as the signed-in one so that the move to the front shows; with
    // the first, an unsorted list would pass too.
    const std::string me = order.back();
    const auto list = waitOrThrow(staff.getEmployeesList(1, "s", "k", QString::fromStdString(me).toLongLong()));
    ASSERT_EQ(size_t(list.size()), order.size());
    EXPECT_EQ(list[0].staffId.toStdString(), me);
    EXPECT_TRUE(list[0].isCurrentUser);
    // With keys A, B, C and C signed in, the list is C, A, B: list[1] is compared with order[0]
    // and list[2] with order[1]. Writing i + 1 < size avoids unsigned wrap-around.
    for (size_t i = 0; i + 1 < order.size(); ++i)
        EXPECT_EQ(list[qsizetype(i + 1)].staffId.toStdString(), order[i]);

    server.script(
        { { "method", "checkVersion" }, { "times", 1 }, { "error", { { "code", -32000 }, { "message", "boom" } } } });
    // A JSON-RPC error object surfaces as the ErrorResponse kind.
    EXPECT_EQ(test::failureKind(version.checkQORVersion("a", "b", "c", "d", "e")), "ErrorResponse");
}

TEST(InsideInfoAPIDataProvider, CallerDataAndVisitorInsight)
{
    ServiceSimulator server;
    InsideInfoAPIDataProvider provider(ServiceSimulator::client(), server.endpoints());

    // The phone number is reduced to its digits before sending: "+38 (067) 123-45-67" becomes
    // "380671234567".
    const CRMCallData data = waitOrThrow(provider.getCallerDataFromCRM("5021", "+38 (067) 123-45-67", "", ""));
    EXPECT_EQ(data, CRMCallData::fromJson(ServiceSimulator::golden("crm_caller_data")));
    EXPECT_EQ(server.last()["path"], "/integration");
    EXPECT_EQ(
        server.lastParams().dump(), R"({"projectId":"5021","callerId":"380671234567","leadId":"","contactId":""})");
    // With a lead id given, callerId is sent as null even though a number was passed.
    waitOrThrow(provider.getCallerDataFromCRM("5021", "380671234567", "942", ""));
    EXPECT_EQ(server.lastParams().dump(), R"({"projectId":"5021","callerId":null,"leadId":"942","contactId":""})");
    // A caller id that is a name rather than a number is sent unchanged.
    waitOrThrow(provider.getCallerDataFromCRM("5021", "Ivan Franko", "", ""));
    EXPECT_EQ(server.lastParams()["callerId"], "Ivan Franko");

    const InsideInfo insight = waitOrThrow(provider.getQORInsideInfoData("5021", "GA1.2", "7", "10", "kong-secret"));
    // The project and client ids are handed to fromJson separately, so the expected value needs
    // the same two as the request.
    EXPECT_EQ(insight, InsideInfo::fromJson(ServiceSimulator::golden("insight_visitor"), "5021", "GA1.2"));
    // The whole envelope is compared, since the fixed string id "999" lies outside params. The
    // period and limit stay strings, while the offset is a number the provider adds.
    const Json envelope = Json::parse(server.last()["body"].get<std::string>());
    EXPECT_EQ(envelope.dump(),
        R"({"id":"999","jsonrpc":"2.0","method":"getQorVistrelData","params":{"projectId":"5021","clientId":"GA1.2","periodInDays":"7","allSessionsLimit":"10","allSessionsOffset":0}})");
    // This provider sends its key as "apikey", not as the "auth-key" header of the staff and
    // department calls.
    EXPECT_EQ(server.lastHeader("apikey"), "kong-secret");

    // "No data" (32404) is an empty insight; any other error code is the server's error.
    EXPECT_EQ(waitOrThrow(provider.getQORInsideInfoData("5021", "unknown-1", "7", "10", "k")),
        InsideInfo::fromJson(Json::object(), "5021", "unknown-1"));
    server.script({ { "method", "getQorVistrelData" }, { "times", 1 },
        { "error", { { "code", -32000 }, { "message", "Server error" } } } });
    EXPECT_EQ(test::failureKind(provider.getQORInsideInfoData("5021", "GA1.2", "7", "10", "k")), "ErrorResponse");
    // Here the HTTP status itself fails, so the kind is InternalServerError instead of
    // ErrorResponse. The script covers a single request, which is enough to fail the call.
    server.script(
        { { "method", "getCallerDataFromCRM" }, { "times", 1 }, { "status", 500 }, { "body", Json::object() } });
    EXPECT_EQ(test::failureKind(provider.getCallerDataFromCRM("5021", "1", "", "")), "InternalServerError");
}
