// The methods of the signed-in application's service calls: the messenger, the
// mini-CRM (JSON-LD with paging), the staff directory, caller data and visitor
// insight, the call list and missed calls, and the power-dialer campaign rows.
// Answers come from the golden data when it is loaded (--data-dir
// tests/fixtures/service), else from small built-in demo values.
#include "power_dialer_campaign.h"
#include "simulator.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrlQuery>

namespace telvana::simulator
{

namespace
{

// The loaded data under `name`, else `fallback`.
Json data(const Simulator &simulator, const char *name, Json fallback)
{
    // The caller builds the fallback before this lookup runs, so nested data() calls look up both
    // names each time, and the outer name wins when both are loaded.
    if (const auto value = simulator.fixtures().find(QString::fromLatin1(name)))
        return *value;
    return fallback;
}

// Returns the string under the key, or throws RpcError -32602 naming the key when params is no
// object or the key is missing or not a string. An empty string passes. Many handlers call it for
// the check alone and drop the result. handleRpc() turns the throw into a JSON-RPC error, still
// with HTTP status 200.
QString textParam(const Json &params, const char *key)
{
    // The order matters: params is const, so params[key] may be read only once contains() has
    // found the key.
    if (!params.is_object() || !params.contains(key) || !params[key].is_string())
        throw RpcError(-32602, QStringLiteral("Invalid params: %1").arg(QString::fromLatin1(key)));
    return QString::fromStdString(params[key].get<std::string>());
}

// The integer counterpart of textParam(). The JSON type decides: 5 passes, while 5.0 and "5" are
// both refused with -32602.
qint64 numberParam(const Json &params, const char *key)
{
    if (!params.is_object() || !params.contains(key) || !params[key].is_number_integer())
        throw RpcError(-32602, QStringLiteral("Invalid params: %1").arg(QString::fromLatin1(key)));
    return params[key].get<qint64>();
}

// Asks only that the header is there and not empty; its value is not compared with anything. It
// throws RpcError, so it belongs in RPC handlers: the client sees error -32001 under HTTP status
// 200, not a 401.
void requireHeader(const HttpRequest &request, const QByteArray &name)
{
    if (request.header(name).isEmpty())
        throw RpcError(-32001, QStringLiteral("Authorization error"));
}

// For REST routes, which choose their own HTTP status. The value must hold valid UTF-8, because
// dump() without an error handler throws on other bytes.
HttpResponse json(int status, const Json &value)
{
    return HttpResponse::json(status, QByteArray::fromStdString(value.dump()));
}

// Three steps: the golden dialogs, else the demo's list, else an empty array, so the client gets a
// list even with no data loaded.
Json demoDialogs(const Simulator &simulator)
{
    return data(simulator, "messenger_opened_dialogs", data(simulator, "demo/dialogs", Json::array()));
}

// The handlers check their parameters and then answer from loaded data or fixed values. None of
// them changes a dialog: after closeDialog returns true, getOpenedDialogsByManager still reads the
// same list. The order of the checks decides which missing parameter the error names.
void registerMessenger(Simulator &simulator)
{
    const QString vrok = QStringLiteral("/vrok");
    simulator.addRpcMethod(vrok, QStringLiteral("getOpenedDialogsByManager"), [](const RpcCall &call) {
        textParam(call.params, "managerId");
        return demoDialogs(call.simulator);
    });
    simulator.addRpcMethod(vrok, QStringLiteral("getDialogsWithOutManager"), [](const RpcCall &call) {
        textParam(call.params, "managerId");
        return Json(3);
    });
    simulator.addRpcMethod(vrok, QStringLiteral("getProjectTemplates"), [](const RpcCall &call) {
        numberParam(call.params, "projectId");
        // With neither data set loaded the result is JSON null, not an empty array as for the
        // dialogs.
        return data(call.simulator, "messenger_templates", data(call.simulator, "demo/templates", Json(nullptr)));
    });
    // Both methods share one handler, since they take the same two ids and answer the same. The
    // lambda captures nothing, so the loop variable need not outlive the registration.
    for (const char *method : { "requestNeedIntroduce", "closeDialog" }) {
        simulator.addRpcMethod(vrok, QString::fromLatin1(method), [](const RpcCall &call) {
            textParam(call.params, "managerId");
            textParam(call.params, "dialogId");
            return Json(true);
        });
    }
    simulator.addRpcMethod(vrok, QStringLiteral("requestPhoneNumber"), [](const RpcCall &call) {
        textParam(call.params, "managerId");
        textParam(call.params, "dialogId");
        textParam(call.params, "text");
        return Json(true);
    });
    simulator.addRpcMethod(vrok, QStringLiteral("getMediaUploadUrl"), [](const RpcCall &call) {
        textParam(call.params, "managerId");
        const QString dialogId = textParam(call.params, "dialogId");
        // The upload URL is built on the Host header, so it leads back to the host and port the
        // client itself used, also when the system picked the port. For dialogId "dlg-1" the path
        // is /storage/upload/dlg-1. The two-argument arg() fills both places in one pass, so a
        // "%2" inside the host is not replaced.
        const QString host = QString::fromLatin1(call.request.header("Host"));
        return Json { { "url", QStringLiteral("http://%1/storage/upload/%2").arg(host, dialogId).toStdString() } };
    });
    simulator.addRpcMethod(vrok, QStringLiteral("sendMessage"), [](const RpcCall &call) {
        textParam(call.params, "managerId");
        textParam(call.params, "dialogId");
        // An empty msg gets the same code as a missing one but its own message. Text of spaces
        // only passes.
        if (textParam(call.params, "msg").isEmpty())
            throw RpcError(-32602, QStringLiteral("Empty message"));
        textParam(call.params, "dialogSessionId");
        return Json(true);
    });
    simulator.addRpcMethod(vrok, QStringLiteral("getClientHistoryMessages"), [](const RpcCall &call) {
        textParam(call.params, "dialogId");
        return data(call.simulator, "messenger_history_page", Json { { "messages", Json::array() } });
    });
    simulator.addRpcMethod(vrok, QStringLiteral("transferDialog"), [](const RpcCall &call) {
        numberParam(call.params, "projectId");
        textParam(call.params, "dialogId");
        // The ids are compared as text: "7" to "7" is refused with -32000, while "7" to "07"
        // counts as a transfer.
        if (textParam(call.params, "fromManagerId") == textParam(call.params, "toManagerId"))
            throw RpcError(-32000, QStringLiteral("Dialog is already assigned to this manager"));
        return Json(true);
    });
    simulator.addRpcMethod(vrok, QStringLiteral("assignFreeDialogToManager"), [](const RpcCall &call) {
        textParam(call.params, "managerId");
        // The same dialog is handed out on each call; the queue never runs empty.
        return Json { { "dialogId", "dlg-queue-1" } };
    });
    simulator.addRpcMethod(vrok, QStringLiteral("initiateNewSmsDialogByManager"), [](const RpcCall &call) {
        numberParam(call.params, "projectId");
        textParam(call.params, "managerId");
        textParam(call.params, "from");
        const QString to = textParam(call.params, "to");
        // The id is derived from the number alone, so a second dialog to the same number gets the
        // same id: to "100" gives "sms-100".
        return Json { { "dialogId", ("sms-" + to).toStdString() } };
    });
    simulator.addRpcMethod(vrok, QStringLiteral("getActiveIntegrations"), [](const RpcCall &call) {
        numberParam(call.params, "projectId");
        return data(call.simulator, "messenger_active_integrations", Json::array());
    });
    simulator.addRpcMethod(QStringLiteral("/qor"), QStringLiteral("fillUpMessengerData"), [](const RpcCall &call) {
        numberParam(call.params, "projectId");
        numberParam(call.params, "staffId");
        // The result is a bare string, not an object: clientId "42" gives "crm-client-42".
        return Json(("crm-client-" + textParam(call.params, "clientId")).toStdString());
    });
    simulator.addRpcMethod(QStringLiteral("/qor"), QStringLiteral("getNumbersForSms"), [](const RpcCall &call) {
        numberParam(call.params, "projectId");
        textParam(call.params, "managerId");
        return data(call.simulator, "messenger_sms_numbers", Json::array());
    });
}

// Mind the type of projectId: catchVydSipStatus, checkProjectStatusAndIsVydEnabled and
// getCallerDataFromCRM want a string, getCustomStatuses and getRealtimeUsers an integer. The other
// type is refused with -32602.
void registerServiceProviders(Simulator &simulator)
{
    const QString qor = QStringLiteral("/qor");
    simulator.addRpcMethod(qor, QStringLiteral("catchVydSipStatus"), [](const RpcCall &call) {
        textParam(call.params, "projectId");
        textParam(call.params, "sip");
        return Json(true);
    });
    // Takes no notice of the parameters, so a call without any is answered too.
    simulator.addRpcMethod(qor, QStringLiteral("checkVersion"), [](const RpcCall &) { return Json(false); });
    simulator.addRpcMethod(qor, QStringLiteral("setTavixCallStatisticsRedis"), [](const RpcCall &call) {
        textParam(call.params, "sip");
        return Json("OK");
    });
    simulator.addRpcMethod(qor, QStringLiteral("checkProjectStatusAndIsVydEnabled"), [](const RpcCall &call) {
        textParam(call.params, "sipName");
        textParam(call.params, "projectId");
        return Json { { "newBilling", true }, { "vydProductEnabled", true }, { "projectStatus", "active" },
            { "isVydEnabled", true } };
    });
    simulator.addRpcMethod(QStringLiteral("/v3"), QStringLiteral("getCustomStatuses"), [](const RpcCall &call) {
        numberParam(call.params, "projectId");
        return data(call.simulator, "custom_status", Json::array());
    });
    simulator.addRpcMethod(QStringLiteral("/v3"), QStringLiteral("getProjectStaffList"), [](const RpcCall &call) {
        // The inner name is the one handleRpc() would look up for a method without a handler. A
        // registered handler comes before that lookup, so the file has to be named here. With
        // neither loaded the result is null instead of "Method not found".
        return data(
            call.simulator, "contact_book_staff_list", data(call.simulator, "rpc/v3/getProjectStaffList", Json()));
    });
    simulator.addRpcMethod(QStringLiteral("/v3"), QStringLiteral("getDepartments"), [](const RpcCall &call) {
        return data(call.simulator, "contact_book_departments", data(call.simulator, "rpc/v3/getDepartments", Json()));
    });
    simulator.addRpcMethod(QStringLiteral("/integration"), QStringLiteral("getRealtimeUsers"), [](const RpcCall &call) {
        numberParam(call.params, "projectId");
        return data(call.simulator, "clients_on_site", Json::array());
    });
    simulator.addRpcMethod(
        QStringLiteral("/integration"), QStringLiteral("getCallerDataFromCRM"), [](const RpcCall &call) {
            textParam(call.params, "projectId");
            return data(call.simulator, "crm_caller_data", Json { { "crmDataIsPresent", false } });
        });
    // Visitor insight: a client the analytics never saw answers with the "no data" code.
    simulator.addRpcMethod(QStringLiteral("/analytics"), QStringLiteral("getQorVistrelData"), [](const RpcCall &call) {
        // Checked before clientId, so a call that lacks both gets the authorization error.
        requireHeader(call.request, "apikey");
        // A case-sensitive prefix test: "unknown-7" gets 32404, "Unknown-7" the loaded visitor.
        if (textParam(call.params, "clientId").startsWith(QStringLiteral("unknown")))
            throw RpcError(32404, QStringLiteral("Data not found"));
        return data(call.simulator, "insight_visitor", Json::object());
    });
}

} // namespace

// The order of these calls does not matter: the RPC methods have distinct endpoint and name pairs,
// and the REST patterns registered here do not overlap.
void registerServiceMethods(Simulator &simulator)
{
    registerMessenger(simulator);
    registerServiceProviders(simulator);
    registerPowerDialerCampaign(simulator);

    // Mini-CRM: the token (the contacts are in minicrm_methods.cpp).
    simulator.addRestRoute(
        "POST", QStringLiteral("/minicrm/login"), [](const HttpRequest &request, const QRegularExpressionMatch &) {
            // With exceptions off, a body that is not JSON yields a discarded value, which fails
            // the is_object() test below and ends in the 401.
            const Json body = Json::parse(request.body.toStdString(), nullptr, false);
            // The tests build on each other: value() throws on anything but an object, and
            // get<std::string>() on anything but a string. REST handlers run without the try block
            // that RPC handlers have.
            if (!body.is_object() || !body.value("apitoken", Json()).is_string()
                || body["apitoken"].get<std::string>().empty())
                return json(401, Json { { "message", "Invalid credentials" } });
            // An id of "7" gives a token ending in "-7"; without an id it ends in "-0".
            return json(200,
                Json {
                    { "token", "minicrm-demo-token-" + body.value("id", std::string("0")) }, { "message", nullptr } });
        });
}

} // namespace telvana::simulator
