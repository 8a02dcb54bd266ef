/*
 * Reports over JSON-RPC whether a SIP line is online, with an optional custom status, and returns
 * the boolean answer. A result that is not a boolean is treated as a failure by boolResult.
 */
#include "data_providers/vyd_api_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{
constexpr const char *kVYDAPIDataProviderTag = "VYDAPIDataProvider";
}

QCoro::Task<bool> VYDAPIDataProvider::setVydSipStatus(
    QString projectId, QString sip, bool isOnline, std::optional<qint64> customStatusId)
{
    log.d(kVYDAPIDataProviderTag,
        QStringLiteral("setVydSipStatus: projectId:%1 sip:%2 isOnline:%3 customStatusId:%4")
            .arg(projectId, sip, isOnline ? QStringLiteral("true") : QStringLiteral("false"),
                customStatusId ? QString::number(*customStatusId) : QStringLiteral("null")));
    Json params = Json::object();
    params["projectId"] = projectId.toStdString();
    params["sip"] = sip.toStdString();
    // The flag is inverted on the wire: isOnline true is sent as "vydOffline" false.
    params["vydOffline"] = !isOnline;
    params["customStatusId"] = json::orNull(customStatusId);
    co_return co_await service::rpcOperation<bool>(client(), kVYDAPIDataProviderTag, "setVydSipStatus",
        endpoints().qorBackendApi, QStringLiteral("catchVydSipStatus"), std::move(params), service::boolResult);
}

} // namespace telvana
