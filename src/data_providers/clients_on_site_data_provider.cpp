/*
 * Requests a project's current visitors by RPC and flattens the answer, an object with one visitor
 * per key, into a list; the keys themselves are dropped.
 */
#include "data_providers/clients_on_site_data_provider.h"

#include "app/app_logs.h"

namespace telvana
{

namespace
{
constexpr const char *kClientsOnSiteDataProviderTag = "ClientsOnSiteDataProvider";
}

QCoro::Task<QList<ClientOnSite>> ClientsOnSiteDataProvider::getClientOnSiteList(qint64 projectId)
{
    log.d(kClientsOnSiteDataProviderTag, QStringLiteral("getClientOnSiteList: projectId:%1").arg(projectId));
    Json params = Json::object();
    params["projectId"] = projectId;
    co_return co_await service::rpcOperation<QList<ClientOnSite>>(client(), kClientsOnSiteDataProviderTag,
        "getClientOnSiteList", endpoints().platformIntegration, QStringLiteral("getRealtimeUsers"), std::move(params),
        [](const Json &result) {
            QList<ClientOnSite> visitors;
            // No visitors may come as [] as well as {}; without this test the empty array would
            // fail the object check below.
            if ((result.is_array() || result.is_object()) && result.empty())
                return visitors;
            if (!result.is_object())
                throw json::FormatError("result", "expected object, got " + json::typeName(result));
            for (const auto &[key, value] : result.items()) {
                try {
                    visitors << ClientOnSite::fromJson(value);
                } catch (const json::FormatError &e) {
                    // The key is added to the error to show which visitor could not be read. One
                    // bad entry fails the whole list.
                    throw e.under(key);
                }
            }
            return visitors;
        });
}

} // namespace telvana
