/*
 * Fetches a project's custom statuses with one RPC to the version-3 API; the project id is the
 * only parameter.
 */
#include "data_providers/custom_status_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{
constexpr const char *kCustomStatusDataProviderTag = "CustomStatusDataProvider";
}

QCoro::Task<QList<CustomStatus>> CustomStatusDataProvider::getCustomStatusesList(qint64 projectId)
{
    log.d(kCustomStatusDataProviderTag, QStringLiteral("getCustomStatusesList: projectId:%1").arg(projectId));
    Json params = Json::object();
    params["projectId"] = projectId;
    // CustomStatus::fromJson is handed to readList as the reader of the entries, so a change in
    // the status format belongs there.
    co_return co_await service::rpcOperation<QList<CustomStatus>>(client(), kCustomStatusDataProviderTag,
        "getCustomStatusesList", endpoints().apiV3, QStringLiteral("getCustomStatuses"), std::move(params),
        [](const Json &result) { return json::readList<CustomStatus>(result, CustomStatus::fromJson); });
}

} // namespace telvana
