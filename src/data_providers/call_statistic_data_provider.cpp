/*
 * Sends a SIP name and a project id, with isQORApp fixed to true, as one RPC to the QOR back end
 * and turns the answer into a bool.
 */
#include "data_providers/call_statistic_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{
constexpr const char *kCallStatisticDataProviderTag = "CallStatisticDataProvider";
}

QCoro::Task<bool> CallStatisticDataProvider::setQORCallStatisticRedis(QString sip, QString projectId)
{
    log.d(kCallStatisticDataProviderTag,
        QStringLiteral("setQORCallStatisticRedis: sipName:%1 projectId:%2").arg(sip, projectId));
    Json params = Json::object();
    params["sip"] = sip.toStdString();
    params["projectId"] = projectId.toStdString();
    params["isQORApp"] = true;
    // Only the string "OK" gives true; another result that reaches this reader, even a JSON true,
    // gives false.
    co_return co_await service::rpcOperation<bool>(client(), kCallStatisticDataProviderTag, "setQORCallStatisticRedis",
        endpoints().qorBackendApi, QStringLiteral("setTavixCallStatisticsRedis"), std::move(params),
        [](const Json &result) { return result == "OK"; });
}

} // namespace telvana
