/*
 * Turns each messenger operation into one remote call: the arguments are gathered in a JSON
 * object, service::rpcOperation sends it to an endpoint under a method name, and a small reader
 * turns the result into a model or a plain value. Two operations, fillUpMessengerData and
 * getNumbersForSms, go to the qorBackendApi endpoint; the others go to vrok. The methods keep no
 * state between calls and share only the client and the endpoints of the base class. Only
 * transferDialog catches a failure, to change its type; elsewhere exceptions reach the awaiting
 * caller.
 */
#include "data_providers/messenger_api_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{

constexpr const char *kMessengerAPIDataProviderTag = "MessengerAPIDataProvider";

// QString holds UTF-16 and toStdString gives UTF-8, the encoding of JSON strings. A managerId of
// 42 is therefore sent as the text "42", while a qint64 such as projectId is stored directly as a
// JSON number.
Json s(const QString &text)
{
    return Json(text.toStdString());
}

// Used for log lines: 3 and 7 give "[3, 7]", and an empty list gives "[]", so it still shows in
// the message.
QString listText(const QList<qint64> &values)
{
    QStringList parts;
    for (qint64 v : values)
        parts << QString::number(v);
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// Serves the calls whose result is an object from which a single text is wanted, such as
// {"dialogId": "d1"} read with the key dialogId.
QString textIn(const Json &result, const char *key)
{
    return json::reqString(result, key);
}

} // namespace

// Parameters are taken by value, here and in the other methods, because a coroutine frame keeps
// its own copies: a reference could dangle once the call is suspended and the caller's text is
// gone.
QCoro::Task<QList<MessengerDialog>> MessengerAPIDataProvider::getOpenedDialogsByManager(QString managerId)
{
    log.d(kMessengerAPIDataProviderTag, QStringLiteral("getOpenedDialogsByManager: managerId:%1").arg(managerId));
    Json params = Json::object();
    params["managerId"] = s(managerId);
    co_return co_await service::rpcOperation<QList<MessengerDialog>>(client(), kMessengerAPIDataProviderTag,
        "getOpenedDialogsByManager", endpoints().vrok, QStringLiteral("getOpenedDialogsByManager"), std::move(params),
        [](const Json &result) {
            QList<MessengerDialog> dialogs = json::readList<MessengerDialog>(result, MessengerDialog::fromJson);
            // The service's order is turned round: a, b, c comes out as c, b, a. An empty list
            // stays empty.
            std::reverse(dialogs.begin(), dialogs.end());
            return dialogs;
        });
}

// The result is the bare number itself, with no object around it to unpack.
QCoro::Task<qint64> MessengerAPIDataProvider::getDialogsWithoutManager(QString managerId)
{
    log.d(kMessengerAPIDataProviderTag, QStringLiteral("getDialogsWithoutManager: managerId:%1").arg(managerId));
    Json params = Json::object();
    params["managerId"] = s(managerId);
    // The remote name has a capital O in "WithOutManager", unlike this method and its label. It is
    // part of the request, so it must not be aligned with the C++ spelling.
    co_return co_await service::rpcOperation<qint64>(client(), kMessengerAPIDataProviderTag, "getDialogsWithoutManager",
        endpoints().vrok, QStringLiteral("getDialogsWithOutManager"), std::move(params),
        [](const Json &result) { return json::intValue(result); });
}

QCoro::Task<DialogTemplateResponse> MessengerAPIDataProvider::getTemplates(
    qint64 projectId, qint64 employeeId, QList<qint64> departmentIds)
{
    log.d(kMessengerAPIDataProviderTag,
        QStringLiteral("getTemplates: projectId:%1 employeeId:%2 departmentId:%3")
            .arg(projectId)
            .arg(employeeId)
            .arg(listText(departmentIds)));
    Json params = Json::object();
    params["projectId"] = projectId;
    params["employeeId"] = employeeId;
    // Starts as an array, so an empty department list is sent as [] and not as null.
    Json ids = Json::array();
    for (qint64 id : departmentIds)
        ids.push_back(id);
    params["departmentId"] = ids;
    // Both flags are fixed here, so callers cannot choose them; other values would need new
    // parameters.
    params["autoresponse"] = false;
    params["activeOnly"] = true;
    co_return co_await service::rpcOperation<DialogTemplateResponse>(client(), kMessengerAPIDataProviderTag,
        "getTemplates", endpoints().vrok, QStringLiteral("getProjectTemplates"), std::move(params),
        [](const Json &result) {
            // A result of null, [] or {} gives the empty response without reaching the parser. A
            // filled array or object, or a scalar such as false, goes on to fromJson.
            if (result.is_null() || ((result.is_array() || result.is_object()) && result.empty()))
                return DialogTemplateResponse::empty();
            return DialogTemplateResponse::fromJson(result);
        });
}

// The remote name, requestNeedIntroduce, differs from the method's own. service::boolResult reads
// the answer, as in the other calls that return bool.
QCoro::Task<bool> MessengerAPIDataProvider::requestContactDetails(QString managerId, QString dialogId)
{
    log.d(kMessengerAPIDataProviderTag,
        QStringLiteral("requestContactDetails: managerId:%1 dialogId:%2").arg(managerId, dialogId));
    Json params = Json::object();
    params["managerId"] = s(managerId);
    params["dialogId"] = s(dialogId);
    co_return co_await service::rpcOperation<bool>(client(), kMessengerAPIDataProviderTag, "requestContactDetails",
        endpoints().vrok, QStringLiteral("requestNeedIntroduce"), std::move(params), service::boolResult);
}

QCoro::Task<std::optional<QString>> MessengerAPIDataProvider::fillUpMessengerData(QString fio, QString userName,
    QString phone, QString messengerName, qint64 projectId, qint64 staffId, QString clientId)
{
    log.d(kMessengerAPIDataProviderTag,
        QStringLiteral("fillUpMessengerData: fio:%1 userName:%2 phone:%3 messengerName:%4 projectId:%5 "
                       "staffId:%6 clientId:%7")
            .arg(fio, userName, phone, messengerName)
            .arg(projectId)
            .arg(staffId)
            .arg(clientId));
    Json params = Json::object();
    params["fio"] = s(fio);
    params["userName"] = s(userName);
    params["phone"] = s(phone);
    // The one field that no parameter supplies: whatever messengerName holds, the type sent is
    // "messenger".
    params["type"] = "messenger";
    params["projectId"] = projectId;
    params["messengerName"] = s(messengerName);
    params["staffId"] = staffId;
    params["clientId"] = s(clientId);
    co_return co_await service::rpcOperation<std::optional<QString>>(client(), kMessengerAPIDataProviderTag,
        "fillUpMessengerData", endpoints().qorBackendApi, QStringLiteral("fillUpMessengerData"), std::move(params),
        [](const Json &result) -> std::optional<QString> {
            // Null is a regular answer and is caught before stringValue, so the caller can tell a
            // missing text from an empty one. A failure arrives as an exception instead.
            if (result.is_null())
                return std::nullopt;
            return json::stringValue(result);
        });
}

QCoro::Task<bool> MessengerAPIDataProvider::requestPhoneNumber(QString managerId, QString dialogId, QString text)
{
    log.d(kMessengerAPIDataProviderTag,
        QStringLiteral("requestPhoneNumber: managerId:%1 dialogId:%2 message:%3").arg(managerId, dialogId, text));
    Json params = Json::object();
    params["managerId"] = s(managerId);
    params["dialogId"] = s(dialogId);
    params["text"] = s(text);
    co_return co_await service::rpcOperation<bool>(client(), kMessengerAPIDataProviderTag, "requestPhoneNumber",
        endpoints().vrok, QStringLiteral("requestPhoneNumber"), std::move(params), service::boolResult);
}

// Fetches only the address for this manager and dialog; the upload itself is left to the caller.
QCoro::Task<QString> MessengerAPIDataProvider::getMediaUploadUrl(QString managerId, QString dialogId)
{
    log.d(kMessengerAPIDataProviderTag, QStringLiteral("getMediaUploadUrl"));
    Json params = Json::object();
    params["managerId"] = s(managerId);
    params["dialogId"] = s(dialogId);
    co_return co_await service::rpcOperation<QString>(client(), kMessengerAPIDataProviderTag, "getMediaUploadUrl",
        endpoints().vrok, QStringLiteral("getMediaUploadUrl"), std::move(params),
        [](const Json &result) { return textIn(result, "url"); });
}

// The text travels under the key msg here, while requestPhoneNumber and initiateSmsDialog use text
// and transferDialog uses message. Each key belongs to its remote method, so they cannot be
// unified on this side alone.
QCoro::Task<bool> MessengerAPIDataProvider::sendMessage(
    QString managerId, QString dialogId, QString msg, QString dialogSessionId)
{
    log.d(kMessengerAPIDataProviderTag,
        QStringLiteral("sendMessage: managerId:%1 dialogId:%2 message:%3 dialogSessionId:%4")
            .arg(managerId, dialogId, msg, dialogSessionId));
    Json params = Json::object();
    params["managerId"] = s(managerId);
    params["dialogId"] = s(dialogId);
    params["msg"] = s(msg);
    params["dialogSessionId"] = s(dialogSessionId);
    co_return co_await service::rpcOperation<bool>(client(), kMessengerAPIDataProviderTag, "sendMessage",
        endpoints().vrok, QStringLiteral("sendMessage"), std::move(params), service::boolResult);
}

QCoro::Task<MessengerDialogChat> MessengerAPIDataProvider::getMessages(
    QString dialogId, std::optional<QString> messageId)
{
    log.d(kMessengerAPIDataProviderTag,
        QStringLiteral("getMessages dialogId: %1, messageId: %2")
            .arg(dialogId, messageId.value_or(QStringLiteral("null"))));
    Json params = Json::object();
    params["dialogId"] = s(dialogId);
    // The key is part of every request; without a messageId it carries a JSON null.
    params["messageId"] = json::orNull(messageId);
    // One call asks for 25 messages at most, so a longer history takes further calls with another
    // messageId.
    params["limit"] = 25;
    // The reader is made before the awaited call: g++ 12 drops a reference of a
    // text captured by a lambda built inside a co_await expression.
    std::function<MessengerDialogChat(const Json &)> read
        = [dialogId](const Json &result) { return MessengerDialogChat::fromJson(result, dialogId); };
    // The reader holds its own copy of dialogId, which is passed to fromJson beside the result
    // when the reply arrives.
    co_return co_await service::rpcOperation<MessengerDialogChat>(client(), kMessengerAPIDataProviderTag, "getMessages",
        endpoints().vrok, QStringLiteral("getClientHistoryMessages"), std::move(params), std::move(read));
}

QCoro::Task<bool> MessengerAPIDataProvider::closeDialog(QString managerId, QString dialogId)
{
    log.d(
        kMessengerAPIDataProviderTag, QStringLiteral("closeDialog: managerId:%1 dialogId:%2").arg(managerId, dialogId));
    Json params = Json::object();
    params["managerId"] = s(managerId);
    params["dialogId"] = s(dialogId);
    co_return co_await service::rpcOperation<bool>(client(), kMessengerAPIDataProviderTag, "closeDialog",
        endpoints().vrok, QStringLiteral("closeDialog"), std::move(params), service::boolResult);
}

QCoro::Task<bool> MessengerAPIDataProvider::transferDialog(
    QString dialogId, QString fromManagerId, QString message, qint64 projectId, QString toManagerId)
{
    log.d(kMessengerAPIDataProviderTag,
        QStringLiteral("transferDialog: fromManagerId:%1 dialogId:%2 toManagerId:%3 message:%4 projectId:%5")
            .arg(fromManagerId, dialogId, toManagerId, message)
            .arg(projectId));
    Json params = Json::object();
    params["projectId"] = projectId;
    params["dialogId"] = s(dialogId);
    params["fromManagerId"] = s(fromManagerId);
    params["toManagerId"] = s(toManagerId);
    params["message"] = s(message);
    // Keeps a copy of the message, because the exception is gone once its handler ends. Being an
    // optional, it also marks a failure whose message is empty, which an empty QString could not.
    std::optional<QString> failure;
    bool done = false;
    try {
        done = co_await service::rpcOperation<bool>(client(), kMessengerAPIDataProviderTag, "transferDialog",
            endpoints().vrok, QStringLiteral("transferDialog"), std::move(params), service::boolResult);
    } catch (const ApiException &e) {
        // Only ApiException is translated; an exception of another type leaves the method
        // unchanged.
        failure = e.message();
    }
    // TransferDialogError derives from std::runtime_error alone, so a caller's handler for
    // ApiException does not catch it.
    if (failure)
        throw TransferDialogError(*failure);
    // A false returned here is the service's own answer, not a caught failure, since those have
    // already thrown above.
    co_return done;
}

// The service picks the dialog: only the manager is sent, and the id of the assigned dialog comes
// back.
QCoro::Task<QString> MessengerAPIDataProvider::assignFreeDialogToManager(QString managerId)
{
    log.d(kMessengerAPIDataProviderTag, QStringLiteral("assignFreeDialogToManager: managerId:%1").arg(managerId));
    Json params = Json::object();
    params["managerId"] = s(managerId);
    co_return co_await service::rpcOperation<QString>(client(), kMessengerAPIDataProviderTag,
        "assignFreeDialogToManager", endpoints().vrok, QStringLiteral("assignFreeDialogToManager"), std::move(params),
        [](const Json &result) { return textIn(result, "dialogId"); });
}

QCoro::Task<QString> MessengerAPIDataProvider::initiateSmsDialog(
    qint64 projectId, QString managerId, QString from, QString to, QString text, QString transport)
{
    // The number is filled in first and the five texts follow in a single arg call, which replaces
    // %2 to %6 in one pass. A "%3" typed inside the message is thus logged as it stands and not
    // taken for a placeholder.
    log.d(kMessengerAPIDataProviderTag,
        QStringLiteral("initiateSmsDialog: id:%1 vrokId:%2 from:%3 to:%4 text:%5 transport:%6")
            .arg(projectId)
            .arg(managerId, from, to, text, transport));
    Json params = Json::object();
    params["projectId"] = projectId;
    params["managerId"] = s(managerId);
    params["from"] = s(from);
    params["to"] = s(to);
    params["text"] = s(text);
    params["transport"] = s(transport);
    co_return co_await service::rpcOperation<QString>(client(), kMessengerAPIDataProviderTag, "initiateSmsDialog",
        endpoints().vrok, QStringLiteral("initiateNewSmsDialogByManager"), std::move(params),
        [](const Json &result) { return textIn(result, "dialogId"); });
}

QCoro::Task<QList<SMSMessengerNumber>> MessengerAPIDataProvider::getNumbersForSms(qint64 projectId, QString managerId)
{
    log.d(kMessengerAPIDataProviderTag,
        QStringLiteral("getNumbersForSms: id:%1 vrokId:%2").arg(projectId).arg(managerId));
    Json params = Json::object();
    params["projectId"] = projectId;
    params["managerId"] = s(managerId);
    co_return co_await service::rpcOperation<QList<SMSMessengerNumber>>(client(), kMessengerAPIDataProviderTag,
        "getNumbersForSms", endpoints().qorBackendApi, QStringLiteral("getNumbersForSms"), std::move(params),
        [](const Json &result) { return json::readList<SMSMessengerNumber>(result, SMSMessengerNumber::fromJson); });
}

// The request names only the project; the narrowing to enabled SMS services happens in the reader
// below.
QCoro::Task<QList<SMSMessengerIntegration>> MessengerAPIDataProvider::getActiveSMSIntegrations(qint64 projectId)
{
    log.d(kMessengerAPIDataProviderTag, QStringLiteral("getActiveSMSIntegrations: id:%1").arg(projectId));
    Json params = Json::object();
    params["projectId"] = projectId;
    co_return co_await service::rpcOperation<QList<SMSMessengerIntegration>>(client(), kMessengerAPIDataProviderTag,
        "getActiveSMSIntegrations", endpoints().vrok, QStringLiteral("getActiveIntegrations"), std::move(params),
        [](const Json &result) {
            // Checked before the loop, because iterating over a JSON null would run zero times and
            // pass for an empty list, and an object would be walked value by value.
            if (!result.is_array())
                throw json::FormatError("result", "expected array, got " + json::typeName(result));
            QList<SMSMessengerIntegration> kept;
            for (const Json &entry : result) {
                // The name is tested first, so isEnabled is read only from SMS entries and
                // fromJson only sees those that are kept. With one entry of another kind, one
                // disabled SMS entry and one enabled, only the last is returned.
                if (!SMSMessengerIntegration::checkIntegrationIsSMSService(json::reqString(entry, "integrationName")))
                    continue;
                if (!json::reqBool(entry, "isEnabled"))
                    continue;
                kept << SMSMessengerIntegration::fromJson(entry);
            }
            return kept;
        });
}

} // namespace telvana
