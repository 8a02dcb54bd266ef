// The messenger provider against the simulator: the request each operation
// sends (endpoint, method, params in order) and the answer it maps.
#include "data_providers/messenger_api_data_provider.h"
#include "data_providers/service/service_simulator.h"

#include <functional>
#include <gtest/gtest.h>

using namespace telvana;
using test::ServiceSimulator;
using test::waitOrThrow;

namespace
{

// One row of the table below: a call to make, the request it must produce and the answer it must
// map to. Reducing each answer to a string lets operations with different result types share one
// loop.
struct RpcCase {
    const char *name;
    std::function<QString(MessengerAPIDataProvider &)> call; // the mapped answer, in short
    const char *path;
    const char *method;
    const char *params; // exact JSON text: keys in the order sent
    // A null string means the answer is not compared and only the request is. An empty string that
    // is not null would still be compared.
    QString answer;
};

// Gives boolean answers a fixed spelling, so they fit the text column of the table.
QString yes(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

TEST(MessengerAPIDataProvider, SendsEachOperationAndMapsItsAnswer)
{
    const std::vector<RpcCase> cases = {
        { "opened dialogs come back reversed",
            [](auto &p) {
                // The ids are joined only to use the result; the expected answer is null. The
                // order itself is checked in OpenedDialogsAreTheAnswerReversed.
                const auto dialogs = waitOrThrow(p.getOpenedDialogsByManager(QStringLiteral("vr-1")));
                QStringList ids;
                for (const auto &d : dialogs)
                    ids << d.id;
                return ids.join(u',');
            },
            "/vrok", "getOpenedDialogsByManager", R"({"managerId":"vr-1"})", QString() },
        { "queue count",
            [](auto &p) { return QString::number(waitOrThrow(p.getDialogsWithoutManager(QStringLiteral("vr-1")))); },
            "/vrok", "getDialogsWithOutManager", R"({"managerId":"vr-1"})", QStringLiteral("3") },
        { "templates",
            [](auto &p) {
                // Only the request is compared here, but the call still has to succeed, since an
                // exception would end the test. The caller gives the project, employee and
                // departments; the provider adds autoresponse and activeOnly itself.
                return QString::number(waitOrThrow(p.getTemplates(5021, 77, { 3, 4 })).templates.size());
            },
            "/vrok", "getProjectTemplates",
            R"({"projectId":5021,"employeeId":77,"departmentId":[3,4],"autoresponse":false,"activeOnly":true})",
            QString() },
        { "contact details",
            [](auto &p) {
                // The RPC name differs from the name of the provider's method: contact details are
                // asked for with requestNeedIntroduce.
                return yes(waitOrThrow(p.requestContactDetails(QStringLiteral("vr-1"), QStringLiteral("d-1"))));
            },
            "/vrok", "requestNeedIntroduce", R"({"managerId":"vr-1","dialogId":"d-1"})", QStringLiteral("true") },
        { "fill up CRM data",
            [](auto &p) {
                // The messenger passed in goes out as messengerName, while type is the fixed word
                // "messenger". The result is optional, and "none" makes a missing client id
                // readable when the comparison fails.
                return waitOrThrow(
                    p.fillUpMessengerData(QStringLiteral("Ann"), QStringLiteral("ann_u"), QStringLiteral("380"),
                        QStringLiteral("telegram"), 5021, 1201, QStringLiteral("GA1")))
                    .value_or(QStringLiteral("none"));
            },
            "/qor", "fillUpMessengerData",
            R"({"fio":"Ann","userName":"ann_u","phone":"380","type":"messenger","projectId":5021,"messengerName":"telegram","staffId":1201,"clientId":"GA1"})",
            QStringLiteral("crm-client-GA1") },
        { "phone number request",
            [](auto &p) {
                // The wording of the question is the caller's and is sent unchanged as text.
                return yes(waitOrThrow(p.requestPhoneNumber(
                    QStringLiteral("vr-1"), QStringLiteral("d-1"), QStringLiteral("Your phone?"))));
            },
            "/vrok", "requestPhoneNumber", R"({"managerId":"vr-1","dialogId":"d-1","text":"Your phone?"})",
            QStringLiteral("true") },
        { "media upload address",
            [](auto &p) {
                // Splitting on slashes, the first three sections are the scheme, an empty part and
                // the host. Taking the rest leaves "storage/upload/d-1", so the check does not
                // depend on the address the simulator runs at.
                return waitOrThrow(p.getMediaUploadUrl(QStringLiteral("vr-1"), QStringLiteral("d-1"))).section(u'/', 3);
            },
            "/vrok", "getMediaUploadUrl", R"({"managerId":"vr-1","dialogId":"d-1"})",
            QStringLiteral("storage/upload/d-1") },
        { "send",
            [](auto &p) {
                // The message text is sent under the key msg, and the last argument becomes
                // dialogSessionId.
                return yes(waitOrThrow(p.sendMessage(
                    QStringLiteral("vr-1"), QStringLiteral("d-1"), QStringLiteral("Hi"), QStringLiteral("s-9"))));
            },
            "/vrok", "sendMessage", R"({"managerId":"vr-1","dialogId":"d-1","msg":"Hi","dialogSessionId":"s-9"})",
            QStringLiteral("true") },
        { "first history page",
            [](auto &p) {
                // Without a message id the key is still sent, with null as its value, and that
                // asks for the first page. The limit of 25 is set by the provider.
                return waitOrThrow(p.getMessages(QStringLiteral("d-1"), std::nullopt)).messages.isEmpty()
                    ? QStringLiteral("empty")
                    : QStringLiteral("page");
            },
            "/vrok", "getClientHistoryMessages", R"({"dialogId":"d-1","messageId":null,"limit":25})",
            QStringLiteral("page") },
        { "older history page",
            [](auto &p) {
                // The id is sent as text, in quotes, although it is all digits. The returned
                // QString() is null like the expected answer, so this case checks the request
                // alone.
                waitOrThrow(p.getMessages(QStringLiteral("d-1"), QStringLiteral("918300")));
                return QString();
            },
            "/vrok", "getClientHistoryMessages", R"({"dialogId":"d-1","messageId":"918300","limit":25})", QString() },
        { "close",
            [](auto &p) { return yes(waitOrThrow(p.closeDialog(QStringLiteral("vr-1"), QStringLiteral("d-1")))); },
            "/vrok", "closeDialog", R"({"managerId":"vr-1","dialogId":"d-1"})", QStringLiteral("true") },
        { "transfer",
            [](auto &p) {
                // The arguments run dialog, sender, message, project, receiver, which is not the
                // order of the keys sent. Both managers are plain strings, so swapping them would
                // still compile; the different ids vr-1 and vr-2 expose such a mix-up.
                return yes(waitOrThrow(p.transferDialog(QStringLiteral("d-1"), QStringLiteral("vr-1"),
                    QStringLiteral("Take it"), 5021, QStringLiteral("vr-2"))));
            },
            "/vrok", "transferDialog",
            R"({"projectId":5021,"dialogId":"d-1","fromManagerId":"vr-1","toManagerId":"vr-2","message":"Take it"})",
            QStringLiteral("true") },
        { "assign from the queue",
            [](auto &p) { return waitOrThrow(p.assignFreeDialogToManager(QStringLiteral("vr-1"))); }, "/vrok",
            "assignFreeDialogToManager", R"({"managerId":"vr-1"})", QStringLiteral("dlg-queue-1") },
        { "new SMS dialog",
            [](auto &p) {
                // The sending number comes before the receiving one, and both go out exactly as
                // given, with or without a plus sign.
                return waitOrThrow(p.initiateSmsDialog(5021, QStringLiteral("vr-1"), QStringLiteral("+14155550100"),
                    QStringLiteral("380671234567"), QStringLiteral("Hello"), QStringLiteral("telnyx")));
            },
            "/vrok", "initiateNewSmsDialogByManager",
            R"({"projectId":5021,"managerId":"vr-1","from":"+14155550100","to":"380671234567","text":"Hello","transport":"telnyx"})",
            QStringLiteral("sms-380671234567") },
        { "SMS numbers",
            [](auto &p) {
                // Like fillUpMessengerData, this goes to /qor and not to /vrok, so the path has to
                // be checked for each case.
                return QString::number(waitOrThrow(p.getNumbersForSms(5021, QStringLiteral("vr-1"))).size());
            },
            "/qor", "getNumbersForSms", R"({"projectId":5021,"managerId":"vr-1"})", QStringLiteral("3") },
    };

    // One server and one provider serve the whole table, so the cases also show that a call leaves
    // nothing behind that alters the next request.
    ServiceSimulator server;
    MessengerAPIDataProvider provider(ServiceSimulator::client(), server.endpoints());
    for (const RpcCase &c : cases) {
        SCOPED_TRACE(c.name);
        // Each lambda waits for its result before it returns. Only then does server.last() hold
        // the request of this case.
        const QString answer = c.call(provider);
        // The test is isNull and not isEmpty, so that an empty answer can still be an expected
        // one.
        if (!c.answer.isNull())
            EXPECT_EQ(answer.toStdString(), c.answer.toStdString());
        EXPECT_EQ(server.last()["path"], c.path);
        // The names are compared letter by letter. The server's getDialogsWithOutManager has a
        // capital O that the provider's own method name lacks.
        EXPECT_EQ(server.last()["rpcMethod"], c.method);
        // Comparing the dumped text, and not the parsed values, makes the order of the keys part
        // of the check.
        EXPECT_EQ(server.lastParams().dump(), c.params);
    }
}

TEST(MessengerAPIDataProvider, OpenedDialogsAreTheAnswerReversed)
{
    ServiceSimulator server;
    MessengerAPIDataProvider provider(ServiceSimulator::client(), server.endpoints());
    const Json golden = ServiceSimulator::golden("messenger_opened_dialogs");
    const auto dialogs = waitOrThrow(provider.getOpenedDialogsByManager(QStringLiteral("vr-1")));
    // This has to be an ASSERT: with fewer dialogs than golden entries the loop below would index
    // past the end of the list.
    ASSERT_EQ(size_t(dialogs.size()), golden.size());
    // With three dialogs, golden entry 0 must be dialogs[2] and golden entry 2 must be dialogs[0].
    for (size_t i = 0; i < golden.size(); ++i)
        EXPECT_EQ(dialogs[qsizetype(golden.size() - 1 - i)].id.toStdString(), golden[i]["id"].get<std::string>());
}

TEST(MessengerAPIDataProvider, EmptyTemplateAnswersGiveTheEmptyResponse)
{
    ServiceSimulator server;
    MessengerAPIDataProvider provider(ServiceSimulator::client(), server.endpoints());
    // Null, an empty array and an empty object all stand for no templates. None of them may fail
    // the read, although only the last has the shape of an object.
    for (const Json &result : { Json(nullptr), Json::array(), Json::object() }) {
        SCOPED_TRACE(result.dump());
        server.script({ { "method", "getProjectTemplates" }, { "result", result } });
        EXPECT_EQ(waitOrThrow(provider.getTemplates(5021, 77, {})), DialogTemplateResponse::empty());
    }
}

TEST(MessengerAPIDataProvider, ActiveIntegrationsKeepEnabledSmsServicesOnly)
{
    ServiceSimulator server;
    MessengerAPIDataProvider provider(ServiceSimulator::client(), server.endpoints());
    // Of the three, telegram is dropped because it is not an SMS service, and its missing
    // isEnabled does no harm. Telnyx is enabled and kept, and didww is an SMS service but
    // disabled, so one entry remains.
    server.script({ { "method", "getActiveIntegrations" }, { "times", 1 },
        { "result", Json::parse(R"([{"integrationName":"telegram","botName":"b"},
                                              {"integrationName":"telnyx","botName":"T","isEnabled":true},
                                              {"integrationName":"didww","botName":"D","isEnabled":false}])") } });
    const auto kept = waitOrThrow(provider.getActiveSMSIntegrations(5021));
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(server.lastParams().dump(), R"({"projectId":5021})");

    // An SMS service without "isEnabled" fails the whole call.
    server.script({ { "method", "getActiveIntegrations" },
        { "result", Json::parse(R"([{"integrationName":"telnyx","botName":"T"}])") } });
    EXPECT_EQ(test::failureKind(provider.getActiveSMSIntegrations(5021)), "UnableToProcess");
}

TEST(MessengerAPIDataProvider, FailuresBecomeTheirKinds)
{
    ServiceSimulator server;
    MessengerAPIDataProvider provider(ServiceSimulator::client(), server.endpoints());
    // An error inside the RPC answer keeps the server's message, which the caller reads from the
    // exception.
    server.script({ { "method", "sendMessage" }, { "times", 1 },
        { "error", { { "code", -32000 }, { "message", "Dialog closed" } } } });
    try {
        waitOrThrow(provider.sendMessage(
            QStringLiteral("vr-1"), QStringLiteral("d-1"), QStringLiteral("Hi"), QStringLiteral("s")));
        FAIL() << "no failure";
    } catch (const ErrorResponse &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Dialog closed"));
    }
    // Here the HTTP status decides the kind, as the body says nothing.
    server.script({ { "method", "closeDialog" }, { "times", 1 }, { "status", 503 }, { "body", Json::object() } });
    EXPECT_EQ(
        test::failureKind(provider.closeDialog(QStringLiteral("vr-1"), QStringLiteral("d-1"))), "ServiceUnavailable");
    // Text where a number is expected fails the call. It is not read as zero, which would look
    // like an empty queue.
    server.script({ { "method", "getDialogsWithOutManager" }, { "times", 1 }, { "result", "three" } });
    EXPECT_EQ(test::failureKind(provider.getDialogsWithoutManager(QStringLiteral("vr-1"))), "UnableToProcess");

    // A transfer fails with a plain error carrying the kind's message.
    server.script({ { "method", "transferDialog" }, { "times", 1 },
        { "error", { { "code", -32000 }, { "message", "Manager offline" } } } });
    // The order of the handlers matters. ApiException is caught first, so the test passes only if
    // TransferDialogError is not one of its subclasses; callers that handle ApiException alone
    // will not catch a failed transfer.
    try {
        waitOrThrow(provider.transferDialog(
            QStringLiteral("d-1"), QStringLiteral("vr-1"), QString(), 5021, QStringLiteral("vr-2")));
        FAIL() << "no failure";
    } catch (const ApiException &) {
        FAIL() << "a failure kind escaped";
    } catch (const TransferDialogError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Manager offline"));
    }
}
