// The call records of the demo project, as the telephony platform reports
// them to the service: the employee's call list (REST /api/calls/list) and
// the missed-call report (JSON-RPC getDataForMissedCallsForQOR). Loaded
// "my_call" and "missed_call" data is the starting list; otherwise a few demo
// calls of the last days. Each call the platform reports later
// (POST /_control/callRecord) goes to the top of the call list, and an
// incoming call that was not answered to the top of the missed calls too.
//
//   POST /_control/callRecord {"caller": "1001", "dst": "380671234567",
//        "disposition": "ANSWERED", "billsec": 42, "call_type": "out",
//        "client_name": "", "client_id": "", "orvnt_contact_id": 0,
//        "scheme_name": "Main line", "calldate": "2026-12-17 10:00:00"}
//   -> {"myCalls": <count>, "missedCalls": <count>}
#include "simulator.h"

#include <QDateTime>
#include <QUrlQuery>
#include <memory>
#include <optional>

namespace telvana::simulator
{

namespace
{

// Local wall-clock time, not UTC. 0 gives the present moment and a positive count goes back, so 25
// * 60 gives the time 25 minutes ago.
QString localDate(qint64 secondsAgo)
{
    return QDateTime::currentDateTime().addSecs(-secondsAgo).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

std::string text(const QString &value)
{
    return value.toStdString();
}

// Empty clientName or clientId and a contactId of 0 mean "none"; seed() turns them into JSON null.
// A non-null schemeName is what puts the row in the missed list as well, since seed() doesn't ask
// isMissed(), so keep it in step with callType and disposition when adding a row.
struct DemoCall {
    qint64 secondsAgo;
    const char *caller;
    const char *dst;
    const char *disposition;
    int billsec;
    const char *callType;
    const char *clientName;
    const char *clientId;
    qint64 contactId;
    const char *schemeName; // a missed call's scheme, else nullptr
};

// The demo employee is extension 1001 of project 4021.
constexpr DemoCall kDemoCalls[] = {
    { 25 * 60, "1001", "380445556677", "ANSWERED", 125, "out", "Olivia Brooks", "9101", 9101, nullptr },
    { 3 * 3600, "380671234567", "1001", "NO ANSWER", 0, "in", "", "", 0, "Main line" },
    { 26 * 3600, "1001", "2001", "ANSWERED", 48, "internal", "", "", 0, nullptr },
    { 30 * 3600, "380931112233", "1001", "BUSY", 0, "callback", "", "", 0, "After hours" },
    { 50 * 3600, "380501112233", "1001", "ANSWERED", 305, "in", "Olena Shevchenko", "GA1.2.1187364512.1765962011", 0,
        nullptr },
};

// Copies only the named keys, so an extra key such as scheme_name doesn't reach the call list. A
// default replaces an absent key only: a key that is present with the wrong type, or a record that
// is not an object, makes value() throw.
Json myCallJson(const Json &record)
{
    return Json { { "orvnt_contact_id", record.value("orvnt_contact_id", Json(nullptr)) },
        { "client_id", record.value("client_id", Json(nullptr)) },
        { "calldate", record.value("calldate", text(localDate(0))) },
        { "caller", record.value("caller", std::string()) }, { "dst", record.value("dst", std::string()) },
        { "disposition", record.value("disposition", std::string("ANSWERED")) },
        { "billsec", record.value("billsec", 0) }, { "call_type", record.value("call_type", std::string("out")) },
        { "client_name", record.value("client_name", Json(nullptr)) } };
}

// The missed-call report has its own shape: the caller goes under "client", billsec is left out,
// and the contact id is text, so 9101 becomes "9101" and null or a non-integer becomes "0".
Json missedCallJson(const Json &record)
{
    Json contact = record.value("orvnt_contact_id", Json(nullptr));
    return Json { { "orvnt_contact_id",
                      contact.is_number_integer() ? std::to_string(contact.get<qint64>()) : std::string("0") },
        { "client_id", record.value("client_id", Json(nullptr)) },
        { "calldate", record.value("calldate", text(localDate(0))) },
        { "client", record.value("caller", std::string()) }, { "dst", record.value("dst", std::string()) },
        { "call_type", record.value("call_type", std::string("in")) },
        { "scheme_name", record.value("scheme_name", std::string("Main line")) },
        { "disposition", record.value("disposition", std::string("NO ANSWER")) },
        { "client_name", record.value("client_name", Json(nullptr)) } };
}

// The defaults are those of myCallJson, so a record without call_type or disposition counts as an
// answered outgoing call and isn't missed. "callback" with "BUSY" is missed; "internal" with "NO
// ANSWER" is not.
bool isMissed(const Json &record)
{
    const std::string type = record.value("call_type", std::string("out"));
    const std::string disposition = record.value("disposition", std::string("ANSWERED"));
    const bool incoming = type == "in" || type == "transitin" || type == "callback";
    return incoming && disposition != "ANSWERED";
}

// The two lists, newest first.
struct CallRecords {
    // Tells lists never filled from lists filled while no data was loaded, because both loaded
    // copies below are empty in either case.
    bool seeded = false;
    Json myCalls = Json::array();
    Json missedCalls = Json::array();
    // The loaded data the lists started from: lists start again when it changes.
    std::optional<Json> seededMy;
    std::optional<Json> seededMissed;

    // Runs before the lists are read or changed and returns at once while the loaded data is the
    // same. The comparison is by content, so loading equal data again keeps the calls added since;
    // different data drops them and starts both lists afresh.
    void seed(const Simulator &simulator)
    {
        const auto loadedMy = simulator.fixtures().find(QStringLiteral("my_call"));
        const auto loadedMissed = simulator.fixtures().find(QStringLiteral("missed_call"));
        if (seeded && loadedMy == seededMy && loadedMissed == seededMissed)
            return;
        seeded = true;
        seededMy = loadedMy;
        seededMissed = loadedMissed;
        myCalls = Json::array();
        missedCalls = Json::array();
        // Either loaded list switches the demo calls off for both: with only "my_call" loaded, the
        // missed list is empty. Loaded data that is not an array also gives an empty list.
        if (loadedMy || loadedMissed) {
            myCalls = loadedMy && loadedMy->is_array() ? *loadedMy : Json::array();
            missedCalls = loadedMissed && loadedMissed->is_array() ? *loadedMissed : Json::array();
            return;
        }
        // The table runs from newest to oldest, so appending in its order keeps the lists newest
        // first.
        for (const DemoCall &call : kDemoCalls) {
            Json record { { "calldate", text(localDate(call.secondsAgo)) }, { "caller", call.caller },
                { "dst", call.dst }, { "disposition", call.disposition }, { "billsec", call.billsec },
                { "call_type", call.callType },
                { "client_name", *call.clientName ? Json(call.clientName) : Json(nullptr) },
                { "client_id", *call.clientId ? Json(call.clientId) : Json(nullptr) },
                { "orvnt_contact_id", call.contactId ? Json(call.contactId) : Json(nullptr) } };
            if (call.schemeName)
                record["scheme_name"] = call.schemeName;
            myCalls.push_back(myCallJson(record));
            if (call.schemeName)
                missedCalls.push_back(missedCallJson(record));
        }
    }

    // Call seed() first: otherwise a first seed() afterwards would replace the lists and lose this
    // record.
    void add(const Json &record)
    {
        myCalls.insert(myCalls.begin(), myCallJson(record));
        if (isMissed(record))
            missedCalls.insert(missedCalls.begin(), missedCallJson(record));
    }
};

// The list is taken by value, so the cut never touches the stored one. A limit of 2 on five rows
// keeps the first two, the newest; 0 or a negative limit keeps them all.
Json firstRows(Json list, long limit)
{
    if (limit > 0 && list.size() > size_t(limit))
        list.erase(list.begin() + limit, list.end());
    return list;
}

} // namespace

void registerCallHistoryMethods(Simulator &simulator)
{
    // Shared by the handlers below, which keep the lists alive after this function returns.
    auto records = std::make_shared<CallRecords>();
    Simulator *sim = &simulator;
    simulator.addStatePart(
        QStringLiteral("callRecords"),
        [records] {
            // Null stands for "not used yet"; the restore handler ignores it because it is not an
            // object.
            if (!records->seeded)
                return Json(nullptr);
            return Json { { "myCalls", records->myCalls }, { "missedCalls", records->missedCalls } };
        },
        [sim, records](const Json &saved) {
            if (!saved.is_object())
                return;
            // Seeding first records the loaded data as already seen. Without it the next request
            // would seed and overwrite the restored lists.
            records->seed(*sim);
            records->myCalls = saved.value("myCalls", Json::array());
            records->missedCalls = saved.value("missedCalls", Json::array());
        });

    simulator.addRestRoute("GET", QStringLiteral("/api/calls/list"),
        [sim, records](const HttpRequest &request, const QRegularExpressionMatch &) {
            // The refusal travels with HTTP status 200; the code 401 is only in the body.
            if (request.query.queryItemValue(QStringLiteral("auth-key")).isEmpty())
                return HttpResponse::json(200,
                    QByteArray::fromStdString(
                        Json { { "error", { { "code", 401 }, { "message", "Invalid auth key" } } } }.dump()));
            records->seed(*sim);
            // A missing or non-numeric limit becomes 0, which firstRows() takes as no limit.
            const long limit = request.query.queryItemValue(QStringLiteral("limit")).toLong();
            return HttpResponse::json(200, QByteArray::fromStdString(firstRows(records->myCalls, limit).dump()));
        });

    simulator.addRpcMethod(
        QStringLiteral("/reports"), QStringLiteral("getDataForMissedCallsForQOR"), [records](const RpcCall &call) {
            if (call.request.header("apikey").isEmpty())
                throw RpcError(-32001, QStringLiteral("Authorization error"));
            // contains() must come before the index, because reading a missing key of a const
            // object is undefined in nlohmann::json.
            if (!call.params.is_object() || !call.params.contains("projectId")
                || !call.params["projectId"].is_number_integer())
                throw RpcError(-32602, QStringLiteral("Invalid params: projectId"));
            records->seed(call.simulator);
            // The limit is a pair of which only the second number is used, as the row count: [0,
            // 20] gives at most 20 rows. Any other shape leaves rows at 0, which means the whole
            // list.
            const Json &limit = call.params.value("limit", Json());
            long rows = 0;
            if (limit.is_array() && limit.size() == 2 && limit[1].is_number_integer())
                rows = limit[1].get<long>();
            return firstRows(records->missedCalls, rows);
        });

    simulator.addControlRoute(QStringLiteral("callRecord"), [sim, records](const Json &body) {
        records->seed(*sim);
        records->add(body);
        return Json { { "myCalls", records->myCalls.size() }, { "missedCalls", records->missedCalls.size() } };
    });
}

} // namespace telvana::simulator
