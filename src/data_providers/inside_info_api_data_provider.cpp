/*
 * Runs two remote queries and parses each answer into a model. The CRM lookup goes through the
 * shared service::rpcOperation, while the insight query builds its own JSON-RPC envelope, posts it
 * to the analytics address and checks the body itself, which lets it turn one error code into a
 * normal result. Arguments are taken by value, so the coroutines own them across the awaits.
 */
#include "data_providers/inside_info_api_data_provider.h"

#include "app/app_logs.h"
#include "services/helpers/check_helpers.h"
#include "services/helpers/transformer_helper.h"

namespace telvana
{

namespace
{
constexpr const char *kInsideInfoAPIDataProviderTag = "InsideInfoAPIDataProvider";
}

QCoro::Task<CRMCallData> InsideInfoAPIDataProvider::getCallerDataFromCRM(
    QString projectId, QString number, QString leadId, QString contactId)
{
    log.d(kInsideInfoAPIDataProviderTag,
        QStringLiteral("getCallerDataFromCRM: id:%1 number:%2 leadId:%3 externalId:%4")
            .arg(projectId, number, leadId, contactId));
    // A number that checkIsName accepts is sent unchanged; clearing is for the others.
    const QString cleaned = checkIsName(number) ? number : TransformerHelper::clearedPhoneNumber(number);
    Json params = Json::object();
    params["projectId"] = projectId.toStdString();
    // callerId is filled only when both ids are empty; otherwise the key stays in the request as
    // null. With leadId "42" and no contact id, the request holds a null callerId, leadId "42" and
    // an empty contactId.
    if (leadId.isEmpty() && contactId.isEmpty())
        params["callerId"] = cleaned.toStdString();
    else
        params["callerId"] = nullptr;
    params["leadId"] = leadId.toStdString();
    params["contactId"] = contactId.toStdString();
    co_return co_await service::rpcOperation<CRMCallData>(client(), kInsideInfoAPIDataProviderTag,
        "getCallerDataFromCRM", endpoints().platformIntegration, QStringLiteral("getCallerDataFromCRM"),
        std::move(params), [](const Json &result) { return CRMCallData::fromJson(result); });
}

QCoro::Task<InsideInfo> InsideInfoAPIDataProvider::getQORInsideInfoData(
    QString projectId, QString clientId, QString periodInDays, QString allSessionsLimit, QString apikey)
{
    log.d(kInsideInfoAPIDataProviderTag,
        QStringLiteral("getQORInsideInfoData: id:%1 clientId:%2 periodInDays:%3 allSessionsLimit:%4")
            .arg(projectId, clientId, periodInDays, allSessionsLimit));
    try {
        // The key travels as a header set on the client, so this has to come before the post.
        client().setHeaders({ { QStringLiteral("apikey"), apikey } });
        Json params = Json::object();
        params["projectId"] = projectId.toStdString();
        params["clientId"] = clientId.toStdString();
        params["periodInDays"] = periodInDays.toStdString();
        params["allSessionsLimit"] = allSessionsLimit.toStdString();
        params["allSessionsOffset"] = 0;
        Json envelope = Json::object();
        envelope["id"] = "999";
        envelope["jsonrpc"] = "2.0";
        envelope["method"] = "getQorVistrelData";
        envelope["params"] = params;
        const ApiResponse response = co_await client().post(QUrl(endpoints().analyticsApi), envelope);
        service::throwIfError(response);
        const Json &body = response.data();
        // An error member that is null counts as no error.
        if (body.is_object() && body.contains("error") && !body["error"].is_null()) {
            const Json &error = body["error"];
            if (error.is_object() && error.contains("code") && error["code"] == 32404)
                co_return InsideInfo::fromJson(Json::object(), projectId, clientId);
            throw ErrorResponse(json::reqString(error, "message"));
        }
        co_return InsideInfo::fromJson(
            body.is_object() && body.contains("result") ? body["result"] : Json(), projectId, clientId);
    } catch (...) {
        // Failures from the block above, including the ErrorResponse thrown there, leave through
        // this call; it has to throw, since no value is returned after it.
        service::rethrowAsApiException(kInsideInfoAPIDataProviderTag, "getQORInsideInfoData", std::current_exception());
    }
}

} // namespace telvana
