/*
 * Fetches two call lists by two routes: a GET with its whole request in the query string for the
 * employee's own calls, and an RPC with a JSON parameter object for missed calls. Both take the
 * period as text, turn it into a number with decimal() and count it back from m_clock, so a clock
 * given to the constructor decides the dates of both requests. Errors met while a request is built
 * are passed to service::rethrowAsApiException with the method's name.
 */
#include "data_providers/call_history_data_provider.h"

#include "app/app_logs.h"
#include "services/helpers/transformer_helper.h"

#include <stdexcept>

namespace telvana
{

namespace
{

constexpr const char *kCallHistoryDataProviderTag = "CallHistoryDataProvider";

// The whole trimmed text must be a base-10 int: " 7 " gives 7, while an empty text, "7d" or a
// number too big for int throws, for example "Invalid periodInDays: 7d". Callers run it inside
// their try blocks, so the error leaves them through rethrowAsApiException.
int decimal(const QString &text, const char *what)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    if (!ok)
        throw std::invalid_argument(std::string("Invalid ") + what + ": " + text.toStdString());
    return value;
}

} // namespace

CallHistoryDataProvider::CallHistoryDataProvider(std::unique_ptr<ApiClient> client, ApiEndpoints endpoints, Clock clock)
    : APIDataProvider(std::move(client), std::move(endpoints))
    , m_clock(std::move(clock))
{
    // Calling an empty std::function throws std::bad_function_call, so the default argument is
    // replaced here, before a request can use it.
    if (!m_clock)
        m_clock = [] { return QDateTime::currentDateTime(); };
}

QString CallHistoryDataProvider::getDateFrom(int daysPeriod) const
{
    log.d(kCallHistoryDataProviderTag, QStringLiteral("getDateFrom: daysPeriod:%1").arg(daysPeriod));
    return dateFrom(daysPeriod, m_clock());
}

QCoro::Task<QList<MyCall>> CallHistoryDataProvider::getMyCallList(
    QString periodInDays, QString callsLimit, QString extensionNumber, QString kongAuthKey)
{
    log.d(kCallHistoryDataProviderTag,
        QStringLiteral("getMyCallList: periodInDays:%1 callsLimit:%2 extensionNumber:%3")
            .arg(periodInDays, callsLimit, extensionNumber));
    try {
        const QString from = getDateFrom(decimal(periodInDays, "periodInDays"));
        // The fixed parts are written ready for a URL (%20 for the space), and each inserted value
        // goes through service::encoded by itself.
        const QString address = endpoints().api + QStringLiteral("/calls/list?from=") + service::encoded(from)
            + QStringLiteral("&filters=employee_number=") + service::encoded(extensionNumber)
            + QStringLiteral("&auth-key=") + service::encoded(kongAuthKey)
            + QStringLiteral("&fields=client_id,calldate,caller,dst,disposition,billsec,call_type,"
                             "client_name,orvnt_contact_id&limit=")
            + service::encoded(callsLimit) + QStringLiteral("&order=calldate%20desc");
        const ApiResponse response = co_await client().get(service::encodedUrl(address));
        service::throwIfError(response);
        const Json &body = response.data();
        // A response that got past throwIfError can still carry an "error" object, so this is
        // tested before the body is read as a list.
        if (body.is_object() && body.contains("error"))
            throw ErrorResponse(json::reqString(body["error"], "message"));
        co_return json::readList<MyCall>(body, MyCall::fromJson);
    } catch (...) {
        service::rethrowAsApiException(kCallHistoryDataProviderTag, "getMyCallList", std::current_exception());
    }
}

QCoro::Task<QList<MissedCall>> CallHistoryDataProvider::getMissedCallList(
    QString periodInDays, QString callsLimit, qint64 projectId, qint64 userId, QString apikey)
{
    log.d(kCallHistoryDataProviderTag,
        QStringLiteral("getMissedCallList: periodInDays:%1 callsLimit:%2 id:%3 userId:%4")
            .arg(periodInDays, callsLimit)
            .arg(projectId)
            .arg(userId));
    Json params = Json::object();
    try {
        const int days = decimal(periodInDays, "periodInDays");
        // Both texts are parsed before setHeaders, so a bad number leaves the client's headers as
        // they were.
        const int limit = decimal(callsLimit, "callsLimit");
        client().setHeaders({ { QStringLiteral("apikey"), apikey } });
        const auto range = TransformerHelper::getDateFromTo(days, m_clock());
        params["projectId"] = projectId;
        params["userId"] = userId;
        params["date"] = Json::array({ range[0], range[1] });
        Json order = Json::object();
        order["column"] = "calldate";
        order["direction"] = "DESC";
        params["orderBy"] = order;
        // A callsLimit of "50" becomes the pair [0, 50].
        params["limit"] = Json::array({ 0, limit });
    } catch (...) {
        service::rethrowAsApiException(kCallHistoryDataProviderTag, "getMissedCallList", std::current_exception());
    }
    co_return co_await service::rpcOperation<QList<MissedCall>>(client(), kCallHistoryDataProviderTag,
        "getMissedCallList", endpoints().reportsApi, QStringLiteral("getDataForMissedCallsForQOR"), std::move(params),
        [](const Json &result) { return json::readList<MissedCall>(result, MissedCall::fromJson); });
}

} // namespace telvana
